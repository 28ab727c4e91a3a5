/*
 * Draws the track editor's pages: the map page with its marks and text lines, the box for typing a
 * name, and the page for opening a track. On the map page, layOut first fixes the scale, the map
 * area and the map's origin, and the later steps turn cells into pixels and back from those
 * members. They stay set after the frame, so cellAt and pointNear answer for the map as last
 * drawn. Marks are clipped only to the screen, so the text step comes last and its black bands
 * cover what spills out of the map area.
 */
#include "TrackEditorView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BitmapFont.h"
#include "Environment.h"
#include "Menu.h"
#include "Track.h"
#include "TrackValidator.h"

namespace {

using Pixel = Game::Surface::Pixel;

struct Rgb {
  unsigned char r, g, b;
};

// Colours stay as Rgb until they are drawn, because the pixel value depends on the format of the
// surface it goes to.
Pixel pixel(const Game::Surface* s, Rgb c) { return s->format.makePixel(c.r, c.g, c.b); }

// The rectangle is cut to the surface first, so callers may pass one that lies partly or wholly
// outside; then x0 >= x1 or y0 >= y1 and nothing is written.
void fill(Game::Surface* s, int x, int y, int w, int h, Pixel color) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, s->width), y1 = std::min(y + h, s->height);
  for (int row = y0; row < y1; row++)
    for (int col = x0; col < x1; col++) s->pixels[row * s->width + col] = color;
}

void dot(Game::Surface* s, int x, int y, Pixel color) {
  if (x >= 0 && y >= 0 && x < s->width && y < s->height) s->pixels[y * s->width + x] = color;
}

// Takes one step per pixel of the longer axis, so the line has no gaps, and both ends are drawn.
// From (0, 0) to (4, 2) n is 4 and the dots are (0,0), (1,0), (2,1), (3,1), (4,2). When both ends
// fall on one pixel n is 0, and the test on n avoids a division by zero. dot drops what is off the
// surface.
void line(Game::Surface* s, int x0, int y0, int x1, int y1, Pixel color) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; i++) {
    const int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
    dot(s, x, y, color);
  }
}

void frame(Game::Surface* s, int x, int y, int w, int h, Pixel color) {
  fill(s, x, y, w, 1, color);
  fill(s, x, y + h - 1, w, 1, color);
  fill(s, x, y, 1, h, color);
  fill(s, x + w - 1, y, 1, h, color);
}

// The ground around the road, by theme.
Rgb groundColor(const std::string& theme) {
  if (theme == "desert") return {150, 120, 70};
  if (theme == "night") return {24, 28, 56};
  if (theme == "snow") return {170, 180, 196};
  if (theme == "industrial") return {72, 70, 64};
  // Any other theme name, the model's default "meadow" among them, gets this green.
  return {44, 92, 40};
}

// Each tile the compiler lays, in a colour the player can tell apart.
Rgb tileColor(unsigned char tile, Rgb ground) {
  switch (tile) {
  case TrackCompiler::NoTile: return ground;
  case TrackCompiler::Asphalt: return {96, 96, 104};
  case TrackCompiler::AsphaltLight: return {108, 108, 116};
  case TrackCompiler::AsphaltDark: return {86, 86, 94};
  case TrackCompiler::DirtTile:
  case TrackCompiler::DirtDark: return {128, 84, 44};
  case TrackCompiler::TurboTile: return {248, 208, 0};
  case TrackCompiler::RechargeTile: return {48, 150, 248};
  case TrackCompiler::BounceTile: return {216, 72, 216};
  case TrackCompiler::KerbRed: return {208, 32, 32};
  case TrackCompiler::KerbWhite: return {236, 236, 236};
  case TrackCompiler::WallTile: return {24, 24, 24};
  case TrackCompiler::StartLine: return {255, 255, 255};
  // renderMap asks for all 256 ids, so those without a case of their own need a colour too.
  default: return {160, 160, 160};
  }
}

