/*
 * Encrypted save files are planted in the fixture's folder, loaded directly or through
 * DataManager, and judged by the record that results, the copies kept aside and the lines logged.
 * SavedBytes follows the JSON and encryption steps without writing, so a test can alter the bytes
 * before they reach SavePath(). The log and the key and IV settings are shared state: a test
 * empties the log before the load it checks, and puts a changed setting back before going on. The
 * limit and arithmetic tests work in memory alone.
 */
#include <algorithm>
#include <climits>
#include <functional>

#include "save_folder.h"

namespace {

using Quorv_FileIO::Decrypt;
using Quorv_FileIO::Encrypt;
using Quorv_FileIO::FileError;
using Quorv_FileIO::Func;

// Encrypts under whatever key and IV are set at the moment of the call, which lets a case make a
// file under a different key.
std::string SavedBytes(const PlayerData& p) { return Encrypt(Func::ToJson(p).dump()); }

// Plain substring search, false when there are no lines. An empty text would match the first line,
// so pass something specific.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

struct UnreadableCase {
  const char* name;
  // A case may ignore the good bytes and build its own file from nothing.
  std::function<std::string(const std::string& good)> make;  // from the bytes of a good save
  // Compared for equality with UnreadableFile::Reason(), so rewording a message means changing it
  // here too.
  const char* why;  // the reason given
};

// Works on its own copy, so the caller's bytes stay whole for the next case. XOR with a nonzero
// value changes the byte whatever it held; `at` must be below the size.
std::string FlipByte(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
  return bytes;
}

TEST_F(SaveFolderTest, UnreadableFilesFailToLoadAndAreKeptAside) {
  // The two cuts test different things. Dropping 5 bytes leaves a partial block, while size / 32 *
  // 16 always ends on a block boundary: 208 bytes become 96. That second file has a plausible
  // length, so only its contents can show that the end is gone.
  const UnreadableCase cases[] = {
      {"other key",
       [](const std::string&) {
         // The other key is in force only while these bytes are made. It must be reset before
         // returning, or the load would run with the same key and read the file.
         Quorv_FileIO::kSaveKey.Set("0123456789abcdef");
         std::string bytes = SavedBytes(EveryFieldSet());
         Quorv_FileIO::kSaveKey.Reset();
         return bytes;
       },
       "wrong key, or damaged at its start"},
      {"first byte damaged", [](const std::string& good) { return FlipByte(good, 0); }, "wrong key, or damaged at its start"},
      {"middle byte damaged", [](const std::string& good) { return FlipByte(good, good.size() / 2); }, "damaged"},
      {"cut inside a block", [](const std::string& good) { return good.substr(0, good.size() - 5); }, "cut short"},
      {"cut to half", [](const std::string& good) { return good.substr(0, good.size() / 32 * 16); }, "cut short"},
      {"empty", [](const std::string&) { return std::string(); }, "it is empty"},
      {"not JSON", [](const std::string&) { return Encrypt("PlayerData Gem=3"); }, "wrong key, or damaged at its start"},
      {"JSON without a type", [](const std::string&) { return Encrypt(R"({"Gem": 3})"); }, "not a PlayerData record"},
      {"another record type", [](const std::string&) { return Encrypt(R"({"$type": "Settings", "Gem": 3})"); },
       "not a PlayerData record"},
      {"a list", [](const std::string&) { return Encrypt(R"(["PlayerData", 3])"); }, "not a PlayerData record"},
      {"field of the wrong type",
       [](const std::string&) { return Encrypt(R"({"$type": "PlayerData", "Gem": "lots"})"); },
       "damaged: its field Gem has the wrong type"},
      {"map as an object",
       [](const std::string&) { return Encrypt(R"({"$type": "PlayerData", "HaveNeedle": {"0": true}})"); },
       "damaged: its field HaveNeedle has the wrong type"},
  };
  PlayerData other;
  other.Gem = 77;
  const std::string good = SavedBytes(other);

  // An older copy, under the name used before copies had their own names, is left alone.
  std::filesystem::create_directories(DataDir());
  WriteBytes(SavePath() + ".unreadable", "an older unreadable file");
  std::vector<std::string> before;  // the copies kept so far, oldest first
  // The cases share one folder, so each failed load adds a copy to those of the cases before it.
  // That is what takes the number of copies past the limit; the order of cases matters only
  // through `before`.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = c.make(good);
    WriteBytes(SavePath(), bad);
    // Discards lines logged by the previous round, so the checks below see this load alone.
    engine::TakeLogLines();

    // Starts filled in, so a load that cleared or half wrote the record before failing would show
    // in the comparison below.
    PlayerData record = EveryFieldSet();
    try {
      DataSaveLoad::LoadFile(record);
      ADD_FAILURE() << "the load did not raise";
    } catch (const Quorv_FileIO::UnreadableFile& e) {
      EXPECT_EQ(e.Reason(), c.why);
      EXPECT_NE(std::string(e.what()).find(e.Reason()), std::string::npos) << e.what();
    }

    EXPECT_EQ(record, EveryFieldSet()) << "the record in memory stays as it was";
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    // Each unreadable file under its own name, never over an earlier one; the newest five.
    const auto kept = KeptAside();
    // Stops here on an empty list, since kept.back() and kept.end() - 1 need an element.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadBytes(kept.back()), bad);
    EXPECT_EQ(kept.size(), std::min<size_t>(before.size() + 1, DataSaveLoad::kKeptAside));
    // How many of the oldest copies had to go. With a limit of five and five kept before, 5 + 1 -
    // 5 = 1, so the list without its newest entry must equal `before` from its second entry on.
    // With two kept before, nothing is dropped.
    const size_t dropped = before.size() + 1 - kept.size();
    EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end() - 1),
              std::vector<std::string>(before.begin() + static_cast<long>(dropped), before.end()));
    before = kept;
    EXPECT_EQ(ReadBytes(SavePath() + ".unreadable"), "an older unreadable file");
    const auto lines = engine::TakeLogLines();
    EXPECT_TRUE(AnyLineHas(lines, "kept it as " + kept.back())) << testing::PrintToString(lines);
    // Log lines must not give away the key or the IV, even when the failure is about the key.
    EXPECT_FALSE(AnyLineHas(lines, *Quorv_FileIO::kSaveKey));
    EXPECT_FALSE(AnyLineHas(lines, *Quorv_FileIO::kSaveIv));

    // The next save starts a fresh file that loads.
    DataSaveLoad::SaveFile(other, false);
    PlayerData loaded;
    ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
    EXPECT_EQ(loaded, other);
  }
}

