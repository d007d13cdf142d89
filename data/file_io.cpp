#include "data/file_io.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>
#include <filesystem>
#include <memory>
#include <sstream>

#include "engine/log.h"

namespace Quorv_FileIO {
namespace {

constexpr size_t kBlock = 16;

std::string Why(const std::string& what, const std::string& path, int err) {
  // generic_category, not strerror: the background writer calls this too.
  return "save: cannot " + what + " " + path + ": " + std::generic_category().message(err);
}

const unsigned char* Bytes(std::string_view s) {
  static const unsigned char kNone = 0;  // EVP wants a pointer even for no input
  return s.empty() ? &kNone : reinterpret_cast<const unsigned char*>(s.data());
}

std::string RunCipher(std::string_view in, bool encrypt, const CipherKeys& keys) {
  if (keys.key.size() != kBlock || keys.iv.size() != kBlock) throw FileError("save: the cipher key and IV must be 16 bytes");
  if (in.size() > static_cast<size_t>(INT_MAX) - kBlock) throw FileError("save: record too large to encrypt");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, Bytes(keys.key), Bytes(keys.iv),
                                encrypt ? 1 : 0) != 1)
    throw FileError("save: cannot set up the cipher");
  // The reader stops at the end of the record, so it leaves the padding in place.
  EVP_CIPHER_CTX_set_padding(ctx.get(), encrypt ? 1 : 0);
  std::string out(in.size() + kBlock, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, tail = 0;
  if (EVP_CipherUpdate(ctx.get(), dst, &n, Bytes(in), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + n, &tail) != 1)
    throw FileError(encrypt ? "save: encryption failed" : "not a whole number of cipher blocks");
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

// False with errno set when the bytes could not all be written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Empty when synced; otherwise why not.
std::string SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Why("open the folder", folder, errno);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename is then as durable as it gets.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return Why("sync the folder", folder, err);
  return {};
}

}  // namespace

void CheckCipherSettings() {
  for (const engine::Setting<std::string>* s : {&kSaveKey, &kSaveIv}) {
    if (s->Get().size() != kBlock) throw FileError("save: the setting " + s->Key() + " must be exactly 16 bytes");
  }
}

std::vector<std::string> UseDefaultsForBadCipherSettings() {
  std::vector<std::string> messages;
  for (engine::Setting<std::string>* s : {&kSaveKey, &kSaveIv}) {
    if (s->Get().size() == kBlock) continue;
    s->Reset();
    messages.push_back("settings: " + s->Key() + " must be exactly 16 bytes of text; using its default");
  }
  return messages;
}

void ReadyCipher() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

CipherKeys CurrentCipherKeys() {
  CheckCipherSettings();
  return {*kSaveKey, *kSaveIv};
}

std::string Encrypt(std::string_view plain) { return RunCipher(plain, true, CurrentCipherKeys()); }
std::string Encrypt(std::string_view plain, const CipherKeys& keys) { return RunCipher(plain, true, keys); }

std::string Decrypt(std::string_view cipher) {
  if (cipher.empty() || cipher.size() % kBlock != 0)
    throw FileError("not a whole number of cipher blocks");
  return RunCipher(cipher, false, CurrentCipherKeys());
}

std::string ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw FileError(Why("create", tmp, errno));
  auto give_up = [&](const char* step) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw FileError(Why(step, tmp, err));
  };
  if (!WriteAll(fd, bytes)) give_up("write");
  if (::fsync(fd) != 0) give_up("sync");
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) give_up("close");
  if (::rename(tmp.c_str(), path.c_str()) != 0) give_up("rename into place");
  // The new file is whole and in place by now; an unsynced folder only risks
  // the rename on a power cut, which is no reason to call the save failed.
  std::string note = SyncFolder(std::filesystem::path(path).parent_path().string());
  return note.empty() ? note : note + " (the new record is in place)";
}

std::optional<std::string> ReadFileIfPresent(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(Why("open", path, errno));
  std::string bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw FileError(Why("read", path, err));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

nlohmann::ordered_json ReadFirstValue(std::string_view text) {
  // operator>> parses one value and stops there, unlike parse(), which
  // insists on reaching the end of the input.
  std::istringstream in{std::string(text)};
  nlohmann::ordered_json j;
  in >> j;
  return j;
}

nlohmann::ordered_json ReadStoredValue(const std::string& path, std::string_view bytes, std::string_view start) {
  if (bytes.empty()) throw UnreadableFile(path, "it is empty");
  if (bytes.size() % kBlock != 0) throw UnreadableFile(path, "cut short");
  std::string plain;
  try {
    plain = Decrypt(bytes);
  } catch (const FileError&) {
    throw UnreadableFile(path, "cannot be decrypted");
  }
  // CBC: a wrong key (or IV) garbles the first block, so the record's type
  // tag is not where every record begins. Damage elsewhere leaves it whole.
  const bool starts_right = plain.compare(0, start.size(), start) == 0;
  nlohmann::ordered_json j;
  try {
    j = ReadFirstValue(plain);
  } catch (const nlohmann::json::parse_error& e) {
    if (!starts_right) throw UnreadableFile(path, "wrong key, or damaged at its start");
    throw UnreadableFile(path, e.byte > plain.size() ? "cut short" : "damaged");
  } catch (const nlohmann::json::exception&) {
    throw UnreadableFile(path, starts_right ? "damaged" : "wrong key, or damaged at its start");
  }
  // Garbage can still begin with something that reads as a number or a word.
  if (!starts_right && !j.is_object() && !j.is_array()) throw UnreadableFile(path, "wrong key, or damaged at its start");
  return j;
}

bool ReadField(const nlohmann::ordered_json& j, int& out) {
  constexpr long long kMin = INT_MIN, kMax = INT_MAX;
  if (j.is_number_unsigned()) {
    const auto u = j.get<unsigned long long>();
    out = static_cast<int>(std::min<unsigned long long>(u, kMax));
    return u <= static_cast<unsigned long long>(kMax);
  }
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    out = static_cast<int>(std::clamp(v, kMin, kMax));
    return out == v;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    out = std::isnan(d) ? 0 : static_cast<int>(std::clamp(d, static_cast<double>(kMin), static_cast<double>(kMax)));
    return static_cast<double>(out) == d;
  }
  if (j.is_boolean()) {
    out = j.get<bool>() ? 1 : 0;  // as nlohmann reads a flag into a number
    return true;
  }
  throw nlohmann::json::type_error::create(302, std::string("a number was expected, not ") + j.type_name(), &j);
}

bool ReadField(const nlohmann::ordered_json& j, bool& out) {
  out = j.get<bool>();
  return true;
}

bool ReadField(const nlohmann::ordered_json& j, std::vector<bool>& out) {
  out = j.get<std::vector<bool>>();
  return true;
}

void Func::LogNote(const std::string& note) {
  if (!note.empty()) engine::Log(note);
}

void Func::LogUnfit(const std::string& path, const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  std::string names;
  for (const auto& f : fields) names += (names.empty() ? "" : ", ") + f;
  engine::Log("save: " + path + " held numbers that do not fit their fields (" + names +
              "); read as the nearest that fit");
}

}  // namespace Quorv_FileIO
