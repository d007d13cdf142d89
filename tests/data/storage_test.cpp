/*
 * Runs saving and loading against real files at two levels. DataSaveLoad is called directly to
 * test the file itself, its folders and the save lock, and there a save is on disk when the call
 * returns. DataManager works on the bound record and queues its saves, so those tests call
 * FlushSaves before they read the file or ask whether saving fails. The last test covers cipher
 * settings that cannot be used.
 */
#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

#include "save_folder.h"

namespace {

using Quorv_FileIO::FileError;

TEST_F(SaveFolderTest, EveryFieldComesBackAfterSaveAndLoad) {
  const PlayerData saved = EveryFieldSet();
  DataSaveLoad::SaveFile(saved, false);
  PlayerData loaded;
  ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
  EXPECT_EQ(loaded, saved);
}

TEST_F(SaveFolderTest, DataManagerSavesAndReplacesTheBoundRecord) {
  PlayerData held = EveryFieldSet();
  DataManager::BindRecord([&] { return &held; });
  DataManager::SaveLocalPlayerData();

  held = PlayerData{};
  held.Gem = 5;
  // No flush comes between the save and this load, so the load has to take account of a save that
  // may still be queued.
  DataManager::LoadLocalPlayerData();
  EXPECT_EQ(held, EveryFieldSet());
}

TEST_F(SaveFolderTest, EntryPointsRaiseWithoutABoundRecordAndTouchNoFile) {
  // There are two ways to have no record: no source at all, and a source that returns null.
  const std::function<PlayerData*()> sources[] = {nullptr, [] { return static_cast<PlayerData*>(nullptr); }};
  for (const auto& source : sources) {
    DataManager::BindRecord(source);
    EXPECT_THROW(DataManager::SaveLocalPlayerData(), std::logic_error);
    EXPECT_THROW(DataManager::LoadLocalPlayerData(), std::logic_error);
  }
  // SetUp creates only the root, so a Data folder here would mean that one of the calls had
  // touched the disk.
  EXPECT_FALSE(DataSaveLoad::GetFolderExist());
}

TEST_F(SaveFolderTest, ShorterSecondSaveLoadsTheShorterRecord) {
  PlayerData p = EveryFieldSet();
  p.RedNeedle = {{1, true}, {2, true}, {3, true}};
  DataSaveLoad::SaveFile(p, false);
  const auto long_size = std::filesystem::file_size(SavePath());

  // The file grows in blocks of 16 bytes, so a small cut need not show in its size. Dropping this
  // entry takes the JSON from 532 to 523 bytes and the file from 544 to 528. A change to
  // EveryFieldSet can move that boundary.
  p.RedNeedle.erase(2);
  DataSaveLoad::SaveFile(p, false);
  EXPECT_LT(std::filesystem::file_size(SavePath()), long_size);

  // Bytes of the longer save left behind the shorter one would spoil this load.
  PlayerData loaded;
  ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
  EXPECT_EQ(loaded, p);
}

TEST_F(SaveFolderTest, SaveLockSkipsOnlyUnforcedSaves) {
  struct Case {
    bool lock, force, writes;
  };
  for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true},
                       Case{false, true, true}}) {
    SCOPED_TRACE(std::string("lock ") + (c.lock ? "on" : "off") + ", force " + (c.force ? "on" : "off"));
    // Each case starts with no file, so its existence afterwards tells whether this call wrote.
    std::filesystem::remove(SavePath());
    DataSaveLoad::SaveLock = c.lock;
    DataSaveLoad::SaveFile(EveryFieldSet(), c.force);
    EXPECT_EQ(std::filesystem::exists(SavePath()), c.writes);
  }
}