TEST_F(SaveFolderTest, FailedLoadThroughDataManagerKeepsTheBoundRecordAndSaysWhy) {
  PlayerData held = EveryFieldSet();
  // The binding hands out the address of a local, so `held` must outlive each load and save made
  // through DataManager here.
  DataManager::BindRecord([&] { return &held; });
  std::filesystem::create_directories(DataDir());
  // Decrypts and parses well; only its type is wrong, so the refusal comes from the record check.
  WriteBytes(SavePath(), Encrypt(R"({"$type": "Settings"})"));

  EXPECT_NO_THROW(DataManager::LoadLocalPlayerData());
  EXPECT_EQ(held, EveryFieldSet());
  ASSERT_EQ(KeptAside().size(), 1u);
  const LoadNote& note = DataManager::LastLoadNote();
  EXPECT_EQ(note.unreadable, SavePath());
  EXPECT_EQ(note.kept_as, KeptAside()[0]);
  EXPECT_EQ(note.why, "not a PlayerData record");
  EXPECT_EQ(note.restored_from, "");

  // A later load that reads says nothing.
  DataManager::SaveLocalPlayerData();
  DataManager::LoadLocalPlayerData();
  EXPECT_TRUE(DataManager::LastLoadNote().Empty());
}

TEST_F(SaveFolderTest, AbsentFieldsLoadAsInANewRecord) {
  struct Case {
    const char* field;
    bool as_null;  // stored as null instead of left out
  };
  for (const Case c : {Case{"HaveNeedle", false}, Case{"RedPlate", true}, Case{"StageClearStars", false},
                       Case{"StageClearDatas", true}, Case{"Gem", false}}) {
    SCOPED_TRACE(c.field);
    auto j = Func::ToJson(EveryFieldSet());
    if (c.as_null) j[c.field] = nullptr;
    else j.erase(c.field);
    std::filesystem::create_directories(DataDir());
    WriteBytes(SavePath(), Encrypt(j.dump()));

    PlayerData want = EveryFieldSet();
    RecordTraits<PlayerData>::ForEachField(want, [&](const char* name, auto& value) {
      // Resets just the named field to its empty value (0 for Gem, no entries for a map), leaving
      // the others as stored.
      if (std::string(name) == c.field) value = {};
    });
    // Loading over a filled record proves that an absent field is reset, not left at its former
    // value.
    PlayerData loaded = EveryFieldSet();
    ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
    EXPECT_EQ(loaded, want);
  }
}

