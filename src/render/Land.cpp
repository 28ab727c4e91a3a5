#include "Land.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FixedPointVector.h"
#include "FixedPointWide.h"
#include "DrawList.h"
#include "GroundBands.h"
#include "Haze.h"
#include "Rasterizer.h"
#include "View.h"

namespace {

// Every screen has the same field of view in both directions (pixels are
// stretched, not added), so the vertical distances in screen rows below are
// fixed for the 208-row screen the game was drawn for and scale with the
// height on any other, which leaves them exact at 208 rows.
constexpr int ReferenceHeight = 208;

// The sky ends 17 rows below the projected horizontal direction, so that the
// top ground rays point clearly down at the plane.
constexpr scalar HorizonDrop = 0x110000;

// Two screen rows per sky texel row.
constexpr int SkyRowsPerTexel = 2;

// A ray parameter below this makes the inverse-depth division (z >> 7)
// divide by zero; the ground is then too close to draw.
constexpr scalar MinGroundDistance = 128;

// The horizon is projected only where project() computes it exactly: in
// front of the near plane and no farther off the screen than this many
// screen heights. Beyond that the answer is a screen edge anyway.
constexpr scalar MinHorizonDepth = 0x1000;
constexpr int HorizonReachInScreens = 4;

// The sky's texture coordinates: about -81.51 texels per radian of heading
// (an operand already shifted as FPMul shifts it), so a full turn sweeps the sky
// twice; the left and right screen edges sit 326.05 and 407.56 texels on,
// about 81.5 texels apart; texel row 64 sits on the horizon.
constexpr scalar SkyScroll = -83469;
constexpr scalar SkyLeftU = 0x1460c80;
constexpr scalar SkyRightU = 0x1978fa0;
constexpr scalar SkyHorizonV = 0x400000;

// The world direction under a screen point: the camera-space point at depth
// 1.0 there, turned into world space and normalised.
Vector cornerRay(const Camera& camera, scalar sx, scalar sy) {
  Vertex v{};
  camera.unproject(sx, sy, 0x10000, &v);
  Vector dir = camera.inverseTransformDirection(v.pos);
  dir.normalize();
  return dir;
}

// The camera's inverse depth, -2^31 / (z >> 7), for a distance z along a ray.
scalar inverseDepth(scalar z) { return static_cast<scalar>(INT32_MIN / (z >> 7)); }

}  // namespace

Land::Land(Game::Surface* _texture, Game::Surface* _skyTexture, int _flags, int _textureScale, scalar _depth)
    : texture(_texture), skyTexture(_skyTexture), flags(_flags), textureScale(_textureScale),
      invDepth(FPDiv(0x10000, _depth)), horizon(0), screenWidth(0), screenHeight(0), skyDrawn(false),
      groundDrawn(false), skyCorner(), groundCorner() {}

Land::~Land() {}

scalar Land::findHorizon(Camera& camera, int height, scalar w, scalar h) {
  Vertex center{};
  camera.unproject(w >> 1, h >> 1, 0x10000, &center);
  Vector ahead = camera.inverseTransformDirection(center.pos);
  const bool lookingDown = ahead.y < 0;
  ahead.y = 0;
  center.pos = camera.transformDirection(ahead);
  center.u = center.v = 0;

  // Looking (nearly) straight up or down there is no horizontal direction in
  // front of the eye: the horizon lies beyond the edge the camera turns from.
  if (center.pos.z < MinHorizonDepth) return lookingDown ? 0 : h;
  // The vertical projection scale, as project() forms it.
  const scalar64 scaleY = FPMulWide64(camera.perspective, camera.aspectRatio);
  const scalar64 offset = scalar64(center.pos.y) * scaleY / center.pos.z;
  const scalar64 reach = scalar64(HorizonReachInScreens) * (scalar64(height) << 16);
  if (offset > reach) return h;
  if (offset < -reach) return 0;

  scalar sx, sy, dummy0, dummy1, dummy2;
  camera.project(&center, &sx, &sy, &dummy0, &dummy1, &dummy2);
  const scalar drop = scalar(scalar64(HorizonDrop) * height / ReferenceHeight);
  scalar y = WrapAdd(sy, drop);
  if (y < 0) y = 0;
  if (y > h) y = h;
  return y;
}

void Land::render(const RenderContext& context) {
  View* view = context.view;
  prepare(view->camera, view->rasterizer->getWidth(), view->rasterizer->getHeight());
  if (context.drawList) {
    context.drawList->addGround(drawRecordedAlone, nullptr, this, nullptr, horizon >> 16);
    return;
  }
  draw(view->rasterizer);
}

