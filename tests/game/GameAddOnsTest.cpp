// Add-ons as a player meets them: a track source dropped into the player's
// tracks folder is listed beside the installed tracks, built by the game
// itself and raced through the menus by keys; refused with one line when it
// takes a shipped name or cannot be one; built again after an edit; its
// records kept by its version.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "AddOns.h"
#include "Car.h"
#include "GameFixture.h"
#include "Track.h"
#include "TrackPlace.h"

namespace {

typedef GameEngine E;

// A small circuit the computer drivers and the test's pilot finish quickly.
const char* const LoopSource =
    "; a small loop through the fields\n"
    "theme meadow\n"
    "music meadow\n"
    "width 16\n"
    "border 3\n"
    "point 100 80\n"
    "point 140 78\n"
    "point 170 100\n"
    "point 172 140\n"
    "point 146 170\n"
    "point 106 172\n"
    "point 80 146\n"
    "point 78 106\n";

std::vector<unsigned char> bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// The default test data (the installed track "oval") with the song the
// source names, and the source as tracks/NAME.track.
struct AddOnGame : GameFixture {
  explicit AddOnGame(const std::string& name = "Loop", const std::string& source = LoopSource) {
    data.write("music/meadow.mod.tag", bytes("not a song"));
    if (!name.empty()) data.write("tracks/" + name + ".track", bytes(source));
  }
  std::string cached(const std::string& name, const char* leaf) const {
    return std::string(TrackPlace::CacheFolder) + "/" + name + "/" + leaf;
  }
  const AddOns::Entry* entry(const std::vector<AddOns::Entry>& list, const std::string& name) const {
    for (const AddOns::Entry& e : list) {
      if (e.name == name && e.kind != AddOns::Shipped) return &e;
    }
    return nullptr;
  }
};

TEST(GameAddOns, ASourceInThePlayersFolderIsListedBuiltAndRaced) {
  AddOnGame g;
  g.start();
  g.env()->setAiCount(1);
  EXPECT_TRUE(g.data.exists(g.cached("Loop", "track.trk"))) << "built as the game listed its tracks";
  g.toFirstEntry();
  g.chooseEntry(0);  // "Single Race"
  g.chooseEntry(0);  // the first car
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  ASSERT_EQ(g.env()->getMenu()->getItemCount(), 2);
  EXPECT_STREQ(g.env()->getMenu()->getItem(0)->getText(), "oval");
  EXPECT_STREQ(g.env()->getMenu()->getItem(1)->getText(), "Loop");
  // Down onto the add-on: where an installed track shows its difficulty,
  // the facts line says what it is.
  g.host.pressAndReleaseKey(E::KeyDown);
  g.frames(12);
  Track* listed = g.engine()->getAllTracks().getItem(1);
  const int metres = static_cast<int>(listed->getAiPathLapLength() * 640 / 9 / 65536);
  ASSERT_GT(metres, 0);
  char facts[64];
  snprintf(facts, sizeof facts, "%d.%d km lap, add-on", metres / 1000, (metres % 1000) / 100);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), facts, 4,
                                  static_cast<int>(g.env()->getBigFont()->getHeight()) + 4, 0xffff))
      << facts;
  g.chooseEntry(0);
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  ASSERT_STREQ(g.engine()->getChoices().track, "Loop");
  EXPECT_EQ(g.music(), g.cached("Loop", "music.mod.tag"));
  ASSERT_TRUE(g.driveToFinish());
  EXPECT_TRUE(g.engine()->getRace().madeRecord);
  g.choose(E::KeyReturn);
  // The records are the player's, kept apart from the track and its build.
  const uint32_t check = g.env()->getTrack()->getFileCheck();
  EXPECT_NE(check, 0u);
  EXPECT_TRUE(g.data.exists(TrackPlace::recordsFile("Loop", check)));
  EXPECT_FALSE(g.data.exists(g.cached("Loop", "times.tag")));
  EXPECT_FALSE(g.data.exists("tracks/Loop"));
}

TEST(GameAddOns, EveryRefusalIsOneLineAndNothingToRace) {
  const std::string tooLong(ContentName::MaxLength + 1, 'x');
  const struct Case {
    std::string name;  // the file's name without .track
    std::string source;
    const char* why;   // in the line that refuses it
  } cases[] = {
      {"oval", LoopSource, "a shipped track has this name"},
      {tooLong, LoopSource, "a name has 1 to 63 characters"},
      {"Bad\tName", LoopSource, "printable ASCII"},
      {"Huge", std::string(AddOns::MaxSourceBytes + 1, ';'), "more than a source may have"},
      {"Noise", std::string("\x01\xff\x00garbage\npoint x y\n", 20), "Noise.track:"},
      {"Silent", std::string(LoopSource).replace(std::string(LoopSource).find("music meadow"), 12, "music absent"),
       "no song \"absent\""},
  };
  AddOnGame g("", "");
  for (const Case& c : cases) g.data.write("tracks/" + c.name + ".track", bytes(c.source));
  testing::internal::CaptureStderr();
  g.start();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<AddOns::Entry> listed = AddOns::tracks(&g.host);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 16));
    const AddOns::Entry* e = g.entry(listed, c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, AddOns::Refused);
    EXPECT_NE(e->reason.find(c.why), std::string::npos) << e->reason;
    EXPECT_EQ(e->reason.find('\n'), std::string::npos) << "one line";
    const std::string line = "Add-on track refused: " + e->reason + "\n";
    size_t seen = 0;
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) seen++;
    EXPECT_EQ(seen, 1u) << err;
    EXPECT_FALSE(g.data.exists(g.cached(c.name, "track.trk")));
  }
  // The menu offers the installed track alone, and it is the installed one.
  g.toFirstEntry();
  g.chooseEntry(0);
  g.chooseEntry(0);
  ASSERT_EQ(g.env()->getMenu()->getItemCount(), 1);
  EXPECT_EQ(g.engine()->getAllTracks().getItem(0)->getFileCheck(), TrackPlace::check(&g.host, "oval"));
}

