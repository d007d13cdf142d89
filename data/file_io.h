#pragma once
// The save codec: a record as JSON, encrypted with AES-128-CBC (PKCS#7 on
// writing, fixed IV, no header). The reader takes the first JSON value and
// ignores whatever follows it, padding included.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Raises FileError unless key and IV are both 16 bytes.
void CheckCipherSettings();
// With PKCS#7 padding; the result's length is a multiple of 16.
std::string Encrypt(std::string_view plain);
// Keeps the padding; raises when the length is not a positive multiple of 16.
std::string Decrypt(std::string_view cipher);

// Replaces the file at `path` so that it holds either its old or its new
// content, never a mix: writes "<path>.tmp", syncs it, renames it over
// `path` and syncs the folder. On failure the temporary file is removed and
// the old file is left as it was.
void ReplaceFile(const std::string& path, std::string_view bytes);
// The file's bytes; nothing when no regular file is there.
std::optional<std::string> ReadFileIfPresent(const std::string& path);
// The first JSON value of `text`; bytes after it are never read.
nlohmann::ordered_json ReadFirstValue(std::string_view text);

class Func {
 public:
  // Writes `cls` encrypted to `path`; true when done. Raises FileError on failure.
  template <class T>
  static bool SaveField(const std::string& path, const T& cls) {
    ReplaceFile(path, Encrypt(ToJson(cls).dump()));
    return true;
  }

  // Reads the record at `Path` into `cls`; false when there is no file.
  // Raises FileError when the file is not a readable record of type T; `cls`
  // is then left as it was.
  template <class T>
  static bool LoadFiled(const std::string& Path, T& cls) {
    std::optional<std::string> bytes = ReadFileIfPresent(Path);
    if (!bytes) return false;
    try {
      cls = FromJson<T>(ReadFirstValue(Decrypt(*bytes)));
    } catch (const nlohmann::json::exception&) {
      throw FileError("save: " + Path + " cannot be read (wrong key, damaged or cut short)");
    } catch (const FileError& e) {
      throw FileError("save: " + Path + " cannot be read (" + e.what() + ")");
    }
    return true;
  }

  template <class T>
  static nlohmann::ordered_json ToJson(const T& cls) {
    nlohmann::ordered_json j;
    j["$type"] = RecordTraits<T>::kTypeName;
    // Maps with int keys come out as [key, value] pairs, lists in order.
    RecordTraits<T>::ForEachField(cls, [&](const char* name, const auto& value) { j[name] = value; });
    return j;
  }

  template <class T>
  static T FromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) throw FileError("not a record");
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
        it->get_to(value);
      } catch (const nlohmann::json::exception&) {
        throw FileError(std::string("field ") + name + " has the wrong type");
      }
    });
    return out;
  }
};

}  // namespace Quorv_FileIO
