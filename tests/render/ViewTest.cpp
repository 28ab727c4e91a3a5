#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "FixedPointMath.h"
#include "Rasterizer.h"
#include "View.h"
#include "engine/Video.h"

using Game::PixelFormat;
using Game::Surface;

namespace {

struct Scene {
  PixelFormat format{16};
  std::unique_ptr<Surface> screen;
  std::unique_ptr<Rasterizer> rasterizer;
  std::unique_ptr<View> view;

  Scene(int w, int h) {
    screen = std::make_unique<Surface>(&format, w, h);
    rasterizer = std::make_unique<Rasterizer>(screen.get());
    view = std::make_unique<View>(rasterizer.get());
  }
  Camera& camera() { return view->camera; }
};

Vertex vertexAt(scalar x, scalar y, scalar z, scalar u = 0, scalar v = 0) {
  return Vertex{Vector(x, y, z), u, v};
}

struct Projected {
  scalar sx, sy, uz, vz, invz;
};

Projected project(const Camera& c, const Vertex& v) {
  Projected p;
  c.project(&v, &p.sx, &p.sy, &p.uz, &p.vz, &p.invz);
  return p;
}

}  // namespace

TEST(CameraTest, ConstructionAndConfiguration) {
  struct Case {
    int w, h;
    scalar aspectRatio, perspective;
  };
  // aspect = height / width; perspective = cot(48960 raw) * width / 2. The
  // 1080-row aspect ratio does not fit the 32-bit FPDiv (1080 << 22).
  const Case cases[] = {
      {176, 208, 77440, 6240256},
      {320, 240, 0xc000, 11345920},
      {640, 480, 0xc000, 22691840},
      {1920, 1080, 0x9000, 68075520},
  };
  for (const Case& c : cases) {
    Scene s(c.w, c.h);
    const Camera& cam = s.camera();
    EXPECT_EQ(cam.aspectRatio, c.aspectRatio) << c.w;
    EXPECT_EQ(cam.perspective, c.perspective) << c.w;
    EXPECT_EQ(cam.fov, 0x5a0000);
    EXPECT_EQ(cam.clipStackCount, 5);
    EXPECT_EQ(cam.origin, Vector(0x10000, 0, 0x10000));
    EXPECT_EQ(cam.target, Vector(0, 0, 0));
  }
  Scene s(176, 208);
  const Camera& cam = s.camera();
  // s = FPSin(48960 - 512), c = FPCos(48960 - 512).
  const scalar sn = FPSin(48448), cs = FPCos(48448);
  EXPECT_EQ(sn, 44095);
  EXPECT_EQ(cs, 48451);
  const Vector normals[5] = {Vector(cs, 0, sn), Vector(-cs, 0, sn), Vector(0, cs, sn), Vector(0, -cs, sn),
                             Vector(0, 0, 0x10000)};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(cam.clipStack[i].normal, normals[i]) << i;
    EXPECT_EQ(cam.clipStack[i].dist, i == 4 ? 0x1000 : 0) << i;
  }
}

TEST(CameraTest, CentreOfTheScreen) {
  Scene s(320, 240);
  for (scalar z : {0x1001, 0x10000, 0x28000, 0x100000, 0x1000000}) {
    Projected p = project(s.camera(), vertexAt(0, 0, z));
    EXPECT_EQ(p.sx, FPInt(160)) << z;
    EXPECT_EQ(p.sy, FPInt(120)) << z;
  }
}

