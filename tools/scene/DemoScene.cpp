#include "DemoScene.h"

#include "Environment.h"
#include "FixedPointMatrix.h"
#include "Land.h"
#include "Mesh.h"
#include "MeshFile.h"
#include "MeshSet.h"
#include "Rasterizer.h"
#include "Renderable.h"
#include "TextureNoise.h"
#include "View.h"
#include "World.h"

namespace {

typedef Game::PixelFormat::Pixel Pixel;
using TextureNoise::hash;
using TextureNoise::mix;
using TextureNoise::noise;
using TextureNoise::Rgb;

// A host with no files: the scene makes everything it shows, and nothing the
// environment might look up or save exists.
class SceneFramework : public Game::Framework {
public:
  void exit() override {}
  unsigned int getTickCount() override { return 0; }
  unsigned int getTicksPerSecond() override { return 1000; }
  const char* findResource(const char*, bool) override { return nullptr; }
};

// The ground as the track draws it: the far layer and the tile layer over it
// (either may be left out).
class GroundLayers : public Renderable {
public:
  Land* far;
  Land* tiles;
  Game::Surface** tileList;
  GroundLayers(Land* _far, Land* _tiles, Game::Surface** _tileList) : far(_far), tiles(_tiles), tileList(_tileList) {}
  void render(const RenderContext& context) override { Land::renderLayers(context, far, tiles, tileList); }
  bool recordable() const override { return true; }
};

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

Rgb shade(Rgb c, int delta) { return {clamp255(c.r + delta), clamp255(c.g + delta), clamp255(c.b + delta)}; }

template <class F>
std::unique_ptr<Game::Surface> paint(Game::PixelFormat* format, int w, int h, F colorAt) {
  auto s = std::make_unique<Game::Surface>(format, w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const Rgb c = colorAt(x, y);
      s->setPixel(x, y, format->makePixel(uint8_t(clamp255(c.r)), uint8_t(clamp255(c.g)), uint8_t(clamp255(c.b))));
    }
  }
  return s;
}

// Tile numbers of the track map.
enum Tile : uint8_t {
  NoTile = 0,
  Asphalt = 1,
  AsphaltLight = 2,
  AsphaltDark = 3,
  Dirt = 4,
  Turbo = 8,
  Recharge = 16,
  Border = 32,
};

}  // namespace

DemoScene::DemoScene(const Options& _options)
    : options(_options), ready(true),
      // The usual 16-bit window layout, 5:6:5.
      format(Game::rgb565Format()), mapFormat(8), tileList() {
  if (options.meshCount < 0) options.meshCount = 0;
  if (options.meshCount > MaxMeshes) options.meshCount = MaxMeshes;
  screen = std::make_unique<Game::Surface>(&format, options.width, options.height);
  framework = std::make_unique<SceneFramework>();
  env = std::make_unique<Environment>(nullptr, framework.get(), screen.get());
  makeTextures();
  makeTileMap();

  Set<Renderable*>& layers = env->getWorld()->getRenderableSet();
  farLand = std::make_unique<Land>(groundTexture.get(), skyTexture.get(), Rasterizer::FlagPerspectiveCorrection, 2,
                                   0x60000);
  trackLand = std::make_unique<Land>(tileMap.get(), nullptr,
                                     Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture, 4, 0x10000);
  groundLayers = std::make_unique<GroundLayers>(options.farLayer ? farLand.get() : nullptr,
                                                options.trackLayer ? trackLand.get() : nullptr, tileList);
  meshSet = std::make_unique<MeshSet>();
  layers.add(groundLayers.get());
  layers.add(meshSet.get());
  makeMeshes();
  setChaseCamera();
}

DemoScene::~DemoScene() {
  // The environment takes the world and the meshes with it; the layers and
  // textures it drew go after.
  env.reset();
}

Vector DemoScene::trackPoint(scalar a, scalar lane) {
  const scalar r = TrackRadius + lane;
  return Vector(FPMul(r, FPCos(a)), 0, FPMul(r, FPSin(a)));
}

