/*
 * Takes a track source through checking and compiling to a folder of finished files. checkFile and
 * checkText both end in finish, which collects the problems and fills the caller's source and
 * track; write and install then read those two, so they need a check that passed. install calls
 * write on a folder beside the target and moves the files over, and buildText runs the whole
 * chain. In a Result, cells is padded whenever a problem without a map cell is added, so that both
 * lists can be read by the same index.
 */
#include "TrackBuild.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "ContentFiles.h"
#include "ContentName.h"
#include "PlainText.h"
#include "SourceText.h"
#include "TrackTheme.h"
#include "TrackValidator.h"

namespace {

// The packed song the track names, in the data directory.
std::string songPath(const std::string& data, const TrackSource& source) {
  return data + "/music/" + source.music + ".mod.tag";
}

// With a data directory only the packed song counts. Without one, "tracks/oval.track" naming
// "rush" looks for "tracks/../music/rush.song". The error_code overload makes a path that cannot
// be examined count as no song instead of throwing.
bool songExists(const std::string& fileName, const std::string& data, const TrackSource& source) {
  std::error_code ignored;
  if (!data.empty()) return std::filesystem::is_regular_file(songPath(data, source), ignored);
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  return std::filesystem::is_regular_file(folder / ".." / "music" / (source.music + ".song"), ignored);
}

// The songs a track may name, for the message that refuses another: the
// packed songs of the data directory, or the sources beside the track's
// folder.
std::string songList(const std::string& fileName, const std::string& data) {
  const std::filesystem::path folder =
      data.empty() ? std::filesystem::path(fileName).parent_path() / ".." / "music" : std::filesystem::path(data) / "music";
  const std::string suffix = data.empty() ? ".song" : ".mod.tag";
  std::vector<std::string> names;
  std::error_code failed;
  // A folder that cannot be opened sets failed and ends the loop at once, so the message says
  // there are none.
  for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
    const std::string name = it->path().filename().string();
    // The size must exceed the suffix, so a file called just ".song" does not list an empty name.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  if (names.empty()) return "there are none";
  // Directory iteration has no specified order; sorting keeps the message the same from run to
  // run.
  std::sort(names.begin(), names.end());
  std::string list = "the songs are ";
  for (size_t i = 0; i < names.size(); i++) list += (i ? ", " : "") + names[i];
  return list;
}

bool printableName(const std::string& name) {
  // Bytes from 0x80 up fail whichever way char is signed: as negative values they lie below ' ',
  // as positive ones above '~'.
  for (char c : name)
    if (c < ' ' || c > '~') return false;
  return true;
}

// The name as the message shows it: what is not printable ASCII as \xNN.
std::string escapedName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c >= ' ' && c <= '~') {
      out += c;
      continue;
    }
    static const char hex[] = "0123456789abcdef";
    // The shift and the index need an unsigned value, as a negative char would index outside hex.
    // Byte 0xE9 comes out as \xe9.
    const unsigned char byte = static_cast<unsigned char>(c);
    out += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
  }
  return out;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string text;
  if (!PlainText::readFile(path, text)) return false;
  bytes.assign(text.begin(), text.end());
  return true;
}

}  // namespace

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the name.
// "tracks/oval.track" gives "oval", while a bare ".track" is kept as it is and finish refuses it
// for its leading dot.
std::string TrackBuild::trackName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string suffix = ".track";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

namespace {

// The single default cell pairs with the single problem, which keeps both lists the same length.
TrackBuild::Result refused(const std::string& problem) {
  TrackBuild::Result result;
  result.problems.push_back(problem);
  result.cells.resize(1);
  return result;
}

TrackBuild::Result tooLarge(const std::string& fileName) {
  return refused(fileName + ": a track source has at most " + std::to_string(TrackBuild::MaxSourceBytes) + " bytes");
}

}  // namespace

TrackBuild::Result TrackBuild::checkFile(const std::string& fileName, const std::string& data, TrackSource& source,
                                         TrackCompiler& track) {
  std::error_code unknown;
  // A directory or a pipe is refused before anything opens it, since opening a pipe can block. A
  // path that does not exist passes on to source.load, whose error becomes the problem.
  if (std::filesystem::exists(fileName, unknown) && !std::filesystem::is_regular_file(fileName, unknown)) {
    return refused(fileName + ": cannot read the file (not a regular file)");
  }
  const uintmax_t size = std::filesystem::file_size(fileName, unknown);
  // file_size returns the largest uintmax_t on failure, so without the test of unknown a missing
  // file would be reported as too large.
  if (!unknown && size > MaxSourceBytes) return tooLarge(fileName);
  return finish(fileName, data, source, track, source.load(fileName));
}

