/*
 * Keeps a registry of settings by key and fills them from JSON text or from key=value assignments.
 * A file's text is parsed with a depth limit and flattened to dotted keys, then each value is
 * turned back into text for the matching setting's Parse, which checks type and limits before
 * storing. Refusals come back as messages for the caller, and a refused setting keeps the value it
 * had.
 */
#include "engine/settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <fstream>
#include <sstream>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {
namespace {
std::map<std::string, SettingBase*, std::less<>>& Registry() {
  // Made on first use, so a setting constructed during static initialisation finds the map ready.
  // The transparent std::less<> lets FindSetting look up a string_view without building a string.
  static std::map<std::string, SettingBase*, std::less<>> registry;
  return registry;
}

// nlohmann refuses a whole text over one number too large for a double
// ("number overflow"). So such numbers are first swapped for `null`, and
// the parse puts a binary value holding the number's text in their place
// (JSON text never yields binary): refused later for that key alone.
struct Overflows {
  std::string text;               // the input with each overflowing number made `null`
  std::vector<bool> swapped;      // per `null` of `text`, in order: was it a number?
  std::vector<std::string> numbers;  // the swapped numbers' texts, in order
};

// Copies the text, changing only overflowing numbers. For example {"a":1e999,"b":null} becomes
// {"a":null,"b":null} with swapped = {true, false} and numbers = {"1e999"}.
Overflows SwapOverflowingNumbers(std::string_view in) {
  Overflows out;
  out.text.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const char c = in[i];
    if (c == '"') {  // a string, escapes and all
      size_t j = i + 1;
      while (j < in.size() && in[j] != '"') j += in[j] == '\\' ? 2 : 1;
      // The skip over an escape can step past the end of an unterminated string, so j is brought
      // back into range before the copy.
      j = std::min(j + 1, in.size());
      out.text.append(in.substr(i, j - i));
      i = j;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t j = i + 1;
      while (j < in.size() && std::strchr("0123456789+-.eE", in[j]) && in[j] != '\0') ++j;
      // strtod needs a terminated string, which a string_view does not promise.
      const std::string number(in.substr(i, j - i));
      char* end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      // Swapped only when strtod reads the token to its end; 1e999- stays as it is and the parser
      // refuses it.
      if (end == number.c_str() + number.size() && std::isinf(v)) {
        out.text += "null";
        out.swapped.push_back(true);
        out.numbers.push_back(number);
      } else {
        out.text += number;
      }
      i = j;
    } else {
      // Real nulls are recorded too, or the builder's count of nulls would drift from the entries
      // in swapped.
      if (in.compare(i, 4, "null") == 0) out.swapped.push_back(false);
      out.text += c;
      ++i;
    }
  }
  return out;
}

