// What every content source has in common: it is read from one file, parsed
// line by line, and keeps the first error ("file:line: message") for the
// content tool to print.
#pragma once

#include <string>

#include "SourceText.h"

class SourceParser {
public:
  virtual ~SourceParser() = default;

  // Reads the file and parses it; false with the error set when either fails.
  bool load(const std::string& fileName);
  virtual bool parse(SourceText& source) = 0;
  const std::string& getError() const { return error; }

protected:
  // Records "file:line: message" as this source's error; always false.
  bool fail(SourceText& source, int line, const std::string& message) {
    source.fail(line, message);
    return failed(source);
  }
  // Takes over the error a helper recorded in the source; always false.
  bool failed(const SourceText& source) {
    error = source.getError();
    return false;
  }

  std::string error;
};
