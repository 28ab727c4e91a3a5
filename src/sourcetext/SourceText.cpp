/*
 * Turns a source's text into numbered lines split into words, and gives parsers one place to
 * report errors and range-checked number parsing. load reads the file and hands it to setText,
 * which replaces the lines and clears the error of any earlier source. After that fail keeps the
 * first message only, until the next setText.
 */
#include "SourceText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "PlainText.h"

bool SourceText::load(const std::string& name) {
  fileName = name;
  std::string text;
  if (!PlainText::readFile(name, text)) return fail(0, "cannot read the file");
  setText(name, text);
  return true;
}

void SourceText::setText(const std::string& name, const std::string& text) {
  fileName = name;
  lines.clear();
  error.clear();
  int number = 0;
  for (std::string& s : PlainText::lines(text)) {
    // Counted before blank lines and comments are dropped, so the number still matches the file.
    ++number;
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (s[first] == ';' || s.compare(first, 2, "//") == 0) continue;
    Line line{number, s.substr(first), {}};
    line.words = PlainText::words(line.text);
    // Blanks of other kinds (a vertical tab, a form feed) make no word
    // either: such a line is blank, and every line kept has a first word.
    if (line.words.empty()) continue;
    lines.push_back(std::move(line));
  }
}

bool SourceText::fail(int line, const std::string& message) {
  if (error.empty()) {
    error = fileName;
    if (line > 0) error += ":" + std::to_string(line);
    error += ": " + message;
  }
  return false;
}

bool SourceText::parseInt(const std::string& word, long lo, long hi, long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 reads "0x1F" as 31 and "010" as octal 8; errno catches overflow and *end a leftover as
  // in "12x".
  long v = std::strtol(word.c_str(), &end, 0);
  if (errno || *end || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool SourceText::parseReal(const std::string& word, double lo, double hi, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  // strtod accepts "nan", which would pass both range comparisons, so isfinite has to refuse it.
  if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool SourceText::parseColor(const std::string& word, unsigned& rgb) {
  if (word.size() != 7 || word[0] != '#') return false;
  unsigned v = 0;
  for (size_t i = 1; i < 7; ++i) {
    char c = word[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + unsigned(d);
  }
  rgb = v;
  return true;
}
