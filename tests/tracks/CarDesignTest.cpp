// The car compiler's reading of a ".car" source: the line about the car.
#include <gtest/gtest.h>

#include <string>

#include "CarDesign.h"
#include "SourceText.h"

namespace {

// A profile line appended to every source, so that the about line alone decides whether a case
// parses.
const char* profile = "profile 2147483647 10 10\n";

// The length limit is tested from both sides: 80 characters pass and 81 fail. The non-ASCII case
// spells its last letter as two UTF-8 bytes.
TEST(CarDesign, AboutLine) {
  const std::string eighty(80, 'x');
  const struct {
    const char* name;
    std::string source;
    bool ok;
    std::string about;  // when ok: the line; otherwise part of the error
  } cases[] = {
      {"none", "", true, ""},
      {"words joined by one blank", "about  Quick   off the line\n", true, "Quick off the line"},
      {"eighty characters", "about " + eighty + "\n", true, eighty},
      {"too long", "about " + eighty + "x\n", false, "car:1: about takes at most 80 characters"},
      {"empty", "about\n", false, "car:1: about takes a line of text"},
      {"not ASCII", "about caf\xc3\xa9\n", false, "car:1: about takes printable ASCII only"},
  };
  for (const auto& c : cases) {
    SourceText source;
    // The profile goes last, which keeps the about line first and matches the "car:1" in the
    // expected errors.
    source.setText("car", c.source + profile);
    CarDesign car;
    EXPECT_EQ(car.parse(source), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(car.about, c.about) << c.name;
      // The text form ends in a newline even without an about line, giving just "\n".
      EXPECT_EQ(car.aboutText(), c.about + "\n") << c.name;
    } else {
      EXPECT_EQ(car.getError(), c.about) << c.name;
    }
  }
}

}  // namespace
