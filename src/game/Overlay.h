// Overlay: the 2D layer of a frame several times the layout's size.
//
// The race display, the menus and every other screen of text and pictures
// are laid out for a 176 x 208 screen. On a frame k whole times that size
// both ways (1920 x 1080: k = 5) they are drawn onto a (W / k) x (H / k)
// layer whose pixels reach the frame as k x k blocks, while the world is
// drawn on the frame itself at its full resolution. With k = 1 there is no
// layer: everything is drawn straight onto the frame, as it always was.
//
// The layer's untouched pixels hold the key colour and let the frame show
// through. Order is kept by flushing: before anything is drawn on the frame
// itself (the world, a turning car, an effect that darkens or shakes what is
// under it) the layer's drawn pixels go onto the frame and the layer is
// keyed again, so what comes later lies over what came before, as on a
// frame drawn in one piece.
#pragma once

#include "engine/Video.h"

class Overlay {
public:
  // The layout the 2D screens are made for.
  enum { LayoutWidth = 176, LayoutHeight = 208 };

  Overlay() = default;
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // The largest whole factor with which the layout fits into width x height
  // (1 when not even once).
  static int factorFor(int width, int height);
  // The colour of the layer's untouched pixels in a format: the lowest bit
  // of each channel, a near-black that no screen draws on purpose.
  static Game::Surface::Pixel keyFor(const Game::PixelFormat& format);

  // Starts a frame on `frame`: the surface the 2D screens draw on this frame
  // (the layer, or the frame itself at a factor of 1).
  Game::Surface* begin(Game::Surface* frame);
  // Ends the frame: the layer's drawn pixels go onto the frame.
  void end() { flush(); }

  // The layer's drawn pixels onto the frame, k x k each; the layer keyed
  // again. Nothing to do without a layer.
  void flush();
  // The surface a read-modify-write effect on the 2D surface `s` works on:
  // the frame, flushed, with the rectangle (x, y, w, h) in layout pixels
  // scaled to the frame's; `s` itself, rectangle unchanged, when it is not
  // the layer.
  Game::Surface* effectTarget(Game::Surface* s, int& x, int& y, int& w, int& h);
  // The same for an effect over the whole surface.
  Game::Surface* effectTarget(Game::Surface* s);

  bool active() const { return layer != nullptr; }
  int scale() const { return layer ? factor : 1; }
  Game::Surface* getLayer() const { return layer; }

private:
  Game::Surface* frame = nullptr;
  Game::Surface* layer = nullptr;  // owned; null at a factor of 1
  int factor = 1;
  Game::Surface::Pixel key = 0;
};
