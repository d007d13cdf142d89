#pragma once
// Where records are stored: one file per record type, named after the type,
// in "<base folder>/Data". Every operation raises Quorv_FileIO::FileError on failure.
#include <string>
#include <utility>
#include <vector>

#include "data/file_io.h"
#include "data/record_traits.h"
#include "engine/settings.h"

// Replaces the per-platform base folder when not empty (the app maps --save-dir onto it).
inline engine::Setting<std::string> kSaveDir{"save.dir", ""};

// What a load met instead of a plainly readable record, for the player and the log.
struct LoadNote {
  std::string unreadable;     // the file that could not be read ("" when it read or was missing)
  std::string why;            // why not, in plain words
  std::string kept_as;        // where it was moved ("" when it could not be moved)
  std::string restored_from;  // the kept copy whose record was loaded instead ("" when none)
  bool Empty() const { return unreadable.empty() && restored_from.empty(); }
};

class DataSaveLoad {
 public:
  // While true, SaveFile(t, false) writes nothing. Nothing in the game sets it.
  static inline bool SaveLock = false;

  // Fixes the base folder: save.dir when set; otherwise on iOS the persistent
  // data folder, on Android the folder holding it, elsewhere the folder holding
  // the app's data folder (the executable's folder). Call before the first load.
  static void SettingpathForDocumentsFile();
  // The base folder joined with `filename`; raises if the base is not fixed yet.
  static std::string pathForDocumentsFile(const std::string& filename);
  // The path of `name` in the "Data" folder, which is created when missing
  // (so even a load creates it).
  static std::string GetDataPath(const std::string& name);
  // The same in a given "Data" folder (pathForDocumentsFile("Data")): reads
  // no settings, so any thread may call it.
  static std::string DataPathIn(const std::string& folder, const std::string& name);
  static bool GetFolderExist();

  // Writes `t1` to its file unless saves are locked and ForceSave is false.
  // A failed write raises and leaves the previous file as it was.
  template <class T>
  static void SaveFile(const T& t1, bool ForceSave) {
    if (!ForceSave && SaveLock) return;
    Quorv_FileIO::Func::SaveField(GetDataPath(RecordTraits<T>::kTypeName), t1);
  }

  // Reads `t1`'s file into `t1`; false, with `t1` untouched, when there is no
  // file. A file that cannot be read is moved aside to
  // "<name>.unreadable-<UTC time found>" (the newest kKeptAside such copies
  // are kept; the log says where) and the error is raised; `t1` keeps its value.
  // A key or IV setting of the wrong length raises without touching the file.
  template <class T>
  static bool LoadFile(T& t1) {
    const std::string path = GetDataPath(RecordTraits<T>::kTypeName);
    if (!CheckFile(path)) return false;
    Quorv_FileIO::CheckCipherSettings();
    try {
      return Quorv_FileIO::Func::LoadFiled(path, t1);
    } catch (const Quorv_FileIO::FileError& e) {
      KeepAside(path, e.what());
      throw;
    }
  }

  // The start-up load. As LoadFile, but an unreadable file never raises:
  // it is kept aside, and then (also when there is no file) the kept copies
  // are tried, newest first, with the current key and IV; the newest that
  // reads is put back in place of the file and loaded. So a save that only
  // failed for a wrong key comes back once the right key is set. `note`
  // says what happened. False, with `t1` untouched, when nothing was loaded.
  template <class T>
  static bool LoadFileOrKeptCopy(T& t1, LoadNote& note) {
    note = {};
    const std::string path = GetDataPath(RecordTraits<T>::kTypeName);
    const bool present = CheckFile(path);
    if (present || !KeptCopies(path).empty()) Quorv_FileIO::CheckCipherSettings();
    if (present) {
      try {
        return Quorv_FileIO::Func::LoadFiled(path, t1);
      } catch (const Quorv_FileIO::FileError& e) {
        note.unreadable = path;
        note.why = Reason(e);
        note.kept_as = KeepAside(path, e.what());
        // Not moved: putting a copy in its place would destroy it.
        if (note.kept_as.empty()) return false;
      }
    }
    for (const std::string& copy : KeptCopies(path)) {
      if (copy == note.kept_as) continue;  // it has just failed with this very key
      T candidate{};
      try {
        if (!Quorv_FileIO::Func::LoadFiled(copy, candidate)) continue;
      } catch (const Quorv_FileIO::FileError&) {
        continue;
      }
      PutBack(copy, path);
      t1 = std::move(candidate);
      note.restored_from = copy;
      return true;
    }
    return false;
  }

  template <class T>
  static void RemoveFile(const T&) {
    const std::string path = GetDataPath(RecordTraits<T>::kTypeName);
    if (CheckFile(path)) Remove(path);
  }

  // Deletes every file directly inside the "Data" folder; subfolders and the
  // folder itself stay. Raises when the folder is missing (it is not created).
  static void ClearData();

  static constexpr size_t kKeptAside = 5;
  // Names of kept-aside copies of the file at `path` begin with this.
  static std::string AsidePrefix(const std::string& path);
  // The kept-aside copies of the file at `path`, newest first by the time in
  // their names (then by their sequence number, "-10" after "-9"). Files
  // whose names do not parse are not ours and are left out.
  static std::vector<std::string> KeptCopies(const std::string& path);

 private:
  static bool CheckFile(const std::string& path);
  static void Remove(const std::string& path);
  // Moves the file to a new kept-aside name and prunes the older copies;
  // returns the new name, or "" when it could not be moved.
  static std::string KeepAside(const std::string& path, const std::string& why);
  static void PutBack(const std::string& copy, const std::string& path);
  static std::string Reason(const Quorv_FileIO::FileError& e);

  static inline std::string platformpath;
};
