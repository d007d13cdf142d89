// Unreadable saves kept aside: their order, their pruning, and getting the
// progress back from them once it reads again.
#include <filesystem>

#include "save_folder.h"

namespace {

namespace fs = std::filesystem;
using Quorv_FileIO::Encrypt;
using Quorv_FileIO::Func;

std::string SavedBytes(const PlayerData& p) { return Encrypt(Func::ToJson(p).dump()); }

PlayerData WithGems(int gems) {
  PlayerData p;
  p.Gem = gems;
  return p;
}

class KeptCopies : public SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    fs::create_directories(DataDir());
  }
  std::string Copy(const std::string& suffix) const { return SavePath() + ".unreadable-" + suffix; }
  void Make(const std::string& suffix, const std::string& bytes = "unreadable") const {
    WriteBytes(Copy(suffix), bytes);
  }
  // Every file in the folder but the record's own.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(DataDir()))
      if (e.path().filename() != "PlayerData") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(KeptCopies, ComeNewestFirstByTheirTimesThenTheirNumbers) {
  const std::vector<std::string> ours = {"20261224T211815.011Z",   "20261224T211815.011Z-2",
                                         "20261224T211815.011Z-9", "20261224T211815.011Z-10",
                                         "20270101T000000.000Z",   "20251231T235959.999Z"};
  // Names of another shape are not ours.
  const std::vector<std::string> strangers = {"junk", "20261224T211815.011", "20261224T211815.011Z-",
                                              "20261224T211815.011Z-02", "20261224T211815.011Zx",
                                              "2026122AT211815.011Z"};
  for (const auto& s : ours) Make(s);
  for (const auto& s : strangers) Make(s);
  WriteBytes(SavePath() + ".unreadable", "the name used before copies had their own");

  EXPECT_EQ(DataSaveLoad::KeptCopies(SavePath()),
            (std::vector<std::string>{Copy("20270101T000000.000Z"), Copy("20261224T211815.011Z-10"),
                                      Copy("20261224T211815.011Z-9"), Copy("20261224T211815.011Z-2"),
                                      Copy("20261224T211815.011Z"), Copy("20251231T235959.999Z")}));
}

TEST_F(KeptCopies, PruningDropsTheOldestByTimeAndNeverTheCopyJustMade) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // copies already there
    std::vector<std::string> left;    // of those, the ones still there after one more
  };
  const Case cases[] = {
      // A clock once set ahead: every old copy is "newer" than the one made now.
      {"clock once ahead",
       {"20990101T000000.000Z", "20990101T000000.001Z", "20990102T000000.000Z", "20990103T000000.000Z",
        "20990104T000000.000Z"},
       {"20990101T000000.001Z", "20990102T000000.000Z", "20990103T000000.000Z", "20990104T000000.000Z"}},
      // Numbers sort as numbers: -10 is the newest of them, the bare name the oldest.
      {"numbered",
       {"20000101T000000.000Z", "20000101T000000.000Z-2", "20000101T000000.000Z-9", "20000101T000000.000Z-10",
        "20000101T000000.000Z-11"},
       {"20000101T000000.000Z-2", "20000101T000000.000Z-9", "20000101T000000.000Z-10",
        "20000101T000000.000Z-11"}},
      {"room for one more", {"20000101T000000.000Z", "20000101T000000.000Z-2"},
       {"20000101T000000.000Z", "20000101T000000.000Z-2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    for (const auto& s : c.before) Make(s);
    Make("not-ours");
    WriteBytes(SavePath(), "damaged");

    PlayerData record;
    EXPECT_THROW(DataSaveLoad::LoadFile(record), Quorv_FileIO::FileError);

    std::vector<std::string> want;
    for (const auto& s : c.left) want.push_back("PlayerData.unreadable-" + s);
    want.push_back("PlayerData.unreadable-not-ours");
    std::sort(want.begin(), want.end());
    std::vector<std::string> got = Others();
    // The copy just made: the one name that was not there before.
    std::vector<std::string> made;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(made));
    ASSERT_EQ(made.size(), 1u) << testing::PrintToString(got);
    EXPECT_EQ(ReadBytes(DataDir() + "/" + made[0]), "damaged");
    got.erase(std::find(got.begin(), got.end(), made[0]));
    EXPECT_EQ(got, want);
  }
}

