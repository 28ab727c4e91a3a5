// A player's file that is there but cannot be read whole (damaged, cut short,
// edited by hand) is not overwritten by the next save: the game takes its
// defaults, says so, and keeps the file aside for the player to look at.
#pragma once

#include <string>

namespace DamagedFile {

// The name a damaged file is kept under: "PATH.damaged".
std::string asideName(const char* path);

// Renames the regular file at path to asideName(path), replacing an older
// one, and says in one line on standard error that `what` ("Settings",
// "Controls") goes on with its defaults. Nothing happens when path is no
// regular file the game may read (missing, a directory, a link). True when the file was moved.
bool setAside(const char* path, const char* what);

}  // namespace DamagedFile
