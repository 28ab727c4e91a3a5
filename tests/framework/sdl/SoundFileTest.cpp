// The host's loadSample on WAV files that real tools wrote: files made by sox
// and the files of a Debian package, compared sample for sample with what sox
// itself decodes from them (the test data step writes NAME.s16 and NAME.s8).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TempFile.h"
#include "framework/sdl/SDLFramework.h"

using Game::SampleChunk;
using Game::SampleFormat;

namespace {

const std::string TestData = SKIMMER_TESTDATA_DIR;

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> wavFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".wav") == 0) names.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string stem(const std::string& wav) { return wav.substr(0, wav.size() - 4); }

// Compares a chunk with sox's decoding of the same file, sample for sample.
template <typename T>
void expectSameSamples(const SampleChunk& c, const std::string& raw) {
  std::vector<char> bytes = readAll(raw);
  ASSERT_FALSE(bytes.empty()) << raw;
  const size_t count = bytes.size() / sizeof(T);
  ASSERT_EQ(size_t(c.length) * size_t(c.format.channels), count);
  const T* expected = reinterpret_cast<const T*>(bytes.data());
  const T* got = reinterpret_cast<const T*>(c.data);
  size_t firstDifference = count;
  for (size_t i = 0; i < count && firstDifference == count; i++)
    if (got[i] != expected[i]) firstDifference = i;
  EXPECT_EQ(firstDifference, count) << "first differing sample of " << count;
}

class SoundFileTest : public ::testing::Test {
protected:
  SDLFramework host;

  std::unique_ptr<SampleChunk> load(const std::string& path, SampleFormat* sf) {
    return std::unique_ptr<SampleChunk>(host.loadSample(path.c_str(), sf));
  }

  // Every integer PCM file of 8 or 16 bits in dir loads as sox decodes it,
  // both widened to 16 bits and in its own format.
  void checkDirectory(const std::string& dir, size_t minimumFiles) {
    std::vector<std::string> files = wavFiles(dir);
    ASSERT_GE(files.size(), minimumFiles) << "no test data in " << dir << "; run scripts/fetch-test-data.sh";
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      FILE* probe = fopen((stem(f) + ".s8").c_str(), "rb");
      bool eightBit = probe != nullptr;
      if (probe) fclose(probe);

      SampleFormat s16(16, 1);
      auto wide = load(f, &s16);
      ASSERT_TRUE(wide);
      EXPECT_EQ(wide->format.bits, 16);
      expectSameSamples<int16_t>(*wide, stem(f) + ".s16");

      auto own = load(f, nullptr);
      ASSERT_TRUE(own);
      EXPECT_EQ(own->format.bits, eightBit ? 8 : 16);
      EXPECT_EQ(own->length, wide->length);
      EXPECT_EQ(own->rate, wide->rate);
      if (eightBit) expectSameSamples<int8_t>(*own, stem(f) + ".s8");
      else expectSameSamples<int16_t>(*own, stem(f) + ".s16");
    }
  }
};

}  // namespace

TEST_F(SoundFileTest, PackageFilesMatchSoxSampleForSample) { checkDirectory(TestData + "/package", 10); }

TEST_F(SoundFileTest, SoxFilesMatchSoxSampleForSample) {
  // The formats the game does not read sit beside them; set them aside.
  const std::string dir = TestData + "/sox";
  std::vector<std::string> all = wavFiles(dir);
  ASSERT_GE(all.size(), 5u);
  for (const char* name : {"u8-mono", "u8-stereo", "s16-mono", "s16-stereo", "s16-three"}) {
    SCOPED_TRACE(name);
    std::string f = dir + "/" + name + ".wav";
    bool eightBit = name[0] == 'u';
    SampleFormat s16(16, 1);
    auto wide = load(f, &s16);
    ASSERT_TRUE(wide);
    expectSameSamples<int16_t>(*wide, dir + "/" + name + ".s16");
    auto own = load(f, nullptr);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->format.bits, eightBit ? 8 : 16);
    if (eightBit) expectSameSamples<int8_t>(*own, dir + "/" + name + ".s8");
    else expectSameSamples<int16_t>(*own, dir + "/" + name + ".s16");
  }
}

TEST_F(SoundFileTest, SoxFileLayouts) {
  const std::string dir = TestData + "/sox";
  auto stereo = load(dir + "/u8-stereo.wav", nullptr);
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->format.channels, 2);
  EXPECT_EQ(stereo->rate, 11025);
  EXPECT_EQ(stereo->length, 2205);

  auto three = load(dir + "/s16-three.wav", nullptr);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->format.channels, 3);
  EXPECT_EQ(three->rate, 8000);
  EXPECT_EQ(three->length, 1600);

  EXPECT_FALSE(load(dir + "/f32.wav", nullptr)) << "floating point";
  EXPECT_FALSE(load(dir + "/ulaw.wav", nullptr)) << "mu-law";

  auto wide = load(dir + "/s24.wav", nullptr);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->format.bits, 24);
  EXPECT_EQ(wide->length, 800);
  for (int i = 0; i < wide->bytes; i++) ASSERT_EQ(wide->data[i], 0) << i;
}

// A LIST chunk between the format and the data, as many editors write: the
// samples must not turn into noise.
TEST_F(SoundFileTest, ListChunkBeforeDataInARealFile) {
  const std::string dir = TestData + "/sox";
  std::vector<char> file = readAll(dir + "/s16-mono.wav");
  ASSERT_GT(file.size(), 44u);
  ASSERT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  const char list[] = "LIST\x0e\0\0\0INFOISFT\x01\0\0\0x\0";
  std::vector<char> edited(file.begin(), file.begin() + 36);
  edited.insert(edited.end(), list, list + sizeof list - 1);
  edited.insert(edited.end(), file.begin() + 36, file.end());

  TempFile path("list.wav");
  ASSERT_TRUE(path.write(std::vector<unsigned char>(edited.begin(), edited.end())));
  SampleFormat s16(16, 1);
  auto c = load(path.path(), &s16);
  ASSERT_TRUE(c);
  expectSameSamples<int16_t>(*c, dir + "/s16-mono.s16");
}