TEST_F(SaveFolderTest, BytesAfterTheRecordAreNeverRead) {
  PlayerData longer = EveryFieldSet();
  for (int i = 0; i < 10; ++i) longer.RedNeedle[i] = true;
  PlayerData shorter = longer;
  // The map is ordered by key, so this drops key 2 and up. The loop above made sure that key 2
  // exists.
  shorter.RedNeedle.erase(shorter.RedNeedle.find(2), shorter.RedNeedle.end());
  const std::string old_bytes = SavedBytes(longer);
  const std::string new_bytes = SavedBytes(shorter);
  // The overwritten file needs a tail of old bytes; with a longer new record, substr below would
  // throw.
  ASSERT_LT(new_bytes.size(), old_bytes.size());

  const std::string files[] = {
      // A shorter record written over the start of a longer one.
      new_bytes + old_bytes.substr(new_bytes.size()),
      // Text after the record inside the encrypted data.
      Encrypt(Func::ToJson(shorter).dump() + R"( {"$type": "PlayerData", "Gem": 1} ]]garbage)"),
  };
  std::filesystem::create_directories(DataDir());
  for (const auto& bytes : files) {
    WriteBytes(SavePath(), bytes);
    PlayerData loaded;
    ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
    EXPECT_EQ(loaded, shorter);
  }
}

