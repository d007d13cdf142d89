#pragma once
// Where records are stored: one file per record type, named after the type,
// in "<base folder>/Data". Every operation raises Quorv_FileIO::FileError on failure.
#include <string>

#include "data/file_io.h"
#include "data/record_traits.h"
#include "engine/settings.h"

// Replaces the per-platform base folder when not empty (the app maps --save-dir onto it).
inline engine::Setting<std::string> kSaveDir{"save.dir", ""};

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

 private:
  static bool CheckFile(const std::string& path);
  static void Remove(const std::string& path);
  static void KeepAside(const std::string& path, const std::string& why);

  static inline std::string platformpath;
};
