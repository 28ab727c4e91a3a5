#include "Overlay.h"

Overlay::~Overlay() { delete layer; }

int Overlay::factorFor(int width, int height) {
  int k = 1;
  while (LayoutWidth * (k + 1) <= width && LayoutHeight * (k + 1) <= height) k++;
  return k;
}

Game::Surface::Pixel Overlay::keyFor(const Game::PixelFormat& f) {
  return Game::Surface::Pixel(((1u << f.rshift) | (1u << f.gshift) | (1u << f.bshift)) & 0xFFFFu);
}

Game::Surface* Overlay::begin(Game::Surface* newFrame) {
  frame = newFrame;
  const int k = frame && frame->format.bytesPerPixel == 2 ? factorFor(frame->width, frame->height) : 1;
  const int w = frame ? frame->width / k : 0, h = frame ? frame->height / k : 0;
  if (k == 1) {
    delete layer;
    layer = nullptr;
    factor = 1;
    return frame;
  }
  if (!layer || factor != k || layer->width != w || layer->height != h ||
      layer->format.rmask != frame->format.rmask || layer->format.gmask != frame->format.gmask ||
      layer->format.bmask != frame->format.bmask) {
    delete layer;
    layer = new Game::Surface(&frame->format, w, h);
  }
  factor = k;
  key = keyFor(frame->format);
  layer->clear(key);
  return layer;
}

void Overlay::flush() {
  if (!layer || !frame) return;
  const int k = factor;
  const int lw = layer->width, lh = layer->height;
  const int fw = frame->width, fh = frame->height;
  const int framePitch = frame->pitch / 2;
  for (int y = 0; y < lh; y++) {
    const Game::Surface::Pixel* row = layer->pixels + y * lw;
    // The last row and column reach the frame's edge, so that a frame not a
    // whole multiple of the layer has no strip the layer never covers.
    const int y1 = y == lh - 1 ? fh : (y + 1) * k;
    for (int x = 0; x < lw; x++) {
      const Game::Surface::Pixel p = row[x];
      if (p == key) continue;
      const int x1 = x == lw - 1 ? fw : (x + 1) * k;
      for (int fy = y * k; fy < y1; fy++) {
        Game::Surface::Pixel* out = frame->pixels + fy * framePitch;
        for (int fx = x * k; fx < x1; fx++) out[fx] = p;
      }
    }
  }
  layer->clear(key);
}

Game::Surface* Overlay::effectTarget(Game::Surface* s, int& x, int& y, int& w, int& h) {
  if (!layer || s != layer) return s;
  flush();
  const int k = factor;
  // The rectangle's far edges at the layer's last row or column reach the
  // frame's edge too, as in flush.
  int x1 = x + w >= layer->width ? frame->width : (x + w) * k;
  int y1 = y + h >= layer->height ? frame->height : (y + h) * k;
  x *= k;
  y *= k;
  w = x1 - x;
  h = y1 - y;
  return frame;
}

Game::Surface* Overlay::effectTarget(Game::Surface* s) {
  if (!layer || s != layer) return s;
  flush();
  return frame;
}
