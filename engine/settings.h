#pragma once
// Game settings: every value has a built-in default, declared where it is
// used as `inline engine::Setting<T> kName{"area.name", default}`. A JSON
// settings file and `--set key=value` options override the defaults.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <optional>
#include <vector>

namespace engine {

class SettingBase {
 public:
  SettingBase(std::string key, bool secret);
  SettingBase(const SettingBase&) = delete;
  SettingBase& operator=(const SettingBase&) = delete;
  virtual ~SettingBase();
  const std::string& Key() const { return key_; }
  bool Secret() const { return secret_; }
  // Parses `text` (JSON text, or a bare word for strings); false when it does not fit the type.
  virtual bool Parse(std::string_view json_text) = 0;
  // A command-line value: like Parse, but a string setting takes the bare text.
  virtual bool ParseCommandLine(std::string_view text) { return Parse(text); }
  virtual void Reset() = 0;
  virtual std::string TypeName() const = 0;

 private:
  std::string key_;
  bool secret_;
};

template <class T>
class Setting final : public SettingBase {
 public:
  Setting(std::string key, T def, bool secret = false)
      : SettingBase(std::move(key), secret), default_(def), value_(std::move(def)) {}
  // A number setting with the values it may take (both ends included); a
  // value outside is refused like one of the wrong type.
  Setting(std::string key, T def, T min, T max)
    requires std::is_arithmetic_v<T>
      : SettingBase(std::move(key), false), default_(def), value_(def), min_(min), max_(max) {}
  // A text setting that takes one of a fixed set of words; anything else is
  // refused, and the message lists them.
  Setting(std::string key, T def, std::vector<std::string> choices)
    requires std::is_same_v<T, std::string>
      : SettingBase(std::move(key), false), default_(def), value_(std::move(def)), choices_(std::move(choices)) {}
  const T& Get() const { return value_; }
  const T& operator*() const { return value_; }
  void Set(T v) { value_ = std::move(v); }
  bool Parse(std::string_view json_text) override;
  bool ParseCommandLine(std::string_view text) override;
  void Reset() override { value_ = default_; }
  std::string TypeName() const override;

 private:
  bool Allowed(const T& v) const;

  T default_;
  T value_;
  std::optional<T> min_, max_;
  std::vector<std::string> choices_;  // text settings: empty takes any text without a NUL
};

extern template class Setting<bool>;
extern template class Setting<int>;
extern template class Setting<double>;
extern template class Setting<std::string>;

// Reads a JSON object (nested objects give dotted keys). Returns one message
// per problem (unreadable file, nested deeper than kMaxSettingsDepth, unknown
// key, value of the wrong type, out of range, not one of its choices, text
// holding a NUL); every value not applied keeps its default, the others are
// applied. A number too large for any type (1e400) is refused for its key
// alone. A missing file is not a problem.
std::vector<std::string> LoadSettingsFile(const std::string& path);
// The same for settings text; `name` says where it came from in messages.
std::vector<std::string> LoadSettingsText(std::string_view text, const std::string& name);
// Settings use two levels; far deeper nesting is a broken or hostile file.
inline constexpr int kMaxSettingsDepth = 32;
// Applies "key=value"; returns an error message naming the key, the value
// (unless secret) and what it must be, or empty on success.
std::string ApplySettingOverride(std::string_view assignment);
// Every setting back to its default (tests).
void ResetAllSettings();
SettingBase* FindSetting(std::string_view key);

}  // namespace engine
