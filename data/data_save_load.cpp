/*
 * Decides where save files live and carries out the file moves behind loading and clearing them.
 * SettingpathForDocumentsFile must run first, because it fills the static base folder from which
 * the other paths are built. The load templates in the header call down into this code: KeepAside
 * renames a file that would not read to a time-stamped name, KeptCopies finds such names again,
 * and PutBack returns one to its place. Writing and parsing those names are separate steps that
 * must agree on one format.
 */
#include "data/data_save_load.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "engine/log.h"
#include "engine/platform.h"

namespace fs = std::filesystem;
using Quorv_FileIO::FileError;

namespace {
// The text before the last '/', i.e. the folder that holds `path`.
std::string WithoutLastComponent(const std::string& path) {
  auto slash = path.rfind('/');
  // A bare name comes back whole, "/a/b" gives "/a", and "/a" gives "/" rather than an empty
  // string, which pathForDocumentsFile would take for a base folder not yet set.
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
  // The path join drops the base folder if `filename` is absolute, so callers pass relative names.
  return (fs::path(platformpath) / filename).string();
}

std::string DataSaveLoad::GetDataPath(const std::string& name) { return DataPathIn(pathForDocumentsFile("Data"), name); }

std::string DataSaveLoad::DataPathIn(const std::string& data_folder, const std::string& name) {
  const fs::path folder = data_folder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    // Creates missing parents too, and overwrites whatever error the directory test left in `ec`,
    // so the check below sees only this call's outcome.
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
  // A file that is already gone sets no error, so only a real failure to delete raises.
  fs::remove(path, ec);
  if (ec) throw FileError("save: cannot delete " + path + ": " + ec.message());
}

void DataSaveLoad::ClearData() {
  const fs::path folder = pathForDocumentsFile("Data");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw FileError("save: folder not found: " + folder.string());
  // Names are gathered before anything is deleted, so the folder does not change under the
  // iterator. A link to a folder counts as a file here: the link goes, its target stays. Remove
  // raises at the first failure, leaving the remaining files in place.
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->symlink_status(ec).type() != fs::file_type::directory) files.push_back(it->path());
  }
  if (ec) throw FileError("save: cannot list " + folder.string() + ": " + ec.message());
  std::for_each(files.rbegin(), files.rend(), [](const fs::path& p) { Remove(p.string()); });
}

std::string DataSaveLoad::AsidePrefix(const std::string& path) { return path + ".unreadable-"; }

namespace {
// A kept copy's name after the prefix: "YYYYMMDDTHHMMSS.mmmZ", then "-N"
// for the N-th copy made in the same millisecond. Sorts by (stamp, N).
struct AsideName {
  std::string stamp;
  // A name without a suffix counts as copy 1, so it sorts as older than "-2" with the same stamp.
  unsigned long long seq = 1;
  // Spelled out: the browser build's standard library has no <=> for strings.
  bool operator>(const AsideName& o) const { return std::tie(stamp, seq) > std::tie(o.stamp, o.seq); }
};

std::optional<AsideName> ParseAsideName(std::string_view rest) {
  static constexpr std::string_view kShape = "ddddddddTdddddd.dddZ";  // d: a digit
  constexpr size_t kStamp = kShape.size();
  if (rest.size() < kStamp) return std::nullopt;
  for (size_t i = 0; i < kStamp; ++i) {
    const char want = kShape[i], c = rest[i];
    // The cast matters because isdigit is undefined for negative values, which a plain char can
    // hold for non-ASCII file names.
    if (want == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != want) return std::nullopt;
  }
  AsideName name{std::string(rest.substr(0, kStamp))};
  std::string_view tail = rest.substr(kStamp);
  if (tail.empty()) return name;
  if (tail.front() != '-') return std::nullopt;
  tail.remove_prefix(1);
  auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), name.seq);
  // The number must fill the whole tail and have one spelling: "-10" gives 10, while "-", "-2x"
  // and "-02" are refused. An empty tail already fails in from_chars, so front() is not reached
  // for it.
  if (ec != std::errc{} || end != tail.data() + tail.size() || tail.front() == '0') return std::nullopt;
  return name;
}

// Kept copies beside `path`, newest first.
std::vector<std::pair<AsideName, fs::path>> ListKept(const std::string& path) {
  const std::string prefix = fs::path(DataSaveLoad::AsidePrefix(path)).filename().string();
  std::vector<std::pair<AsideName, fs::path>> kept;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(path).parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    if (auto name = ParseAsideName(std::string_view(file).substr(prefix.size())))
      kept.emplace_back(std::move(*name), it->path());
  }
  // Directory order is unspecified, and both the restore and the pruning rely on newest first.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return kept;
}
}  // namespace

std::vector<std::string> DataSaveLoad::KeptCopies(const std::string& path) {
  std::vector<std::string> out;
  for (auto& [name, file] : ListKept(path)) out.push_back(file.string());
  return out;
}

std::string DataSaveLoad::Reason(const FileError& e) {
  if (auto* u = dynamic_cast<const Quorv_FileIO::UnreadableFile*>(&e)) return u->Reason();
  return e.what();
}

void DataSaveLoad::PutBack(const std::string& copy, const std::string& path) {
  std::error_code ec;
  // A rename replaces whatever is at `path`, so the unreadable file must have been moved away
  // before this call.
  fs::rename(copy, path, ec);
  if (ec) {
    // The record is loaded all the same; the next save writes the file.
    engine::Log("save: loaded the progress kept as " + copy + " but could not put it back as " + path + ": " +
                ec.message());
    return;
  }
  engine::Log("save: restored the progress kept as " + copy + " (it reads with the current key)");
}

std::string DataSaveLoad::KeepAside(const std::string& path, const std::string& why) {
  // Keep the player's progress for a later look instead of letting the next
  // save overwrite it: each under its own name, stamped with the time it was
  // found (UTC), the newest kKeptAside of them.
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // The remainder is the part below one second: 1700000000123 ms gives 123, written as ".123Z".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char stamp[80];
  // The zero-padded widths must match kShape in ParseAsideName; a copy named otherwise would be
  // neither restored nor pruned. tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become
  // "202401".
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  std::string aside = AsidePrefix(path) + stamp;
  std::error_code ec;
  // Looks for a free name, since the rename would overwrite an earlier copy with the same stamp:
  // first no suffix, then "-2", "-3" and so on. symlink_status makes a dangling link count as
  // taken.
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = AsidePrefix(path) + stamp + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    engine::Log(why + "; could not move it to " + aside + ": " + ec.message());
    // The empty result tells LoadFileOrKeptCopy that the bad file is still in place, so it stops
    // there.
    return {};
  }
  engine::Log(why + "; kept it as " + aside);

  // Oldest by the times in the names, never the copy just made: with a
  // clock that was once set ahead, it can carry the oldest time of all.
  size_t others = 0;
  for (auto& [name, file] : ListKept(path)) {
    // The new copy is skipped without being counted. With kKeptAside at 5, the four newest others
    // pass and the fifth onwards are removed, leaving five in all. A copy that cannot be removed
    // is only logged, and the next call tries it again.
    if (file == fs::path(aside) || ++others < kKeptAside) continue;
    fs::remove(file, ec);
    engine::Log(ec ? "save: could not remove the old copy " + file.string() + ": " + ec.message()
                   : "save: removed the oldest kept copy " + file.string());
  }
  return aside;
}