// Indexed by TrackEditorView::Mode, as ModeKeys is: both must keep the order PointMode, ZoneMode,
// GateMode, LookMode, and a new mode needs an entry in each.
const char* const ModeNames[] = {"Points", "Zones", "Gates", "Look"};

// Every control of each mode, and those of every mode.
const char* const ModeKeys[][2] = {
    {"Arrows move point   N/B next/previous", "I insert after   X delete   +/- width"},
    {"Left/Right move   Up/Down length", "I add at point  K kind  X delete  N/B"},
    {"Arrows move the gate", "N/B next/previous gate"},
    {"Up/Down theme or song", "Left/Right change it"},
};
const char* const CommonKeys[] = {"M mode  V zoom  U undo  Y redo", "S save D drive R race E problem Esc"};

}  // namespace

// The mode's own two lines come first; renderText relies on that when it draws the first two in
// grey. The four lines and the message line make up FootLines.
std::array<const char*, 4> TrackEditorView::keyLines(Mode mode) {
  return {ModeKeys[mode][0], ModeKeys[mode][1], CommonKeys[0], CommonKeys[1]};
}

// Rounds down, also left of the origin, to match the floor in cellAt and renderMap. In the whole
// view cells 10 and 11 both land 5 pixels from the origin; in the close view cell 10 starts at
// pixel 20.
int TrackEditorView::toScreenX(double cell) const { return originX + static_cast<int>(std::floor(cell * num / den)); }
int TrackEditorView::toScreenY(double cell) const { return originY + static_cast<int>(std::floor(cell * num / den)); }

// Positions over the status line or the key lines are refused before the outputs are touched;
// inside the area but off the map, cx and cy are written and the result is false. In the whole
// view a pixel covers two cells and gives the even one: 5 pixels from the origin is cell 10.
bool TrackEditorView::cellAt(int x, int y, int& cx, int& cy) const {
  if (x < areaX || y < areaY || x >= areaX + areaW || y >= areaY + areaH) return false;
  // The floor matters just left of the map: one pixel out in the close view is -0.5, which becomes
  // cell -1 and is refused, where a plain cast would give cell 0.
  cx = static_cast<int>(std::floor(double(x - originX) * den / num));
  cy = static_cast<int>(std::floor(double(y - originY) * den / num));
  return cx >= 0 && cy >= 0 && cx < TrackEditorModel::MapCells && cy < TrackEditorModel::MapCells;
}

// Measures to the middle of the point's cell, where renderMarks draws it. Starting from reach *
// reach + 1 with a strict comparison lets in a point exactly `reach` away: for 6 the limit is 37
// and a distance of 36 passes. Of equally near points the lowest index wins.
int TrackEditorView::pointNear(const Scene& editor, int x, int y, int reach) const {
  const TrackEditorModel& m = editor.getModel();
  int best = -1, bestD = reach * reach + 1;
  for (int i = 0; i < m.pointCount(); i++) {
    const int dx = toScreenX(m.point(i).x + 0.5) - x, dy = toScreenY(m.point(i).y + 0.5) - y;
    if (dx * dx + dy * dy < bestD) bestD = dx * dx + dy * dy, best = i;
  }
  return best;
}