TEST_F(SaveFolderTest, MissingFileLeavesTheRecordAndCreatesTheFolder) {
  EXPECT_FALSE(DataSaveLoad::GetFolderExist());
  PlayerData p = EveryFieldSet();
  // A missing file is reported by the return value, not by an exception, and the caller's record
  // is left alone.
  EXPECT_FALSE(DataSaveLoad::LoadFile(p));
  EXPECT_EQ(p, EveryFieldSet());
  EXPECT_TRUE(DataSaveLoad::GetFolderExist());
  EXPECT_TRUE(std::filesystem::is_directory(DataDir()));
  EXPECT_FALSE(std::filesystem::exists(SavePath()));
}

TEST_F(SaveFolderTest, SaveCreatesTheBaseAndDataFolders) {
  kSaveDir.Set(root_ + "/not/yet/there");
  // The base path is worked out again after the setting changes, as in SetUp.
  DataSaveLoad::SettingpathForDocumentsFile();
  DataSaveLoad::SaveFile(EveryFieldSet(), false);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/not/yet/there/Data/PlayerData"));
}

TEST_F(SaveFolderTest, RemoveFileDeletesOnlyTheRecordsFile) {
  DataSaveLoad::SaveFile(EveryFieldSet(), false);
  WriteBytes(DataDir() + "/Other", "x");
  DataSaveLoad::RemoveFile(PlayerData{});
  EXPECT_FALSE(std::filesystem::exists(SavePath()));
  EXPECT_TRUE(std::filesystem::exists(DataDir() + "/Other"));
  // The file is already gone by now; removing it a second time is no error.
  EXPECT_NO_THROW(DataSaveLoad::RemoveFile(PlayerData{}));
}

TEST_F(SaveFolderTest, ClearDataDeletesFilesButKeepsFolders) {
  DataSaveLoad::SaveFile(EveryFieldSet(), false);
  WriteBytes(DataDir() + "/Other", "x");
  std::filesystem::create_directory(DataDir() + "/Sub");
  WriteBytes(DataDir() + "/Sub/Inside", "y");

  DataSaveLoad::ClearData();

  EXPECT_FALSE(std::filesystem::exists(SavePath()));
  EXPECT_FALSE(std::filesystem::exists(DataDir() + "/Other"));
  // Only files directly in the data folder are deleted. The search does not go down into
  // subfolders.
  EXPECT_TRUE(std::filesystem::exists(DataDir() + "/Sub/Inside"));
}

TEST_F(SaveFolderTest, ClearDataOnAMissingFolderRaisesAndCreatesNothing) {
  // Unlike LoadFile, ClearData does not create the folder when it is missing.
  EXPECT_THROW(DataSaveLoad::ClearData(), FileError);
  EXPECT_FALSE(DataSaveLoad::GetFolderExist());
}

