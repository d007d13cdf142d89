// A settings file, and one --set assignment, over every setting of the game.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/ad_settings.h"
#include "engine/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text((const char*)data, size);
  engine::LoadSettingsText(text, "settings.json");
  // Whatever the file held, an advert still ends.
  if (*ads::kAdvertSeconds < 0 || *ads::kAdvertSeconds > 600 || *ads::kLoadSeconds < 0 || *ads::kLoadSeconds > 60)
    __builtin_trap();
  engine::ApplySettingOverride(text.substr(0, text.find('\n')));
  engine::ResetAllSettings();
  return 0;
}
