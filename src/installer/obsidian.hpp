// Obsidian on this machine: whether it is there, and where the AppImage goes.
#pragma once

#include <string>

#include "edges/environment.hpp"
#include "edges/process_runner.hpp"

namespace zelvo::installer {

// `obsidian` on the search path, or one of the usual install places exists
// (nothing is run): /usr/bin, /usr/local/bin, /snap/bin, then the AppImage
// and its link in <home>/.local/bin, the home the environment names.
bool IsObsidianInstalled(const edges::ProcessRunner& programs, const edges::Environment& environment);

struct ObsidianPlaces {
  std::string folder;     // <home>/.local/bin
  std::string app_image;  // <home>/.local/bin/obsidian.AppImage
  std::string link;       // <home>/.local/bin/obsidian
};

ObsidianPlaces ObsidianPlacesIn(const std::string& home);

}  // namespace zelvo::installer
