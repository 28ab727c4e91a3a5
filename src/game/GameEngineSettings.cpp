// GameEngine: the settings the engine keeps in files of their own beside the
// settings file, which keeps its own fixed layout.
#include "GameEngine.h"

#include <string>

#include "ByteOrder.h"
#include "Car.h"
#include "DamagedFile.h"
#include "Environment.h"
#include "TagFile.h"

// "difficulty.tag": one tag, id 0, holding the difficulty as a little-endian
// 32-bit number. A missing or damaged file gives Normal.
void GameEngine::loadDifficulty() {
  choices.difficulty = Car::Normal;
  const char* found = framework->findResource("difficulty.tag", true);
  if (!found || !found[0]) return;
  const std::string path = found;
  // A save cut short by a killed game left its temporary beside the file.
  WriteTagFile::removeStaleTemporaries(path.c_str());
  TagFile file(path.c_str(), TagFile::MaxRecordFileBytes);
  unsigned char data[4];
  const int id = file.readTag();
  bool whole = file.file && id == 0 && file.getDataSize() == 4 && file.readWhole(data, 4);
  const int value = whole ? static_cast<int32_t>(ByteOrder::readLE32(data)) : -1;
  whole = whole && value >= 0 && value < Car::DifficultyCount && file.readTag() < 0 && !file.endedInsideATag();
  if (whole) {
    choices.difficulty = value;
  } else {
    // A missing file is no damage; setAside leaves it alone.
    DamagedFile::setAside(path.c_str(), "Difficulty");
  }
}

void GameEngine::saveDifficulty() {
  env->saveFile("difficulty.tag", "Difficulty", [this](WriteTagFile& file) {
    unsigned char data[4];
    ByteOrder::writeLE32(data, static_cast<uint32_t>(choices.difficulty));
    return file.writeTag(0, data, 4, 0);
  });
}