// At the default size every intermediate fits 32 bits: the projection is the
// plain FPMul/FPDiv formula, bit for bit.
TEST(CameraTest, ProjectionMatchesThe32BitFormula) {
  Scene s(176, 208);
  const Camera& cam = s.camera();
  const Vertex points[] = {
      vertexAt(0x8000, -0x4000, 0x10000, FPInt(10), FPInt(3)), vertexAt(-0x30000, 0x20000, 0x50000, FPInt(100), 7),
      vertexAt(0x1000, 0x1000, 0x1001, 0x4000, 0x8000), vertexAt(-0xffff, 0x12345, 0x3abcd, -FPInt(20), FPInt(127))};
  for (int flags : {0, 1}) {
    s.rasterizer->flags = flags;
    for (const Vertex& v : points) {
      const scalar p = FPDiv(0x10000, v.pos.z);
      const scalar k = FPMul(cam.perspective, p);
      Projected got = project(cam, v);
      EXPECT_EQ(got.sx, FPInt(88) + FPMul(v.pos.x, k));
      EXPECT_EQ(got.sy, FPInt(104) + FPMul(v.pos.y, FPMul(k, cam.aspectRatio)));
      EXPECT_EQ(got.invz, INT32_MIN / (v.pos.z >> 7));
      EXPECT_EQ(got.uz, flags ? FPMul(p, v.u) : v.u);
      EXPECT_EQ(got.vz, flags ? FPMul(v.v, p) : v.v);
    }
  }
  // The projection hands the rasterizer -2 u after its division.
  s.rasterizer->flags = 1;
  Projected at2 = project(cam, vertexAt(0, 0, 0x20000, FPInt(10), 0));
  EXPECT_EQ(at2.invz, -2097152);
  EXPECT_EQ(FPHighPrecDiv(at2.uz, at2.invz), FPInt(-20));
  Projected at3 = project(cam, vertexAt(0, 0, 0x30000, FPInt(10), 0));
  EXPECT_EQ(FPHighPrecDiv(at3.uz, at3.invz), -1308800);
}

// On large screens the projection scale times 1/z does not fit 32 bits; the
// result is still the true projection to within rounding.
TEST(CameraTest, LargeScreenProjection) {
  Scene s(1920, 1080);
  const Camera& cam = s.camera();
  const double perspective = cam.perspective / 65536.0;
  // FPMul and FPDiv drop low bits, so the comparison uses points at least a
  // unit away, where that costs less than a pixel.
  for (scalar z : {0x10000, 0x20000, 0x40000, 0x80000}) {
    for (double fx : {-0.9, -0.3, 0.0, 0.5, 0.99}) {
      const scalar x = scalar(fx * z / 1.1);
      const scalar y = scalar(-fx * z / 2.0);
      Projected p = project(cam, vertexAt(x, y, z));
      const double ex = 960.0 + (x / 65536.0) * perspective / (z / 65536.0);
      const double ey = 540.0 + (y / 65536.0) * perspective * 0.5625 / (z / 65536.0);
      EXPECT_NEAR(p.sx / 65536.0, ex, 1.5) << z << " " << fx;
      EXPECT_NEAR(p.sy / 65536.0, ey, 1.5) << z << " " << fx;
    }
  }
}

TEST(CameraTest, ProjectionOfPointsAtOrBehindTheEyeStaysFinite) {
  Scene s(176, 208);
  for (scalar z : {0, 1, 63, 127, -1, -128, -0x10000, INT_MIN}) {
    Projected p = project(s.camera(), vertexAt(0x10000, -0x10000, z, FPInt(5), FPInt(5)));
    EXPECT_GT(p.sx, FPInt(88)) << z;
    EXPECT_LT(p.sy, FPInt(104)) << z;
    EXPECT_LE(p.sx, 0x3fffffff);
    EXPECT_GE(p.sy, -0x3fffffff);
    EXPECT_EQ(p.invz, INT32_MIN);
  }
}

TEST(CameraTest, Unproject) {
  Scene s(176, 208);
  const Camera& cam = s.camera();
  Vertex v;
  cam.unproject(FPInt(88), FPInt(104), 0x10000, &v);
  EXPECT_EQ(v.pos, Vector(0, 0, 0x10000));
  cam.unproject(FPInt(175), FPInt(207), 0x10000, &v);
  const scalar a = FPDiv(0x10000, cam.perspective);
  EXPECT_EQ(v.pos.x, FPMul(FPInt(87), a));
  EXPECT_EQ(v.pos.y, FPMul(FPInt(103), FPDiv(a, cam.aspectRatio)));
  EXPECT_EQ(v.pos.z, 0x10000);
}

