#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "data/save_writer.h"
#include "engine/stored_files.h"
#include "save_folder.h"

namespace {

using Quorv_FileIO::FileError;

// Record number k: its length changes with k, so a half-written file would not pass as whole.
PlayerData Numbered(int k) {
  PlayerData p;
  p.Gem = k;
  for (int i = 0; i < k % 7; ++i) p.HaveNeedle[i] = true;
  p.StageClearDatas.assign(static_cast<size_t>(k % 13), true);
  p.StageClearStars[k % 5] = k % 3 + 1;
  return p;
}

// Saves record after record in a child process through `save(k)` and kills
// it at a different moment each round: the file is always a whole record.
void KillWhileSaving(const std::string& save_path, const std::function<void(int k)>& save) {
  DataSaveLoad::SaveFile(Numbered(0), false);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      try {
        for (int k = 1; k < 100000; ++k) {
          save(k);
          if (k == 1 && write(ready[1], "x", 1) != 1) _exit(3);
        }
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;  // the first save of this round is done
    close(ready[0]);
    usleep(static_cast<useconds_t>((round * 397) % 4000));  // kill it at a different moment each round
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the saving child failed before its first save";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own";

    PlayerData loaded;
    bool found = false;
    try {
      found = DataSaveLoad::LoadFile(loaded);
    } catch (const FileError& e) {
      FAIL() << "torn save: " << e.what();
    }
    ASSERT_TRUE(found);
    EXPECT_GE(loaded.Gem, 1);
    EXPECT_EQ(loaded, Numbered(loaded.Gem));
  }
  // A temporary file left by a killed save does not get in the way of the next one.
  DataSaveLoad::SaveFile(Numbered(5), false);
  PlayerData loaded;
  ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
  EXPECT_EQ(loaded, Numbered(5));
  EXPECT_FALSE(std::filesystem::exists(save_path + ".tmp"));
}

TEST_F(SaveFolderTest, KilledSaveAlwaysLeavesTheOldOrANewWholeRecord) {
  KillWhileSaving(SavePath(), [](int k) { DataSaveLoad::SaveFile(Numbered(k), false); });
}

TEST_F(SaveFolderTest, KilledBackgroundWriterAlwaysLeavesTheOldOrANewWholeRecord) {
  const std::string path = SavePath();
  KillWhileSaving(path, [path](int k) {
    // Made in the child: the parent's writer thread does not cross a fork.
    static Quorv_FileIO::SaveWriter writer;
    writer.Submit(path, Quorv_FileIO::StoredBytes(Numbered(k)));
    if (k == 1) writer.Flush();  // the child reports ready once a background write is on disk
  });
}

TEST_F(SaveFolderTest, FailedWriteRaisesAndKeepsThePreviousFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& save)> block;
    bool has_previous;
    bool leaves_no_temporary;  // false when the obstacle itself sits where the temporary file goes
  };
  const Case cases[] = {
      {"temporary file cannot be created",
       [](const std::string& save) { std::filesystem::create_directory(save + ".tmp"); }, true, false},
      {"storage full",
       [](const std::string& save) { std::filesystem::create_symlink("/dev/full", save + ".tmp"); }, true, true},
      {"file cannot be replaced",
       [](const std::string& save) {
         std::filesystem::remove(save);
         std::filesystem::create_directories(save + "/inside");
       },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "storage full" && !std::filesystem::exists("/dev/full")) continue;
    std::filesystem::remove_all(DataDir());
    DataSaveLoad::SaveFile(Numbered(1), false);
    const std::string previous = ReadBytes(SavePath());
    c.block(SavePath());

    try {
      DataSaveLoad::SaveFile(Numbered(2), false);
      ADD_FAILURE() << "save did not raise";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("PlayerData"), std::string::npos) << e.what();
    }

    if (c.has_previous) {
      EXPECT_EQ(ReadBytes(SavePath()), previous);
    }
    if (c.leaves_no_temporary) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(SavePath() + ".tmp")));
    }
    std::filesystem::remove_all(SavePath() + ".tmp");
    if (!c.has_previous) std::filesystem::remove_all(SavePath());
    // Once the obstacle is gone the next save writes the whole record again.
    DataSaveLoad::SaveFile(Numbered(3), false);
    PlayerData loaded;
    ASSERT_TRUE(DataSaveLoad::LoadFile(loaded));
    EXPECT_EQ(loaded, Numbered(3));
  }
}

// The browser copies the save folder to its storage when the write count
// moves, so each write must move it: two records of the same length written
// at once (same size, same second) and a write that fails alike.
TEST_F(SaveFolderTest, EveryWriteMovesTheStoredWriteCount) {
  const std::string path = SavePath();
  std::filesystem::create_directories(DataDir());
  Quorv_FileIO::SaveWriter writer;
  PlayerData one, two;
  one.Gem = 1;
  two.Gem = 2;
  const auto a = Quorv_FileIO::StoredBytes(one), b = Quorv_FileIO::StoredBytes(two);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_NE(a, b);
  const uint64_t before = engine::StoredFileWrites();
  writer.Submit(path, a);
  writer.Flush();
  writer.Submit(path, b);
  writer.Flush();
  EXPECT_EQ(engine::StoredFileWrites(), before + 2);
  EXPECT_EQ(ReadBytes(path), b);

  std::filesystem::create_directory(path + ".tmp");  // the next write cannot create its temporary file
  writer.Submit(path, a);
  writer.Flush();
  auto report = writer.TakeReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->ok);
  EXPECT_EQ(engine::StoredFileWrites(), before + 3);
  std::filesystem::remove_all(path + ".tmp");
}

#ifdef __linux__
// The writer is woken by the frame that saves: it must not take that
// frame's core on waking.
TEST_F(SaveFolderTest, TheWriterWaitsForACoreInsteadOfTakingTheFrames) {
  std::filesystem::create_directories(DataDir());
  Quorv_FileIO::SaveWriter writer;
  int policy = -1;
  writer.Submit([&] {
    policy = sched_getscheduler(0);
    return std::pair{SavePath(), std::string("x")};
  });
  writer.Flush();
  EXPECT_EQ(policy, SCHED_BATCH);
}
#endif

// A save made on the writer's thread: what the maker returns is written;
// what it raises is that write's failure, and the file stays as it was.
TEST_F(SaveFolderTest, AWriteMadeOnTheWritersThreadFailsAsAWriteDoes) {
  const std::string path = SavePath();
  std::filesystem::create_directories(DataDir());
  Quorv_FileIO::SaveWriter writer;
  PlayerData one;
  one.Gem = 7;
  const Quorv_FileIO::CipherKeys keys = Quorv_FileIO::CurrentCipherKeys();
  writer.Submit([&] { return std::pair{path, Quorv_FileIO::StoredBytes(one, keys)}; });
  writer.Flush();
  ASSERT_TRUE(writer.TakeReport().value().ok);
  EXPECT_EQ(ReadBytes(path), Quorv_FileIO::StoredBytes(one));  // the same bytes as made here

  writer.Submit([]() -> std::pair<std::string, std::string> { throw Quorv_FileIO::FileError("save: no record"); });
  writer.Flush();
  auto report = writer.TakeReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->ok);
  EXPECT_EQ(report->message, "save: no record");
  EXPECT_EQ(ReadBytes(path), Quorv_FileIO::StoredBytes(one));
}

}  // namespace
