// A picture of a game surface for the PNG writer: every pixel through the
// surface's own format, each enlarged to scale x scale.
#pragma once

#include "RgbImage.h"
#include "engine/Video.h"

RgbImage surfaceImage(const Game::Surface& surface, int scale = 1);
