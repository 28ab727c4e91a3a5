// Car and track names. A car or a track is a directory under "cars" or
// "tracks" of the data directory; its name is what players see in the menus
// and is built into the path of every file it has (the track's music
// included). One limit holds for all of them: a name of more characters is
// not listed, and every path and buffer that holds a name holds this many.
#pragma once

#include <cstddef>

namespace ContentName {

constexpr int MaxLength = 63;
// A name and its terminator.
constexpr size_t BufferSize = MaxLength + 1;

}  // namespace ContentName