void Land::prepare(Camera& camera, int width, int height) {
  screenWidth = width;
  screenHeight = height;
  skyDrawn = groundDrawn = false;
  if (width <= 0 || height <= 0) return;
  // The last pixel column and row, where the horizon is measured, and the
  // screen's right and bottom edges, where the sky and ground end: the
  // rasterizer draws pixel (X, Y) when (X + 1, Y + 1) lies inside.
  const scalar w = FPInt(width - 1);
  const scalar h = FPInt(height - 1);
  const scalar right = FPInt(width);
  const scalar bottom = FPInt(height);

  horizon = findHorizon(camera, height, w, h);
  if (skyTexture) prepareSky(camera, height, right);
  prepareGround(camera, right, bottom);
}

void Land::draw(Rasterizer* rasterizer) const {
  if (screenWidth <= 0 || screenHeight <= 0) return;
  if (skyDrawn) {
    rasterizer->flags = 0;
    rasterizer->setTexture(skyTexture);
    drawQuad(rasterizer, skyCorner);
  }
  const int hazeRows = Haze::ReferenceRows * screenHeight / ReferenceHeight;
  // The haze is folded into the ground's one-pass fill where there is one:
  // each row is brightened as soon as it is drawn.
  if (!skyTexture) rasterizer->setHaze(horizon >> 16, hazeRows);
  rasterizer->flags |= flags;
  rasterizer->setTexture(texture);
  if (groundDrawn) drawQuad(rasterizer, groundCorner);
  rasterizer->flags &= ~flags;
  if (!skyTexture) {
    // A layer held under this one must be on screen before the haze
    // brightens it.
    rasterizer->flushUnderlay();
    int done, doneEnd;
    rasterizer->takeHaze(done, doneEnd);
    const int top = rasterizer->getTop(), bottom = rasterizer->getBottom();
    if (done == doneEnd) {
      renderHaze(rasterizer->screen, screenWidth, screenHeight, horizon >> 16, hazeRows, top, bottom);
    } else {
      // The rows the fill did not brighten, above and below those it did.
      renderHaze(rasterizer->screen, screenWidth, screenHeight, horizon >> 16, hazeRows, top,
                 done < bottom ? done : bottom);
      renderHaze(rasterizer->screen, screenWidth, screenHeight, horizon >> 16, hazeRows, doneEnd > top ? doneEnd : top,
                 bottom);
    }
  }
}

void Land::drawQuad(Rasterizer* rasterizer, const ScreenVertex* corner) {
  rasterizer->beginPolygon();
  for (int k = 0; k < 4; k++) {
    rasterizer->setInvZ(corner[k].invz);
    rasterizer->setTexCoord(corner[k].uz, corner[k].vz);
    rasterizer->addVertex(corner[k].sx, corner[k].sy);
  }
  rasterizer->endPolygon();
}

void Land::renderLayers(const RenderContext& context, Land* far, Land* tiles, Game::Surface** tileList) {
  View* view = context.view;
  Rasterizer* rasterizer = view->rasterizer;
  const int width = rasterizer->getWidth(), height = rasterizer->getHeight();
  if (far) far->prepare(view->camera, width, height);
  if (tiles) tiles->prepare(view->camera, width, height);
  rasterizer->setTextureTileList(tileList);
  if (!far && !tiles) {
    drawLayers(rasterizer, far, tiles);
    return;
  }
  if (context.drawList) {
    // Drawn with the rest of the frame, in its bands.
    context.drawList->addGround(drawRecordedLayers, far, tiles, tileList, (far ? far->horizon : tiles->horizon) >> 16);
    rasterizer->flags = 0;
    rasterizer->setTexture(tiles ? tiles->texture : far->texture);
    return;
  }
  GroundBands* bands = context.groundBands;
  if (!bands) {
    drawLayers(rasterizer, far, tiles);
    return;
  }
  const int count = bands->getCount();
  int rows[GroundBands::MaxBands + 1];
  DrawList::bandRows((far ? far->horizon : tiles->horizon) >> 16, height, count, rows);
  struct Layers {
    Land* far;
    Land* tiles;
    Game::Surface** tileList;
  } layers{far, tiles, tileList};
  const unsigned long long before = bands->pixelCount();
  bands->run(rows, [](void* context, Rasterizer* band) {
    const Layers& l = *static_cast<const Layers*>(context);
    band->setTextureTileList(l.tileList);
    drawLayers(band, l.far, l.tiles);
  }, &layers);
  // The shared rasterizer is left as drawing the layers itself would leave it.
  rasterizer->pixelCount += bands->pixelCount() - before;
  rasterizer->flags = 0;
  rasterizer->setTexture(tiles ? tiles->texture : far->texture);
}

void Land::drawRecordedLayers(Rasterizer* band, const Land* far, const Land* tiles, Game::Surface** tileList) {
  band->setTextureTileList(tileList);
  drawLayers(band, far, tiles);
}

void Land::drawRecordedAlone(Rasterizer* band, const Land*, const Land* tiles, Game::Surface**) { tiles->draw(band); }

