// The save format is plain AES-128-CBC over JSON, so the openssl command line
// reads and writes it too.
#include <cstdio>
#include <cstdlib>

#include "save_folder.h"

namespace {

// Gives the key and IV in the form the -K and -iv options take: two lowercase digits a byte in
// order, so a 16-byte key becomes 32 digits.
std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  // The byte must be unsigned. A signed 0x9c would widen to ffffff9c, and the three-byte buffer
  // would cut that to "ff".
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

class OpensslInteropTest : public SaveFolderTest {
 protected:
  // The base SetUp runs first because TearDown still runs for a skipped test and works on the
  // folder made there.
  void SetUp() override {
    SaveFolderTest::SetUp();
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command";
  }
  // Runs `openssl enc` with the game's key and IV; true when it succeeded.
  static bool Openssl(const std::string& options, const std::string& in, const std::string& out) {
    // Key and IV are read from the settings at the moment of the call, so they match what SaveFile
    // has just used.
    const std::string cmd = "openssl enc -aes-128-cbc " + options + " -K " + Hex(*Quorv_FileIO::kSaveKey) +
                            " -iv " + Hex(*Quorv_FileIO::kSaveIv) + " -in '" + in + "' -out '" + out + "'";
    return std::system(cmd.c_str()) == 0;
  }
};

TEST_F(OpensslInteropTest, SavedFileDecryptsToTheJsonRecord) {
  DataSaveLoad::SaveFile(EveryFieldSet(), false);
  const std::string plain = root_ + "/plain.json";
  ASSERT_TRUE(Openssl("-d", SavePath(), plain));

  const auto j = nlohmann::json::parse(ReadBytes(plain));  // strict: nothing but the record
  EXPECT_EQ(j.at("$type"), "PlayerData");
  EXPECT_EQ(j.at("Gem"), 1234);
  // Integer-keyed maps are stored as arrays of pairs in key order, which puts -2 before 9 although
  // EveryFieldSet lists 9 first.
  EXPECT_EQ(j.at("RedPlate"), nlohmann::json::parse("[[-2, false], [9, true]]"));
  EXPECT_EQ(j.at("StageClearStars"), nlohmann::json::parse("[[0, 3], [1, 1], [2, 2]]"));
  EXPECT_EQ(j.at("StageClearDatas"), nlohmann::json::parse("[true, true, true, true]"));
  EXPECT_EQ(j.at("VibMuteFlag"), true);
  EXPECT_EQ(j.size(), 21u) << "the type and the twenty fields";

  // Without padding removal the same bytes end in 1 to 16 bytes of PKCS#7 padding.
  const std::string raw = root_ + "/raw";
  ASSERT_TRUE(Openssl("-d -nopad", SavePath(), raw));
  const std::string with_pad = ReadBytes(raw);
  const std::string without = ReadBytes(plain);
  ASSERT_GT(with_pad.size(), without.size());
  // The padding is at least one byte even when the JSON fills its last block: 30 bytes of text get
  // two bytes of value 2, and 32 bytes get sixteen of value 16.
  const size_t pad = with_pad.size() - without.size();
  EXPECT_LE(pad, 16u);
  EXPECT_EQ(with_pad, without + std::string(pad, static_cast<char>(pad)));
}

TEST_F(OpensslInteropTest, RecordEncryptedByOpensslLoads) {
  // Written by hand: a record from before RedTimer and KeyFlags existed.
  const std::string json = R"({"$type": "PlayerData", "Gem": 42, "HaveNeedle": [[0, true], [2, true]],
    "RedNeedle": [[2, true]], "NeedleIndex": 2, "HavePlate": [[0, true]], "RedPlate": [], "PlateIndex": 0,
    "HaveTimer": [[0, true]], "TimerIndex": 0, "Key": 1, "SpecialFlags": [[0, true]],
    "StageClearStars": [[0, 2], [1, 3]], "SpecialCount": 1, "GiftSkinValue": 2, "GiftCount": 0,
    "SoundMuteFlag": true, "VibMuteFlag": false, "StageClearDatas": [true, true]})";
  const std::string plain = root_ + "/plain.json";
  WriteBytes(plain, json);
  // No save has run in this test, and openssl does not create the folder its output goes into.
  std::filesystem::create_directories(DataDir());
  ASSERT_TRUE(Openssl("-e", plain, SavePath()));

  // The fields not set below are those the JSON gives as zero, false or empty, and the two it
  // lacks.
  PlayerData want;
  want.Gem = 42;
  want.HaveNeedle = {{0, true}, {2, true}};
  want.RedNeedle = {{2, true}};
  want.NeedleIndex = 2;
  want.HavePlate = {{0, true}};
  want.HaveTimer = {{0, true}};
  want.Key = 1;
  want.SpecialFlags = {{0, true}};
  want.StageClearStars = {{0, 2}, {1, 3}};
  want.SpecialCount = 1;
  want.GiftSkinValue = 2;
  want.SoundMuteFlag = true;
  want.StageClearDatas = {true, true};

  // Starts from a full record, so a field absent from the JSON must be reset by the load. RedTimer
  // left at {1, true} would fail the comparison.
  PlayerData loaded = EveryFieldSet();
  ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
  EXPECT_EQ(loaded, want);
}

}  // namespace