// On a screen 240 rows high with an 8 pixel font the map gets 240 - 10 - 40 - 2 = 188 rows; a
// screen too short for the text leaves it none.
void TrackEditorView::layOut(const Scene& editor, Game::Surface* screen, int lineHeight) {
  areaX = 0;
  areaY = TopRows;
  areaW = screen->width;
  areaH = std::max(0, screen->height - TopRows - FootLines * lineHeight - 2);
  const int size = TrackEditorModel::MapCells;
  if (editor.getZoom() == 0) {
    num = 1;
    den = 2;
  } else {
    num = 2;
    den = 1;
  }
  // 128 pixels in the whole view, 512 in the close one.
  const int mapPixels = size * num / den;
  // The close view follows what is selected.
  const TrackEditorModel& m = editor.getModel();
  const TrackEditorCheck& c = editor.getCheck();
  double fx = size / 2.0, fy = size / 2.0;
  // Without a compiled lap there is no centre line to look a gate or zone up on, so the selected
  // point is the focus in every mode. Its index must be valid here.
  if (editor.getMode() == PointMode || editor.getMode() == ZoneMode || c.lapLength() <= 0) {
    fx = m.point(editor.getSelectedPoint()).x;
    fy = m.point(editor.getSelectedPoint()).y;
  }
  double dx, dy, w;
  if (editor.getMode() == ZoneMode && editor.getSelectedZone() >= 0 && c.lapLength() > 0) {
    double from, to;
    m.zonePercent(m.zone(editor.getSelectedZone()), from, to);
    // The middle of the zone. Since `to` may pass 100, the plain average also holds across the
    // start line: 90 to 120 percent of a 400 cell lap gives 105 percent, or 420 cells.
    c.compiled.centreAt((from + to) / 2 * c.lapLength() / 100, fx, fy, dx, dy, w);
  } else if (editor.getMode() == GateMode && c.lapLength() > 0) {
    // Entry 0 of gateS is not one of the editable gates, so gate 0 of the selection is entry 1;
    // renderMarks shifts by one in the same way.
    c.compiled.centreAt(c.compiled.gateS[editor.getSelectedGate() + 1], fx, fy, dx, dy, w);
  }
  // Under a dragging pointer the map holds still.
  if (editor.isDragging()) return;
  // A drag leaves before this with the old origin; otherwise moving the selected point would
  // scroll the map and put another cell under the pointer. A map that fits is centred. A larger
  // one has the focus in the middle, but is held so that it still fills the area: with 320 pixels,
  // a 512 pixel map and focus 200, 160 - 400 = -240 is held at -192.
  auto place = [&](int areaStart, int areaSize, double focus) {
    if (mapPixels <= areaSize) return areaStart + (areaSize - mapPixels) / 2;
    const int o = areaStart + areaSize / 2 - static_cast<int>(focus * num / den);
    return std::clamp(o, areaStart + areaSize - mapPixels, areaStart);
  };
  originX = place(areaX, areaW, fx);
  originY = place(areaY, areaH, fy);
}

void TrackEditorView::renderMap(const Scene& editor, Game::Surface* screen) {
  const TrackEditorCheck& c = editor.getCheck();
  const Rgb ground = groundColor(editor.getModel().layout().theme);
  const Pixel outside = pixel(screen, {12, 12, 16});
  // One colour a tile id, worked out once a frame.
  Pixel colors[256];
  for (int t = 0; t < 256; t++) colors[t] = pixel(screen, tileColor(static_cast<unsigned char>(t), ground));
  // Until the compiler has filled a whole map of tiles, tileAt is not called and the map is drawn
  // in the colour of tile id 0.
  const bool compiled = c.compiled.tiles.size() == size_t(Track::MapSize) * Track::MapSize;
  for (int y = areaY; y < areaY + areaH; y++) {
    Pixel* row = screen->pixels + y * screen->width;
    // Goes from screen pixel to cell, the reverse of toScreenY, so every pixel of the area is
    // written once at either scale and no gaps appear in the close view.
    const int cy = static_cast<int>(std::floor(double(y - originY) * den / num));
    for (int x = areaX; x < areaX + areaW; x++) {
      const int cx = static_cast<int>(std::floor(double(x - originX) * den / num));
      if (cx < 0 || cy < 0 || cx >= TrackEditorModel::MapCells || cy >= TrackEditorModel::MapCells) {
        row[x] = outside;
      } else {
        row[x] = compiled ? colors[c.compiled.tileAt(cx, cy)] : colors[0];
      }
    }
  }
}

