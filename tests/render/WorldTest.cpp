/*
 * Checks how an environment wires up its rasterizer, view and world, and how the world draws and
 * holds its renderables. The tests render into a small in-memory surface, then read back pixels
 * and a log of render calls, so both the result and the order of drawing are checked. Renderables
 * are added to the world's set as plain pointers to objects on the test's stack. The last test
 * relies on this: a flag set by the destructor shows whether deleting a world or an environment
 * also destroyed them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Environment.h"
#include "Rasterizer.h"
#include "Renderable.h"
#include "View.h"
#include "World.h"
#include "engine/Engine.h"

using Game::PixelFormat;
using Game::Surface;

namespace {

// A host with no files, so an environment finds nothing to load or save.
class NullFramework : public Game::Framework {
public:
  void exit() override {}
  unsigned int getTickCount() override { return 0; }
  unsigned int getTicksPerSecond() override { return 1000; }
  const char* findResource(const char*, bool) override { return nullptr; }
};

// Fills a rectangle through the world's view, and notes every call.
class Square : public Renderable {
public:
  int x0, y0, x1, y1;
  unsigned short color;
  // Not owned, and render() writes through it unchecked, so it must be valid whenever the world
  // draws.
  std::vector<int>* log;
  int id;
  // May be null; otherwise it must outlive the square, whose destructor writes to it.
  bool* destroyed;

  Square(int _x0, int _y0, int _x1, int _y1, unsigned short _color, std::vector<int>* _log, int _id,
         bool* _destroyed = nullptr)
      : x0(_x0), y0(_y0), x1(_x1), y1(_y1), color(_color), log(_log), id(_id), destroyed(_destroyed) {}
  ~Square() override {
    if (destroyed) *destroyed = true;
  }
  void render(const RenderContext& context) override {
    log->push_back(id);
    Rasterizer* r = context.view->rasterizer;
    // Texture and colour are set on every call because all renderables share the view's rasterizer
    // and would otherwise inherit what the previous one left.
    r->setTexture(nullptr);
    r->setColor(color);
    r->beginPolygon();
    r->addVertex(FPInt(x0), FPInt(y0));
    r->addVertex(FPInt(x1), FPInt(y0));
    r->addVertex(FPInt(x1), FPInt(y1));
    r->addVertex(FPInt(x0), FPInt(y1));
    r->endPolygon();
  }
};

// Member order matters: the environment is given pointers to the screen and framework, so it is
// declared last, built after them and destroyed before them.
struct Fixture {
  PixelFormat format{16};
  Surface screen{&format, 64, 48};
  NullFramework framework;
  std::unique_ptr<Environment> env{new Environment(nullptr, &framework, &screen)};
};

}  // namespace

TEST(EnvironmentTest, BuildsTheRendererAroundTheScreen) {
  Fixture f;
  Environment& env = *f.env;
  EXPECT_EQ(env.getScreen(), &f.screen);
  EXPECT_EQ(env.getFramework(), &f.framework);
  ASSERT_NE(env.getRasterizer(), nullptr);
  ASSERT_NE(env.getView(), nullptr);
  ASSERT_NE(env.getWorld(), nullptr);
  EXPECT_EQ(env.getRasterizer()->screen, &f.screen);
  EXPECT_EQ(env.getView()->rasterizer, env.getRasterizer());
  EXPECT_EQ(env.getView()->camera.rasterizer, env.getRasterizer());
  EXPECT_EQ(env.getRenderContext().view, env.getView());
  EXPECT_EQ(env.getWorld()->parent, &env);
  // The world starts with the environment's pool of meshes, empty.
  ASSERT_EQ(env.getWorld()->getRenderableSet().getCount(), 1);
  EXPECT_EQ(env.getWorld()->getRenderableSet().getItem(0), &env.getMeshPool());
}

TEST(WorldTest, EmptyWorldDrawsNothing) {
  Fixture f;
  // A non-zero background lets stray writes of 0 show up too.
  f.screen.clear(0x0123);
  f.env->getWorld()->render(f.env->getRenderContext());
  for (int y = 0; y < 48; y++) {
    for (int x = 0; x < 64; x++) ASSERT_EQ(f.screen.getPixel(x, y), 0x0123);
  }
}

TEST(WorldTest, DrawsInListOrderLaterOverFormer) {
  Fixture f;
  f.screen.clear(0);
  std::vector<int> log;
  Square back(0, 0, 40, 30, 0x0f00, &log, 1);
  Square front(20, 10, 60, 40, 0x00f0, &log, 2);
  World* world = f.env->getWorld();
  // The mesh pool already holds index 0, so add() returns 1 and then 2.
  EXPECT_EQ(world->getRenderableSet().add(&back), 1);
  EXPECT_EQ(world->getRenderableSet().add(&front), 2);
  world->render(f.env->getRenderContext());
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(f.screen.getPixel(5, 5), 0x0f00);    // back only
  EXPECT_EQ(f.screen.getPixel(30, 20), 0x00f0);  // overlap: front wins
  EXPECT_EQ(f.screen.getPixel(50, 35), 0x00f0);  // front only
  // The far corner lies outside both squares and keeps the cleared value.
  EXPECT_EQ(f.screen.getPixel(63, 47), 0);

  // Removed between frames, a renderable is no longer drawn.
  world->getRenderableSet().remove(&front);
  // Without this the log would still hold the first frame's 1, 2.
  log.clear();
  world->render(f.env->getRenderContext());
  EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(WorldTest, DeletingTheWorldLeavesItsRenderablesAlive) {
  PixelFormat format(16);
  Surface screen(&format, 16, 16);
  NullFramework framework;
  std::vector<int> log;
  bool destroyed = false;
  Square square(0, 0, 8, 8, 0x0fff, &log, 1, &destroyed);
  {
    Object root(nullptr);
    World* world = new World(&root);
    world->getRenderableSet().add(&square);
    EXPECT_EQ(root.children.getCount(), 1);
    delete world;
    // Deleting the world must also take it off its parent's list, before root itself goes out of
    // scope.
    EXPECT_EQ(root.children.getCount(), 0);
  }
  EXPECT_FALSE(destroyed);
  // Deleting the environment takes its world with it, but not the renderables.
  auto env = std::make_unique<Environment>(nullptr, &framework, &screen);
  env->getWorld()->getRenderableSet().add(&square);
  env.reset();
  EXPECT_FALSE(destroyed);
}
