// What a save costs the frame: the main thread's share (the record turned
// into its encrypted bytes, queued, handed over at the frame's end) against
// the whole synchronous write it replaced (temporary file, sync, rename,
// folder sync). The files go to a folder under the working directory, so the
// disk is the one the game would use; set DALGONA_BENCH_SAVE_DIR to choose.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/data_manager.h"
#include "data/data_save_load.h"
#include "data/player_data.h"

namespace {

// A player well into the game: most stages cleared with stars, a few skins, keys taken.
PlayerData MidGameRecord() {
  PlayerData p;
  p.Gem = 12840;
  for (int i = 0; i < 8; ++i) p.HaveNeedle[i] = true;
  p.RedNeedle = {{7, true}};
  for (int i = 0; i < 12; ++i) p.HavePlate[i] = true;
  for (int i = 0; i < 5; ++i) p.HaveTimer[i] = true;
  p.NeedleIndex = 6;
  p.PlateIndex = 11;
  p.TimerIndex = 4;
  p.Key = 2;
  for (int i = 0; i < 40; ++i) {
    p.StageClearStars[i] = 1 + i % 3;
    p.SpecialFlags[i] = true;
    if (i % 3 == 0) p.KeyFlags[i] = true;
  }
  p.StageClearDatas.assign(40, true);
  p.SpecialCount = 2;
  p.GiftSkinValue = 5;
  p.GiftCount = 4;
  return p;
}

struct SaveFolder {
  SaveFolder() {
    const char* env = std::getenv("DALGONA_BENCH_SAVE_DIR");
    dir = env && *env ? env : (std::filesystem::current_path() / "save_bench_dir").string();
    std::filesystem::create_directories(dir);
    kSaveDir.Set(dir);
    DataSaveLoad::SettingpathForDocumentsFile();
  }
  ~SaveFolder() {
    DataManager::FlushSaves();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

// One save as the game makes it, with the frame's end that hands it over.
void BM_SaveMainThread(benchmark::State& state) {
  SaveFolder folder;
  PlayerData record = MidGameRecord();
  DataManager::BindRecord([&] { return &record; });
  const long long writes_before = DataManager::FileWrites();
  for (auto _ : state) {
    record.Gem += 10;
    DataManager::SaveLocalPlayerData();
    DataManager::EndFrame();
  }
  DataManager::FlushSaves();
  // Below one: the writer skipped records that a newer one replaced before it began.
  state.counters["writes_per_save"] =
      static_cast<double>(DataManager::FileWrites() - writes_before) / static_cast<double>(state.iterations());
  DataManager::BindRecord(nullptr);
}
BENCHMARK(BM_SaveMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Three saves in one frame (recording a clear): one write for the frame.
void BM_ThreeSavesInOneFrame(benchmark::State& state) {
  SaveFolder folder;
  PlayerData record = MidGameRecord();
  DataManager::BindRecord([&] { return &record; });
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      record.Gem += 1;
      DataManager::SaveLocalPlayerData();
    }
    DataManager::EndFrame();
  }
  DataManager::FlushSaves();
  DataManager::BindRecord(nullptr);
}
BENCHMARK(BM_ThreeSavesInOneFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The synchronous save the writer replaced: the whole wait on the main thread.
void BM_SynchronousSave(benchmark::State& state) {
  SaveFolder folder;
  PlayerData record = MidGameRecord();
  for (auto _ : state) {
    record.Gem += 10;
    DataSaveLoad::SaveFile(record, false);
  }
}
BENCHMARK(BM_SynchronousSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
