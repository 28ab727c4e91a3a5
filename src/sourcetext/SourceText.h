// A content source as the generators read it: text lines with their numbers,
// '#' starting a comment only where a line's first word would be (glyph and
// pixel rows use '#' as ink), and errors that name the file and the line.
#pragma once

#include <string>
#include <vector>

class SourceText {
public:
  struct Line {
    int number;                      // 1-based line in the file
    std::string text;                // without the line end, trailing blanks removed
    std::vector<std::string> words;  // blank-separated words
  };

  // Reads the file; false (with the error set) when it cannot be read.
  bool load(const std::string& fileName);
  // Builds a source from memory (tests and derived sources).
  void setText(const std::string& fileName, const std::string& text);

  const std::string& getFileName() const { return fileName; }
  // Every line that is not blank and not a comment ("; ..." or "// ...").
  const std::vector<Line>& getLines() const { return lines; }

  // Records "file:line: message" (line 0: "file: message") and returns false,
  // so that a parser can write `return source.fail(line, "...")`.
  bool fail(int line, const std::string& message);
  const std::string& getError() const { return error; }

  // Number parsing with range checks; false when the word is not a number
  // in [lo, hi].
  static bool parseInt(const std::string& word, long lo, long hi, long& value);
  static bool parseReal(const std::string& word, double lo, double hi, double& value);
  // "#rrggbb"
  static bool parseColor(const std::string& word, unsigned& rgb);

private:
  std::string fileName;
  std::vector<Line> lines;
  std::string error;
};
