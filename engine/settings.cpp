#include "engine/settings.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {
namespace {
std::map<std::string, SettingBase*, std::less<>>& Registry() {
  static std::map<std::string, SettingBase*, std::less<>> registry;
  return registry;
}

template <class T>
bool FromJson(const nlohmann::json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
  } else if constexpr (std::is_same_v<T, int>) {
    if (!j.is_number_integer()) return false;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) return false;
  } else {
    if (!j.is_string()) return false;
  }
  out = j.get<T>();
  return true;
}

void Flatten(const nlohmann::json& j, const std::string& prefix, std::vector<std::pair<std::string, nlohmann::json>>& out) {
  for (auto& [k, v] : j.items()) {
    std::string key = prefix.empty() ? k : prefix + "." + k;
    if (v.is_object()) Flatten(v, key, out);
    else out.emplace_back(key, v);
  }
}
}  // namespace

SettingBase::SettingBase(std::string key, bool secret) : key_(std::move(key)), secret_(secret) {
  Registry()[key_] = this;
}
SettingBase::~SettingBase() {
  auto it = Registry().find(key_);
  if (it != Registry().end() && it->second == this) Registry().erase(it);
}

template <class T>
bool Setting<T>::Parse(std::string_view text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return false;
  T v{};
  if (!FromJson(j, v)) return false;
  value_ = std::move(v);
  return true;
}

template <class T>
bool Setting<T>::ParseCommandLine(std::string_view text) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (text.empty() || text.front() != '"') {
      value_ = std::string(text);
      return true;
    }
  }
  return Parse(text);
}

template <class T>
std::string Setting<T>::TypeName() const {
  if constexpr (std::is_same_v<T, bool>) return "true or false";
  else if constexpr (std::is_same_v<T, int>) return "a whole number";
  else if constexpr (std::is_same_v<T, double>) return "a number";
  else return "a string";
}

template class Setting<bool>;
template class Setting<int>;
template class Setting<double>;
template class Setting<std::string>;

SettingBase* FindSetting(std::string_view key) {
  auto it = Registry().find(key);
  return it == Registry().end() ? nullptr : it->second;
}

std::vector<std::string> LoadSettingsFile(const std::string& path) {
  std::vector<std::string> problems;
  std::ifstream in(path, std::ios::binary);
  if (!in) return problems;
  auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    problems.push_back("settings: " + path + " is not a JSON object; using the built-in defaults");
    return problems;
  }
  std::vector<std::pair<std::string, nlohmann::json>> flat;
  Flatten(j, "", flat);
  for (auto& [key, value] : flat) {
    SettingBase* s = FindSetting(key);
    if (!s) {
      problems.push_back("settings: unknown setting \"" + key + "\" in " + path + " is ignored");
      continue;
    }
    if (!s->Parse(value.dump())) {
      // A secret's value is never echoed back.
      std::string shown = s->Secret() ? "(hidden)" : value.dump();
      problems.push_back("settings: \"" + key + "\" = " + shown + " is not " + s->TypeName() +
                         "; using its default");
    }
  }
  return problems;
}

std::string ApplySettingOverride(std::string_view assignment) {
  auto eq = assignment.find('=');
  if (eq == std::string_view::npos) return "settings: expected key=value, got \"" + std::string(assignment) + "\"";
  auto key = assignment.substr(0, eq);
  auto value = assignment.substr(eq + 1);
  SettingBase* s = FindSetting(key);
  if (!s) return "settings: unknown setting \"" + std::string(key) + "\"";
  if (!s->ParseCommandLine(value)) return "settings: \"" + std::string(key) + "\" must be " + s->TypeName();
  return {};
}

void ResetAllSettings() {
  for (auto& [k, s] : Registry()) s->Reset();
}

}  // namespace engine