void Land::drawLayers(Rasterizer* rasterizer, const Land* far, const Land* tiles) {
  rasterizer->beginUnderlay();
  if (far) far->draw(rasterizer);
  if (tiles) tiles->draw(rasterizer);
  rasterizer->endUnderlay();
}

void Land::prepareSky(const Camera& camera, int height, scalar right) {
  // The heading, from +z toward +x. FPArcTan2 is accurate only for the
  // smaller coordinate over the larger, so the arguments swap past 45 degrees.
  const Vector d = camera.target - camera.origin;
  const scalar angle =
      FPAbs(d.z) > FPAbs(d.x) ? FPArcTan2(d.z, d.x) : WrapSub(PI_OVER_2, FPArcTan2(d.x, d.z));
  const scalar x = FPMulShifted(angle >> FPMulOperandShift, SkyScroll);
  const scalar leftU = WrapAdd(x, SkyLeftU);
  const scalar rightU = WrapAdd(x, SkyRightU);
  // Above the horizon row the sky is stretched over the rows (horizon >> 1
  // texel rows on the 208-row screen).
  const scalar topV = SkyHorizonV - scalar(scalar64(horizon) * ReferenceHeight / SkyRowsPerTexel / height);
  // The affine filler does not read the inverse depth.
  skyCorner[0] = ScreenVertex{0, 0, 1, leftU, topV};
  skyCorner[1] = ScreenVertex{right, 0, 1, rightU, topV};
  skyCorner[2] = ScreenVertex{right, horizon, 1, rightU, SkyHorizonV};
  skyCorner[3] = ScreenVertex{0, horizon, 1, leftU, SkyHorizonV};
  skyDrawn = true;
}

void Land::prepareGround(const Camera& camera, scalar right, scalar bottom) {
  // Rays under the four corners of the ground quad. The top corners share the
  // left ray's distance to the plane, the bottom corners the bottom-right
  // ray's.
  Plane ground;
  ground.normal = Vector(0, 0x10000, 0);
  ground.dist = 0;
  const Vector origin = camera.origin;
  const Vector dir0 = cornerRay(camera, 0, horizon);
  const Vector dir1 = cornerRay(camera, right, horizon);
  const Vector dir2 = cornerRay(camera, right, bottom);
  const Vector dir3 = cornerRay(camera, 0, bottom);
  const scalar z0 = ground.intersectRay(origin, dir0);
  const scalar z2 = ground.intersectRay(origin, dir2);

  // A ray that misses the plane, or meets it nearer than the inverse depth
  // can express, leaves the ground undrawn.
  if (bottom - horizon < 0x10000 || z0 < MinGroundDistance || z2 < MinGroundDistance) return;
  // The ground points, with the camera's position divided by the layer's
  // depth (parallax).
  const Vector eye = origin * invDepth;
  const Vector p0 = dir0 * z0 + eye;
  const Vector p1 = dir1 * z0 + eye;
  const Vector p2 = dir2 * z2 + eye;
  const Vector p3 = dir3 * z2 + eye;
  const scalar invz0 = inverseDepth(z0);
  const scalar invz2 = inverseDepth(z2);

  // A shift outside 0 .. 31 is meaningless for a 32-bit coordinate.
  const int shift = textureScale < 0 ? 0 : textureScale > 31 ? 31 : textureScale;
  // World x and z times the inverse depth, for the perspective filler. Far
  // from the origin (about 14.5 units under the chase camera) the product
  // passes 32 bits before the texture scale's shift brings it back, so it
  // is taken in 64 bits: the same value wherever the 32-bit FPMul fits.
  auto texCoord = [shift](scalar c, scalar invz) { return WrapToScalar(FPMulWide64(c, invz) >> shift); };
  const struct {
    scalar sx, sy, invz;
    const Vector& p;
  } corners[4] = {
      {0, horizon, invz0, p0}, {right, horizon, invz0, p1}, {right, bottom, invz2, p2}, {0, bottom, invz2, p3}};
  for (int k = 0; k < 4; k++) {
    const auto& c = corners[k];
    groundCorner[k] = ScreenVertex{c.sx, c.sy, c.invz, texCoord(c.p.x, c.invz), texCoord(c.p.z, c.invz)};
  }
  groundDrawn = true;
}

void Land::renderHaze(Game::Surface* screen, int width, int height, int y, int rows, int top, int bottom) {
  if (!screen || !screen->pixels || screen->format.bytesPerPixel != 2 || rows <= 0) return;
  const Haze haze(screen->format);
  for (int i = 0; i < rows; i++) {
    const int row = y + i;
    if (row < 0 || row < top) continue;
    if (row >= height || row >= bottom) break;
    haze.brighten(screen->pixels + size_t(row) * size_t(screen->width), width, Haze::addForRow(i, rows));
  }
}
