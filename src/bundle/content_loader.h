// The web build's content loader: reads the page's content bundle, checks
// it as the build checks its blocks (bundle/content_bundle.h), and fills the
// carried blocks' storage (assets/loaded_content.h) from it, before the show
// starts. A bundle it refuses leaves the storage as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "" when the bundle was loaded; else one line saying what is wrong with it.
std::string load_content_bundle(const std::uint8_t* bytes, std::size_t size);

// True once a bundle has been loaded.
bool content_loaded();