TEST(GameAddOns, TheBuildIsKeptUntilTheSourceChanges) {
  AddOnGame g;
  g.start();
  const std::vector<unsigned char> first = g.data.read(g.cached("Loop", "track.trk"));
  ASSERT_FALSE(first.empty());
  // Listed again with the source as it was: the build is the one kept.
  g.data.write(g.cached("Loop", "kept"), bytes("mark"));
  AddOns::tracks(&g.host);
  EXPECT_TRUE(g.data.exists(g.cached("Loop", "kept")));

  // An edit (a point moved) builds it again, into another version.
  std::string edited = LoopSource;
  edited.replace(edited.find("point 140 78"), 12, "point 140 70");
  g.data.write("tracks/Loop.track", bytes(edited));
  std::string why;
  ASSERT_TRUE(AddOns::prepareTrack(&g.host, "Loop", why)) << why;
  EXPECT_FALSE(g.data.exists(g.cached("Loop", "kept")));
  const std::vector<unsigned char> second = g.data.read(g.cached("Loop", "track.trk"));
  EXPECT_FALSE(second.empty());
  EXPECT_NE(second, first);

  // An edit that breaks it leaves nothing of the last build to race.
  g.data.write("tracks/Loop.track", bytes("theme meadow\nmusic meadow\npoint 100 80\n"));
  EXPECT_FALSE(AddOns::prepareTrack(&g.host, "Loop", why));
  EXPECT_NE(why.find("Loop.track"), std::string::npos) << why;
  EXPECT_FALSE(g.data.exists(g.cached("Loop", "track.trk")));
  g.toFirstEntry();
  g.chooseEntry(0);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  EXPECT_EQ(g.env()->getMenu()->getItemCount(), 1) << "only the installed track is offered";
}

TEST(GameAddOns, AnEditedTrackStartsWithoutTheOldRecords) {
  AddOnGame g;
  g.start();
  g.env()->setAiCount(0);
  g.startRace(0, 1);
  ASSERT_STREQ(g.engine()->getChoices().track, "Loop");
  ASSERT_TRUE(g.driveToFinish());
  g.choose(E::KeyReturn);
  const uint32_t raced = g.env()->getTrack()->getFileCheck();
  const std::string records = TrackPlace::recordsFile("Loop", raced);
  ASSERT_TRUE(g.data.exists(records));
  const std::vector<unsigned char> kept = g.data.read(records);
  g.chooseEntry(3);  // "Main Menu"
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);

  std::string edited = LoopSource;
  edited.replace(edited.find("width 16"), 8, "width 17");
  g.data.write("tracks/Loop.track", bytes(edited));
  g.chooseEntry(0);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  Track* listed = g.engine()->getAllTracks().getItem(1);
  EXPECT_NE(listed->getFileCheck(), raced);
  EXPECT_EQ(listed->getBestLapTime(nullptr, 0), -1);
  EXPECT_EQ(listed->getBestTotalTime(nullptr, 0), -1);
  EXPECT_EQ(g.data.read(records), kept) << "the old version's records stay on disk";
}

// A car of the player's own: built from its source, chosen by keys, raced.
TEST(GameAddOns, ACarSourceIsBuiltChosenAndDriven) {
  const std::string rocket =
      "about A test rocket.\nlength 0.13\nwidth 0.06\nheight 0.03\nnose 0.3\nfins 2\npaint #30c040\n"
      "livery flames\nprofile 2400 63 78\nprofile 6000 54 60\nprofile 2147483647 20 54\n";
  AddOnGame g("", "");
  g.data.write("cars/Rocket.car", bytes(rocket));
  g.data.write("cars/arrow.car", bytes(rocket));
  testing::internal::CaptureStderr();
  g.start();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Add-on car refused: arrow.car: a shipped car has this name"), std::string::npos) << err;
  for (const char* leaf : {"mesh.mesh", "texture.png", "acceleration.dat", "about.txt"})
    EXPECT_TRUE(g.data.exists(std::string(TrackPlace::CarCacheFolder) + "/Rocket/" + leaf)) << leaf;
  g.env()->setAiCount(1);
  g.toFirstEntry();
  g.chooseEntry(0);  // "Single Race"
  ASSERT_EQ(g.engine()->getState(), E::ChooseCarState);
  // The installed cars, then the player's.
  const int last = g.env()->getMenu()->getItemCount() - 1;
  ASSERT_EQ(last, g.engine()->getAllCars().getCount() - 1);
  ASSERT_STREQ(g.env()->getMenu()->getItem(last)->getText(), "Rocket");
  for (int i = 0; i < last; i++) EXPECT_TRUE(TrackPlace::isShippedCar(&g.host, g.env()->getMenu()->getItem(i)->getText()));
  g.chooseEntry(last);
  g.chooseEntry(0);
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  Car* player = g.env()->getCars().getItem(0);
  ASSERT_STREQ(g.engine()->getChoices().car, "Rocket");
  // The source's profile, over the defaults' first entries.
  EXPECT_EQ(player->accProfile[1].threshold, 6000);
  EXPECT_EQ(player->accProfile[2].acc, 20);
  EXPECT_EQ(std::string(player->about), "A test rocket.");
  ASSERT_NE(player->getMesh(), nullptr);
  // The computer drives a shipped car: the field's draw is the same with or
  // without the player's cars.
  EXPECT_STRNE(g.env()->getCars().getItem(1)->about, "A test rocket.");
  ASSERT_TRUE(g.driveToFinish());
}

}  // namespace
