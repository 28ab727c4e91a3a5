/*
 * The tests drive a real menu on a headless framework, with a clock set by hand and a screen whose
 * pixels can be read back. They go round two paths: a key press changes the selection or defers an
 * action that is later collected with getAction, and the passing of time runs atomicStep, which
 * moves the swoosh, the sway and the selection bar. Most set the menu's public fields directly to
 * reach a state. An action must be collected before the next key counts, so tests drain it between
 * cases. A second fixture adds a font so that layout, scrolling and a whole frame can be checked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "Environment.h"
#include "Menu.h"
#include "ShellTestData.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

// Only the key code is filled in; the menu tests need no character.
Game::Event keyPress(int code) {
  Game::Event e(Game::Event::KeyPressEvent);
  e.key.code = code;
  return e;
}

// A menu in an environment on the headless framework; no data directory
// unless a test asks for one, so the font is empty.
class MenuTest : public ::testing::Test {
protected:
  // Members are destroyed in reverse order, so the environment goes before the framework whose raw
  // pointer it was given. Keep host declared above env.
  std::unique_ptr<HeadlessFramework> host;
  std::unique_ptr<Environment> env;
  // Borrowed from env, so it is stale as soon as env is reset; build fetches it again.
  Menu* menu = nullptr;
  // Keeps the items alive, because the menu is handed raw pointers and does not delete them.
  std::vector<std::unique_ptr<MenuItem>> owned;

  // The fixture with a font overrides this and calls build once with its own options.
  void SetUp() override { build(HeadlessFramework::Options()); }

  // The old environment is released first, while the framework it points to still exists.
  // Assigning host before that would leave env with a dangling pointer.
  void build(const HeadlessFramework::Options& options) {
    env.reset();
    host = std::make_unique<HeadlessFramework>(options);
    env = std::make_unique<Environment>(nullptr, host.get(), host->screen);
    menu = env->getMenu();
  }

  // Appends to whatever is already in owned and in the menu. The items sit behind unique_ptr, so
  // their addresses stay valid when the vector grows.
  void fill(int n) {
    for (int i = 0; i < n; i++) {
      owned.push_back(std::make_unique<MenuItem>(("Item " + std::to_string(i)).c_str()));
      menu->addItem(owned.back().get());
    }
  }

  // Returns what handleEvent answers at once. That can differ in time from getAction, which holds
  // back Select and GoBack until the swoosh is over.
  Menu::Action press(int code) {
    Game::Event e = keyPress(code);
    return menu->handleEvent(&e);
  }
};

// The caller's buffer is changed after construction, so an item that kept only the pointer would
// read "Xettings".
TEST_F(MenuTest, ItemsCopyTheirText) {
  char text[] = "Settings";
  MenuItem item(text);
  text[0] = 'X';
  EXPECT_STREQ(item.getText(), "Settings");
  item.setText("A longer text than before");
  EXPECT_STREQ(item.getText(), "A longer text than before");
  item.clear();
  EXPECT_STREQ(item.getText(), "");
}

TEST_F(MenuTest, FreshMenu) {
  EXPECT_EQ(menu->getItemCount(), 0);
  EXPECT_EQ(menu->getSelection(), nullptr);
  EXPECT_EQ(menu->jiggleDirection, 1);
  EXPECT_FALSE(menu->topLevelMenu);
  EXPECT_EQ(menu->deferredAction, Menu::NoAction);
  EXPECT_EQ(menu->getAction(), Menu::NoAction);
}

// Select swooshes with direction -1 and GoBack with 1, while movement and toggles do not swoosh. A
// top level menu has nowhere to go back to, so the two back keys give NoAction there.
TEST_F(MenuTest, KeysGiveActions) {
  struct Case {
    int key;
    bool topLevel;
    Menu::Action action;
    int selectedAfter;  // from 1 of three items
    int swoosh;
  };
  const Case cases[] = {
      {13, false, Menu::Select, 1, -1},      {97, false, Menu::Select, 1, -1},
      {13, true, Menu::Select, 1, -1},       {27, false, Menu::GoBack, 1, 1},
      {122, false, Menu::GoBack, 1, 1},      {27, true, Menu::NoAction, 1, 0},
      {122, true, Menu::NoAction, 1, 0},     {273, false, Menu::GoUp, 0, 0},
      {274, false, Menu::GoDown, 2, 0},      {275, false, Menu::ToggleRight, 1, 0},
      {276, false, Menu::ToggleLeft, 1, 0},  {32, false, Menu::NoAction, 1, 0},
      {114, false, Menu::NoAction, 1, 0},    {0, false, Menu::NoAction, 1, 0},
  };
  fill(3);
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + (c.topLevel ? " top level" : ""));
    // The order matters: clear leaves a GoUp to be collected, which would block the key under
    // test, and it also resets the top level flag and the selection, so both are set again
    // afterwards.
    menu->clear();
    menu->getAction();
    for (auto& item : owned) menu->addItem(item.get());
    menu->setTopLevelMenu(c.topLevel);
    menu->selected = 1;
    EXPECT_EQ(press(c.key), c.action);
    EXPECT_EQ(menu->deferredAction, c.action);
    EXPECT_EQ(menu->getSelectionIndex(), c.selectedAfter);
    EXPECT_EQ(menu->swooshDirection, c.swoosh);
  }
}

// Both events carry 13, the code that selects as a key press, so it is the event's type that must
// rule them out.
TEST_F(MenuTest, OtherEventsAreIgnored) {
  fill(2);
  menu->getAction();
  Game::Event release(Game::Event::KeyReleaseEvent);
  release.key.code = 13;
  Game::Event joystick(Game::Event::JoystickButtonEvent);
  joystick.joyButton = {0, 13, 1};
  EXPECT_EQ(menu->handleEvent(&release), Menu::NoAction);
  EXPECT_EQ(menu->handleEvent(&joystick), Menu::NoAction);
  EXPECT_EQ(menu->swooshDirection, 0);
  EXPECT_EQ(menu->getAction(), Menu::NoAction);
}

// With three items, up from 0 lands on 2 and down from 2 lands on 0. One item wraps onto itself,
// and an empty menu stays at index 0 with a null selection while still reporting the movement.
TEST_F(MenuTest, SelectionWrapsAround) {
  struct Case {
    int items;
    int from;
    int key;
    int to;
  };
  const Case cases[] = {
      {3, 0, 273, 2}, {3, 2, 274, 0}, {3, 1, 273, 0}, {3, 1, 274, 2},
      {1, 0, 273, 0}, {1, 0, 274, 0}, {0, 0, 273, 0}, {0, 0, 274, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, from " + std::to_string(c.from) + ", key " + std::to_string(c.key));
    // The menu lets go of its item pointers before owned destroys the items.
    menu->clear();
    menu->getAction();
    owned.clear();
    fill(c.items);
    menu->selected = c.from;
    press(c.key);
    EXPECT_EQ(menu->getSelectionIndex(), c.to);
    EXPECT_EQ(menu->getAction(), c.key == 273 ? Menu::GoUp : Menu::GoDown) << "movement is collected at once";
    MenuItem* expected = c.items == 0 ? nullptr : owned[size_t(c.to)].get();
    EXPECT_EQ(menu->getSelection(), expected);
  }
}

TEST_F(MenuTest, KeysAreIgnoredWhileAnActionIsPendingOrSwooshing) {
  fill(3);
  menu->getAction();
  EXPECT_EQ(press(274), Menu::GoDown);
  EXPECT_EQ(press(274), Menu::NoAction) << "the first action is not collected yet";
  EXPECT_EQ(menu->getSelectionIndex(), 1);
  EXPECT_EQ(menu->getAction(), Menu::GoDown);

  EXPECT_EQ(press(13), Menu::Select);
  // Five steps are half of the ten a swoosh takes, so the Select is still held back and neither
  // movement nor back may replace it.
  for (int step = 0; step < 5; step++) {
    menu->atomicStep();
    EXPECT_EQ(menu->getAction(), Menu::NoAction);
    EXPECT_EQ(press(274), Menu::NoAction);
    EXPECT_EQ(press(27), Menu::NoAction);
  }
  EXPECT_EQ(menu->getSelectionIndex(), 1);
  EXPECT_EQ(menu->deferredAction, Menu::Select);
}

// Clearing in mid-swoosh drops the pending Select and puts a single GoUp in its place; the second
// getAction finds nothing.
TEST_F(MenuTest, ClearReportsGoUpAndResets) {
  fill(3);
  menu->getAction();
  menu->setTopLevelMenu(true);
  menu->setTopClipping(40);
  menu->offsetY = -7;
  menu->selected = 2;
  press(13);
  menu->atomicStep();
  menu->clear();
  EXPECT_EQ(menu->getItemCount(), 0);
  EXPECT_FALSE(menu->topLevelMenu);
  EXPECT_EQ(menu->swooshDirection, 0);
  EXPECT_EQ(menu->getSwooshAmount(), 0);
  EXPECT_EQ(menu->getSelectionIndex(), 0);
  EXPECT_EQ(menu->clipMinY, 0);
  EXPECT_EQ(menu->offsetY, 0);
  EXPECT_EQ(menu->getAction(), Menu::GoUp) << "as if the selection had moved";
  EXPECT_EQ(menu->getAction(), Menu::NoAction);
  EXPECT_EQ(owned.size(), 3u) << "the items belong to their owner";
  EXPECT_STREQ(owned[0]->getText(), "Item 0");
}

TEST_F(MenuTest, SelectAndBackArriveTenStepsLater) {
  struct Case {
    int key;
    Menu::Action action;
    int amount;
  };
  const Case cases[] = {{13, Menu::Select, -1023}, {97, Menu::Select, -1023}, {27, Menu::GoBack, 1023}, {122, Menu::GoBack, 1023}};
  fill(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    menu->clear();
    menu->getAction();
    for (auto& item : owned) menu->addItem(item.get());
    press(c.key);
    for (int step = 1; step <= 10; step++) {
      menu->atomicStep();
      // Step 10 is left out because getAction hands the action over and clears it; the checks
      // after the loop need it still there.
      if (step < 10) {
        EXPECT_EQ(menu->getAction(), Menu::NoAction) << "step " << step;
      }
    }
    EXPECT_EQ(menu->getSwooshAmount(), c.amount);
    EXPECT_EQ(menu->getAction(), c.action);
    EXPECT_EQ(menu->swooshDirection, 0);
    EXPECT_EQ(menu->getSwooshAmount(), c.amount) << "the items stay out until the menu is refilled";
    EXPECT_EQ(menu->getAction(), Menu::NoAction);
  }
}

// Each step covers half of the remaining distance, rounded down, but at least one pixel: 75 + 25/2
// = 87, then 87 + 13/2 = 93. Without that minimum the bar would stop at 99, since 1/2 is 0.
TEST_F(MenuTest, SelectionBarGlides) {
  menu->selectionBarTargetY = 100;
  std::vector<int> path;
  for (int i = 0; i < 9; i++) {
    menu->atomicStep();
    path.push_back(menu->selectionBarY);
  }
  EXPECT_EQ(path, (std::vector<int>{50, 75, 87, 93, 96, 98, 99, 100, 100}));
  EXPECT_EQ(menu->getSelectionRectangleError(), 0);

  menu->selectionBarTargetY = 90;
  EXPECT_EQ(menu->getSelectionRectangleError(), 10);
  menu->atomicStep();
  EXPECT_EQ(menu->selectionBarY, 95);
}

// The amount is a running sum of a speed that changes by one a step, hence 0, 1, 3, 6, 10. Rising
// to 16 and falling back to 0 adds 136 + 120 = 256, the maximum, in 32 steps; the negative half
// brings it back to 0.
TEST_F(MenuTest, SwayIsATriangleWaveOfOneSecond) {
  int lo = INT_MAX, hi = INT_MIN;
  std::vector<int> first;
  for (int i = 0; i < 128; i++) {
    menu->atomicStep();
    lo = std::min(lo, menu->jiggleAmount);
    hi = std::max(hi, menu->jiggleAmount);
    if (i < 64) first.push_back(menu->jiggleAmount);
    else EXPECT_EQ(menu->jiggleAmount, first[size_t(i - 64)]) << "period of 64 steps, at step " << i;
    EXPECT_GE(menu->jiggleSpeed, -16);
    EXPECT_LE(menu->jiggleSpeed, 16);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 256);
  EXPECT_EQ((std::vector<int>(first.begin(), first.begin() + 5)), (std::vector<int>{0, 1, 3, 6, 10}));
}

TEST_F(MenuTest, AnimationFollowsTheClock) {
  // Step counts per render for given clock readings (1000 ticks a second):
  // 1024 units (1/64 s) a step, the remainder dropped. A second menu stepped
  // by hand shows how many steps ran.
  struct Frame {
    unsigned int ticks;
    int steps;
  };
  // Readings are cut to 1/256 s: 500 gives 128, 510 gives 130 and 516 gives 132. The frame at 510
  // must leave the recorded time at 128, or 516 would see a difference of 2 instead of 4 and run
  // no step.
  const Frame frames[] = {
      {500, 0},    // first render: records the time only
      {510, 0},    // 10 ms: 2/256 s, not yet a step
      {516, 1},    // 16 ms: 4/256 s, one step
      {543, 1},    // 27 ms: 7/256 s, one step, the rest dropped
      {1547, 64},  // one second
      {1540, 0},   // a clock that went back restarts the count
      {1556, 1},
  };
  // This menu is not rendered, so only the explicit atomicStep calls move it.
  Menu reference(nullptr, env->getFramework(), env->getFont(), env->getScreen());
  fill(2);
  // A far target keeps the bar moving, so a wrong step count shows in its position as well as in
  // the sway.
  for (Menu* m : {menu, &reference}) m->selectionBarTargetY = 1000;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.ticks);
    host->setTicks(f.ticks);
    menu->render(env->getRenderContext());
    for (int i = 0; i < f.steps; i++) reference.atomicStep();
    EXPECT_EQ(menu->jiggleAmount, reference.jiggleAmount);
    EXPECT_EQ(menu->jiggleSpeed, reference.jiggleSpeed);
    EXPECT_EQ(menu->selectionBarY, reference.selectionBarY);
    // Rendering may give the bar a new target. Copying it after the comparison lets both menus
    // start the next frame's steps from the same one.
    reference.selectionBarTargetY = menu->selectionBarTargetY;
  }
}

// For samples below 2^24, t × 256 still fits 32 bits, so the narrow formula is a valid reference.
// Its outer product may wrap, as 4000000 ticks at 60 a second do, and clockTime must wrap alike.
TEST_F(MenuTest, ClockMatchesTheNarrowFormAndKeepsGoing) {
  const unsigned int samples[] = {0, 1, 999, 1000, 123456, 4000000, (1u << 24) - 1};
  for (unsigned int t : samples) {
    EXPECT_EQ(Menu::clockTime(t, 1000), ((t * 256u) / 1000u) * 256u) << t;
    EXPECT_EQ(Menu::clockTime(t, 60), ((t * 256u) / 60u) * 256u) << t;
  }
  // Past 2^24 ticks the narrow product overflowed and the clock ran back.
  EXPECT_EQ(Menu::clockTime(1u << 24, 1000), 4294967u * 256u);
  EXPECT_GT(Menu::clockTime((1u << 24) + 16, 1000), Menu::clockTime(1u << 24, 1000));
  // A rate of zero gives time 0 instead of a division by zero.
  EXPECT_EQ(Menu::clockTime(5, 0), 0u);

  // The menu keeps animating across the old wrap (4.66 h) and the wide
  // clock's own wrap at 2^32 (about 18.2 h).
  const unsigned int starts[] = {(1u << 24) - 40, 65536000u - 40};
  // Each start lies 40 ticks before a wrap and ten frames of 16 ticks cover 160, so the wrap falls
  // inside the loop.
  for (unsigned int start : starts) {
    SCOPED_TRACE(start);
    Menu m(nullptr, env->getFramework(), env->getFont(), env->getScreen());
    host->setTicks(start);
    // The first call only records the time, so the ten frames counted below each have a reading to
    // compare with.
    m.animate();
    int total = 0;
    for (int frame = 0; frame < 10; frame++) {
      host->advanceTicks(16);
      const int speed = m.jiggleSpeed, amount = m.jiggleAmount;
      m.animate();
      total += (m.jiggleAmount != amount || m.jiggleSpeed != speed) ? 1 : 0;
    }
    EXPECT_EQ(total, 10) << "every 16 ms frame runs a step";
  }
}

// An hour is 230400 steps of 1/64 s. The amount must stop growing once it has passed SwooshLimit,
// with an overshoot of less than another limit, and the Select must still arrive.
TEST_F(MenuTest, LongPauseInASwooshStaysBounded) {
  fill(2);
  menu->getAction();
  press(13);
  host->setTicks(1000);
  menu->render(env->getRenderContext());
  host->advanceTicks(3600u * 1000u);  // an hour without a frame
  menu->render(env->getRenderContext());
  EXPECT_LE(menu->getSwooshAmount(), -Menu::SwooshLimit);
  EXPECT_GT(menu->getSwooshAmount(), -2 * Menu::SwooshLimit);
  EXPECT_EQ(menu->getAction(), Menu::Select);
}

TEST_F(MenuTest, RedTintFadesAndStopsAtNothing) {
  Game::Surface* screen = env->getScreen();
  screen->clear(0);
  menu->renderSelectionRectangle(0, 10, screen->width, 20);
  for (int r = 0; r < 20; r++) {
    // Row r adds 31 - 2r to red: row 15 still adds 1, and row 16 would give -1, so it adds
    // nothing.
    const int expected = r < 16 ? 31 - 2 * r : 0;
    EXPECT_EQ(screen->getPixel(5, 10 + r), Game::Surface::Pixel(expected << 11)) << "row " << r;
  }
  EXPECT_EQ(screen->getPixel(5, 9), 0);
  EXPECT_EQ(screen->getPixel(5, 30), 0);

  // Red clamps at its maximum; green and blue stay.
  screen->clear(Game::Surface::Pixel(0xF000 | 0x07E0 | 0x0011));
  menu->renderSelectionRectangle(0, 0, screen->width, 3);
  // Red starts at 30 of 31, so the sum is held at 31 instead of carrying out of its five bits.
  EXPECT_EQ(screen->getPixel(0, 0), Game::Surface::Pixel(0xF800 | 0x07E0 | 0x0011));
  EXPECT_EQ(screen->getPixel(0, 2), Game::Surface::Pixel(0xF800 | 0x07E0 | 0x0011));
  EXPECT_EQ(screen->getPixel(0, 3), Game::Surface::Pixel(0xF000 | 0x07E0 | 0x0011));

  // Rows off the screen are skipped.
  screen->clear(0);
  menu->renderSelectionRectangle(0, -5, screen->width, 8);
  // The bar starts five rows above the screen, so screen row 0 shows its row 5: 31 - 10 = 21. The
  // fade counts from the bar's own top, not from the first visible row.
  EXPECT_EQ(screen->getPixel(0, 0), Game::Surface::Pixel((31 - 10) << 11));
  menu->renderSelectionRectangle(0, screen->height - 2, screen->width, 8);
  EXPECT_EQ(screen->getPixel(0, screen->height - 1), Game::Surface::Pixel(29 << 11));
}

TEST_F(MenuTest, DimmingHalvesEveryChannel) {
  Game::Surface* screen = env->getScreen();
  screen->clear(0xFFFF);
  // The first row is included and the last is not: rows 2 and 3 are dimmed, giving 31 to 15 and 63
  // to 31.
  menu->dimScreen(screen, 2, 4);
  EXPECT_EQ(screen->getPixel(0, 1), 0xFFFF);
  EXPECT_EQ(screen->getPixel(0, 2), Game::Surface::Pixel((15 << 11) | (31 << 5) | 15));
  EXPECT_EQ(screen->getPixel(175, 3), Game::Surface::Pixel((15 << 11) | (31 << 5) | 15));
  EXPECT_EQ(screen->getPixel(0, 4), 0xFFFF);

  // Shifting this pixel, 0x0821, right as a whole would give 0x0410, turning red's low bit into
  // green 32 and green's into blue 16.
  screen->clear(Game::Surface::Pixel((1 << 11) | (1 << 5) | 1));
  menu->dimScreen(screen, 0, 1);
  EXPECT_EQ(screen->getPixel(0, 0), 0) << "no low bit spills into the next channel";

  screen->clear(0xFFFF);
  // A reversed range draws nothing, and the other two are cut to the screen, leaving one dimmed
  // row at the top and one at the bottom.
  menu->dimScreen(screen, 5, 3);
  menu->dimScreen(screen, -10, 1);
  menu->dimScreen(screen, screen->height - 1, screen->height + 10);
  EXPECT_EQ(screen->getPixel(0, 4), 0xFFFF) << "an empty range does nothing";
  EXPECT_NE(screen->getPixel(0, 0), 0xFFFF);
  EXPECT_NE(screen->getPixel(0, screen->height - 1), 0xFFFF);
}

// A menu with a font: items from a font image written into the data
// directory, so the layout has real heights.
class MenuWithFontTest : public MenuTest {
protected:
  shelltest::DataDirectory data;

  // The font image has to be in the data directory before build makes the environment, or the font
  // would be empty. The screen is a small 64 x 48, so a dozen items already overflow it.
  void SetUp() override {
    data.makeDirectory("fonts");
    int width = 0;
    std::vector<uint8_t> strip = shelltest::fontStrip(6, 240, 240, 200, &width);
    ASSERT_TRUE(shelltest::writeRgbaPng(data.file("fonts/default.png"), width, 6, strip));
    HeadlessFramework::Options options;
    options.dataDirectory = data.path;
    options.width = 64;
    options.height = 48;
    build(options);
    ASSERT_EQ(env->getFont()->getHeight(), 6u);
  }

  // A checkerboard of 4 x 4 squares in two greys gives the menu's tint something uneven to lie on.
  void paintBackground() {
    Game::Surface* s = env->getScreen();
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++) s->setPixel(x, y, Game::Surface::Pixel(((x / 4 + y / 4) & 1) ? 0x4208 : 0x2104));
  }
};

// Items are 8 rows apart, a height of 6 plus a gap of 2, and the band reaches 4 rows beyond the
// list at both ends: 12 - 4 = 8 to 36 + 4 = 40.
TEST_F(MenuWithFontTest, LayoutAndBand) {
  owned.push_back(std::make_unique<MenuItem>("AB"));
  owned.push_back(std::make_unique<MenuItem>("CDE"));
  owned.push_back(std::make_unique<MenuItem>("F"));
  for (auto& item : owned) menu->addItem(item.get());
  host->setTicks(100);
  menu->render(env->getRenderContext());
  // total = 3 × (6 + 2) = 24; top = 48/2 − 12 = 12.
  EXPECT_EQ(menu->minY, 8);
  EXPECT_EQ(menu->maxY, 8 + 24 + 8);
  EXPECT_EQ(menu->selectionBarTargetY, 12);
  EXPECT_EQ(menu->selectionBarHeight, 6);
  EXPECT_EQ(menu->getWidth(owned[1].get()), 9) << "three glyphs of three columns";

  menu->selected = 2;
  menu->render(env->getRenderContext());
  // Item 2 lies two pitches below the top: 12 + 2 × 8 = 28.
  EXPECT_EQ(menu->selectionBarTargetY, 28);

  menu->setTopClipping(20);
  menu->render(env->getRenderContext());
  // top = (48 − 20)/2 − 12 = 2: the band starts at the clip line.
  EXPECT_EQ(menu->minY, 20);
  // Only the band's start is moved to the clip line; its end is still counted from the unclipped 2
  // - 4, which gives 30.
  EXPECT_EQ(menu->maxY, 2 - 4 + 24 + 8);
}

// Twelve items take 96 rows and only 40 are free below the clip line. The targets run to the end,
// back to the start and into the middle, so the list scrolls both ways.
TEST_F(MenuWithFontTest, TallMenuScrollsToKeepTheBarOnScreen) {
  for (int i = 0; i < 12; i++) {
    owned.push_back(std::make_unique<MenuItem>(("X" + std::to_string(i)).c_str()));
    menu->addItem(owned.back().get());
  }
  menu->setTopClipping(8);
  host->setTicks(100);
  menu->render(env->getRenderContext());
  for (int target : {11, 0, 7}) {
    menu->selected = target;
    for (int frame = 0; frame < 40; frame++) {
      host->advanceTicks(16);
      menu->render(env->getRenderContext());
      // The bar's position is in list coordinates; offsetY is the scroll that turns it into a
      // screen row. It is checked on each frame, so the bar may not leave the screen even while
      // gliding.
      const int barTop = menu->selectionBarY + menu->offsetY;
      EXPECT_GE(barTop, menu->clipMinY);
      EXPECT_LE(barTop + menu->selectionBarHeight, 48 - 1);
    }
    EXPECT_EQ(menu->getSelectionRectangleError(), 0) << "the bar has reached item " << target;
  }
}

TEST_F(MenuWithFontTest, GoldenFrame) {
  owned.push_back(std::make_unique<MenuItem>("Race!"));
  owned.push_back(std::make_unique<MenuItem>("Set"));
  owned.push_back(std::make_unique<MenuItem>("Quit"));
  for (auto& item : owned) menu->addItem(item.get());
  menu->selected = 1;
  host->setTicks(1000);
  paintBackground();
  menu->render(env->getRenderContext());
  // Half a second on: the bar has glided to "Set", the sway is mid-swing.
  for (int i = 0; i < 32; i++) {
    host->advanceTicks(16);
    // Tinting adds to the pixels already there, so without a fresh background the frames would
    // pile up on each other.
    paintBackground();
    menu->render(env->getRenderContext());
  }
  if (const char* out = getenv("SKIMMER_MENU_PNG")) shelltest::writeSurfacePng(out, env->getScreen());
  // Item 1 lies at 12 + 8 = 20. Checked apart from the checksum, it tells a change in layout or
  // timing from a change in drawing.
  EXPECT_EQ(menu->selectionBarY, 20);
  EXPECT_EQ(shelltest::checksum(env->getScreen()), 14667115151054420670ull) << "set SKIMMER_MENU_PNG=file.png to look at the frame";
}

}  // namespace