// FPDiv(z, perspective) keeps fewer significant bits the wider the screen
// (at 1920 pixels FPMul would drop all of them); past the default screen's
// scale unproject computes the exact quotient.
TEST(CameraTest, UnprojectOnLargeScreens) {
  const int sizes[][2] = {{320, 240}, {640, 480}, {1920, 1080}};
  for (const auto& size : sizes) {
    Scene s(size[0], size[1]);
    const Camera& cam = s.camera();
    const double perspective = cam.perspective / 65536.0;
    for (scalar z : {0x10000, 0x40000}) {
      const scalar points[][2] = {{0, 0}, {FPInt(size[0] - 1), FPInt(size[1] - 1)}, {FPInt(size[0] / 4), FPInt(3)}};
      for (const auto& p : points) {
        Vertex v;
        cam.unproject(p[0], p[1], z, &v);
        const double ex = (p[0] / 65536.0 - size[0] / 2) * (z / 65536.0) / perspective;
        const double ey = (p[1] / 65536.0 - size[1] / 2) * (z / 65536.0) / perspective / (cam.aspectRatio / 65536.0);
        EXPECT_NEAR(v.pos.x / 65536.0, ex, 0.001) << size[0] << " " << p[0];
        EXPECT_NEAR(v.pos.y / 65536.0, ey, 0.001) << size[0] << " " << p[1];
        EXPECT_EQ(v.pos.z, z);
      }
    }
  }
}

TEST(CameraTest, UpdateBuildsTheLookAt) {
  Scene s(176, 208);
  Camera& cam = s.camera();
  cam.origin = Vector(0, 0x10000, -0x20000);
  cam.target = Vector(0, 0, 0);
  // Nothing changes until update().
  Vector before = cam.transform(cam.target);
  cam.update();
  Vector t = cam.transform(cam.target);
  EXPECT_NE(before, t);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, -64);
  EXPECT_EQ(t.z, 146560);  // about 2.236 = sqrt(5)
  // The eye itself is the camera-space origin, up to the dropped low bits.
  Vector eye = cam.transform(cam.origin);
  EXPECT_NEAR(eye.x, 0, 256);
  EXPECT_NEAR(eye.y, 0, 256);
  EXPECT_NEAR(eye.z, 0, 256);
  // Back to world space.
  Vector w = cam.inverseTransform(t);
  EXPECT_NEAR(w.x, 0, 512);
  EXPECT_NEAR(w.y, 0, 512);
  EXPECT_NEAR(w.z, 0, 512);
  // A world direction straight up points up the screen (-y).
  Vector up = cam.transformDirection(Vector(0, 0x10000, 0));
  EXPECT_LT(up.y, -0xe000);
  Vector back = cam.inverseTransformDirection(up);
  EXPECT_NEAR(back.y, 0x10000, 512);
}

TEST(CameraTest, LookingStraightUpOrDownKeepsAnOrthonormalBasis) {
  Scene s(176, 208);
  Camera& cam = s.camera();
  for (scalar dy : {0x10000, -0x10000}) {
    cam.origin = Vector(0, 0x20000, 0);
    cam.target = Vector(0, 0x20000 + dy, 0);
    cam.update();
    Vector f = cam.transform(cam.target);
    EXPECT_NEAR(f.x, 0, 256);
    EXPECT_NEAR(f.y, 0, 256);
    EXPECT_NEAR(f.z, 0x10000, 256);
  }
}

TEST(PlaneTest, PointDistanceAndIntersectRay) {
  Plane ground{Vector(0, 0x10000, 0), 0};
  EXPECT_EQ(ground.pointDistance(Vector(5, 0x30000, 7)), 0x30000);
  Camera::ClippingPlane nearPlane;
  nearPlane.normal = Vector(0, 0, 0x10000);
  nearPlane.dist = 0x1000;
  EXPECT_EQ(nearPlane.pointDistance(Vector(0, 0, 0x1000)), 0);  // on the plane: outside
  EXPECT_EQ(nearPlane.pointDistance(Vector(0, 0, 0x1040)), 0x40);

  struct Case {
    const char* name;
    Vector origin, direction;
    scalar t;
  };
  const Case cases[] = {
      {"straight down from 2.0", Vector(0, 0x20000, 0), Vector(0, -0x10000, 0), 0x20000},
      // div = FPMul(1.0, -0xb504) = -46400; t = -FPDiv(1.0, -46400) = 5785 << 4.
      {"slanted", Vector(0x10000, 0x10000, 0), Vector(0xb504, -0xb504, 0), 92560},
      {"parallel", Vector(0, 0x20000, 0), Vector(0x10000, 0, 0), -0x10000},
      {"nearly parallel", Vector(0, 0x20000, 0), Vector(0x10000, -0x1000, 0), -0x10000},
      {"hit behind the origin", Vector(0, 0x20000, 0), Vector(0, 0x10000, 0), -0x10000},
  };
  for (const Case& c : cases) EXPECT_EQ(ground.intersectRay(c.origin, c.direction), c.t) << c.name;
}

