// The one thing the HSC player needs of AdPlug's adplug.cpp, which would pull
// every player of the library in: the song database the players look
// themselves up in. The web edition has none.
#include "adplug.h"

CAdPlugDatabase *CAdPlug::database = nullptr;
