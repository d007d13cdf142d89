/*
 * Checks the player record on its own and through the saves its methods start. AddStageClear and
 * AddStar change the record in memory and then ask DataManager to save whatever record is bound,
 * so the fixture binds its own before a test runs. Those saves are queued, which is why the
 * helpers flush before they look at the disk.
 */
#include <stdexcept>
#include <type_traits>

#include "save_folder.h"

namespace {

// What is on disk once the queued saves are written.
bool SavedFileExists(const std::string& path) {
  DataManager::FlushSaves();
  return std::filesystem::exists(path);
}

PlayerData LoadSaved() {
  DataManager::FlushSaves();
  PlayerData loaded;
  // A failed expectation here does not stop the test; the caller then gets whatever the load left
  // in the new record.
  EXPECT_TRUE(DataSaveLoad::LoadFile(loaded));
  return loaded;
}

TEST(PlayerDataTest, NewRecordIsZeroFalseAndEmptyEverywhere) {
  PlayerData p;
  int fields = 0;
  RecordTraits<PlayerData>::ForEachField(p, [&](const char* name, const auto& value) {
    ++fields;
    using V = std::remove_cvref_t<decltype(value)>;
    // The choice is made at compile time, since value.empty() would not compile for an int or a
    // bool.
    if constexpr (std::is_same_v<V, int>) EXPECT_EQ(value, 0) << name;
    else if constexpr (std::is_same_v<V, bool>) EXPECT_FALSE(value) << name;
    else EXPECT_TRUE(value.empty()) << name;
  });
  // Guards the loop above, which would pass without checking anything if no field were visited.
  EXPECT_EQ(fields, 20);
  EXPECT_FALSE(p.GetStageClearFlag(0));
}

class PlayerDataSaveTest : public SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    // The source points into this fixture. The base TearDown unbinds it before record_ is
    // destroyed.
    DataManager::BindRecord([this] { return &record_; });
  }
  PlayerData record_;
};

struct StageClearCase {
  int start_count;
  int index;
  int want_count;
};

TEST_F(PlayerDataSaveTest, AddStageClearGrowsTheListToTheIndexAndAlwaysSaves) {
  const StageClearCase cases[] = {
      {0, 0, 1},   // first clear
      {1, 0, 1},   // clearing it again appends nothing
      {2, 5, 6},   // skipping ahead clears the stages in between
      {3, 1, 3},   // an earlier stage changes nothing
      {0, -1, 0},  // a negative index appends nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start_count) + ", index " + std::to_string(c.index));
    // Without this, the file from the previous case would satisfy the check that this call saved.
    std::filesystem::remove(SavePath());
    record_ = PlayerData{};
    record_.StageClearDatas.assign(static_cast<size_t>(c.start_count), true);

    record_.AddStageClear(c.index);

    EXPECT_EQ(record_.StageClearDatas, std::vector<bool>(static_cast<size_t>(c.want_count), true));
    ASSERT_TRUE(SavedFileExists(SavePath())) << "every call saves";
    EXPECT_EQ(LoadSaved().StageClearDatas.size(), static_cast<size_t>(c.want_count));
  }
}

TEST_F(PlayerDataSaveTest, StageClearFlagIsTrueExactlyBelowTheCount) {
  record_.StageClearDatas = {true, true};
  // Two stages are cleared already, so index 5 adds four entries and the count becomes 6.
  record_.AddStageClear(5);
  EXPECT_TRUE(record_.GetStageClearFlag(0));
  EXPECT_TRUE(record_.GetStageClearFlag(5));
  EXPECT_FALSE(record_.GetStageClearFlag(6));
}

TEST_F(PlayerDataSaveTest, AddStarKeepsTheLatestGradeEvenWhenLower) {
  record_.AddStar(3, 3);
  record_.AddStar(3, 1);
  record_.AddStar(4, 2);
  const std::map<int, int> want = {{3, 1}, {4, 2}};
  EXPECT_EQ(record_.StageClearStars, want);
  EXPECT_EQ(LoadSaved().StageClearStars, want);
}

TEST_F(PlayerDataSaveTest, ChangesWithoutABoundRecordRaiseAfterChangingTheRecord) {
  // The save is the last step of both methods, so the star and the cleared stage stay in memory
  // although the call raises.
  DataManager::BindRecord(nullptr);
  EXPECT_THROW(record_.AddStar(0, 2), std::logic_error);
  EXPECT_THROW(record_.AddStageClear(0), std::logic_error);
  EXPECT_EQ(record_.StageClearStars.at(0), 2);
  EXPECT_EQ(record_.StageClearDatas.size(), 1u);
  EXPECT_FALSE(SavedFileExists(SavePath()));
}

}  // namespace