void DemoScene::makeTextures() {
  // Grass: two noise octaves and a mowing pattern of 16-texel bands that shows
  // the perspective.
  groundTexture = paint(&format, 256, 256, [](int x, int y) {
    const int n = noise(x, y, 32, 1) / 2 + noise(x, y, 8, 2) / 4 + noise(x, y, 4, 7) / 8;
    const int band = ((y >> 4) & 1) ? 10 : -6;
    return shade(Rgb{50 + n / 5, 105 + n / 3, 35 + n / 6}, band);
  });
  // Sky: texel row 64 sits on the horizon and rows above it (smaller v) go
  // from haze to deep blue; clouds repeat every 256 texels across.
  skyTexture = paint(&format, 256, 256, [](int x, int y) {
    const int d = (64 - y) & 255;  // rows above the horizon
    const int t = d >= 96 ? 256 : d * 256 / 96;
    Rgb c = mix(Rgb{215, 225, 235}, Rgb{40, 85, 175}, t);
    const int cloud = noise(x, y * 2, 32, 11) * 2 / 3 + noise(x, y * 2, 8, 12) / 3 - 120;
    if (d > 4 && cloud > 0) c = mix(c, Rgb{250, 250, 250}, cloud * 4 > 256 ? 256 : cloud * 4);
    return c;
  });

  auto makeTile = [&](Tile id, auto colorAt) {
    tiles.push_back(paint(&format, 32, 32, colorAt));
    tileList[id] = tiles.back().get();
  };
  auto asphalt = [](int base, uint32_t seed) {
    return [base, seed](int x, int y) {
      const int n = int(hash(x, y, seed) & 31) - 16;
      return Rgb{base + n, base + n, base + 4 + n};
    };
  };
  makeTile(Asphalt, asphalt(92, 3));
  makeTile(AsphaltLight, asphalt(104, 4));
  makeTile(AsphaltDark, asphalt(82, 5));
  makeTile(Dirt, [](int x, int y) {
    const int n = int(hash(x, y, 6) & 31);
    return Rgb{120 + n, 85 + n / 2, 45};
  });
  makeTile(Turbo, [](int x, int y) {
    const int dy = y < 16 ? 15 - y : y - 16;
    return ((x + dy) / 4) & 1 ? Rgb{250, 200, 30} : Rgb{210, 90, 20};
  });
  makeTile(Recharge, [](int x, int y) {
    const bool cross = (x >= 13 && x < 19) || (y >= 13 && y < 19);
    return cross ? Rgb{230, 250, 255} : Rgb{30, 150, 210};
  });
  makeTile(Border, [](int x, int y) { return ((x >> 3) + (y >> 3)) & 1 ? Rgb{230, 230, 230} : Rgb{200, 30, 30}; });

  // Car paint: u goes once around the hull, v from nose to tail.
  const Rgb bodies[3] = {{210, 40, 40}, {40, 90, 210}, {235, 190, 40}};
  for (const Rgb& body : bodies) {
    carTextures.push_back(paint(&format, 256, 256, [body](int u, int v) {
      if (v >= 96 && v < 136 && (u < 48 || u >= 208)) return Rgb{30, 40, 60};  // canopy on top
      if (u >= 118 && u < 138) return Rgb{240, 240, 240};                      // stripe underneath
      if ((u >= 60 && u < 68) || (u >= 188 && u < 196)) return Rgb{20, 20, 20};
      return shade(body, v < 32 ? 30 : v > 224 ? -40 : 0);
    }));
  }
}

void DemoScene::makeTileMap() {
  tileMap = std::make_unique<Game::Surface>(&mapFormat, 256, 256);
  uint8_t* cells = reinterpret_cast<uint8_t*>(tileMap->pixels);
  for (int row = 0; row < 256; row++) {
    for (int col = 0; col < 256; col++) {
      // Cell coordinates around the world origin, and the squared distance of
      // the cell's centre from it in half cells.
      const int cx = col < 128 ? col : col - 256, cy = row < 128 ? row : row - 256;
      const int d2 = (2 * cx + 1) * (2 * cx + 1) + (2 * cy + 1) * (2 * cy + 1);
      auto within = [d2](int inner, int outer) { return d2 >= 4 * inner * inner && d2 < 4 * outer * outer; };
      uint8_t t = NoTile;
      if (within(21, 27)) {
        const uint32_t h = hash(col, row, 9) % 8;
        t = h == 0 ? AsphaltLight : h == 1 ? AsphaltDark : Asphalt;
        if (cx > 0 && cy >= 6 && cy < 9) t = Turbo;
        if (cx > 0 && cy >= 16 && cy < 18 && within(24, 27)) t = Recharge;
      } else if (within(20, 21) || within(27, 28)) {
        t = Border;
      } else if (within(0, 18) && hash(col >> 1, row >> 1, 10) % 11 == 0) {
        t = Dirt;
      }
      cells[row * 256 + col] = t;
    }
  }
}