// Builds the tree, refusing nesting deeper than kMaxSettingsDepth before it
// grows (a deep tree would overflow the stack when walked).
struct BoundedBuilder : nlohmann::json_sax<nlohmann::json> {
  explicit BoundedBuilder(nlohmann::json& root, const Overflows& o) : dom(root, false), overflows(o) {}
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom;
  const Overflows& overflows;
  size_t nulls = 0, numbers = 0;
  int depth = 0;
  bool deep = false;
  // Objects and arrays count alike, and the end handlers take one off again, so this measures
  // nesting and not the number of containers: [[],[]] reaches 2.
  bool Open() {
    if (++depth <= kMaxSettingsDepth) return true;
    deep = true;
    return false;  // stops the parse at once
  }
  bool null() override {
    // The parser reports nulls in text order, so the nth call matches the nth entry of swapped.
    // numbers moves on only for swapped entries.
    if (nulls < overflows.swapped.size() && overflows.swapped[nulls++]) {
      const std::string& n = overflows.numbers[numbers++];
      binary_t b(std::vector<std::uint8_t>(n.begin(), n.end()));
      return dom.binary(b);
    }
    return dom.null();
  }
  bool boolean(bool v) override { return dom.boolean(v); }
  bool number_integer(number_integer_t v) override { return dom.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return dom.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& t) override { return dom.number_float(v, t); }
  bool string(string_t& v) override { return dom.string(v); }
  bool binary(binary_t& v) override { return dom.binary(v); }
  bool start_object(std::size_t n) override { return Open() && dom.start_object(n); }
  bool key(string_t& k) override { return dom.key(k); }
  bool end_object() override { return --depth, dom.end_object(); }
  bool start_array(std::size_t n) override { return Open() && dom.start_array(n); }
  bool end_array() override { return --depth, dom.end_array(); }
  // Returning false makes sax_parse report failure through its result, with no exception for a
  // syntax error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// Parses JSON text; discarded on a syntax error or when too deep (`too_deep`
// says which).
nlohmann::json ParseBounded(std::string_view text, bool* too_deep = nullptr) {
  // Must outlive the builder, which keeps a reference to it.
  const Overflows swapped = SwapOverflowingNumbers(text);
  nlohmann::json root;
  BoundedBuilder builder(root, swapped);
  const bool ok = nlohmann::json::sax_parse(swapped.text, &builder);
  if (too_deep) *too_deep = builder.deep;
  if (!ok || builder.dom.is_errored()) return nlohmann::json(nlohmann::json::value_t::discarded);
  return root;
}

// What a refused value is shown as: never a secret; an overflowing number as written.
std::string ShownValue(const SettingBase& s, const nlohmann::json& value) {
  // Tested first, so that no later branch can print a secret's value.
  if (s.Secret()) return "(hidden)";
  if (value.is_binary()) return std::string(value.get_binary().begin(), value.get_binary().end());
  return value.dump();
}

// Why `value` was refused, after "= VALUE ".
std::string Refusal(const SettingBase& s, const nlohmann::json& value) {
  if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos)
    return "holds a NUL character";
  return "is not " + s.TypeName();
}

template <class T>
bool FromJson(const nlohmann::json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, int>) {
    // Also true for unsigned values, but not for 3.0, which JSON parsing yields as a float.
    if (!j.is_number_integer()) return false;
    // Checked as 64 bits first: a narrowing cast would wrap 5000000000.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > (uint64_t)INT_MAX
                               : j.get<int64_t>() < INT_MIN || j.get<int64_t>() > INT_MAX)
      return false;
    out = (int)j.get<int64_t>();
  } else if constexpr (std::is_same_v<T, double>) {
    // Whole numbers are accepted here as well: 3 becomes 3.0.
    if (!j.is_number()) return false;
    out = j.get<double>();
    if (!std::isfinite(out)) return false;
  } else {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    // A NUL would cut a path or a word short wherever it is handed on.
    if (out.find('\0') != std::string::npos) return false;
  }
  return true;
}

// Depth is bounded by ParseBounded, so the recursion is too.
void Flatten(const nlohmann::json& j, const std::string& prefix, std::vector<std::pair<std::string, nlohmann::json>>& out) {
  // {"a":{"b":1,"c":[2]}} gives "a.b" = 1 and "a.c" = [2]: arrays stay whole, and an empty object
  // adds nothing.
  for (auto& [k, v] : j.items()) {
    std::string key = prefix.empty() ? k : prefix + "." + k;
    if (v.is_object()) Flatten(v, key, out);
    else out.emplace_back(key, v);
  }
}