TEST_F(SaveFolderTest, OutOfRangeValuesAreBroughtIntoRangeOnLoadAndLogged) {
  struct Case {
    const char* stored;  // fields over a new record
    // Applied to a new record, because fields the file lacks load with their defaults.
    std::function<void(PlayerData&)> want;
    const char* logged;  // a field named in the log line, or null for no line
  };
  // A value is held to its field's own range, not just to an int's: 1.8e20 gems become INT_MAX,
  // -2.2e96 becomes 0, 3.5e12 stars become 3 and a SpecialCount of 9 becomes 4. Fractions lose
  // their decimals, so 2.5 keys become 2. Map keys are brought into range as well: 1e30 becomes
  // INT_MAX.
  const Case cases[] = {
      // Numbers that do not fit an int (reading them used to be undefined).
      {R"("Gem": 1.8e20)", [](PlayerData& p) { p.Gem = INT_MAX; }, "Gem"},
      {R"("Gem": -2.2e96)", [](PlayerData& p) { p.Gem = 0; }, "Gem"},
      {R"("GiftCount": 18446744073709551615)", [](PlayerData& p) { p.GiftCount = INT_MAX; }, "GiftCount"},
      {R"("GiftSkinValue": -9223372036854775808)", [](PlayerData& p) { p.GiftSkinValue = 0; }, "GiftSkinValue"},
      {R"("Key": 2.5)", [](PlayerData& p) { p.Key = 2; }, "Key"},
      {R"("HaveNeedle": [[1e30, true], [2, true]])",
       [](PlayerData& p) { p.HaveNeedle = {{INT_MAX, true}, {2, true}}; }, "HaveNeedle"},
      {R"("StageClearStars": [[4, 3.5e12], [5, 2]])", [](PlayerData& p) { p.StageClearStars = {{4, 3}, {5, 2}}; },
       "StageClearStars"},
      // Values the game never makes.
      {R"("Gem": -5000, "Key": -3)", [](PlayerData& p) { p.Gem = p.Key = 0; }, "Key"},
      {R"("SpecialCount": -100)", [](PlayerData& p) { p.SpecialCount = 0; }, "SpecialCount"},
      {R"("SpecialCount": 9)", [](PlayerData& p) { p.SpecialCount = 4; }, "SpecialCount"},
      {R"("StageClearStars": [[0, 99], [1, -1], [2, 2]])",
       [](PlayerData& p) { p.StageClearStars = {{0, 3}, {1, 0}, {2, 2}}; }, "StageClearStars"},
      {R"("NeedleIndex": -7, "TimerIndex": 2)", [](PlayerData& p) { p.NeedleIndex = 0, p.TimerIndex = 2; },
       "NeedleIndex"},
      {R"("Gem": 120, "Key": 2, "SpecialCount": 4)", [](PlayerData& p) { p.Gem = 120, p.Key = 2, p.SpecialCount = 4; },
       nullptr},
  };
  PlayerData held;
  DataManager::BindRecord([&] { return &held; });
  std::filesystem::create_directories(DataDir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteBytes(SavePath(), Encrypt(std::string(R"({"$type": "PlayerData", )") + c.stored + "}"));
    engine::TakeLogLines();
    held = EveryFieldSet();
    DataManager::LoadLocalPlayerData();
    PlayerData want;
    c.want(want);
    EXPECT_EQ(held, want);
    const auto lines = engine::TakeLogLines();
    if (c.logged) {
      EXPECT_TRUE(AnyLineHas(lines, c.logged)) << testing::PrintToString(lines);
    } else {
      // A load with nothing to correct must stay silent, so no line of any kind is accepted.
      EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
    }
  }
}

TEST(PlayerDataLimits, SkinsAndStagesOutsideTheGamesListsAreDropped) {
  PlayerData p;
  p.NeedleIndex = 40;
  p.HaveNeedle = {{0, true}, {3, true}, {12, true}, {-1, true}};
  p.RedNeedle = {{12, true}};
  p.PlateIndex = 2;
  p.HavePlate = {{0, true}, {2, true}};
  p.TimerIndex = 5;
  p.StageClearDatas.assign(5000, true);
  // With ten needles the valid indices are 0 to 9: index 40 is pulled back to 9, while map entries
  // 12 and -1 are removed, not moved. The 5000 stage flags are cut to 45.
  const auto changed = FitToLimits(p, {10, 12, 6, 45});
  EXPECT_EQ(p.NeedleIndex, 9);
  EXPECT_EQ(p.HaveNeedle, (std::map<int, bool>{{0, true}, {3, true}}));
  EXPECT_TRUE(p.RedNeedle.empty());
  EXPECT_EQ(p.PlateIndex, 2);
  EXPECT_EQ(p.HavePlate.size(), 2u);
  EXPECT_EQ(p.TimerIndex, 5);
  EXPECT_EQ(p.StageClearDatas.size(), 45u);
  // Names only the fields that changed, in this order; the plate and timer values already fit.
  EXPECT_EQ(changed, (std::vector<std::string>{"NeedleIndex", "HaveNeedle", "RedNeedle", "StageClearDatas"}));
  EXPECT_TRUE(FitToLimits(p, {10, 12, 6, 45}).empty()) << "a fitted record needs no more fitting";
}

