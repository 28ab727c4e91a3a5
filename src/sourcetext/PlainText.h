// Lines, words and whole files of plain text without the stream library: the
// browser's game carries every kilobyte it links, and the streams' locale
// machinery is a large share of it for what amounts to splitting at blanks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace PlainText {

// The text's lines without their '\n', as reading it line by line gives
// them: a last line without an end counts when it is not empty; a '\r' stays.
std::vector<std::string> lines(const std::string& text);
// The words of a line, split at blanks (space, tab, line ends, vertical tab,
// form feed).
std::vector<std::string> words(const std::string& line);
// The file's first `limit` bytes; false when it cannot be opened.
bool readFile(const std::string& path, std::string& text, size_t limit = static_cast<size_t>(-1));

}  // namespace PlainText
