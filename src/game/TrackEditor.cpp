#include "TrackEditor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "AddOns.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "TrackOrder.h"
#include "TrackPlace.h"

namespace {

using E = Game::Event;

const char* const Themes[] = {"meadow", "desert", "night", "snow", "industrial"};
constexpr int ThemeCount = 5;
// The songs a track may play: one a theme.
const char* const Songs[] = {"meadow", "desert", "night", "snow", "industrial"};
constexpr int SongCount = 5;

int indexOf(const char* const* list, int count, const std::string& name) {
  for (int i = 0; i < count; i++)
    if (name == list[i]) return i;
  return 0;
}

bool readFile(const std::string& path, std::string& text) {
  std::error_code ec;
  // A source is a few kilobytes; anything far larger is not one.
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > 256 * 1024) return false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  text.clear();
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= 256 * 1024) text.append(buffer, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

TrackEditor::TrackEditor(Game::Framework* f, Environment* e) : framework(f), env(e), view(new TrackEditorView) {}

TrackEditor::~TrackEditor() {
  for (MenuItem* item : items) delete item;
  delete view;
}

TrackEditor::Request TrackEditor::takeRequest() {
  const Request r = request;
  request = NoRequest;
  return r;
}

std::string TrackEditor::savePath(const std::string& trackName) const {
  const std::string file = "tracks/" + trackName + ".track";
  const char* path = framework->findResource(file.c_str(), false);
  return path ? path : "";
}

void TrackEditor::enter() {
  if (testDriving) {
    testDriving = false;
    env->getMenu()->clear();
    page = EditPage;
    heldKey = 0;
    drag.dragging = false;
    return;
  }
  page = OpenPage;
  // Left for the main menu: the races of the track left go with it.
  driverCheck.races.reset();
  fillOpenMenu();
}

void TrackEditor::refuseTestDrive(const std::string& why) {
  testDriving = false;
  say(why);
}

void TrackEditor::testDrive() {
  if (!check.ok()) {
    say("Mend the track's problems first");
    return;
  }
  // The track is raced from its saved source, as every add-on is.
  if (name.empty()) {
    page = NamePage;
    typed.clear();
    confirmReplace = false;
    driveAfterSave = true;
    return;
  }
  if (changed) {
    typed = name;
    driveAfterSave = true;
    save();
    return;
  }
  testDriving = true;
  request = TestDriveRequest;
}

void TrackEditor::raceIt() {
  if (driverCheck.state == DriversFinish && !changed && !name.empty()) {
    testDriving = true;
    request = RaceItRequest;
    return;
  }
  if (!check.ok()) say("Mend the track's problems first");
  else if (changed || name.empty()) say("Save it first: the drivers try the saved track");
  else if (driverCheck.state == DriversChecking) say("The drivers are still trying it");
  else say("The drivers cannot finish it");
}

void TrackEditor::startDrivers() {
  driverCheck.due = false;
  driverCheck.races.reset();
  if (!check.ok() || name.empty()) {
    driverCheck.state = DriversUnchecked;
    driverCheck.text.clear();
    return;
  }
  // Raced as the game races it: the add-on built from the saved source.
  std::string refusal;
  if (!AddOns::prepareTrack(framework, name, refusal)) {
    driverCheck.state = DriversRefused;
    driverCheck.text = refusal;
    return;
  }
  const char* carFolder = framework->findResource("cars", true);
  driverCheck.races = std::make_unique<TrackRaces>(framework, check.getSource(), check.compiled, name,
                                       carFolder ? DirectoryList::subdirectories(carFolder) : std::vector<std::string>());
  driverCheck.state = DriversChecking;
  driverCheck.text = "Checking the drivers...";
}

void TrackEditor::stepDrivers() {
  if (!driverCheck.races) return;
  // A few race steps at each of the editor's: the editor goes on answering
  // its keys and drawing while the races run, and they need no thread of
  // their own (they load through the host, which is not for other threads).
  if (!driverCheck.races->advance(DriverStepsPerStep)) {
    driverCheck.text = "Checking the drivers... race " + std::to_string(driverCheck.races->getRace() + 1) + "/" +
                  std::to_string(TrackRaces::RaceCount);
    return;
  }
  if (driverCheck.races->getErrors().empty()) {
    driverCheck.state = DriversFinish;
    driverCheck.text = "The drivers finish it: R races them";
  } else {
    driverCheck.state = DriversRefused;
    driverCheck.text = driverCheck.races->getErrors().front();
  }
  driverCheck.races.reset();
}

void TrackEditor::fillOpenMenu() {
  Menu* menu = env->getMenu();
  menu->clear();
  for (MenuItem* item : items) delete item;
  items.clear();
  entries.clear();
  entries.push_back(Entry{"New Track", "", "", false});
  // The player's own tracks: the sources in the add-on folder.
  // Looked at, not made: the first save makes it.
  const std::string folder = TrackPlace::playerFolder(framework, "tracks") + "/";
  std::vector<std::string> own;
  std::error_code ec;
  if (!folder.empty())
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string file = it->path().filename().string();
      if (file.size() > 6 && file.compare(file.size() - 6, 6, ".track") == 0 && file[0] != '.')
        own.push_back(file.substr(0, file.size() - 6));
    }
  std::sort(own.begin(), own.end());
  // Those the game would refuse by their names are not offered either.
  for (const std::string& n : own)
    if (!AddOns::nameProblem(n) && !TrackPlace::isShipped(framework, n))
      entries.push_back(Entry{n, folder + n + ".track", n, false});
  // The shipped tracks open as copies: their sources lie beside their data.
  const char* tracks = framework->findResource("tracks", true);
  for (const TrackOrder::Entry& t : TrackOrder::read(tracks)) {
    const std::string source = std::string(tracks) + "/" + t.name + "/source.track";
    std::error_code exists;
    if (std::filesystem::is_regular_file(source, exists)) entries.push_back(Entry{"Copy of " + t.name, source, t.name, true});
  }
  for (const Entry& entry : entries) {
    items.push_back(new MenuItem(entry.label.c_str()));
    menu->addItem(items.back());
  }
  menu->setTopClipping(24);
}

