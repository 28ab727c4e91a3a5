#include "TrackBuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ContentFiles.h"
#include "ContentName.h"
#include "SourceText.h"
#include "TrackTheme.h"
#include "TrackValidator.h"

namespace {

// The packed song the track names, in the data directory.
std::string songPath(const std::string& data, const TrackSource& source) {
  return data + "/music/" + source.music + ".mod.tag";
}

bool songExists(const std::string& fileName, const std::string& data, const TrackSource& source) {
  std::error_code ignored;
  if (!data.empty()) return std::filesystem::is_regular_file(songPath(data, source), ignored);
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  return std::filesystem::is_regular_file(folder / ".." / "music" / (source.music + ".song"), ignored);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::string TrackBuild::trackName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string suffix = ".track";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

TrackBuild::Result TrackBuild::checkFile(const std::string& fileName, const std::string& data, TrackSource& source,
                                         TrackCompiler& track) {
  return finish(fileName, data, source, track, source.load(fileName));
}

TrackBuild::Result TrackBuild::checkText(const std::string& fileName, const std::string& text,
                                         const std::string& data, TrackSource& source, TrackCompiler& track) {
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

TrackBuild::Result TrackBuild::finish(const std::string& fileName, const std::string& data, TrackSource& source,
                                      TrackCompiler& track, bool parsed) {
  Result result;
  if (!parsed) {
    result.problems.push_back(source.getError());
    return result;
  }
  // The game lists and finds tracks of names up to this length.
  const std::string name = trackName(fileName);
  if (name.empty() || name.size() > size_t(ContentName::MaxLength) || name[0] == '.')
    result.problems.push_back(fileName + ": the track name \"" + name + "\" must have 1 to " +
                              std::to_string(ContentName::MaxLength) + " characters");
  if (!songExists(fileName, data, source)) {
    const std::string where =
        data.empty() ? "music/" + source.music + ".song beside the track's folder" : songPath(data, source);
    result.problems.push_back(source.where(source.musicLine, "no song \"" + source.music + "\" (" + where + ")"));
  }
  std::string error;
  if (!track.compile(source, error)) {
    result.problems.push_back(error);
    return result;
  }
  for (std::string& e : TrackValidator::check(source, track)) result.problems.push_back(std::move(e));
  result.lapLength = track.length;
  result.turboCells = TrackValidator::longestTurboLine(track);
  return result;
}

bool TrackBuild::write(const TrackSource& source, const TrackCompiler& track, const std::string& data,
                       const std::string& directory, std::string& error) {
  std::vector<uint8_t> music;
  const std::string song = songPath(data, source);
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
  ok = ok && TrackTheme::writeTiles(look, track.tiles, directory, error);
  ok = ok &&
       ContentFiles::writePng(directory + "/ground.png", TrackTheme::toScreenDepth(TrackTheme::ground(look)), error);
  ok = ok && ContentFiles::writePng(directory + "/sky.png", TrackTheme::toScreenDepth(TrackTheme::sky(look)), error);
  ok = ok && ContentFiles::writeAtomically(directory + "/music.mod.tag", music, error);
  return ok;
}

TrackBuild::Result TrackBuild::buildText(const std::string& fileName, const std::string& text,
                                         const std::string& data, const std::string& directory) {
  TrackSource source;
  TrackCompiler track;
  Result result = checkText(fileName, text, data, source, track);
  std::string error;
  if (result.ok() && !write(source, track, data, directory, error)) result.problems.push_back(error);
  return result;
}
