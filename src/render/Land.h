// Land: an endless ground plane (world y = 0) drawn as one screen polygon
// below the horizon, textured in perspective, with an optional sky band above.
//
// The track draws two of them each frame: the far layer with the sky (a plain
// repeating texture whose scroll is divided by its depth, for parallax), then
// the track layer (the tile map, whose empty cells let the far layer show
// through), which also brightens a haze band just below the horizon.
//
// Texture coordinates reaching a span are the world coordinate times
// 2^(7 - textureScale): 32 texels per world unit on the far layer (scale 2),
// 8 map cells per world unit on the track layer (scale 4). World x drives u,
// world z drives v. The sky is stretched to two screen rows per texel row,
// texel row 64 sitting on the horizon, and a full turn sweeps it twice.
//
// Every screen size shows the same field of view, so the distances counted
// in screen rows (the sky's 17-row reach below the horizontal, its two rows
// per texel, the 16-row haze) are those of the 208-row screen scaled with
// the screen's height; at 208 rows they are exact.
//
// The camera is meant to be above the ground and not to look straight up or
// down. Where it does anyway, the horizon goes to the screen edge the camera
// faces away from, and a ground whose corner rays do not meet the plane at a
// usable distance is not drawn; nothing is ever drawn outside the screen.
#pragma once

#include <climits>

#include "FixedPointMath.h"
#include "Rasterizer.h"
#include "Renderable.h"
#include "engine/Video.h"

class Camera;

class Land : public Renderable {
public:
  Game::Surface* texture;     // ground texture or tile map, 256 wide; not owned
  Game::Surface* skyTexture;  // 256 wide, or null for a layer without sky; not owned
  int flags;                  // rasterizer flags added while drawing the ground
  int textureScale;           // right shift of the ground texture coordinates
  scalar invDepth;            // 1/depth, applied to the camera position

  Land(Game::Surface* _texture, Game::Surface* _skyTexture, int _flags, int _textureScale, scalar _depth);
  virtual ~Land();

  virtual void render(const RenderContext& context) override;
  virtual bool recordable() const override { return true; }

  // The track's ground: the far layer with its sky, then the tile layer over
  // it with its haze (either may be null), the far ground drawn only where
  // the tile layer leaves an empty cell. Pixels come out as if the two
  // layers were rendered one after the other.
  static void renderLayers(const RenderContext& context, Land* far, Land* tiles, Game::Surface** tileList);

  // Screen row (16.16) where the ground begins, as computed by the latest
  // render: the sky ends and the haze starts there.
  scalar getHorizon() const { return horizon; }

  // Brightens `rows` rows from row y down (16 on the 208-row screen, scaled
  // with the height elsewhere): c / 2 is added to every colour field,
  // saturating, with c running from 15 down to 0 over the band. Only rows
  // top .. bottom - 1 of the band are touched.
  static void renderHaze(Game::Surface* screen, int width, int height, int y, int rows, int top = 0,
                         int bottom = INT_MAX);

private:

  // What prepare works out from the camera for one frame, for draw: the
  // horizon, and the sky's and the ground's corners if they are drawn.
  scalar horizon;
  int screenWidth, screenHeight;
  bool skyDrawn, groundDrawn;
  ScreenVertex skyCorner[4];
  ScreenVertex groundCorner[4];

  // The frame's horizon and corners, for a screen of the given size.
  void prepare(Camera& camera, int width, int height);
  // Sky, ground and (without sky) haze as prepared, through the given
  // rasterizer, within its rows.
  void draw(Rasterizer* rasterizer) const;
  static void drawQuad(Rasterizer* rasterizer, const ScreenVertex* corner);
  static void drawLayers(Rasterizer* rasterizer, const Land* far, const Land* tiles);
  // What a band draws of a recorded frame's ground: the layers with the tile
  // list, or one layer alone as render draws it.
  static void drawRecordedLayers(Rasterizer* band, const Land* far, const Land* tiles, Game::Surface** tileList);
  static void drawRecordedAlone(Rasterizer* band, const Land* far, const Land* tiles, Game::Surface** tileList);

  // The screen row (16.16) where the ground begins: 17 rows (on the 208-row
  // screen) below the projected horizontal direction ahead, within 0 .. h.
  scalar findHorizon(Camera& camera, int height, scalar w, scalar h);
  // The sky band above the horizon, affine, scrolled by the heading.
  void prepareSky(const Camera& camera, int height, scalar right);
  // The ground quad from the horizon to the screen's bottom edge, in
  // perspective, with this layer's flags added while it is drawn.
  void prepareGround(const Camera& camera, scalar right, scalar bottom);
};
