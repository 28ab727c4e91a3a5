// Font cutting: a font image of any size and content cut into glyphs, then
// every glyph drawn once on the screen, inside it or across one of its edges
// (each glyph at another of sixteen places: drawing every glyph at every
// place made a wide font's input take seconds under the sanitizers).
// The input is the image: byte 0 and 1 its width - 1 (little-endian, up to
// 2048), byte 2 its height - 1 (up to 64), then its 5:6:5 pixels, two bytes
// each, zero where the input runs out.
#include <cstring>

#include "BitmapFont.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz::Game16& g = fuzz::game();
  const int w = 1 + (data[0] | (data[1] << 8)) % 2048, h = 1 + data[2] % 64;
  Game::Surface image(&g.format, w, h);
  for (int y = 0, k = 3; y < h; y++)
    for (int x = 0; x < w; x++, k += 2)
      image.setPixel(x, y, size_t(k + 1) < size ? Game::Surface::Pixel(data[k] | (data[k + 1] << 8)) : 0);
  BitmapFont font(&image);
  const int xs[] = {-20, 0, 80, 170}, ys[] = {-10, 0, 100, 204};
  char text[2] = {0, 0};
  for (int c = 1; c < 256; c++) {
    text[0] = char(c);
    font.getTextWidth(text);
    font.renderText(&g.screen, text, xs[c % 4], ys[(c / 4) % 4], 0xffff);
  }
  return 0;
}
