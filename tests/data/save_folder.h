/*
 * Gives the save tests a temporary folder, a full sample record and raw access to file bytes.
 * SetUp points the save setting at the new folder before the base path is worked out again, then
 * empties the log so a test sees just its own lines. TearDown puts back the process-wide state a
 * test may have changed, so that it does not reach the next one.
 */
#pragma once
// Each test saves into its own fresh folder through the save.dir setting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "data/data_save_load.h"
#include "data/player_data.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/settings.h"

class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer, and
    // root_ is copied only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "dalgona-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    kSaveDir.Set(root_);
    DataSaveLoad::SettingpathForDocumentsFile();
    engine::TakeLogLines();
  }
  void TearDown() override {
    engine::ResetAllSettings();
    engine::SetPlatformForTest(engine::Platform::Desktop);
    DataSaveLoad::SaveLock = false;
    DataManager::BindRecord(nullptr);
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string DataDir() const { return root_ + "/Data"; }
  std::string SavePath() const { return DataDir() + "/PlayerData"; }
  // The kept-aside copies of unreadable saves, oldest first.
  std::vector<std::string> KeptAside() const {
    std::vector<std::string> kept;
    std::error_code ec;
    // A missing data folder sets ec, and the result is an empty list.
    for (std::filesystem::directory_iterator it(DataDir(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().rfind("PlayerData.unreadable-", 0) == 0) kept.push_back(it->path());
    std::sort(kept.begin(), kept.end());
    return kept;
  }

  std::string root_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The folder must exist already, because a failed open is not
// reported.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A record with a distinct value in every field, so a field lost or swapped shows.
inline PlayerData EveryFieldSet() {
  PlayerData p;
  p.Gem = 1234;
  p.HaveNeedle = {{0, true}, {3, true}, {11, true}};
  p.RedNeedle = {{3, true}};
  p.NeedleIndex = 3;
  p.HavePlate = {{0, true}, {9, true}};
  p.RedPlate = {{9, true}, {-2, false}};  // negative keys and false values survive too
  p.PlateIndex = 9;
  p.HaveTimer = {{0, true}, {1, true}};
  p.RedTimer = {{1, true}};
  p.TimerIndex = 1;
  p.Key = 2;
  p.KeyFlags = {{4, true}, {7, true}};
  p.SpecialFlags = {{0, true}, {1, true}, {2, true}};
  p.StageClearStars = {{0, 3}, {1, 1}, {2, 2}};
  p.SpecialCount = 3;
  p.GiftSkinValue = 5;
  p.GiftCount = 1;
  p.SoundMuteFlag = true;
  p.VibMuteFlag = true;
  p.StageClearDatas = {true, true, true, true};
  return p;
}