void TrackEditor::menuAction(Menu::Action action) {
  if (page != OpenPage) return;
  Menu* menu = env->getMenu();
  if (action == Menu::GoBack) {
    request = LeaveRequest;
  } else if (action == Menu::Select) {
    const int i = menu->getSelectionIndex();
    if (i >= 0 && static_cast<size_t>(i) < entries.size()) open(entries[i]);
  }
}

void TrackEditor::open(const Entry& entry) {
  model = TrackEditorModel();
  name.clear();
  notice.clear();
  if (!entry.path.empty()) {
    std::string text, error;
    if (!readFile(entry.path, text)) {
      error = entry.path + ": cannot be read";
    } else if (model.read(entry.path, text, error)) {
      // A copy of a shipped track gets a name of its own when saved.
      if (!entry.shipped) name = entry.trackName;
      error.clear();
    }
    if (!error.empty()) {
      std::fprintf(stderr, "skimmer: %s\n", error.c_str());
      // Back to the list, the reason on screen.
      fillOpenMenu();
      say(error);
      return;
    }
  }
  startEditing();
}

void TrackEditor::startEditing() {
  page = EditPage;
  mode = PointMode;
  env->getMenu()->clear();
  selectedPoint = 0;
  selectedZone = model.zoneCount() > 0 ? 0 : -1;
  selectedGate = 0;
  selectedProblem = 0;
  changed = false;
  confirmLeave = false;
  checkDue = true;
  runCheck();
  // A track of the player's own is saved as it is: the drivers try it.
  driverCheck.races.reset();
  driverCheck.state = DriversUnchecked;
  driverCheck.text.clear();
  driverCheck.due = !name.empty();
}

void TrackEditor::say(const std::string& text) {
  notice = text;
  noticeSteps = 5 * 128;
}

void TrackEditor::runCheck() {
  // The songs are looked for where the game plays them from.
  std::string data = framework->findResource("music", true);
  if (data.size() >= 6) data.resize(data.size() - 6);
  check.run(model, name.empty() ? "Untitled" : name, data);
  checkDue = false;
  if (selectedProblem >= static_cast<int>(check.problems.size())) selectedProblem = 0;
}

void TrackEditor::edited(bool didChange) {
  if (!didChange) return;
  changed = true;
  checkDue = true;
  confirmLeave = false;
  // What the drivers tried is not this track any more.
  driverCheck.races.reset();
  driverCheck.state = DriversUnchecked;
  driverCheck.text.clear();
  selectedPoint = std::clamp(selectedPoint, 0, model.pointCount() - 1);
  if (selectedZone >= model.zoneCount()) selectedZone = model.zoneCount() - 1;
}

void TrackEditor::step() {
  if (noticeSteps > 0 && --noticeSteps == 0) notice.clear();
  if (page != EditPage) return;
  if (heldKey) {
    heldSteps++;
    if (heldSteps >= HoldDelay && heldSteps % HoldRepeat == 0)
      arrow(heldKey, heldSteps >= HoldFastAfter ? HoldFastCells : 1);
  }
  // While a key is held or a point dragged the road is rebuilt a few times
  // a second, not at every step.
  if (checkDue && ((!heldKey && !drag.dragging) || heldSteps % 16 == 0)) runCheck();
  if (driverCheck.due && !checkDue) startDrivers();
  stepDrivers();
}

