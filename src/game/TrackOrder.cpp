/*
 * Merges what a player or author wrote in the list with what is really on disk. read gathers the
 * two inputs, and parse combines them without touching any file: a first pass takes the usable
 * lines of the text, a second appends the installed names that pass did not take. Nothing is kept
 * between calls.
 */
#include "TrackOrder.h"

#include <algorithm>
#include <cstdio>

#include "DirectoryList.h"
#include "PlainText.h"

std::vector<TrackOrder::Entry> TrackOrder::parse(const std::string& text, const std::vector<std::string>& installed) {
  std::vector<Entry> order;
  for (const std::string& line : PlainText::lines(text)) {
    // Accepted entries are distinct installed names, so once there are as many as installed tracks
    // no later line could add one.
    if (order.size() >= installed.size()) break;
    const std::vector<std::string> words = PlainText::words(line);
    if (words.empty() || words[0][0] == '#') continue;
    Entry entry;
    entry.name = words[0];
    if (words.size() > 1) entry.difficulty = words[1];
    const bool known = std::find(installed.begin(), installed.end(), entry.name) != installed.end();
    const bool listed = std::any_of(order.begin(), order.end(), [&entry](const Entry& e) { return e.name == entry.name; });
    if (!known || listed) {
      fprintf(stderr, "%s: no track \"%.*s\" (or listed twice); left out of the order\n", FileName,
              int(std::min<size_t>(entry.name.size(), 80)), entry.name.c_str());
      continue;
    }
    // A word too long for the menu's line is no difficulty.
    if (entry.difficulty.size() > 12) entry.difficulty.clear();
    order.push_back(entry);
  }
  for (const std::string& name : installed) {
    if (std::none_of(order.begin(), order.end(), [&name](const Entry& e) { return e.name == name; })) {
      order.push_back({name, ""});
    }
  }
  return order;
}

std::vector<TrackOrder::Entry> TrackOrder::read(const char* tracksPath) {
  const std::vector<std::string> installed = DirectoryList::subdirectories(tracksPath);
  std::string text;
  // A null or empty path leaves the text empty, and parse then returns the installed names as
  // given.
  if (tracksPath && tracksPath[0]) {
    // A list is a few hundred bytes; more than this is not one.
    PlainText::readFile(std::string(tracksPath) + "/" + FileName, text, 64 << 10);
  }
  return parse(text, installed);
}
