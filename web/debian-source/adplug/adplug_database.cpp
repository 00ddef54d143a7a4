// The one thing the players need of AdPlug's adplug.cpp, which would pull
// in its list of every player and the file-opening front end: the song
// database the players look themselves up in. The web edition has none.
#include "adplug.h"

CAdPlugDatabase *CAdPlug::database = nullptr;