void TrackEditor::arrow(int code, int cells) {
  const int dx = code == E::KeyLeft ? -1 : code == E::KeyRight ? 1 : 0;
  const int dy = code == E::KeyUp ? -1 : code == E::KeyDown ? 1 : 0;
  switch (mode) {
  case PointMode:
    edited(model.movePoint(selectedPoint, dx * cells, dy * cells));
    break;
  case ZoneMode:
    if (selectedZone < 0) break;
    if (dx) edited(model.moveZone(selectedZone, dx * cells));
    if (dy) edited(model.resizeZone(selectedZone, -dy * cells));
    break;
  case GateMode:
    edited(model.moveGate(selectedGate, dx - dy));
    break;
  case LookMode:
    if (dy) {
      lookRow = (lookRow + 2 + dy) % 2;
    } else if (lookRow == 0) {
      const int t = (indexOf(Themes, ThemeCount, model.layout().theme) + ThemeCount + dx) % ThemeCount;
      edited(model.setTheme(Themes[t]));
    } else {
      const int s = (indexOf(Songs, SongCount, model.layout().music) + SongCount + dx) % SongCount;
      edited(model.setMusic(Songs[s]));
    }
    break;
  }
}

void TrackEditor::handleEvent(const Game::Event& event) {
  if (event.type == E::PointerButtonPressedEvent || event.type == E::PointerMoveEvent ||
      event.type == E::PointerButtonReleasedEvent) {
    if (page == EditPage) pointer(event);
    return;
  }
  if (event.type == E::KeyReleaseEvent && event.key.code == heldKey) {
    heldKey = 0;
    model.endDrag();
    return;
  }
  if (event.type != E::KeyPressEvent) return;
  if (page == EditPage) editKey(event);
  else if (page == NamePage) nameKey(event);
}

void TrackEditor::editKey(const Game::Event& event) {
  const int code = event.key.code;
  if (code == E::KeyLeft || code == E::KeyRight || code == E::KeyUp || code == E::KeyDown) {
    // A held key is one edit to undo.
    if (mode == PointMode || mode == ZoneMode) model.beginDrag();
    heldKey = code;
    heldSteps = 0;
    arrow(code, 1);
    return;
  }
  if (code == E::KeyEscape) {
    if (changed && !confirmLeave) {
      confirmLeave = true;
      say("Not saved: Escape again leaves, S saves");
      return;
    }
    request = LeaveRequest;
    return;
  }
  const int c = std::tolower(event.key.character ? event.key.character : (code < 128 ? code : 0));
  switch (c) {
  case 'm':
    mode = static_cast<Mode>((mode + 1) % ModeCount);
    if (mode == ZoneMode && selectedZone < 0 && model.zoneCount() > 0) selectedZone = 0;
    break;
  case 'v':
    zoom = 1 - zoom;
    break;
  case 'u':
    edited(model.undo());
    break;
  case 'y':
    edited(model.redo());
    break;
  case 'e':
    if (!check.problems.empty()) selectedProblem = (selectedProblem + 1) % static_cast<int>(check.problems.size());
    break;
  case 's':
    page = NamePage;
    typed = name;
    confirmReplace = false;
    driveAfterSave = false;
    break;
  case 'd':
    testDrive();
    break;
  case 'r':
    raceIt();
    break;
  case 'n':
  case 'b': {
    const int d = c == 'n' ? 1 : -1;
    if (mode == PointMode) selectedPoint = (selectedPoint + model.pointCount() + d) % model.pointCount();
    if (mode == ZoneMode && model.zoneCount() > 0)
      selectedZone = (selectedZone + model.zoneCount() + d) % model.zoneCount();
    if (mode == GateMode) selectedGate = (selectedGate + 3 + d) % 3;
    if (mode == LookMode) lookRow = (lookRow + 2 + d) % 2;
    break;
  }
  case 'i':
    if (mode == PointMode && model.insertAfter(selectedPoint)) {
      edited(true);
      selectedPoint++;
    } else if (mode == ZoneMode) {
      // A new zone at the selected point, in the kind last chosen.
      const TrackEditorModel::ZoneKind kind =
          selectedZone >= 0 ? model.zone(selectedZone).kind : TrackEditorModel::Turbo;
      selectedZone = model.addZone(kind, selectedPoint);
      edited(selectedZone >= 0);
    }
    break;
  case 'x':
    if (mode == PointMode) {
      if (!model.deletePoint(selectedPoint)) say("A track needs at least three points");
      else edited(true);
    } else if (mode == ZoneMode && selectedZone >= 0) {
      edited(model.deleteZone(selectedZone));
      selectedZone = std::min(selectedZone, model.zoneCount() - 1);
    }
    break;
  case 'k':
    if (mode == ZoneMode && selectedZone >= 0) {
      const int kind = (model.zone(selectedZone).kind + 1) % TrackEditorModel::ZoneKindCount;
      edited(model.setZoneKind(selectedZone, static_cast<TrackEditorModel::ZoneKind>(kind)));
    }
    break;
  case '+':
  case '=':
  case '-':
    if (mode == PointMode) edited(model.changeWidth(selectedPoint, c == '-' ? -1 : 1));
    break;
  default:
    break;
  }
}

