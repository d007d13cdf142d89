#pragma once
// The save codec: a record as JSON, encrypted with AES-128-CBC (PKCS#7 on
// writing, fixed IV, no header). The reader takes the first JSON value and
// ignores whatever follows it, padding included.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/record_traits.h"
#include "engine/settings.h"

namespace Quorv_FileIO {

// Both must be exactly 16 bytes. Files written with one pair only open with the same pair.
inline engine::Setting<std::string> kSaveKey{"save.key", "Tp4wKz9mQx2rLd7v", /*secret=*/true};
inline engine::Setting<std::string> kSaveIv{"save.iv", "Nb6yHc3sWf8jGe5a", /*secret=*/true};

// Every save or load failure. Messages never hold the key or IV.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that is there but holds no readable record; Reason() says why in
// plain words ("wrong key, or damaged at its start", "cut short", ...).
class UnreadableFile : public FileError {
 public:
  UnreadableFile(const std::string& path, std::string reason)
      : FileError("save: " + path + " cannot be read (" + reason + ")"), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// Raises FileError unless key and IV are both 16 bytes.
void CheckCipherSettings();
// At start: a key or IV setting of the wrong length goes back to its default,
// so the game still saves; returns one message per setting reset, naming it
// (never its value).
std::vector<std::string> UseDefaultsForBadCipherSettings();
// The key and IV as the settings hold them now, checked: what a save made
// on another thread encrypts with, so that thread never reads the settings.
struct CipherKeys {
  std::string key, iv;
};
CipherKeys CurrentCipherKeys();
// Readies the cipher library for good: it is never torn down at exit, so
// the writer may still encrypt the last save while the process ends. Before
// the library's first use (its first use decides).
void ReadyCipher();
// With PKCS#7 padding; the result's length is a multiple of 16.
std::string Encrypt(std::string_view plain);
std::string Encrypt(std::string_view plain, const CipherKeys& keys);
// Keeps the padding; raises when the length is not a positive multiple of 16.
std::string Decrypt(std::string_view cipher);

// Replaces the file at `path` so that it holds either its old or its new
// content, never a mix: writes "<path>.tmp", syncs it, renames it over
// `path` and syncs the folder. On failure it raises, the temporary file is
// removed and the old file is left as it was. A folder that cannot be synced
// after the rename is no failure: the returned note says so (empty when
// all went well). Safe to call from any thread.
std::string ReplaceFile(const std::string& path, std::string_view bytes);
// The bytes of `cls` as stored: its JSON, encrypted (with `keys`: safe on any thread).
template <class T>
std::string StoredBytes(const T& cls);
template <class T>
std::string StoredBytes(const T& cls, const CipherKeys& keys);
// The file's bytes; nothing when no regular file is there.
std::optional<std::string> ReadFileIfPresent(const std::string& path);
// The first JSON value of `text`; bytes after it are never read.
nlohmann::ordered_json ReadFirstValue(std::string_view text);
// Decrypts a stored file's bytes and reads its first JSON value. A record's
// JSON always begins with `start` (its type tag), which tells a wrong key
// from damage further in. Raises UnreadableFile naming `path` and why.
nlohmann::ordered_json ReadStoredValue(const std::string& path, std::string_view bytes, std::string_view start);

// Field readers. nlohmann's own get<int>() casts a float such as 1.8e20
// straight to int, which is undefined behaviour; these bring every number
// into the int range instead (NaN reads as 0, fractions are cut). They
// return false when a number had to be changed to fit. A value of the wrong
// kind raises nlohmann::json::type_error, as get<>() does.
bool ReadField(const nlohmann::ordered_json& j, int& out);
bool ReadField(const nlohmann::ordered_json& j, bool& out);
bool ReadField(const nlohmann::ordered_json& j, std::vector<bool>& out);
// Int-keyed maps are stored as [key, value] pairs.
template <class V>
bool ReadField(const nlohmann::ordered_json& j, std::map<int, V>& out) {
  if (!j.is_array()) throw nlohmann::json::type_error::create(302, "a map must be a list of pairs", &j);
  out.clear();
  bool exact = true;
  for (const auto& pair : j) {
    if (!pair.is_array() || pair.size() < 2)
      throw nlohmann::json::type_error::create(302, "a map entry must be a [key, value] pair", &pair);
    int key = 0;
    V value{};
    exact = ReadField(pair[0], key) && exact;
    exact = ReadField(pair[1], value) && exact;
    out.emplace(key, value);
  }
  return exact;
}

class Func {
 public:
  // Writes `cls` encrypted to `path`; true when done. Raises FileError on failure.
  template <class T>
  static bool SaveField(const std::string& path, const T& cls) {
    LogNote(ReplaceFile(path, StoredBytes(cls)));
    return true;
  }

