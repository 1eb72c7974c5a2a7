// Where the program lives for this start: built in its build tree (the
// home is the binary's own folder, as always), or installed, with the
// shared files in PREFIX/share/kaloskop and a home of the user's own.
#pragma once

#include <string>

namespace frontend::desktop {

struct Places {
  std::string binary;  // the host binary
  std::string share;   // installed: the shared data files and samples; empty in a build tree
  std::string home;    // the program's home: its data files and kaloskop.cfg
  std::string cache;   // the files given on the command line, converted
};

// The four data files every home holds.
extern const char* const data_files[4];

// The installed home, $XDG_DATA_HOME/kaloskop (~/.local/share/kaloskop);
// the converted files' folder, $XDG_CACHE_HOME/kaloskop (~/.cache/kaloskop).
// Empty when there is no home folder to put them in.
std::string user_data_folder();
std::string user_cache_folder();

// Finds the places, and for an installed program makes the user's home
// and brings its data files up to date with the shared ones. False with one
// line naming the folder or file when that cannot be done.
bool find_places(Places& places, std::string& error);

}  // namespace frontend::desktop
