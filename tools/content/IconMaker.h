// The desktop icons: a picture (the title letter) on a square backdrop,
// enlarged by the largest whole factor that leaves a margin, so the pixel art
// stays crisp at every size; a picture too large even at its own size is
// shrunk by picking pixels.
#pragma once

#include <cstdint>

#include "RgbImage.h"

namespace IconMaker {

// The usual icon sizes of the desktop's hicolor theme, in pixels.
constexpr int Sizes[] = {16, 32, 48, 64, 128, 256};

// A size x size icon of `picture`'s inked part (the pixels that are not 0)
// centred on `backdrop`; every pixel of the result is opaque.
RgbImage make(const RgbImage& picture, int size, uint32_t backdrop);

}  // namespace IconMaker