// Later marks cover earlier ones, so points lie over the zone's ends and problems over everything.
// While `blink` is true the selected item's mark is left out.
void TrackEditorView::renderMarks(const Scene& editor, Game::Surface* screen, bool blink) {
  const int selectedProblem = editor.selectedProblem;
  const TrackEditorModel& m = editor.getModel();
  const TrackEditorCheck& c = editor.getCheck();
  const Pixel white = pixel(screen, {255, 255, 255}), black = pixel(screen, {0, 0, 0});
  const Pixel yellow = pixel(screen, {255, 232, 0}), cyan = pixel(screen, {0, 240, 255});
  const Pixel red = pixel(screen, {255, 40, 40}), pale = pixel(screen, {200, 220, 200});
  const int big = num > den ? 2 : 1;
  // The centre line, dotted.
  for (size_t k = 0; k < c.compiled.centre.size(); k += 8)
    dot(screen, toScreenX(c.compiled.centre[k].x), toScreenY(c.compiled.centre[k].y), pale);
  // The gates: a line across the road each, the selected one blinking.
  for (int g = 1; g < Track::GateCount; g++) {
    if (editor.getMode() == GateMode && editor.getSelectedGate() == g - 1 && blink) continue;
    const Track::GateEnds& e = c.compiled.header.gate[g];
    line(screen, toScreenX(e.leftX), toScreenY(e.leftY), toScreenX(e.rightX), toScreenY(e.rightY), cyan);
  }
  // The grid: a mark a slot.
  for (const TrackEditorCheck::Cell& slot : c.grid)
    fill(screen, toScreenX(slot.x + 0.5) - big / 2, toScreenY(slot.y + 0.5) - big / 2, big, big, white);
  // The selected zone's two ends.
  if (editor.getMode() == ZoneMode && editor.getSelectedZone() >= 0 && c.lapLength() > 0 && !blink) {
    double from, to, x, y, dx, dy, w;
    m.zonePercent(m.zone(editor.getSelectedZone()), from, to);
    for (double p : {from, to}) {
      c.compiled.centreAt(p * c.lapLength() / 100, x, y, dx, dy, w);
      // Reaches two cells past each edge of the road. (dy, -dx) is square to the direction (dx,
      // dy): heading (1, 0) at (100, 50) on a road 16 wide, half is 10 and the line runs from
      // (100, 40) to (100, 60).
      const double half = w / 2 + 2;
      line(screen, toScreenX(x + dy * half), toScreenY(y - dx * half), toScreenX(x - dy * half),
           toScreenY(y + dx * half), yellow);
    }
  }
  // The points, the selected one framed.
  for (int i = 0; i < m.pointCount(); i++) {
    const int x = toScreenX(m.point(i).x + 0.5), y = toScreenY(m.point(i).y + 0.5);
    // The black square leaves a one pixel rim around the coloured one, so that a point shows on
    // light and dark tiles alike. Point 0 is yellow, which shows where the numbering starts.
    fill(screen, x - 1 - big / 2, y - 1 - big / 2, 3 + big, 3 + big, black);
    fill(screen, x - big / 2, y - big / 2, 1 + big, 1 + big, i == 0 ? yellow : white);
    if (i == editor.getSelectedPoint() && editor.getMode() == PointMode && !blink)
      frame(screen, x - 3 - big, y - 3 - big, 7 + 2 * big, 7 + 2 * big, yellow);
  }
  // The problems, each a cross at its cell.
  for (size_t k = 0; k < c.problems.size(); k++) {
    const TrackEditorCheck::Problem& p = c.problems[k];
    // A problem without a cell has no cross; it appears only as a message under the map.
    if (!p.placed) continue;
    const int x = toScreenX(p.cx + 0.5), y = toScreenY(p.cy + 0.5);
    const int r = static_cast<int>(k) == selectedProblem ? 4 : 2;
    if (static_cast<int>(k) == selectedProblem && blink) continue;
    // Three strokes a pixel apart for each arm: red in the middle, black above and below it.
    for (int o = -1; o <= 1; o++) {
      line(screen, x - r, y - r + o, x + r, y + r + o, o ? black : red);
      line(screen, x - r, y + r + o, x + r, y - r + o, o ? black : red);
    }
  }
}