// Stream formatting gives 0.5 where std::to_string would give 0.500000.
std::string Shown(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

SettingBase::SettingBase(std::string key, bool secret) : key_(std::move(key)), secret_(secret) {
  // The registry holds a bare pointer, so the object must stay at this address. A second setting
  // with the same key takes the entry over.
  Registry()[key_] = this;
}
SettingBase::~SettingBase() {
  auto it = Registry().find(key_);
  // The entry may belong to a later setting with the same key; that one must stay registered.
  if (it != Registry().end() && it->second == this) Registry().erase(it);
}

// Works on a local value and stores it only after both the type and Allowed pass, so a refused
// text changes nothing.
template <class T>
bool Setting<T>::Parse(std::string_view text) {
  auto j = ParseBounded(text);
  if (j.is_discarded()) return false;
  T v{};
  if (!FromJson(j, v) || !Allowed(v)) return false;
  value_ = std::move(v);
  return true;
}

template <class T>
bool Setting<T>::Allowed(const T& v) const {
  if constexpr (std::is_arithmetic_v<T>) {
    // Both limits are inclusive and each is optional: with 1 and 10 set, 1 and 10 pass and 0
    // fails.
    return !((min_ && v < *min_) || (max_ && v > *max_));
  } else if constexpr (std::is_same_v<T, std::string>) {
    // Repeated from FromJson because bare command-line text reaches this check without going
    // through JSON.
    if (v.find('\0') != std::string::npos) return false;
    return choices_.empty() || std::find(choices_.begin(), choices_.end(), v) != choices_.end();
  } else {
    return true;
  }
}

// Text settings take bare words, so key=abc needs no JSON quotes and key= gives an empty string. A
// value that starts with a quote is read as JSON, escapes included, as are the values of other
// types.
template <class T>
bool Setting<T>::ParseCommandLine(std::string_view text) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (text.empty() || text.front() != '"') {
      std::string v(text);
      if (!Allowed(v)) return false;
      value_ = std::move(v);
      return true;
    }
  }
  return Parse(text);
}

// Worded to follow "is not " in a refusal. A range is named only when both limits are set.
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
  else {
    if (choices_.empty()) return "text";
    std::string list;
    for (const auto& c : choices_) list += (list.empty() ? "" : ", ") + nlohmann::json(c).dump();
    return "one of " + list;
  }
}

// The member templates are defined in this source file, so a type needs its instantiation here for
// other files to link against it.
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
  // A file that cannot be opened counts as no problem: the list is empty and the settings keep
  // their values.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return LoadSettingsText(text.str(), path);
}

std::vector<std::string> LoadSettingsText(std::string_view text, const std::string& path) {
  std::vector<std::string> problems;
  bool too_deep = false;
  auto j = ParseBounded(text, &too_deep);
  // Tested before is_discarded, since a text that is too deep comes back discarded as well and
  // would get the wrong message.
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
    // Going back through text puts file values under the same checks as Parse. A binary value here
    // is an overflowing number and is refused without trying. One bad value does not stop the
    // rest.
    if (value.is_binary() || !s->Parse(value.dump())) {
      problems.push_back("settings: \"" + key + "\" = " + ShownValue(*s, value) + " " + Refusal(*s, value) +
                         "; using its default");
    }
  }
  return problems;
}

// Returns an empty string on success, otherwise the message to show.
std::string ApplySettingOverride(std::string_view assignment) {
  // Splits at the first '=', so a=b=c sets "a" to "b=c".
  auto eq = assignment.find('=');
  if (eq == std::string_view::npos) return "settings: expected key=value, got \"" + std::string(assignment) + "\"";
  auto key = assignment.substr(0, eq);
  auto value = assignment.substr(eq + 1);
  SettingBase* s = FindSetting(key);
  if (!s) return "settings: unknown setting \"" + std::string(key) + "\"";
  if (!s->ParseCommandLine(value)) {
    // The text as given, quoted the JSON way so that odd bytes show.
    const std::string shown = s->Secret() ? "(hidden)" : nlohmann::json(std::string(value)).dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace);
    // Parsed again only to word the reason. Bare text is usually not JSON, so it gets the type
    // message; a quoted string holding a NUL gets its own.
    nlohmann::json parsed = ParseBounded(value);
    const std::string why = parsed.is_discarded() ? "is not " + s->TypeName() : Refusal(*s, parsed);
    return "settings: \"" + std::string(key) + "\" = " + shown + " " + why + "; refused";
  }
  return {};
}

void ResetAllSettings() {
  // Reaches the settings registered at this moment, in key order.
  for (auto& [k, s] : Registry()) s->Reset();
}

}  // namespace engine
