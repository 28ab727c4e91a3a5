/*
 * Draws two pages of help and turns key presses into page changes. enter goes back to the first
 * page and loads the pictures, so the environment must be attached before it; handleEvent moves
 * the page and reports when to leave, and render draws the current one. The pictures are owned
 * here, in tiles, from enter until dropTiles.
 */
#include "HelpScreen.h"

#include <cstdio>
#include <cstring>

#include "BitmapFont.h"
#include "ContentName.h"
#include "Controls.h"
#include "Environment.h"
#include "ScreenText.h"
#include "TextLayout.h"
#include "Track.h"
#include "TrackOrder.h"

namespace {

using ScreenText::Line;

struct GroundLine {
  int tile;  // the tile id whose picture stands beside the line
  const char* name;
  const char* what;
};

// Row i goes with tiles[i]: enter and renderGround walk both by TileCount, so the table needs that
// many rows.
const GroundLine groundLines[] = {
    {Track::TurboStart, "Turbo", "a burst of speed"},
    {Track::DirtStart, "Dirt", "slows the car down"},
    {18, "Recharge", "fills the energy bar"},
    {Track::BounceStart, "Bounce", "throws the car up"},
    {Track::BorderStart, "Border", "drains the energy"},
};

const char* const groundNotes[] = {
    "Energy: the red bar. Empty, the car is wrecked: Return or A races again.",
    "Self-driving: the computer drives until its key is pressed again.",
};

}  // namespace

void HelpScreen::enter() {
  page = 0;
  // Pictures from an earlier visit are freed first, or the loop would overwrite their pointers and
  // leak them.
  dropTiles();
  for (int i = 0; i < TileCount; i++) {
    for (const TrackOrder::Entry& track : TrackOrder::read(framework->findResource("tracks", true))) {
      char name[ContentName::BufferSize + 32];
      snprintf(name, sizeof name, "tracks/%.*s/tile%d.png", ContentName::MaxLength, track.name.c_str(),
               groundLines[i].tile);
      const char* path = framework->findResource(name, false);
      FILE* f = path && path[0] ? fopen(path, "rb") : nullptr;
      if (!f) continue;
      fclose(f);
      tiles[i] = env->loadImage(name);
      // The first track whose picture loads settles this tile; a failed load tries the next track,
      // and with none left the entry stays null.
      if (tiles[i]) break;
    }
  }
}

void HelpScreen::dropTiles() {
  // Taken by reference so that the null sticks, which makes a second call harmless, as when the
  // destructor follows a leave.
  for (Game::Surface*& tile : tiles) {
    delete tile;
    tile = nullptr;
  }
}

// Left on the first page and Right on the last change nothing. Leaving does not touch page; enter
// resets it.
bool HelpScreen::handleEvent(const Game::Event* event) {
  using enum Game::Event::Key;
  if (event->type != Game::Event::KeyPressEvent) return false;
  const int32_t key = event->key.code;
  if (key == KeyEscape || key == KeyZ) {
    return true;
  } else if (key == KeyLeft) {
    if (page > 0) page--;
  } else if (key == KeyReturn || key == KeyA || key == KeyRight) {
    // The last page's Return goes back, as the one page's did.
    if (page + 1 < Pages) {
      page++;
    } else if (key != KeyRight) {
      return true;
    }
  }
  return false;
}

// Each screen pixel takes the picture's pixel at the same fraction of its size: at size 16, column
// 3 of a picture 64 wide comes from column 12. Pixels are copied unconverted, so a picture without
// two bytes a pixel is skipped, as is a null one.
void HelpScreen::renderScaledPicture(Game::Surface* screen, const Game::Surface* picture, int x, int y, int size) {
  if (!picture || picture->width <= 0 || picture->height <= 0 || picture->format.bytesPerPixel != 2) return;
  for (int row = 0; row < size; row++) {
    if (y + row < 0 || y + row >= screen->height) continue;
    const int sy = row * picture->height / size;
    for (int col = 0; col < size; col++) {
      if (x + col < 0 || x + col >= screen->width) continue;
      const int sx = col * picture->width / size;
      screen->pixels[(y + row) * screen->width + x + col] = picture->pixels[sy * picture->width + sx];
    }
  }
}