void TrackEditorView::renderTicker(Environment* env, Game::Surface* screen, const std::string& text, int y,
                                   Game::Surface::Pixel color) {
  const int width = env->getFont()->getTextWidth(text.c_str());
  int x = 2;
  if (width > screen->width - 4) {
    // Too long for one line: it runs past, a pixel every 24 ms, with a
    // pause at its start.
    const int span = width - (screen->width - 4) + 48;
    // The steps split into 24 at rest, one for each pixel of overflow, and 24 at rest at the end.
    // A 400 pixel text on a 320 pixel screen overflows by 84, so span is 132 and x goes from 2 to
    // -82, where the text ends 2 pixels short of the right edge.
    const int at = static_cast<int>(static_cast<unsigned>(env->getTimeInMs()) / 24 % static_cast<unsigned>(span));
    x = 2 - std::clamp(at - 24, 0, span - 48);
  }
  env->getFont()->renderText(screen, text.c_str(), x, y, color);
}

void TrackEditorView::renderText(const Scene& editor, Environment* env, Game::Surface* screen) {
  const int selectedProblem = editor.selectedProblem;
  const TrackEditorModel& m = editor.getModel();
  const TrackEditorCheck& c = editor.getCheck();
  BitmapFont* font = env->getFont();
  const int h = static_cast<int>(font->getHeight());
  const Pixel yellow = pixel(screen, {255, 232, 0}), red = pixel(screen, {255, 96, 96});
  const Pixel green = pixel(screen, {120, 255, 120}), grey = pixel(screen, {200, 200, 200});
  char status[96];
  switch (editor.getMode()) {
  case PointMode:
    std::snprintf(status, sizeof status, "Point %d/%d width %d", editor.getSelectedPoint() + 1, m.pointCount(),
                  m.point(editor.getSelectedPoint()).width);
    break;
  case ZoneMode:
    // A negative selection means there is no zone, and zone() must not be called with it.
    if (editor.getSelectedZone() < 0) {
      std::snprintf(status, sizeof status, "Zones: none (I adds)");
    } else {
      std::snprintf(status, sizeof status, "Zone %d/%d %s", editor.getSelectedZone() + 1, m.zoneCount(),
                    TrackEditorModel::zoneKindName(m.zone(editor.getSelectedZone()).kind));
    }
    break;
  case GateMode:
    std::snprintf(status, sizeof status, "Gate %d at %d%%", editor.getSelectedGate() + 1,
                  m.layout().gates[editor.getSelectedGate()]);
    break;
  case LookMode:
    std::snprintf(status, sizeof status, "%stheme %s %ssong %s", editor.getLookRow() == 0 ? ">" : "",
                  m.layout().theme.c_str(), editor.getLookRow() == 1 ? ">" : "", m.layout().music.c_str());
    break;
  }
  fill(screen, 0, 0, screen->width, TopRows, pixel(screen, {0, 0, 0}));
  font->renderText(screen, status, 2, 1, 0xffff);
  char lap[48];
  std::snprintf(lap, sizeof lap, "lap %.0f turbo %.0f/%.0f", c.lapLength(), c.turboCells, TrackValidator::MaxTurboCells);
  font->renderText(screen, lap, screen->width - 2 - font->getTextWidth(lap), 1,
                   c.turboCells > TrackValidator::MaxTurboCells ? red : grey);

  // The band starts one row above the text, right where the map area ends, and runs to the bottom
  // of the screen.
  int y = areaY + areaH + 1;
  fill(screen, 0, y - 1, screen->width, screen->height - y + 1, pixel(screen, {0, 0, 0}));
  // One line serves four uses, in this order: a notice, the selected problem, the plain OK, and
  // the test drivers' result. That result belongs to the saved track, so it is not shown while
  // there are unsaved changes.
  if (!editor.getNotice().empty()) {
    renderTicker(env, screen, editor.getNotice(), y, yellow);
  } else if (!c.problems.empty()) {
    // The list can be shorter than the selection expects. A selection of 4 with two problems falls
    // back to the first, "E 1/2", and a negative one becomes huge in the cast and does the same.
    const size_t k = static_cast<size_t>(selectedProblem) < c.problems.size() ? selectedProblem : 0;
    char head[48];
    std::snprintf(head, sizeof head, "E %zu/%zu: ", k + 1, c.problems.size());
    renderTicker(env, screen, head + c.problems[k].message, y, red);
  } else if (editor.isChanged() || editor.drivers.empty()) {
    font->renderText(screen, editor.isChanged() ? "Track OK, not saved" : "Track OK", 2, y, green);
  } else {
    renderTicker(env, screen, editor.drivers, y, editor.driversFinish ? green : yellow);
  }
  y += h;
  const std::array<const char*, 4> keys = keyLines(editor.getMode());
  for (int i = 0; i < 4; i++) font->renderText(screen, keys[size_t(i)], 2, y + i * h, i < 2 ? grey : 0xffff);
  // The mode's name at the map's top right, over the map.
  const char* mode = ModeNames[editor.getMode()];
  font->renderText(screen, mode, screen->width - 2 - font->getTextWidth(mode), TopRows + 1, yellow);
}