// The mistyped key, told from the folder's side: the file written under the
// right key stays reachable while the wrong one is in use, and comes back
// whole once the right key is set again; what was written meanwhile is kept.
TEST_F(KeptCopies, AMistypedKeyLosesNothingOnceTheRightKeyIsBack) {
  const std::string right = "MyOwnSecretKey16";
  const PlayerData progress = EveryFieldSet();
  Quorv_FileIO::kSaveKey.Set(right);
  DataSaveLoad::SaveFile(progress, false);

  Quorv_FileIO::kSaveKey.Reset();  // what a mistyped key falls back to
  PlayerData record;
  LoadNote note;
  EXPECT_FALSE(DataSaveLoad::LoadFileOrKeptCopy(record, note));
  EXPECT_EQ(record, PlayerData{});
  EXPECT_EQ(note.unreadable, SavePath());
  EXPECT_EQ(note.why, "wrong key, or damaged at its start");
  ASSERT_EQ(KeptAside().size(), 1u);
  const std::string original = KeptAside()[0];
  EXPECT_EQ(note.kept_as, original);
  EXPECT_EQ(note.restored_from, "");
  const PlayerData meanwhile = WithGems(50);
  DataSaveLoad::SaveFile(meanwhile, false);

  Quorv_FileIO::kSaveKey.Set(right);
  EXPECT_TRUE(DataSaveLoad::LoadFileOrKeptCopy(record, note));
  EXPECT_EQ(record, progress);
  EXPECT_EQ(note.unreadable, SavePath());
  EXPECT_EQ(note.restored_from, original);
  EXPECT_NE(note.kept_as, original);
  // The original is the file again; the record of meanwhile is kept aside.
  EXPECT_EQ(KeptAside(), std::vector<std::string>{note.kept_as});
  PlayerData again;
  ASSERT_TRUE(DataSaveLoad::LoadFile(again));
  EXPECT_EQ(again, progress);
  Quorv_FileIO::kSaveKey.Reset();
  PlayerData kept;
  ASSERT_TRUE(Func::LoadFiled(note.kept_as, kept));
  EXPECT_EQ(kept, meanwhile);
}

TEST_F(KeptCopies, WithNoFileTheNewestCopyThatReadsIsPutBack) {
  Make("20261224T100000.000Z", SavedBytes(WithGems(1)));
  Make("20261224T110000.000Z", SavedBytes(WithGems(2)));
  Make("20261224T120000.000Z", "still unreadable");
  PlayerData record = WithGems(9);
  LoadNote note;
  EXPECT_TRUE(DataSaveLoad::LoadFileOrKeptCopy(record, note));
  EXPECT_EQ(record, WithGems(2));
  EXPECT_EQ(note.unreadable, "");
  EXPECT_EQ(note.restored_from, Copy("20261224T110000.000Z"));
  EXPECT_EQ(ReadBytes(SavePath()), SavedBytes(WithGems(2)));
  EXPECT_EQ(Others(), (std::vector<std::string>{"PlayerData.unreadable-20261224T100000.000Z",
                                                "PlayerData.unreadable-20261224T120000.000Z"}));
}

TEST_F(KeptCopies, NothingThatReadsLeavesTheRecordAndSaysSo) {
  struct Case {
    const char* name;
    bool file;  // an unreadable file is there
    int copies;
  };
  for (const Case c : {Case{"no file, no copies", false, 0}, Case{"no file, copies", false, 2},
                       Case{"file, no copies", true, 0}, Case{"file and copies", true, 2}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    for (int i = 0; i < c.copies; ++i) Make("20261224T10000" + std::to_string(i) + ".000Z", "garbage");
    if (c.file) WriteBytes(SavePath(), "garbage!");
    PlayerData record = WithGems(9);
    LoadNote note;
    EXPECT_FALSE(DataSaveLoad::LoadFileOrKeptCopy(record, note));
    EXPECT_EQ(record, WithGems(9));
    EXPECT_EQ(note.unreadable.empty(), !c.file);
    EXPECT_EQ(note.restored_from, "");
    EXPECT_EQ(note.Empty(), !c.file);
    EXPECT_EQ(KeptAside().size(), (size_t)c.copies + c.file);
  }
}

}  // namespace
