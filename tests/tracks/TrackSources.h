// Small track sources the track tests share.
#pragma once

// A square-ish loop around the map's middle, driven clockwise on the map
// (+x first along the top... of the file's y axis: y grows downwards).
inline const char* const Loop =
    "theme meadow\n"
    "music song\n"
    "width 12\n"
    "point 110 180\n"
    "point 176 180\n"
    "point 190 128\n"
    "point 176 76\n"
    "point 80 76\n"
    "point 66 128\n"
    "point 80 180\n"
    "gates 30 55 80\n";