void TrackEditorView::render(const Scene& editor, Environment* env, Game::Surface* screen) {
  layOut(editor, screen, static_cast<int>(env->getFont()->getHeight()));
  renderMap(editor, screen);
  // True for the last quarter of each second, so selected marks are mostly visible.
  const bool blink = (static_cast<unsigned>(env->getTimeInMs()) / 250) % 4 == 3;
  renderMarks(editor, screen, blink);
  renderText(editor, env, screen);
}

// Clears only its own box, so whatever the screen already holds stays visible around it. The box
// has room for four lines, the last kept for a notice.
void TrackEditorView::renderNamePage(const Scene& editor, Environment* env, Game::Surface* screen) {
  BitmapFont* font = env->getFont();
  const int h = static_cast<int>(font->getHeight());
  const int top = screen->height / 2 - 2 * h;
  fill(screen, 2, top - 4, screen->width - 4, 4 * h + 8, pixel(screen, {0, 0, 0}));
  frame(screen, 2, top - 4, screen->width - 4, 4 * h + 8, pixel(screen, {255, 232, 0}));
  font->renderText(screen, "Save as:", 8, top, 0xffff);
  const bool cursor = (static_cast<unsigned>(env->getTimeInMs()) / 250) % 2 == 0;
  const std::string text = editor.getTypedName() + (cursor ? "_" : "");
  font->renderText(screen, text.c_str(), 8 + font->getTextWidth("Save as: "), top, pixel(screen, {255, 232, 0}));
  font->renderText(screen, "Letters, digits, - and _", 8, top + h + 2, pixel(screen, {200, 200, 200}));
  font->renderText(screen, "Return saves   Escape goes back", 8, top + 2 * h + 2, pixel(screen, {200, 200, 200}));
  if (!editor.getNotice().empty())
    renderTicker(env, screen, editor.getNotice(), top + 3 * h + 2, pixel(screen, {255, 232, 0}));
}

// The menu is drawn after the clear and before the texts, which therefore lie on top of it. The
// notice takes the line above the key line.
void TrackEditorView::renderOpenPage(const Scene& editor, Environment* env, Game::Surface* screen) {
  screen->clear(0);
  env->getMenu()->render(env->getRenderContext());
  env->getBigFont()->renderText(screen, "Track Editor", 4, 2, 0xffff);
  const int h = static_cast<int>(env->getFont()->getHeight());
  if (!editor.getNotice().empty())
    renderTicker(env, screen, editor.getNotice(), screen->height - 2 * h - 1, pixel(screen, {255, 232, 0}));
  env->getFont()->renderText(screen, "Up/Down  Return opens  Esc back", 2, screen->height - h - 1,
                        pixel(screen, {200, 200, 200}));
}