void DemoScene::makeMeshes() {
  if (options.meshCount == 0) return;
  // A hull of 200 faces, about a quarter unit long.
  MeshFile hull = MeshFile::makeHull(10, 11, 0x1000, 0x800, 0x2000);
  if (options.meshFile.empty() || !hull.write(options.meshFile.c_str())) {
    ready = false;
    return;
  }
  for (int k = 0; k < options.meshCount; k++) {
    Game::Surface* texture = options.meshFill == MeshFlat ? nullptr : carTextures[k % carTextures.size()].get();
    const int flags = options.meshFill == MeshPerspective ? Rasterizer::FlagPerspectiveCorrection : 0;
    Mesh* mesh = new Mesh(env.get(), options.meshFile.c_str(), texture, flags);
    if (mesh->vertexCount == 0 || mesh->faceCount == 0) ready = false;
    if (options.meshFill == MeshFlat) {
      // Without lighting a flat hull is one colour; shading each face by its
      // normal shows the faces.
      for (int i = 0; i < mesh->faceCount; i++) {
        const Vector& n = mesh->face[i].normal;
        const int light = 150 + (n.y >> 10) - (n.x >> 12) + (n.z >> 12);
        mesh->face[i].color = format.makePixel(uint8_t(clamp255(light)), uint8_t(clamp255(light * 3 / 4)),
                                               uint8_t(clamp255(light / 3)));
      }
    }
    // Car 0 leads the camera; the others are spread ahead of it over both lanes.
    const scalar a = -0x3333 + k * 0x1c29;  // -0.2 rad, then 0.11 rad apart
    const scalar lane = k == 0 ? 0x1000 : (k & 1) ? -0x2666 : 0x2666;
    const Vector p = trackPoint(a, lane) + Vector(0, 0x500, 0);
    // Model z along the ring's direction of travel, model x outward.
    const Vector heading(WrapNeg(FPSin(a)), 0, FPCos(a));
    const Vector outward(FPCos(a), 0, FPSin(a));
    mesh->transformation.makeIdentity();
    mesh->transformation.setColumn(0, outward);
    mesh->transformation.setColumn(1, Vector(0, 0x10000, 0));
    mesh->transformation.setColumn(2, heading);
    mesh->transformation.setColumn(3, p);
    meshSet->add(mesh);
    meshes.push_back(mesh);
  }
}

void DemoScene::setCamera(const Vector& eye, const Vector& target) {
  Camera& camera = env->getView()->camera;
  camera.origin = eye;
  camera.target = target;
  camera.update();
}

void DemoScene::setChaseCamera() {
  const scalar a = -0x3333;
  const Vector p = trackPoint(a, 0x1000);
  // The car's heading scaled to 0.375, as the race camera does.
  const scalar c = FPMul(WrapNeg(FPSin(a)), 0x6000), s = FPMul(FPCos(a), 0x6000);
  setCamera(p + Vector(WrapNeg(c) >> 1, 0x6000, WrapNeg(s) >> 1), p + Vector(c, 0, s));
}

void DemoScene::render(bool clearFirst) {
  if (clearFirst) screen->clear(0);
  env->getWorld()->render(env->getRenderContext());
}

int DemoScene::getMeshFaceCount() const {
  return meshes.empty() ? 0 : meshes[0]->faceCount;
}

uint64_t DemoScene::checksum() const {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int y = 0; y < screen->height; y++) {
    for (int x = 0; x < screen->width; x++) {
      const Pixel p = screen->getPixel(x, y);
      h = (h ^ (p & 0xff)) * 0x100000001b3ull;
      h = (h ^ (p >> 8)) * 0x100000001b3ull;
    }
  }
  return h;
}
