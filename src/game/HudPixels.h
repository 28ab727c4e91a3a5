// HudPixels: the race display's drawing that needs nothing but the screen
// it draws on, so that each piece can be looked at on a surface of its own:
// the energy bar, the wreck's static and the damage shake.
#pragma once

#include <cstdint>

#include "engine/Video.h"

namespace HudPixels {

// Per channel, the mask without its top bit: (pixel >> 1) & halfMask halves
// every channel of a pixel.
unsigned int halfMask(const Game::PixelFormat& f);
// The bits of a channel of `size` bits below its top one.
unsigned int lowBits(int size);

// The energy bar, 51 columns from x and h + 1 rows from y: its black frame
// and, over what is inside, the energy left tinted red; clipped to the screen.
void frameEnergyBar(Game::Surface* screen, int energy, int x, int y, int h);
// The solid ground under the energy bar: the energy left in red, the rest dark.
void fillEnergyBar(Game::Surface* screen, int energy, int x, int y, int h);
// The wreck's static: every pixel halved and a noise added, the noise's
// sequence started at `seed`.
void addStatic(Game::Surface* screen, uint32_t seed);
// The damage shake: each row moved sideways by up to four pixels, by the
// shake sequence from `seed`.
void shakeRows(Game::Surface* screen, uint32_t seed);

}  // namespace HudPixels