TEST_F(SaveFolderTest, BaseFolderFollowsThePlatformUnlessSaveDirIsSet) {
  // The per-user folder that stands in for the phone's persistent data folder
  // lives under XDG_DATA_HOME: "<xdg>/dalgona/dalgona".
  const char* old_xdg = getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string xdg = root_ + "/xdg";
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);

  struct Case {
    engine::Platform platform;
    std::string save_dir;
    std::string want_base;
  };
  // With no folder set, Android uses the parent of the per-user folder, one "dalgona" less than
  // iOS, and the desktop uses the program's own folder. A folder that is set wins on desktop and
  // Android alike.
  const Case cases[] = {
      {engine::Platform::Desktop, "", engine::ExecutableFolder()},
      {engine::Platform::Android, "", xdg + "/dalgona"},
      {engine::Platform::IOS, "", xdg + "/dalgona/dalgona"},
      {engine::Platform::Desktop, root_ + "/mine", root_ + "/mine"},
      {engine::Platform::Android, root_ + "/mine", root_ + "/mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_base);
    engine::SetPlatformForTest(c.platform);
    kSaveDir.Set(c.save_dir);
    // Must come after both the platform and the setting are in place, since the base depends on
    // the two.
    DataSaveLoad::SettingpathForDocumentsFile();
    EXPECT_EQ(DataSaveLoad::pathForDocumentsFile("Data"), c.want_base + "/Data");
  }

  // TearDown does not restore the environment, and later tests in the same process would see the
  // changed value.
  if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace

namespace {

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST_F(SaveFolderTest, SavesOfOneFrameAreOneWriteOfTheNewest) {
  PlayerData held;
  DataManager::BindRecord([&] { return &held; });
  // Settles anything still queued before the count is read, so the difference below belongs to
  // this frame.
  DataManager::FlushSaves();
  const long long before = DataManager::FileWrites();
  for (int gem : {10, 20, 30}) {
    held.Gem = gem;
    DataManager::SaveLocalPlayerData();  // each takes the record as it stands now
  }
  held.Gem = 99;  // changed after the last save: not what that save wrote
  // Ends the frame that gathered the three saves; the flush after it then waits until the newest
  // is on disk.
  DataManager::EndFrame();
  DataManager::FlushSaves();
  EXPECT_EQ(DataManager::FileWrites() - before, 1);
  PlayerData loaded;
  ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
  EXPECT_EQ(loaded.Gem, 30);
}

TEST_F(SaveFolderTest, FailedSaveNeverRaisesAndTheNextOneWritesTheWholeRecord) {
  PlayerData held = EveryFieldSet();
  DataManager::BindRecord([&] { return &held; });
  DataManager::SaveLocalPlayerData();
  DataManager::FlushSaves();
  const std::string previous = ReadBytes(SavePath());
  // A directory at this path cannot be opened as a file, so the write fails before it reaches the
  // real save.
  std::filesystem::create_directory(SavePath() + ".tmp");  // in the way of the temporary file
  // Clears earlier lines, so the message found below comes from the failing save.
  engine::TakeLogLines();

  held.Gem = 5;
  EXPECT_NO_THROW(DataManager::SaveLocalPlayerData());
  // The save call itself does not tell of the failure; it is known once the queued write has been
  // tried.
  DataManager::FlushSaves();
  EXPECT_TRUE(DataManager::SaveFailing());
  EXPECT_EQ(held.Gem, 5) << "the record in memory keeps its values";
  EXPECT_EQ(ReadBytes(SavePath()), previous);
  EXPECT_TRUE(AnyLineHas(engine::TakeLogLines(), "PlayerData.tmp"));

  held.Key = 2;
  DataManager::SaveLocalPlayerData();  // still in the way: still failing
  DataManager::FlushSaves();
  EXPECT_TRUE(DataManager::SaveFailing());

  std::filesystem::remove(SavePath() + ".tmp");
  held.HaveNeedle[4] = true;
  DataManager::SaveLocalPlayerData();
  DataManager::FlushSaves();
  EXPECT_FALSE(DataManager::SaveFailing());
  EXPECT_TRUE(AnyLineHas(engine::TakeLogLines(), "saved again"));
  PlayerData loaded;
  ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
  // The file now also holds Gem 5 from the save that failed, because a save writes the full record
  // and not just the latest change.
  EXPECT_EQ(loaded, held);
}

TEST_F(SaveFolderTest, BadKeyOrIvSettingGoesBackToItsDefaultAtStart) {
  Quorv_FileIO::kSaveKey.Set("short");
  Quorv_FileIO::kSaveIv.Set("");
  const auto messages = Quorv_FileIO::UseDefaultsForBadCipherSettings();
  // One message per bad setting, the key's before the IV's.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("save.key"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[0].find("short"), std::string::npos) << "never the value: " << messages[0];
  EXPECT_NE(messages[1].find("save.iv"), std::string::npos) << messages[1];
  EXPECT_EQ(*Quorv_FileIO::kSaveKey, "Tp4wKz9mQx2rLd7v");
  EXPECT_EQ(*Quorv_FileIO::kSaveIv, "Nb6yHc3sWf8jGe5a");
  // The first call replaced both values, so a second one finds nothing to report.
  EXPECT_TRUE(Quorv_FileIO::UseDefaultsForBadCipherSettings().empty());
}

}  // namespace