// Q behind the near plane: P, Q, R becomes P, (P-Q cut), (Q-R cut), R, the
// cuts at t = d1 / (d1 - d2) with u interpolated the same way.
TEST(CameraTest, NearPlaneClipping) {
  Scene s(176, 208);
  const Camera& cam = s.camera();
  const Vertex in[3] = {vertexAt(0, 0, 0x10000, 0), vertexAt(0x10000, 0, -0x10000, FPInt(10)),
                        vertexAt(0, 0x10000, 0x10000, 0)};
  Vertex out[64];
  const int n = cam.clipToPlane(&cam.clipStack[4], in, 3, out);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0].pos, in[0].pos);
  EXPECT_EQ(out[1].pos, Vector(30720, 0, 4096));  // t = 30720
  EXPECT_EQ(out[1].u, 307200);
  EXPECT_EQ(out[2].pos, Vector(30720, 34816, 4096));  // t = 34816
  EXPECT_EQ(out[2].u, 307200);
  EXPECT_EQ(out[3].pos, in[2].pos);
}

TEST(CameraTest, ClippingCases) {
  Scene s(176, 208);
  const Camera& cam = s.camera();
  Vertex out[64];
  {
    // Across the left plane P lies 31 raw inside and Q 16 raw outside: no
    // cut between them, and the inside end P goes too.
    const Vertex in[3] = {vertexAt(-930 * 64, 0, 0x10000), vertexAt(-931 * 64, 0, 0x10000), vertexAt(0, 0, 0x10000)};
    EXPECT_EQ(cam.clipStack[0].pointDistance(in[0].pos), 31);
    EXPECT_EQ(cam.clipStack[0].pointDistance(in[1].pos), -16);
    const int n = cam.clipToPlane(&cam.clipStack[0], in, 3, out);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[1].pos, in[2].pos);
    EXPECT_LT(out[0].pos.x, -930 * 64);  // the Q-R cut
  }
  {
    // Wholly behind the near plane, or wholly left of the view: nothing.
    Vertex behind[3] = {vertexAt(0, 0, -0x10000), vertexAt(0x10000, 0, -0x10000), vertexAt(0, 0x10000, 0x800)};
    EXPECT_EQ(cam.clipPolygon(behind, 3, out), 0);
    Vertex left[3] = {vertexAt(-0x50000, 0, 0x10000), vertexAt(-0x40000, 0, 0x10000), vertexAt(-0x50000, 0x1000, 0x20000)};
    EXPECT_EQ(cam.clipPolygon(left, 3, out), 0);
    EXPECT_EQ(cam.clipToPlane(&cam.clipStack[0], left, 0, out), 0);
  }
  {
    // Wholly inside: unchanged, and the result lands in out.
    Vertex in[4] = {vertexAt(-0x1000, -0x1000, 0x20000, 1, 2), vertexAt(0x1000, -0x1000, 0x20000, 3, 4),
                    vertexAt(0x1000, 0x1000, 0x20000, 5, 6), vertexAt(-0x1000, 0x1000, 0x20000, 7, 8)};
    const Vertex copy[4] = {in[0], in[1], in[2], in[3]};
    ASSERT_EQ(cam.clipPolygon(in, 4, out), 4);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(out[i].pos, copy[i].pos);
      EXPECT_EQ(out[i].u, copy[i].u);
      EXPECT_EQ(out[i].v, copy[i].v);
    }
  }
  {
    // Without planes (before configure) the input is copied through.
    Camera bare = cam;
    bare.clipStackCount = 0;
    Vertex in[2] = {vertexAt(1, 2, -3), vertexAt(4, 5, -6)};
    ASSERT_EQ(bare.clipPolygon(in, 2, out), 2);
    EXPECT_EQ(out[1].pos, Vector(4, 5, -6));
  }
}

