#pragma once
// The two storage entry points the game calls. They work on "the record held
// by the game controller", which this folder does not know: the controller
// binds it once, when it is created, before the first load:
//
//   DataManager::BindRecord([this] { return &Data; });
//   DataSaveLoad::SettingpathForDocumentsFile();
//   DataManager::LoadLocalPlayerData();
//
// The source is asked again on every call, so it may hand out a different
// record each time. With nothing bound, or a source that returns null, both
// entry points raise std::logic_error and touch no file.
#include <functional>
#include <string>
#include <vector>

struct PlayerData;

class DataManager {
 public:
  // An empty function unbinds.
  static void BindRecord(std::function<PlayerData*()> source);

  // Saves the bound record in full (DataSaveLoad::SaveFile(record, false)).
  static void SaveLocalPlayerData();
  // Replaces the bound record's value with the stored one. No file: the record
  // stays as it is. An unreadable file raises (see DataSaveLoad::LoadFile) and
  // the record stays as it is. Values out of range are brought into range
  // (FitToRange) and logged.
  static void LoadLocalPlayerData();
  // Logs the fields FitToRange or FitToLimits changed, if any.
  static void LogFitted(const std::vector<std::string>& fields);
};
