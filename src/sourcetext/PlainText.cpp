/*
 * Splits text into lines and words and reads a file's bytes through C stdio, with no state between
 * calls, so a caller such as SourceText::load can chain the three.
 */
#include "PlainText.h"

#include <cstdio>

namespace PlainText {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Text that ends in '\n' adds no empty last line, while empty lines inside stay: "a\n\nb\n"
  // gives "a", "" and "b".
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> words(const std::string& line) {
  static const char* const Blanks = " \t\n\v\f\r";
  std::vector<std::string> out;
  size_t start = line.find_first_not_of(Blanks);
  while (start != std::string::npos) {
    const size_t end = line.find_first_of(Blanks, start);
    out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : line.find_first_not_of(Blanks, end);
  }
  return out;
}

bool readFile(const std::string& path, std::string& text, size_t limit) {
  text.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[16384];
  while (text.size() < limit) {
    // Asking for no more than what remains keeps text within limit: with 20000 the reads are 16384
    // and 3616 bytes.
    const size_t want = limit - text.size() < sizeof buffer ? limit - text.size() : sizeof buffer;
    const size_t got = std::fread(buffer, 1, want, f);
    text.append(buffer, got);
    if (got < want) break;
  }
  std::fclose(f);
  return true;
}

}  // namespace PlainText
