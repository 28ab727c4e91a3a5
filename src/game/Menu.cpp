#include "Menu.h"

#include "Overlay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "BitmapFont.h"

namespace {

using enum Game::Event::Key;

// The menu's animation step, slower than the race's: 1/64 second in 16.16.
const int MenuStepTime = 1024;

char* copyText(const char* text) {
  if (!text) text = "";
  size_t n = strlen(text) + 1;
  char* copy = new char[n];
  memcpy(copy, text, n);
  return copy;
}

int clampInt(int64_t v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); }

}  // namespace

MenuItem::MenuItem(const char* t) : text(copyText(t)) {}

MenuItem::~MenuItem() { delete[] text; }

void MenuItem::setText(const char* t) {
  char* copy = copyText(t);
  delete[] text;
  text = copy;
}

Menu::Menu(Object* parent, Game::Framework* _framework, BitmapFont* _font, Game::Surface* _screen)
    : Object(parent), selected(0), selectionBarY(0), selectionBarTargetY(0), selectionBarHeight(0), lastTime(0),
      swooshDirection(0), swooshAmount(0), jiggleAmount(0), jiggleSpeed(0), jiggleDirection(1), minY(0), maxY(0),
      offsetY(0), clipMinY(0), swooshDone(false), topLevelMenu(false), deferredAction(NoAction), framework(_framework),
      font(_font), screen(_screen),
      items(8, false) {}

Menu::~Menu() {}

void Menu::clear() {
  snapSelection = false;
  topLevelMenu = false;
  swooshDirection = 0;
  swooshAmount = 0;
  selected = 0;
  clipMinY = 0;
  offsetY = 0;
  items.clear();
  // The next screen reads its first selection as if the player had moved.
  deferredAction = GoUp;
}

Menu::Action Menu::handleEvent(Game::Event* event) {
  if (swooshDirection != 0 || deferredAction != NoAction) return NoAction;
  if (!event || event->type != Game::Event::KeyPressEvent) return NoAction;

  const int count = items.getCount();
  Action action = NoAction;
  switch (event->key.code) {
    case KeyReturn:
    case KeyA:
      action = Select;
      swooshDirection = -1;
      break;
    case KeyEscape:
    case KeyZ:
      if (topLevelMenu) return NoAction;
      action = GoBack;
      swooshDirection = 1;
      break;
    case KeyUp:
      action = GoUp;
      selected--;
      if (selected < 0) selected = count > 0 ? count - 1 : 0;
      break;
    case KeyDown:
      action = GoDown;
      selected++;
      if (selected >= count) selected = 0;
      break;
    case KeyRight: action = ToggleRight; break;
    case KeyLeft: action = ToggleLeft; break;
    default: return NoAction;
  }
  deferredAction = action;
  return action;
}

Menu::Action Menu::getAction() {
  if (swooshDirection != 0) {
    if (swooshAmount >= -512 && swooshAmount <= 512) return NoAction;
    // The items stay where the swoosh left them until the menu is refilled.
    swooshDirection = 0;
  }
  Action action = deferredAction;
  deferredAction = NoAction;
  return action;
}

void Menu::select(int index) {
  if (index < 0 || index >= items.getCount()) return;
  selected = index;
  offsetY = 0;
  snapSelection = true;
}

void Menu::settle() {
  swooshDirection = 0;
  swooshAmount = 0;
}

MenuItem* Menu::getSelection() const { return selected >= 0 && selected < items.getCount() ? items.getItem(selected) : nullptr; }

void Menu::copySelection(char* out, unsigned int outSize) const {
  if (outSize == 0) {
    return;
  }
  MenuItem* item = getSelection();
  snprintf(out, outSize, "%s", item ? item->getText() : "");
}

MenuItem* Menu::getItem(unsigned int index) const {
  return index < static_cast<unsigned int>(items.getCount()) ? items.getItem(int(index)) : nullptr;
}

int Menu::getSelectionRectangleError() const {
  int e = selectionBarY - selectionBarTargetY;
  return e < 0 ? -e : e;
}

unsigned int Menu::clockTime(unsigned int ticks, unsigned int ticksPerSecond) {
  if (ticksPerSecond == 0) return 0;
  return static_cast<unsigned int>((uint64_t(ticks) * 256 / ticksPerSecond) * 256);
}

void Menu::animate() {
  if (!framework) return;
  const unsigned int now = clockTime(framework->getTickCount(), framework->getTicksPerSecond());
  if (lastTime == 0) {
    lastTime = static_cast<int>(now);
    return;
  }
  // Unsigned difference: the clock wraps at 2^32 and the step count still
  // comes out right across the wrap.
  const int32_t elapsed = static_cast<int32_t>(now - static_cast<unsigned int>(lastTime));
  // A clock that went back (the host's tick counter wrapping) starts the
  // count again from now instead of waiting for the old reading.
  if (elapsed < 0) {
    lastTime = static_cast<int>(now);
    return;
  }
  if (elapsed < MenuStepTime) return;
  for (int32_t n = elapsed / MenuStepTime; n > 0; n--) atomicStep();
  lastTime = static_cast<int>(now);
}

