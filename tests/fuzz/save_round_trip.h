#pragma once
// What both save targets share: the bytes are put where the game keeps its
// record and loaded the way the game loads it at start. A record that loads
// must save and load back unchanged.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "data/data_manager.h"
#include "data/data_save_load.h"
#include "data/player_data.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace fuzz {

inline PlayerData g_record;
inline std::string g_dir;

inline const std::string& SavePath() {
  static const std::string path = [] {
    g_dir = std::filesystem::temp_directory_path() / ("dalgona-fuzz-save-" + std::to_string(::getpid()));
    std::filesystem::remove_all(g_dir);
    engine::ApplySettingOverride("save.dir=" + g_dir);
    DataSaveLoad::SettingpathForDocumentsFile();
    DataManager::BindRecord([] { return &g_record; });
    // The kept-aside copies of unreadable inputs go with the folder.
    std::atexit([] { std::filesystem::remove_all(g_dir); });
    return DataSaveLoad::GetDataPath("PlayerData");
  }();
  return path;
}

inline void LoadAndSaveBack(std::string_view file_bytes) {
  const std::string& path = SavePath();
  // Each input alone: no copy kept from an earlier one is put back in its place.
  for (const std::string& kept : DataSaveLoad::KeptCopies(path)) std::filesystem::remove(kept);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file_bytes.data(), (std::streamsize)file_bytes.size());
  }
  g_record = PlayerData{};
  bool loaded = false;
  try {
    DataManager::LoadLocalPlayerData();
    // Unreadable: kept aside, logged, and the game starts afresh.
    loaded = DataManager::LastLoadNote().unreadable.empty();
  } catch (const std::exception&) {
    // What matters here is no crash and no UB.
  }
  engine::TakeLogLines();
  if (!loaded) return;
  const PlayerData first = g_record;
  DataManager::SaveLocalPlayerData();
  DataManager::FlushSaves();
  if (DataManager::SaveFailing()) __builtin_trap();  // our own folder: a write that fails is a finding
  g_record = PlayerData{};
  DataManager::LoadLocalPlayerData();  // our own file: raising here is a finding
  if (!DataManager::LastLoadNote().Empty() || !(g_record == first)) __builtin_trap();
  engine::TakeLogLines();
}

}  // namespace fuzz
