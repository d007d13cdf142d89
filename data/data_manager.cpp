#include "data/data_manager.h"

#include <stdexcept>
#include <utility>

#include "data/data_save_load.h"
#include "data/player_data.h"
#include "engine/log.h"

namespace {
std::function<PlayerData*()>& Source() {
  static std::function<PlayerData*()> source;
  return source;
}

PlayerData& BoundRecord() {
  PlayerData* record = Source() ? Source()() : nullptr;
  if (!record)
    throw std::logic_error("DataManager: no player record is bound; the game controller must call "
                           "DataManager::BindRecord first");
  return *record;
}
}  // namespace

void DataManager::BindRecord(std::function<PlayerData*()> source) { Source() = std::move(source); }

void DataManager::SaveLocalPlayerData() { DataSaveLoad::SaveFile(BoundRecord(), false); }

void DataManager::LoadLocalPlayerData() {
  PlayerData& record = BoundRecord();
  if (!DataSaveLoad::LoadFile(record)) return;
  LogFitted(FitToRange(record));
}

void DataManager::LogFitted(const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  std::string names;
  for (const auto& f : fields) names += (names.empty() ? "" : ", ") + f;
  engine::Log("save: the stored record held values out of range (" + names + "); brought into range");
}