TEST(PlayerDataLimits, GemAndCountArithmeticSaturates) {
  EXPECT_EQ(SaturatingAdd(INT_MAX, 100), INT_MAX);
  EXPECT_EQ(SaturatingAdd(INT_MIN, -1), INT_MIN);
  // The cast comes before the minus because negating INT_MIN as an int overflows. The amount is
  // 2147483648, one more than an int holds, so the sum must be taken in a wider type.
  EXPECT_EQ(SaturatingAdd(5, -static_cast<long long>(INT_MIN)), INT_MAX);
  EXPECT_EQ(SaturatingAdd(95, 10), 105);
}

TEST(CodecTest, DecryptedSaveEndsInPaddingThatTheReaderDoesNotNeed) {
  const auto record = Func::ToJson(EveryFieldSet());
  const std::string plain = Decrypt(Encrypt(record.dump()));
  ASSERT_EQ(plain.size() % 16, 0u);
  const auto pad = static_cast<unsigned char>(plain.back());
  ASSERT_GE(pad, 1);
  ASSERT_LE(pad, 16);
  // Each padding byte holds the number of padding bytes: 30 bytes of text get two bytes of value
  // 2, and text that already fills its blocks gets sixteen of value 16. Decrypt leaves them in
  // place, so ReadFirstValue must stop at the end of the JSON value.
  EXPECT_EQ(plain.substr(plain.size() - pad), std::string(pad, static_cast<char>(pad)));
  const std::string stripped = plain.substr(0, plain.size() - pad);
  EXPECT_EQ(Quorv_FileIO::ReadFirstValue(plain), record);
  EXPECT_EQ(Quorv_FileIO::ReadFirstValue(stripped), record);
}

TEST_F(SaveFolderTest, KeyAndIvSettingsMustBeSixteenBytes) {
  DataSaveLoad::SaveFile(EveryFieldSet(), false);
  const std::string good = ReadBytes(SavePath());
  struct Case {
    engine::Setting<std::string>* setting;
    std::string value;
  };
  // Lengths of 17 and 15 sit one either side of the required 16, so neither cutting nor filling up
  // a setting would pass.
  const Case cases[] = {
      {&Quorv_FileIO::kSaveKey, "abc123"},
      {&Quorv_FileIO::kSaveKey, "Tp4wKz9mQx2rLd7vX"},
      {&Quorv_FileIO::kSaveIv, "Nb6yHc3sWf8jGe5"},
      {&Quorv_FileIO::kSaveIv, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting->Key() + " of " + std::to_string(c.value.size()) + " bytes");
    c.setting->Set(c.value);
    PlayerData changed;
    // Makes the record differ from the saved one, so a save that went through would change the
    // file compared below.
    changed.Gem = 1;
    try {
      DataSaveLoad::SaveFile(changed, false);
      ADD_FAILURE() << "save did not raise";
    } catch (const FileError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.setting->Key()), std::string::npos) << message;
      EXPECT_NE(message.find("16 bytes"), std::string::npos) << message;
      // An empty value is found in any text, so the check that the message does not repeat the
      // setting applies only to the others.
      if (!c.value.empty()) {
        EXPECT_EQ(message.find(c.value), std::string::npos) << message;
      }
    }
    PlayerData loaded;
    EXPECT_THROW(DataSaveLoad::LoadFile(loaded), FileError);
    // A bad setting is not the file's fault: it stays where it is, unchanged.
    EXPECT_EQ(ReadBytes(SavePath()), good);
    EXPECT_TRUE(KeptAside().empty());
    // Put back before the next case, so that each one runs with a single bad setting and the
    // message names the right one.
    c.setting->Reset();
  }
}

}  // namespace