  // Reads the record at `Path` into `cls`; false when there is no file.
  // Raises FileError when the file is not a readable record of type T; `cls`
  // is then left as it was. Numbers that do not fit their field are read as
  // the nearest that fits, and logged.
  template <class T>
  static bool LoadFiled(const std::string& Path, T& cls) {
    std::optional<std::string> bytes = ReadFileIfPresent(Path);
    if (!bytes) return false;
    const nlohmann::ordered_json j = ReadStoredValue(Path, *bytes, RecordStart<T>());
    try {
      std::vector<std::string> unfit;
      cls = FromJson<T>(j, &unfit);
      LogUnfit(Path, unfit);
    } catch (const FileError& e) {
      throw UnreadableFile(Path, e.what());
    }
    return true;
  }

  // How the stored JSON of every T begins: its type tag, as ToJson writes it.
  template <class T>
  static std::string RecordStart() {
    nlohmann::ordered_json j;
    j["$type"] = RecordTraits<T>::kTypeName;
    std::string text = j.dump();
    return text.substr(0, text.size() - 1);  // without the closing brace
  }

  template <class T>
  static nlohmann::ordered_json ToJson(const T& cls) {
    nlohmann::ordered_json j;
    j["$type"] = RecordTraits<T>::kTypeName;
    // Maps with int keys come out as [key, value] pairs, lists in order.
    RecordTraits<T>::ForEachField(cls, [&](const char* name, const auto& value) { j[name] = value; });
    return j;
  }

  // `unfit`, when given, receives the names of fields whose numbers had to be changed to fit.
  template <class T>
  static T FromJson(const nlohmann::ordered_json& j, std::vector<std::string>* unfit = nullptr) {
    if (!j.is_object()) throw FileError(std::string("not a ") + RecordTraits<T>::kTypeName + " record");
    auto type = j.find("$type");
    if (type == j.end() || !type->is_string() || type->get<std::string>() != RecordTraits<T>::kTypeName)
      throw FileError(std::string("not a ") + RecordTraits<T>::kTypeName + " record");
    // Repair: a field the stored data lacks (or holds as null) keeps its value
    // from a newly built record, so older saves load with empty new collections.
    T out{};
    RecordTraits<T>::ForEachField(out, [&](const char* name, auto& value) {
      auto it = j.find(name);
      if (it == j.end() || it->is_null()) return;
      try {
        if (!ReadField(*it, value) && unfit) unfit->emplace_back(name);
      } catch (const nlohmann::json::exception&) {
        throw FileError(std::string("damaged: its field ") + name + " has the wrong type");
      }
    });
    return out;
  }

 private:
  static void LogUnfit(const std::string& path, const std::vector<std::string>& fields);
  static void LogNote(const std::string& note);
};

template <class T>
std::string StoredBytes(const T& cls) {
  return Encrypt(Func::ToJson(cls).dump());
}

template <class T>
std::string StoredBytes(const T& cls, const CipherKeys& keys) {
  return Encrypt(Func::ToJson(cls).dump(), keys);
}

}  // namespace Quorv_FileIO