TrackBuild::Result TrackBuild::checkText(const std::string& fileName, const std::string& text,
                                         const std::string& data, TrackSource& source, TrackCompiler& track) {
  if (text.size() > MaxSourceBytes) return tooLarge(fileName);
  SourceText lines;
  lines.setText(fileName, text);
  return finish(fileName, data, source, track, source.parse(lines));
}

TrackBuild::Result TrackBuild::checkText(const std::string& fileName, const std::string& text,
                                         const std::string& data) {
  TrackSource source;
  TrackCompiler track;
  return checkText(fileName, text, data, source, track);
}

// The common end of both checks. A source that did not parse or compile ends it early, because the
// next step needs that result; a bad name or a missing song does not, so the author sees those
// together with the compiler's or the validator's problems.
TrackBuild::Result TrackBuild::finish(const std::string& fileName, const std::string& data, TrackSource& source,
                                      TrackCompiler& track, bool parsed) {
  Result result;
  if (!parsed) {
    result.problems.push_back(source.getError());
    result.cells.resize(1);
    return result;
  }
  // The game lists and finds tracks of names up to this length.
  const std::string name = trackName(fileName);
  if (name.empty() || name.size() > size_t(ContentName::MaxLength) || name[0] == '.')
    result.problems.push_back(fileName + ": the track name \"" + name + "\" must have 1 to " +
                              std::to_string(ContentName::MaxLength) + " characters");
  else if (!printableName(name))
    // The menus' fonts draw printable ASCII only, and a name is part of
    // every path the track has.
    result.problems.push_back(fileName + ": the track name \"" + escapedName(name) +
                              "\" may hold only printable ASCII (letters, digits, spaces and punctuation)");
  if (!songExists(fileName, data, source)) {
    const std::string where =
        data.empty() ? "music/" + source.music + ".song beside the track's folder" : songPath(data, source);
    result.problems.push_back(source.where(source.musicLine, "no song \"" + source.music + "\" (" + where +
                                                                 "); " + songList(fileName, data)));
  }
  std::string error;
  if (!track.compile(source, error)) {
    result.problems.push_back(error);
    result.cells.resize(result.problems.size());
    return result;
  }
  // Pads the cells before the validator's are appended. With a name and a song problem already
  // listed, the validator's first cell lands at index 2, beside its own problem.
  result.cells.resize(result.problems.size());
  std::vector<TrackValidator::Cell> cells;
  for (std::string& e : TrackValidator::check(source, track, &cells)) result.problems.push_back(std::move(e));
  result.cells.insert(result.cells.end(), cells.begin(), cells.end());
  // Both measures are set even when the validator found problems; the earlier returns leave them
  // at 0.
  result.lapLength = track.length;
  result.turboCells = TrackValidator::longestTurboLine(track);
  return result;
}

bool TrackBuild::write(const TrackSource& source, const TrackCompiler& track, const std::string& data,
                       const std::string& directory, std::string& error) {
  std::vector<uint8_t> music;
  const std::string song = songPath(data, source);
  // The song is read before the directory is created, so a missing song leaves nothing on disk.
  if (!readFile(song, music)) {
    error = source.where(source.musicLine, "no packed song " + song);
    return false;
  }
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made) {
    error = directory + ": cannot create the directory";
    return false;
  }
  bool ok = Track::writeTrackFile((directory + "/track.trk").c_str(), track.header, track.tiles.data(),
                                  track.path.data(), static_cast<int>(track.path.size()));
  if (!ok) error = directory + "/track.trk: cannot write the file";
  const TrackTheme::Look look{source.theme, source.seed, source.dusk};
  // Chaining each step on ok stops at the first failure and keeps its message from being
  // overwritten by a later one.
  ok = ok && TrackTheme::writeTiles(look, track.tiles, directory, error);
  ok = ok &&
       ContentFiles::writePng(directory + "/ground.png", TrackTheme::toScreenDepth(TrackTheme::ground(look)), error);
  ok = ok && ContentFiles::writePng(directory + "/sky.png", TrackTheme::toScreenDepth(TrackTheme::sky(look)), error);
  ok = ok && ContentFiles::writeAtomically(directory + "/music.mod.tag", music, error);
  return ok;
}