// A point is inside when its distance from every plane is above 0, as
// clipping counts it: a polygon of such points passes clipping unchanged.
TEST(CameraTest, InsideEveryClippingPlane) {
  Scene s(176, 208);
  const Camera& cam = s.camera();
  struct Case {
    const char* name;
    Vector p;
    bool inside;
  };
  const Case cases[] = {
      {"ahead on the axis", Vector(0, 0, 0x20000), true},
      {"on the near plane", Vector(0, 0, 0x1000), false},
      {"63 raw beyond it, lost to FPMul's shift", Vector(0, 0, 0x103f), false},
      {"64 raw beyond the near plane", Vector(0, 0, 0x1040), true},
      {"behind the eye", Vector(0, 0, -0x20000), false},
      {"31 raw inside the left plane", Vector(-930 * 64, 0, 0x10000), true},
      {"16 raw outside the left plane", Vector(-931 * 64, 0, 0x10000), false},
      {"far right", Vector(0x50000, 0, 0x10000), false},
      {"far down", Vector(0, 0x50000, 0x10000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cam.insideClipPlanes(c.p), c.inside);
    // A polygon of that point alone is kept whole, or dropped.
    Vertex in[3] = {vertexAt(c.p.x, c.p.y, c.p.z), vertexAt(c.p.x, c.p.y, c.p.z), vertexAt(c.p.x, c.p.y, c.p.z)};
    Vertex out[64];
    EXPECT_EQ(cam.clipPolygon(in, 3, out), c.inside ? 3 : 0);
  }
  Camera bare = cam;
  bare.clipStackCount = 0;
  EXPECT_TRUE(bare.insideClipPlanes(Vector(0, 0, -0x20000)));
}

// A 64-vertex polygon cut by a plane gains a vertex; the output stops at 64.
TEST(CameraTest, ClippingNeverExceeds64Vertices) {
  Scene s(176, 208);
  const Camera& cam = s.camera();
  std::vector<Vertex> in(64), out(64 + 8);
  for (int i = 0; i < 64; i++) {
    const double a = 2 * M_PI * i / 64;
    in[i] = vertexAt(scalar(std::cos(a) * 0x30000), scalar(std::sin(a) * 0x30000), 0x40000);
  }
  const Vertex guard = vertexAt(0x7777, 0x7777, 0x7777);
  for (int i = 64; i < 72; i++) out[i] = guard;
  const int n = cam.clipToPlane(&cam.clipStack[0], in.data(), 64, out.data());
  EXPECT_LE(n, 64);
  EXPECT_GT(n, 0);
  for (int i = 64; i < 72; i++) EXPECT_EQ(out[i].pos, guard.pos);
  const int all = cam.clipPolygon(in.data(), 64, out.data());
  EXPECT_LE(all, 64);
}

// The clip planes lie inside the field of view, but near the eye the dropped
// low bits of FPMul and FPDiv can still put a clipped vertex a few pixels
// off the screen. Whatever the camera sees, nothing is written outside the
// framebuffer, at every screen size.
TEST(ViewTest, RandomPolygonsStayInsideTheFramebuffer) {
  const int sizes[][2] = {{176, 208}, {320, 240}, {640, 480}, {1920, 1080}};
  PixelFormat format(16);
  for (const auto& size : sizes) {
    const int guard = 4096;
    std::vector<Game::PixelFormat::Pixel> memory(size_t(size[0]) * size[1] + 2 * guard, 0xdead);
    Surface screen(&format, memory.data() + guard, size[0], size[1]);
    Rasterizer rasterizer(&screen);
    View view(&rasterizer);
    view.camera.origin = Vector(0x8000, 0x4000, -0x10000);
    view.camera.target = Vector(0, 0, 0x10000);
    view.camera.update();
    unsigned seed = 12345;
    auto next = [&]() {
      seed = seed * 1103515245u + 12345u;
      return scalar((seed >> 8) % 0x100000) - 0x80000;  // -8.0 .. 8.0
    };
    int outside = 0;
    for (int i = 0; i < 300; i++) {
      rasterizer.flags = i % 2;
      view.beginPolygon();
      for (int k = 0; k < 3 + i % 3; k++) {
        view.setTexCoord(next(), next());
        view.addVertex(Vector(next(), next(), next()));
      }
      Vertex in[64], out[64];
      for (int k = 0; k < view.vertexCount; k++) in[k] = view.vertex[k];
      const int n = view.camera.clipPolygon(in, view.vertexCount, out);
      for (int k = 0; k < n; k++) {
        scalar sx, sy, uz, vz, invz;
        view.camera.project(&out[k], &sx, &sy, &uz, &vz, &invz);
        outside += sx < 0 || sy < 0 || (sx >> 16) >= size[0] || (sy >> 16) >= size[1];
      }
      view.endPolygon();
    }
    for (int i = 0; i < guard; i++) {
      ASSERT_EQ(memory[i], 0xdead) << size[0];
      ASSERT_EQ(memory[memory.size() - 1 - i], 0xdead) << size[0];
    }
    // Some clipped vertices of these polygons used to land off the screen,
    // where an edge was cut from its outside end; cut from the inside end,
    // they all land on it.
    EXPECT_EQ(outside, 0) << size[0];
  }
}

TEST(ViewTest, PolygonThroughTheWholePipeline) {
  Scene s(176, 208);
  Camera& cam = s.camera();
  cam.origin = Vector(0, 0, -0x40000);
  cam.target = Vector(0, 0, 0);
  cam.update();
  s.screen->clear(0);
  s.rasterizer->setTexture(nullptr);
  s.rasterizer->setColor(0x0f0f);
  View& view = *s.view;
  // A square of side 1.0 facing the camera 4.0 ahead.
  view.beginPolygon();
  view.addVertex(Vector(-0x8000, 0x8000, 0));
  view.addVertex(Vector(0x8000, 0x8000, 0));
  view.addVertex(Vector(0x8000, -0x8000, 0));
  view.addVertex(Vector(-0x8000, -0x8000, 0));
  EXPECT_EQ(view.vertexCount, 4);
  view.endPolygon();
  EXPECT_EQ(view.vertexCount, 4);
  EXPECT_EQ(s.screen->getPixel(88, 104), 0x0f0f);
  EXPECT_EQ(s.screen->getPixel(0, 0), 0);
  // Half a unit at depth 4.0 is perspective / 8, about 11.9 pixels.
  EXPECT_EQ(s.screen->getPixel(88 + 10, 104), 0x0f0f);
  EXPECT_EQ(s.screen->getPixel(88 + 13, 104), 0);

  // Wholly behind the eye: nothing survives and nothing is drawn.
  s.screen->clear(0);
  view.beginPolygon();
  view.addVertex(Vector(-0x8000, 0, -0x80000));
  view.addVertex(Vector(0x8000, 0, -0x80000));
  view.addVertex(Vector(0, 0x8000, -0x80000));
  view.endPolygon();
  EXPECT_EQ(view.vertexCount, 0);
  for (int y = 0; y < 208; y++) {
    for (int x = 0; x < 176; x++) ASSERT_EQ(s.screen->getPixel(x, y), 0);
  }
}

TEST(ViewTest, TransformedVerticesAndBufferLimit) {
  Scene s(176, 208);
  View& view = *s.view;
  view.beginPolygon();
  view.setTexCoord(FPInt(3), FPInt(4));
  view.addTransformedVertex(vertexAt(1, 2, 0x20000, FPInt(3), FPInt(4)));
  EXPECT_EQ(view.vertex[0].pos, Vector(1, 2, 0x20000));
  EXPECT_EQ(view.vertex[0].u, FPInt(3));
  // Vertices past the 64th are dropped, not written past the buffer.
  for (int i = 0; i < 100; i++) {
    view.setTexCoord(i, i);
    view.addTransformedVertex(vertexAt(0, 0, 0x20000));
  }
  EXPECT_EQ(view.vertexCount, 64);
  view.endPolygon();
}
