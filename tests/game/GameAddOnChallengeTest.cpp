// Challenges of add-on tracks as players meet them: a lap driven by keys on
// the sender's own add-on is shared with the track's source inside; a friend
// with none of the sender's files races it from the file (the track built
// from what the file carries), and the race tool checks it headless. A
// carried source that does not build, builds another version of the track,
// or meets the friend's own different track of that name is refused. An
// add-on's medals: from its source's medals line, else from its maker's run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AddOnMedals.h"
#include "AddOns.h"
#include "Challenge.h"
#include "GameFixture.h"
#include "GhostLap.h"
#include "Menu.h"
#include "RaceTool.h"
#include "TagFile.h"
#include "Track.h"
#include "TrackPlace.h"

namespace {

typedef GameEngine E;

// A short kidney of a circuit, driven in well under a minute.
const char* const KidneySource =
    "; a short kidney through the fields\n"
    "theme meadow\n"
    "music meadow\n"
    "width 16\n"
    "border 3\n"
    "point 90 90\n"
    "point 135 84\n"
    "point 168 96\n"
    "point 176 128\n"
    "point 150 160\n"
    "point 110 166\n"
    "point 84 140\n";

std::vector<unsigned char> bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// The test data with the song the source names; with `ownTrack`, the
// player's add-on "Kidney" made from it.
struct KidneyGame : GameFixture {
  explicit KidneyGame(const std::string& ownTrack = "") {
    data.write("music/meadow.mod.tag", bytes("not a song"));
    if (!ownTrack.empty()) data.write("tracks/Kidney.track", bytes(ownTrack));
  }
  // The game started with --challenge FILE: what it said on standard error.
  std::string startWith(const std::string& path) {
    host.options.arguments = {"--challenge", path};
    testing::internal::CaptureStderr();
    start();
    frames(4);
    return testing::internal::GetCapturedStderr();
  }
};

bool chooseMenuEntry(GameFixture& g, const char* text) { return g.chooseEntryText(text); }

// The sender: a time trial on the add-on (the track menu's second entry)
// driven by keys, shared from the race menu; the file's bytes.
std::vector<unsigned char> shareKidney(KidneyGame& sender, GhostLap& sent) {
  sender.start();
  sender.startTimeTrial(0, 1);
  EXPECT_STREQ(sender.engine()->getChoices().track, "Kidney");
  EXPECT_TRUE(sender.driveToFinish());
  sent = sender.engine()->getTimeTrial().ghostBest();
  sender.choose(E::KeyReturn);
  EXPECT_TRUE(chooseMenuEntry(sender, "Share Challenge"));
  return sender.data.read("challenge-Kidney-arrow.tag");
}

std::string raceTool(const GameFixture& g, const std::string& file, int& status) {
  std::string out;
  status = runRaceTool("--data '" + g.data.path + "' --challenge '" + g.data.file(file) + "'", out);
  return out;
}

TEST(GameAddOnChallenge, AnAddOnsChallengeCarriesItsTrackToAFriendWithNone) {
  KidneyGame sender(KidneySource);
  GhostLap sent;
  const std::vector<unsigned char> file = shareKidney(sender, sent);
  ASSERT_TRUE(sent.valid());
  ASSERT_FALSE(file.empty());
  Challenge c;
  const char* why = "";
  ASSERT_TRUE(c.readBytes(file, why)) << why;
  EXPECT_EQ(c.source, bytes(KidneySource));
  EXPECT_EQ(c.trackCheck, TrackPlace::check(&sender.host, "Kidney"));
  std::printf("challenge of an add-on track, a %d ms lap: %zu bytes\n", sent.lapTime, file.size());

  // The race tool builds the carried track in a place of its own.
  int status = -1;
  const std::string out = raceTool(sender, "challenge-Kidney-arrow.tag", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("challenge Kidney with arrow: lap "), std::string::npos) << out;
  EXPECT_NE(out.find("(" + std::to_string(sent.lapTime) + " ms, "), std::string::npos) << out;
  EXPECT_FALSE(sender.data.exists(AddOns::CarriedFolder)) << "the tool wrote among the player's files";

  // The friend has no add-on at all.
  KidneyGame friendGame;
  friendGame.data.write("sent.tag", file);
  const std::string err = friendGame.startWith(friendGame.data.file("sent.tag"));
  EXPECT_EQ(err.find("refused"), std::string::npos) << err;
  ASSERT_EQ(friendGame.engine()->getState(), E::RaceIntroState);
  EXPECT_STREQ(friendGame.engine()->getChoices().track, "Kidney");
  EXPECT_EQ(friendGame.env()->getTrack()->getFileCheck(), c.trackCheck);
  EXPECT_FALSE(friendGame.data.exists("tracks/Kidney.track")) << "the player's own tracks stay the player's";
  const TimeTrial& t = friendGame.engine()->getTimeTrial();
  ASSERT_TRUE(t.ghostBest().valid());
  EXPECT_EQ(t.ghostBest().lapTime, sent.lapTime);
  EXPECT_EQ(t.ghostBest().steps, sent.steps);
  EXPECT_TRUE(t.ghostBest().start == sent.start);

  // Raced to the end: the ghost drives the sender's lap, and the friend's
  // own laps are kept as the track's records.
  ASSERT_TRUE(friendGame.driveToFinish());
  EXPECT_EQ(t.ghostBest().lapTime, sent.lapTime);
  // The friend did not make the track: no maker's run gives it medals.
  friendGame.frames(2);
  EXPECT_TRUE(friendGame.shownAt("Challenge not beaten", 4) || friendGame.shownAt("Challenge beaten!", 4, true));
  EXPECT_FALSE(friendGame.shownAt("Maker's medal!", 4, true));
  friendGame.choose(E::KeyReturn);
  EXPECT_TRUE(friendGame.data.exists(TrackPlace::recordsFile("Kidney", c.trackCheck)));

  // Sharing back from the friend's game carries the same track.
  ASSERT_TRUE(chooseMenuEntry(friendGame, "Share Challenge"));
  Challenge back;
  ASSERT_TRUE(back.readBytes(friendGame.data.read("challenge-Kidney-arrow.tag"), why)) << why;
  EXPECT_EQ(back.source, c.source);
  EXPECT_EQ(back.trackCheck, c.trackCheck);
}

TEST(GameAddOnChallenge, ACarriedTrackThatIsNotTheLapsIsRefused) {
  KidneyGame sender(KidneySource);
  GhostLap sent;
  const std::vector<unsigned char> good = shareKidney(sender, sent);
  Challenge c;
  const char* why = "";
  ASSERT_TRUE(c.readBytes(good, why)) << why;
  std::string moved = KidneySource;
  moved.replace(moved.find("point 168 96"), 12, "point 168 99");
  const std::string broken = std::string(KidneySource) + "point nowhere\n";

  // The same lap with another source in it, every check of the file made anew.
  auto withSource = [&](const std::string& source) {
    Challenge o;
    const char* reason = "";
    EXPECT_TRUE(o.make(c.ghostFile, c.track, c.car, c.ghostCheck, c.trackCheck, bytes(source), reason)) << reason;
    const std::string path = sender.data.file("other.tag");
    WriteTagFile out(path.c_str());
    EXPECT_TRUE(o.write(out) && out.commit());
    return sender.data.read("other.tag");
  };
  const struct Case {
    const char* name;
    std::string source;    // carried
    std::string ownTrack;  // the friend's own Kidney.track ("" for none)
    const char* refusal;   // "" for raced
  } cases[] = {
      {"another version", moved, "", "made on another version of the track"},
      {"damaged source", broken, "", "its track does not build: Kidney.track:"},
      {"the friend's own other Kidney", KidneySource, moved, "your own add-on track \"Kidney\" is another track"},
      {"the friend's own same Kidney", KidneySource, KidneySource, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<unsigned char> file = withSource(k.source);
    KidneyGame g(k.ownTrack);
    g.data.write("sent.tag", file);
    const std::string said = g.startWith(g.data.file("sent.tag"));
    if (!k.refusal[0]) {
      EXPECT_EQ(g.engine()->getState(), E::RaceIntroState) << said;
      continue;
    }
    EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
    EXPECT_NE(said.find(std::string("refused: ") + k.refusal), std::string::npos) << said;
    EXPECT_EQ(said.find("refused", said.find("refused") + 1), std::string::npos) << said;
    // A build that failed leaves nothing behind to race.
    if (std::string(k.name) == "damaged source") {
      EXPECT_FALSE(g.data.exists(std::string(TrackPlace::CacheFolder) + "/Kidney/track.trk"));
    }
    int status = -1;
    g.data.write("sent.tag", file);
    const std::string out = raceTool(g, "sent.tag", status);
    if (k.ownTrack.empty()) {
      EXPECT_EQ(status, 2) << out;
      EXPECT_NE(out.find(std::string("refused: ") + k.refusal), std::string::npos) << out;
    }
  }
}

// A time trial on the player's Kidney driven by keys to its results.
void driveKidney(KidneyGame& g) {
  g.start();
  g.startTimeTrial(0, 1);
  ASSERT_STREQ(g.engine()->getChoices().track, "Kidney");
  ASSERT_TRUE(g.driveToFinish());
  g.frames(2);
}

// The time trial's track menu with the add-on, Kidney, selected.
void toKidneyInTheTrackMenu(KidneyGame& g) {
  ASSERT_TRUE(g.resultsToTimeTrialTracks());
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  g.host.pressAndReleaseKey(E::KeyDown);
  g.frames(12);
}

TEST(GameAddOnMedals, ASourcesMedalsLineGivesTheMedals) {
  // Bronze and silver easy, gold and the maker's out of reach.
  KidneyGame g(std::string(KidneySource) + "medals 9:00.00 8:00.00 0:00.20 0:00.10\n");
  driveKidney(g);
  EXPECT_TRUE(g.shownAt("Silver, next Gold:", 4, true));
  EXPECT_TRUE(g.shownAt("00:00'20", 108));
  // The line is no part of the built track: its records stay its own.
  KidneyGame plain(KidneySource);
  plain.start();
  EXPECT_EQ(TrackPlace::check(&g.host, "Kidney"), TrackPlace::check(&plain.host, "Kidney"));
  toKidneyInTheTrackMenu(g);
  EXPECT_TRUE(g.shownAt("Medal:", 4, true));
  EXPECT_TRUE(g.shownAt("Silver", 4));
}

TEST(GameAddOnMedals, WithoutALineTheMakersBestRunSetsThem) {
  KidneyGame g(KidneySource);
  driveKidney(g);
  // The player made the track: their best lap is the maker's time.
  EXPECT_TRUE(g.shownAt("Maker's medal!", 4, true));
  toKidneyInTheTrackMenu(g);
  EXPECT_TRUE(g.shownAt("Maker's", 4));
}

TEST(GameAddOnMedals, TheOthersFollowFromTheMakersTimeAsOurs) {
  const struct Case {
    int maker, gold, silver, bronze;
  } cases[] = {
      {53200, 54850, 60340, 68560},  // gold 3 % slower, silver 10 % and bronze 25 % slower than gold
      {60000, 61860, 68050, 77330},
      {10, 20, 30, 40},              // however short, each slower than the next
  };
  for (const Case& k : cases) {
    const Medals::Times t = AddOnMedals::fromMakersLap(k.maker);
    EXPECT_EQ(t[Medals::Maker], k.maker);
    EXPECT_EQ(t[Medals::Gold], k.gold) << k.maker;
    EXPECT_EQ(t[Medals::Silver], k.silver) << k.maker;
    EXPECT_EQ(t[Medals::Bronze], k.bronze) << k.maker;
  }
}

}  // namespace