void Menu::atomicStep() {
  if (selectionBarY != selectionBarTargetY) {
    int error = selectionBarY - selectionBarTargetY;
    int step = (error < 0 ? -error : error) >> 1;
    if (step < 1) step = 1;
    selectionBarY += error < 0 ? step : -step;
  }

  if (swooshAmount > -SwooshLimit && swooshAmount < SwooshLimit) {
    swooshAmount += swooshDirection;
    swooshDirection *= 2;
  }

  jiggleAmount += jiggleSpeed;
  jiggleSpeed += jiggleDirection;
  if (jiggleSpeed == 16 || jiggleSpeed == -16) jiggleDirection = -jiggleDirection;
}

int Menu::getWidth(MenuItem* item) const { return font->getTextWidth(item->getText()); }

int Menu::getHeight(MenuItem*) const { return static_cast<int>(font->getHeight()); }

void Menu::render(const RenderContext&) {
  const int W = screen->width;
  const int H = screen->height;

  animate();

  int total = 0;
  for (MenuItem* item : items) total += getHeight(item) + 2;

  const int top = (H - clipMinY) / 2 - total / 2;
  const int bandTop = top + offsetY - 4;
  minY = bandTop < clipMinY ? clipMinY : bandTop;
  maxY = bandTop + total + 8;
  if (maxY > H - 1) maxY = H - 1;
  dimScreen(screen, minY, maxY);

  if (snapSelection) {
    // A selection put in place is not glided to from where the bar was.
    snapSelection = false;
    selectionBarY = top;
    for (int i = 0; i < selected && i < items.getCount(); i++) selectionBarY += getHeight(items.getItem(i)) + 2;
    selectionBarTargetY = selectionBarY;
    // The list scrolled as if the bar had come down from the first entry.
    offsetY = top < clipMinY ? clipMinY - top : 0;
  }

  if (selectionBarY + offsetY < clipMinY) offsetY = clipMinY - selectionBarY;
  if (selectionBarY + offsetY + selectionBarHeight > H - 1) offsetY = H - selectionBarY - selectionBarHeight - 1;

  renderSelectionRectangle(0, selectionBarY + offsetY, W, selectionBarHeight);

  int y = top;
  for (int i = 0; i < items.getCount(); i++) {
    MenuItem* item = items.getItem(i);
    const int w = getWidth(item);
    const int h = getHeight(item);
    // Wide sums: during a long swoosh the offsets grow far past the screen.
    int64_t x = int64_t(W / 2 - w / 2) + swooshAmount + int64_t(4) * i * swooshDirection;
    if (i == selected) {
      selectionBarTargetY = y;
      selectionBarHeight = h;
      x += (jiggleAmount >> 4) - 8;
    }
    renderItem(item, clampInt(x, -SwooshLimit * 8, SwooshLimit * 8), y + offsetY, w, h, i == selected);
    y += h + 2;
  }
}

void Menu::renderItem(MenuItem* item, int x, int y, int, int, bool) {
  if (y < clipMinY) return;
  font->renderText(screen, item->getText(), x, y, 0xFFFF);
}

void Menu::renderSelectionRectangle(int x, int y, int w, int h) {
  const Game::PixelFormat& f = screen->format;
  const int redMax = (1 << f.rsize) - 1;
  const int x0 = x < 0 ? 0 : x;
  const int x1 = x + w > screen->width ? screen->width : x + w;
  for (int r = 0; r < h; r++) {
    const int row = y + r;
    if (row < 0 || row >= screen->height) continue;
    // The glow fades by 2^(rsize-3) a row; past the sixteenth row it would
    // turn into a subtraction, so it stops at nothing added.
    const int fade = f.rsize >= 3 ? r << (f.rsize - 3) : r >> (3 - f.rsize);
    const int add = ((2 << f.rsize) - 1 - fade) >> 1;
    if (add <= 0) break;
    for (int col = x0; col < x1; col++) {
      const unsigned int p = screen->getPixel(col, row);
      int red = static_cast<int>((p & unsigned(f.rmask)) >> f.rshift) + add;
      if (red > redMax) red = redMax;
      const unsigned int q = (p & ~unsigned(f.rmask)) | ((unsigned(red) << f.rshift) & unsigned(f.rmask));
      screen->setPixel(col, row, Game::Surface::Pixel(q));
    }
  }
}

void Menu::dimScreen(Game::Surface* surface, int from, int to) {
  if (overlay) {
    // On the layer the band is darkened on the frame underneath, at its own
    // resolution, once what the layer drew so far lies on it.
    int x = 0, w = surface->width, h = to - from;
    surface = overlay->effectTarget(surface, x, from, w, h);
    to = from + h;
  }
  const Game::PixelFormat& f = surface->format;
  // Each field without its top bit, so that halving never spills one
  // channel's low bit into the next.
  const unsigned int mask = ((unsigned(f.rmask) >> 1) & unsigned(f.rmask)) |
                            ((unsigned(f.gmask) >> 1) & unsigned(f.gmask)) |
                            ((unsigned(f.bmask) >> 1) & unsigned(f.bmask));
  // Rows outside the screen are skipped: a top clipping above the screen (a
  // short window) puts the band's first rows there.
  if (from < 0) from = 0;
  if (to > surface->height) to = surface->height;
  for (int row = from; row < to; row++) {
    for (int col = 0; col < surface->width; col++) {
      surface->setPixel(col, row, Game::Surface::Pixel((surface->getPixel(col, row) >> 1) & mask));
    }
  }
}
