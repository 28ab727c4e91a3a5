// A frame drawn in bands: with drawing threads the world records the frame
// (the ground, the cars' faces as the view clips and projects them, any
// polygon handed over vertex by vertex) and every band draws all of it into
// its rows. The frame must come out as drawn on the calling thread alone,
// bit for bit, with the bands doing all of the drawing; a renderable that may
// write straight onto the screen keeps the frame on the calling thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GroundBands.h"
#include "Land.h"
#include "Mesh.h"
#include "MeshSet.h"
#include "Rasterizer.h"
#include "SceneFixture.h"

using Game::PixelFormat;
using Game::Surface;
using scenetest::SceneFixture;

namespace {

constexpr int Width = 160, Height = 120;

// A quad handed over vertex by vertex; recordable or not.
class Quad : public Renderable {
public:
  Quad(double x0, double y0, double x1, double y1, unsigned short c, bool r)
      : x0(x0), y0(y0), x1(x1), y1(y1), color(c), canRecord(r) {}
  void render(const RenderContext& context) override {
    Rasterizer* r = context.view->rasterizer;
    r->flags = 0;
    r->setTexture(nullptr);
    r->setColor(color);
    r->beginPolygon();
    const double corners[4][2] = {{x0, y0}, {x1, y0 + 3.5}, {x1, y1}, {x0 + 7.25, y1}};
    for (const auto& c : corners) r->addVertex(scalar(c[0] * 65536), scalar(c[1] * 65536));
    r->endPolygon();
  }
  bool recordable() const override { return canRecord; }

private:
  double x0, y0, x1, y1;
  unsigned short color;
  bool canRecord;
};

// A box of eight vertices and twelve faces, each face its own colour.
std::unique_ptr<Mesh> makeBox(const Vector& at, scalar half) {
  auto m = std::make_unique<Mesh>(nullptr, 8, 12, 0);
  m->beginMesh();
  for (int i = 0; i < 8; i++) {
    m->setTexCoord(0, 0);
    m->addVertex(Vector(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half));
  }
  const short faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (int f = 0; f < 12; f++) {
    m->beginFace(3);
    m->setColor(static_cast<unsigned short>(0x1000 * (f + 1) + 0x0123));
    for (short v : faces[f]) m->addFaceVertex(v);
    m->endFace();
  }
  m->endMesh();
  m->transformation.makeTranslation(at);
  return m;
}

struct Scene : public SceneFixture {
  PixelFormat f16{16};
  Surface ground{&f16, 256, 256}, sky{&f16, 256, 256};
  Land land{&ground, &sky, Rasterizer::FlagPerspectiveCorrection, 2, 0x60000};
  std::unique_ptr<Mesh> near, edge;
  MeshSet cars;
  Quad front{30, 20, 70, 60, 0x7bef, true}, direct{100, 70, 150, 110, 0x001f, false};

  Scene() : SceneFixture(Width, Height) {
    for (int v = 0; v < 256; v++)
      for (int u = 0; u < 256; u++) {
        ground.setPixel(u, v, Surface::Pixel(((v * 7) << 8) ^ (u * 13)));
        sky.setPixel(u, v, Surface::Pixel((v << 9) | u));
      }
    look(Vector(0, 0x8000, 0), Vector(0, 0x4000, 0x40000));
    // One box wholly in view, one across the screen's right edge.
    near = makeBox(Vector(0x4000, 0x3000, 0x18000), 0x4000);
    edge = makeBox(Vector(-0x15000, 0x2000, 0x20000), 0x6000);
    cars.add(near.get());
    cars.add(edge.get());
  }

  std::vector<Surface::Pixel> draw(GroundBands* bands, bool withDirect, unsigned long long* drawnInBands) {
    Set<Renderable*>& set = world()->getRenderableSet();
    set.clear();
    set.add(&land);
    set.add(&cars);
    set.add(&front);
    if (withDirect) set.add(&direct);
    screen.clear(0);
    const unsigned long long before = bands ? bands->pixelCount() : 0;
    world()->render(RenderContext{view(), bands});
    if (drawnInBands) *drawnInBands = bands ? bands->pixelCount() - before : 0;
    return std::vector<Surface::Pixel>(screen.pixels, screen.pixels + Width * Height);
  }
};

}  // namespace

TEST(WorldThreadTest, BandsDrawTheWholeFrameAsOneThreadDoes) {
  for (bool withDirect : {false, true}) {
    SCOPED_TRACE(withDirect ? "with a renderable that cannot be recorded" : "all recordable");
    Scene scene;
    const unsigned long long start = scene.rasterizer()->pixelCount;
    const std::vector<Surface::Pixel> one = scene.draw(nullptr, withDirect, nullptr);
    const unsigned long long visited = scene.rasterizer()->pixelCount - start;
    // The boxes are on screen, one of them clipped.
    EXPECT_EQ(scene.near->visibility(scene.camera()), Mesh::Inside);
    EXPECT_EQ(scene.edge->visibility(scene.camera()), Mesh::Crossing);
    int boxPixels = 0;
    for (Surface::Pixel p : one) boxPixels += (p & 0x0fff) == 0x0123;
    ASSERT_GT(boxPixels, 200);
    for (int threads = 2; threads <= GroundBands::MaxBands; threads++) {
      SCOPED_TRACE(threads);
      GroundBands bands(&scene.screen, threads);
      for (int frame = 0; frame < 2; frame++) {
        unsigned long long inBands = 0;
        const unsigned long long before = scene.rasterizer()->pixelCount;
        const std::vector<Surface::Pixel> more = scene.draw(&bands, withDirect, &inBands);
        ASSERT_EQ(more, one) << "frame " << frame;
        EXPECT_EQ(scene.rasterizer()->pixelCount - before, visited);
        // All of it in the bands, or (with a renderable that writes as it
        // likes) only the ground, as before.
        if (withDirect) {
          EXPECT_LT(inBands, visited);
        } else {
          EXPECT_EQ(inBands, visited);
        }
      }
    }
  }
}
