#include "engine/settings.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {
namespace {
std::map<std::string, SettingBase*, std::less<>>& Registry() {
  static std::map<std::string, SettingBase*, std::less<>> registry;
  return registry;
}

// Parses JSON text, refusing nesting deeper than kMaxSettingsDepth before
// any tree is built (a deep tree would overflow the stack when walked).
// Discarded on a syntax error or too deep; `too_deep` says which.
nlohmann::json ParseBounded(std::string_view text, bool* too_deep = nullptr) {
  struct DepthCheck : nlohmann::json_sax<nlohmann::json> {
    int depth = 0;
    bool deep = false;
    bool Open() {
      if (++depth <= kMaxSettingsDepth) return true;
      deep = true;
      return false;  // stops the parse at once
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } check;
  bool ok = nlohmann::json::sax_parse(text, &check);
  if (too_deep) *too_deep = check.deep;
  if (!ok) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

template <class T>
bool FromJson(const nlohmann::json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, int>) {
    if (!j.is_number_integer()) return false;
    // Checked as 64 bits first: a narrowing cast would wrap 5000000000.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > (uint64_t)INT_MAX
                               : j.get<int64_t>() < INT_MIN || j.get<int64_t>() > INT_MAX)
      return false;
    out = (int)j.get<int64_t>();
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    if (!std::isfinite(out)) return false;
  } else {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
  }
  return true;
}

// Depth is bounded by ParseBounded, so the recursion is too.
void Flatten(const nlohmann::json& j, const std::string& prefix, std::vector<std::pair<std::string, nlohmann::json>>& out) {
  for (auto& [k, v] : j.items()) {
    std::string key = prefix.empty() ? k : prefix + "." + k;
    if (v.is_object()) Flatten(v, key, out);
    else out.emplace_back(key, v);
  }
}

std::string Shown(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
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
  auto j = ParseBounded(text);
  if (j.is_discarded()) return false;
  T v{};
  if (!FromJson(j, v)) return false;
  if constexpr (std::is_arithmetic_v<T>)
    if ((min_ && v < *min_) || (max_ && v > *max_)) return false;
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
  else if constexpr (std::is_same_v<T, int>) {
    if (min_ && max_) return "a whole number from " + std::to_string(*min_) + " to " + std::to_string(*max_);
    return "a whole number";
  } else if constexpr (std::is_same_v<T, double>) {
    if (min_ && max_) return "a number from " + Shown(*min_) + " to " + Shown(*max_);
    return "a number";
  }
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return LoadSettingsText(text.str(), path);
}

std::vector<std::string> LoadSettingsText(std::string_view text, const std::string& path) {
  std::vector<std::string> problems;
  bool too_deep = false;
  auto j = ParseBounded(text, &too_deep);
  if (too_deep) {
    problems.push_back("settings: " + path + " nests deeper than " + std::to_string(kMaxSettingsDepth) +
                       " levels; using the built-in defaults");
    return problems;
  }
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
