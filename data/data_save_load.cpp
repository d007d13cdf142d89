#include "data/data_save_load.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "engine/platform.h"

namespace fs = std::filesystem;
using Quorv_FileIO::FileError;

namespace {
// The text before the last '/', i.e. the folder that holds `path`.
std::string WithoutLastComponent(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

void DataSaveLoad::SettingpathForDocumentsFile() {
  if (!kSaveDir.Get().empty()) {
    platformpath = *kSaveDir;
    return;
  }
  switch (engine::CurrentPlatform()) {
    case engine::Platform::IOS: platformpath = engine::PersistentDataPath(); break;
    case engine::Platform::Android: platformpath = WithoutLastComponent(engine::PersistentDataPath()); break;
    default: platformpath = WithoutLastComponent(engine::AppDataPath()); break;
  }
}

std::string DataSaveLoad::pathForDocumentsFile(const std::string& filename) {
  if (platformpath.empty())
    throw FileError("save: the save folder is not set; call DataSaveLoad::SettingpathForDocumentsFile() first");
  return (fs::path(platformpath) / filename).string();
}

std::string DataSaveLoad::GetDataPath(const std::string& name) {
  const fs::path folder = pathForDocumentsFile("Data");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) throw FileError("save: cannot create the folder " + folder.string() + ": " + ec.message());
  }
  return (folder / name).string();
}

bool DataSaveLoad::GetFolderExist() {
  std::error_code ec;
  return fs::is_directory(pathForDocumentsFile("Data"), ec);
}

bool DataSaveLoad::CheckFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void DataSaveLoad::Remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw FileError("save: cannot delete " + path + ": " + ec.message());
}

void DataSaveLoad::ClearData() {
  const fs::path folder = pathForDocumentsFile("Data");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw FileError("save: folder not found: " + folder.string());
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->symlink_status(ec).type() != fs::file_type::directory) files.push_back(it->path());
  }
  if (ec) throw FileError("save: cannot list " + folder.string() + ": " + ec.message());
  std::for_each(files.rbegin(), files.rend(), [](const fs::path& p) { Remove(p.string()); });
}

void DataSaveLoad::KeepAside(const std::string& path, const std::string& why) {
  // Keep the player's progress for a later look instead of letting the next save overwrite it.
  const std::string aside = path + ".unreadable";
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    engine::Log(why + "; could not move it to " + aside + ": " + ec.message());
  } else {
    engine::Log(why + "; kept it as " + aside);
  }
}
