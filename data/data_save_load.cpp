#include "data/data_save_load.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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

std::string DataSaveLoad::AsidePrefix(const std::string& path) { return path + ".unreadable-"; }

void DataSaveLoad::KeepAside(const std::string& path, const std::string& why) {
  // Keep the player's progress for a later look instead of letting the next
  // save overwrite it: each under its own name, stamped with the time it was
  // found (UTC, so names sort by time), the newest kKeptAside of them.
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  std::string aside = AsidePrefix(path) + stamp;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = AsidePrefix(path) + stamp + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    engine::Log(why + "; could not move it to " + aside + ": " + ec.message());
    return;
  }
  engine::Log(why + "; kept it as " + aside);

  const std::string prefix = fs::path(AsidePrefix(path)).filename().string();
  std::vector<fs::path> kept;
  for (fs::directory_iterator it(fs::path(path).parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) kept.push_back(it->path());
  std::sort(kept.begin(), kept.end());
  for (size_t i = 0; i + kKeptAside < kept.size(); ++i) {
    fs::remove(kept[i], ec);
    engine::Log(ec ? "save: could not remove the old copy " + kept[i].string() + ": " + ec.message()
                   : "save: removed the oldest kept copy " + kept[i].string());
  }
}
