/*
 * Loads a source's text, then passes it to the derived parser.
 */
#include "SourceParser.h"

bool SourceParser::load(const std::string& fileName) {
  SourceText source;
  if (!source.load(fileName)) return failed(source);
  return parse(source);
}
