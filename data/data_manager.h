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
//
// Saves never make the main loop wait for the disk: a save copies the record
// at once, and one background writer turns the copy into its stored bytes
// and puts them on disk (Quorv_FileIO::SaveWriter), each file whole or not
// at all. A crash before that write ends finds the save before it intact. Saves made within one frame are written once,
// the newest; the frame's end (EndFrame) hands them over.
#include <functional>
#include <string>
#include <vector>

struct PlayerData;
struct LoadNote;

class DataManager {
 public:
  // An empty function unbinds.
  static void BindRecord(std::function<PlayerData*()> source);

  // Takes the bound record as it stands and queues it to be written whole
  // (unless DataSaveLoad::SaveLock). A save that fails never raises to the
  // caller, so the step that saved goes on: it is logged, SaveFailing() is
  // true until a later save succeeds, the record in memory keeps its values,
  // the old file stays as it was, and every later save writes the whole
  // record again.
  static void SaveLocalPlayerData();
  // Waits for queued saves, then replaces the bound record's value with the
  // stored one. No file: the record stays as it is. An unreadable file does
  // not raise: it is kept aside and the newest kept copy that reads is loaded
  // instead, if any (DataSaveLoad::LoadFileOrKeptCopy); otherwise the record
  // stays as it is. LastLoadNote() says what happened, for the player.
  // Values out of range are brought into range (FitToRange) and logged.
  static void LoadLocalPlayerData();
  // What the last LoadLocalPlayerData met: empty when the file read or was missing.
  static const LoadNote& LastLoadNote();
  // Logs the fields FitToRange or FitToLimits changed, if any.
  static void LogFitted(const std::vector<std::string>& fields);

  // The end of a frame: the frame's newest save goes to the writer.
  static void EndFrame();
  // Hands over what is queued, waits until it is on disk (or failed) and
  // takes in the outcome. Before the app ends or goes to the background, and
  // before anything looks at the disk.
  static void FlushSaves();
  // Takes in the outcome of a write finished meanwhile, without waiting.
  static void PollSaves();
  // The last save that finished failed (as far as the outcomes taken in tell).
  static bool SaveFailing();
  // Files written (or tried) by the writer so far.
  static long long FileWrites();
};
