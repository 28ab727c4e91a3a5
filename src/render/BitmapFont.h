// Proportional bitmap font cut from a single strip image.
//
// The image holds the glyphs for the codes 33 ('!') to 127 side by side, from
// column 0, in code order. A column whose row-0 pixel is nonzero separates one
// glyph from the next and belongs to none; every glyph is as tall as the image
// and row 0 is drawn like any other row. The space has no pixels and the width
// of 'I'. Pixel value 0 is transparent.
//
// The font does not own its image: the environment's image pool frees it.
#pragma once

#include "engine/Video.h"

class BitmapFont {
public:
  typedef Game::Surface Surface;
  typedef Game::Surface::Pixel Pixel;

  struct Glyph {
    Pixel* pixels;  // top-left pixel inside the font image; null draws nothing
    int width;      // columns, also the advance
    int height;     // the image's height
  };

  Glyph* glyph;
  int minGlyph;
  int maxGlyph;
  Surface* texture;
  bool autoDelete;

  explicit BitmapFont(Surface* t);
  ~BitmapFont();

  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // (Re)cuts the glyphs from t; a null image leaves the font empty.
  void build(Surface* t);
  void clear();

  // Draws text with its top-left corner at (x, y), clipped to the screen.
  // colorMask is ANDed into every drawn pixel (0xffff keeps the glyph colours).
  void renderText(Surface* screen, const char* text, int x, int y, unsigned short colorMask);
  int getTextWidth(const char* text);
  unsigned int getHeight();

private:
  template <typename T>
  void renderGlyph(Surface* screen, const Glyph* g, int x, int y, unsigned short colorMask);
};
