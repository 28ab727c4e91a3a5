#include "TrackOrder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DirectoryList.h"

std::vector<TrackOrder::Entry> TrackOrder::parse(const std::string& text, const std::vector<std::string>& installed) {
  std::vector<Entry> order;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && order.size() < installed.size()) {
    std::istringstream words(line);
    Entry entry;
    if (!(words >> entry.name) || entry.name[0] == '#') continue;
    words >> entry.difficulty;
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
  if (tracksPath && tracksPath[0]) {
    std::ifstream in(std::string(tracksPath) + "/" + FileName, std::ios::binary);
    if (in) {
      // A list is a few hundred bytes; more than this is not one.
      text.assign(64 << 10, '\0');
      in.read(text.data(), std::streamsize(text.size()));
      text.resize(size_t(in.gcount()));
    }
  }
  return parse(text, installed);
}
