#pragma once
// References a builder wires are checked once, when it has built the scene,
// and used directly after: a reference never wired is named at start instead
// of turning into a silent no-op the first time it is needed.
//
//   engine::Wiring("GameSystem").Need(Needle, "Needle").Need(KeyImages, "KeyImages").Check();
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct WiringError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Wiring {
 public:
  explicit Wiring(std::string owner) : owner_(std::move(owner)) {}

  template <class R>
  Wiring& Need(const R& ref, const char* name) {
    if (!ref) missing_.push_back(owner_ + "." + name);
    return *this;
  }
  // A list must hold something, and every entry be wired.
  template <class R>
  Wiring& Need(const std::vector<R>& refs, const char* name) {
    if (refs.empty()) missing_.push_back(owner_ + "." + name + " (empty)");
    for (size_t i = 0; i < refs.size(); ++i)
      if (!refs[i]) missing_.push_back(owner_ + "." + name + "[" + std::to_string(i) + "]");
    return *this;
  }
  const std::vector<std::string>& Missing() const { return missing_; }
  // Throws a WiringError naming every missing reference.
  void Check() const {
    if (missing_.empty()) return;
    std::string names;
    for (const std::string& m : missing_) names += (names.empty() ? "" : ", ") + m;
    throw WiringError("the scene is not wired: " + names);
  }

 private:
  std::string owner_;
  std::vector<std::string> missing_;
};

}  // namespace engine