void HelpScreen::renderGround(Game::Surface* screen, Game::Surface::Pixel emphasis) const {
  BitmapFont* font = env->getFont();
  const int h = static_cast<int>(font->getHeight());
  // Two text lines high, for the name and its effect; without a picture the text still appears.
  const int tileSize = 2 * h;
  int y = static_cast<int>(env->getBigFont()->getHeight()) + 8;
  for (int i = 0; i < TileCount; i++) {
    renderScaledPicture(screen, tiles[i], 4, y, tileSize);
    font->renderText(screen, groundLines[i].name, tileSize + 10, y, 0xffff);
    font->renderText(screen, groundLines[i].what, tileSize + 10, y + h, emphasis);
    y += tileSize + 3;
  }
  y += 2;
  char row[96];
  for (const char* note : groundNotes) {
    const char* rest = note;
    // Keeps the notes above the foot line: on a screen 200 high with a font height of 8, a line
    // may start at 182 at the latest.
    while (*rest && y + h <= screen->height - h - 2) {
      rest = TextLayout::wrapLine(font, rest, screen->width - 8, row, sizeof row);
      font->renderText(screen, row, 4, y, 0xffff);
      y += h + 1;
    }
    y += 3;
  }
}

void HelpScreen::render(Game::Surface* screen, Game::Surface::Pixel emphasis) const {
  screen->clear(0);
  // Which page, and how to turn it, at the foot of the screen.
  const int footH = static_cast<int>(env->getFont()->getHeight());
  const char* foot = page + 1 < Pages ? "Return: the ground" : "Return: back";
  env->getFont()->renderText(screen, foot, screen->width - 4 - env->getFont()->getTextWidth(foot), screen->height - footH - 2,
                        emphasis);
  if (page == 1) {
    renderGround(screen, emphasis);
    return;
  }
  // The detail lines name the player's own keys; with the keys as shipped
  // they read as they always did.
  char keyText[5][40];
  Line lines[ScreenText::HelpCount];
  Line selfDriving[2] = {ScreenText::HelpSelfDriving[0], ScreenText::HelpSelfDriving[1]};
  // A copy, since text pointers are redirected below; they lead into the local keyText, which
  // outlasts the drawing.
  memcpy(lines, ScreenText::Help, sizeof lines);
  // If either steering key was changed, both are named anew.
  if (controls.getKey(Controls::SteerLeft) != Controls::gameKey(Controls::SteerLeft) ||
      controls.getKey(Controls::SteerRight) != Controls::gameKey(Controls::SteerRight)) {
    char left[16], right[16];
    Controls::describeKey(controls.getKey(Controls::SteerLeft), left, sizeof left);
    Controls::describeKey(controls.getKey(Controls::SteerRight), right, sizeof right);
    snprintf(keyText[0], sizeof keyText[0], "%s and %s", left, right);
    lines[1].text = keyText[0];
  }
  const Controls::Action detailed[] = {Controls::Thrust, Controls::Brake, Controls::MenuAction};
  for (int i = 0; i < 3; i++) {
    Controls::describeKey(controls.getKey(detailed[i]), keyText[1 + i], sizeof keyText[1 + i]);
    // Entries 3, 5 and 7 take these keys, so detailed must keep the order of ScreenText::Help.
    lines[3 + 2 * i].text = keyText[1 + i];
  }
  Controls::describeKey(controls.getKey(Controls::SelfDriving), keyText[4], sizeof keyText[4]);
  selfDriving[1].text = keyText[4];
  int count = static_cast<int>(sizeof(lines) / sizeof(lines[0]));
  TextLayout::renderLines(env->getFont(), screen, lines, count, 48, emphasis);
  int h = static_cast<int>(env->getFont()->getHeight());
  int extraTop = 48 + count * (h + 2);
  // The self-driving pair is drawn whole or not at all: with a font height of 8 it needs 18 rows
  // from extraTop.
  if (extraTop + 2 * h + 2 <= screen->height) {
    TextLayout::renderLines(env->getFont(), screen, selfDriving, 2, extraTop, emphasis);
  }
}