bool TrackBuild::isBuiltFile(const std::string& name) {
  if (name == "track.trk" || name == "ground.png" || name == "sky.png" || name == "music.mod.tag") return true;
  // tileN.png, and what a write cut short left (".part").
  const std::string base = name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0
                               ? name.substr(0, name.size() - 5)
                               : name;
  // Calls itself with the suffix cut off, so "tile12.png.part" is judged as "tile12.png", and a
  // half-written "sky.png.part" is recognised too.
  if (base != name) return isBuiltFile(base);
  // Nine characters is the shortest tile name, as in "tile0.png"; "tile.png" has eight and is not
  // a built file. The loop below then wants digits alone between "tile" and ".png".
  if (base.size() < 9 || base.compare(0, 4, "tile") != 0 || base.compare(base.size() - 4, 4, ".png") != 0)
    return false;
  for (size_t i = 4; i < base.size() - 4; i++)
    if (base[i] < '0' || base[i] > '9') return false;
  return true;
}

void TrackBuild::removeBuilt(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // The map first: without it the folder is no track to race.
  fs::remove(fs::path(directory) / "track.trk", ignored);
  // The paths are gathered first and removed afterwards, because whether an iterator notices
  // changes made to its directory during the walk is unspecified.
  std::vector<fs::path> built;
  std::error_code failed;
  for (fs::directory_iterator it(directory, failed), end; !failed && it != end; it.increment(failed))
    if (isBuiltFile(it->path().filename().string())) built.push_back(it->path());
  for (const fs::path& file : built) fs::remove(file, ignored);
  fs::remove(directory, ignored);  // only when empty
}

bool TrackBuild::install(const TrackSource& source, const TrackCompiler& track, const std::string& data,
                         const std::string& directory, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(directory);
  // "tracks/Oval" is staged in "tracks/.Oval.build". Sharing the parent folder normally keeps both
  // on one file system, which the renames below need.
  const fs::path staging = target.parent_path() / ("." + target.filename().string() + ".build");
  std::error_code failed;
  // What an interrupted build left here must go, since every name found in the staging folder is
  // later moved into the target.
  fs::remove_all(staging, failed);
  if (!write(source, track, data, staging.string(), error)) {
    fs::remove_all(staging, failed);
    removeBuilt(directory);
    return false;
  }
  fs::create_directories(target, failed);
  // From here to the last rename the target has no map, so an interruption leaves a folder that
  // cannot be raced instead of an old map with new tiles.
  fs::remove(target / "track.trk", failed);
  std::vector<std::string> made;
  for (fs::directory_iterator it(staging, failed), end; !failed && it != end; it.increment(failed))
    made.push_back(it->path().filename().string());
  // What the old build made and this one does not (a tile no longer used).
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(target, failed), end; !failed && it != end; it.increment(failed)) {
    const std::string name = it->path().filename().string();
    // isBuiltFile confines the removal to names a build makes; the player's own files in the
    // folder are passed over.
    if (isBuiltFile(name) && std::find(made.begin(), made.end(), name) == made.end()) stale.push_back(it->path());
  }
  for (const fs::path& file : stale) fs::remove(file, failed);
  std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
    // false sorts before true, so track.trk goes last and the others go by name: ground.png,
    // music.mod.tag, sky.png, tile3.png, track.trk.
    return (a == "track.trk") < (b == "track.trk") || ((a == "track.trk") == (b == "track.trk") && a < b);
  });
  for (const std::string& name : made) {
    // Renaming over an existing file replaces it, so the old ground.png needs no removal first. A
    // failure part way leaves old and new files mixed, which is why the whole build is then
    // removed.
    fs::rename(staging / name, target / name, failed);
    if (failed) {
      error = (target / name).string() + ": cannot replace the file";
      fs::remove_all(staging, failed);
      removeBuilt(directory);
      return false;
    }
  }
  fs::remove_all(staging, failed);
  return true;
}

TrackBuild::Result TrackBuild::buildText(const std::string& fileName, const std::string& text,
                                         const std::string& data, const std::string& directory) {
  TrackSource source;
  TrackCompiler track;
  Result result = checkText(fileName, text, data, source, track);
  std::string error;
  // A refused source also takes the earlier build away, so the folder cannot race a version that
  // no longer matches the text.
  if (!result.ok())
    removeBuilt(directory);
  else if (!install(source, track, data, directory, error)) {
    // install has already removed the old build when it fails; what is left is to report the
    // error, with a cell that marks no place on the map.
    result.problems.push_back(error);
    result.cells.resize(result.problems.size());
  }
  return result;
}