void TrackEditor::nameKey(const Game::Event& event) {
  const int code = event.key.code;
  const int c = event.key.character;
  if (code == E::KeyEscape) {
    page = EditPage;
    driveAfterSave = false;
    return;
  }
  if (code == E::KeyReturn) {
    save();
    return;
  }
  confirmReplace = false;
  if (code == E::KeyBackspace) {
    if (!typed.empty()) typed.pop_back();
    return;
  }
  // Letters, digits, '-' and '_': a name every file system keeps.
  if (c > 0 && c < 128 && (std::isalnum(c) || c == '-' || c == '_') &&
      typed.size() < static_cast<size_t>(MaxNameLength))
    typed += static_cast<char>(c);
}

void TrackEditor::save() {
  if (typed.empty()) {
    say("Type a name first");
    return;
  }
  if (TrackPlace::isShipped(framework, typed)) {
    say("A shipped track has that name");
    return;
  }
  const std::string path = savePath(typed);
  if (path.empty()) {
    env->reportSaveFailure("track", typed.c_str(), ENOENT);
    return;
  }
  std::error_code ec;
  if (typed != name && std::filesystem::exists(path, ec) && !confirmReplace) {
    confirmReplace = true;
    say(typed + " exists: Return again replaces it");
    return;
  }
  // Whole or not at all: the temporary replaces the file once written.
  const std::string temporary = path + ".tmp";
  const std::string text = model.source(typed);
  errno = 0;
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  if (file && std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    env->reportSaveFailure("track", path.c_str(), error ? error : EIO);
    say("Not saved");
    return;
  }
  name = typed;
  changed = false;
  confirmLeave = false;
  page = EditPage;
  checkDue = true;
  driverCheck.due = true;
  say("Saved as " + name);
  // Briefly: the drivers' state takes the line.
  noticeSteps = 128;
  if (driveAfterSave) {
    driveAfterSave = false;
    runCheck();
    testDrive();
  }
}

void TrackEditor::pointer(const Game::Event& event) {
  // The host gives the frame's pixels; the editor draws in the layout's.
  const int scale = env->getOverlay().scale();
  const int x = event.pointer.x / scale, y = event.pointer.y / scale;
  int cx, cy;
  const bool onMap = view->cellAt(x, y, cx, cy);
  if (event.type == E::PointerButtonPressedEvent) {
    const int near = view->pointNear(scene(), x, y, PointerReach);
    if (near < 0) return;
    selectedPoint = near;
    mode = PointMode;
    drag.dragging = true;
    drag.pressX = x;
    drag.pressY = y;
    drag.moved = false;
  } else if (drag.dragging) {
    // A tap only picks the point (a finger lands a few pixels off it); the
    // point follows once the pointer has left where it went down, and the
    // whole drag is one edit. The release counts as the last move: a host
    // may send no motion for the last stretch before it.
    if (!drag.moved && (x != drag.pressX || y != drag.pressY)) {
      drag.moved = true;
      model.beginDrag();
    }
    if (onMap && drag.moved) edited(model.setPoint(selectedPoint, cx, cy));
    if (event.type == E::PointerButtonReleasedEvent) {
      drag.dragging = false;
      model.endDrag();
    }
  }
}

TrackEditorView::Scene TrackEditor::scene() const {
  return TrackEditorView::Scene{model,        check,       mode,  selectedPoint, selectedZone, selectedGate,
                                lookRow,      selectedProblem, zoom, changed,     drag.dragging,     notice,
                                typed,        driverCheck.text, driverCheck.state == DriversFinish};
}

void TrackEditor::render(Game::Surface* screen) {
  if (page == OpenPage) {
    view->renderOpenPage(scene(), env, screen);
    return;
  }
  view->render(scene(), env, screen);
  if (page == NamePage) view->renderNamePage(scene(), env, screen);
}
