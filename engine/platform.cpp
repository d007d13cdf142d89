#include "engine/platform.h"

#include <SDL.h>

#include <filesystem>

#include "engine/settings.h"

namespace engine {
namespace {
// The desktop build can act as a phone build (haptics calls, storage rules)
// for tests: "desktop", "android" or "ios".
Setting<std::string> kPlatform{"platform", "desktop", {"desktop", "android", "ios"}};
bool g_forced = false;
Platform g_platform = Platform::Desktop;
}  // namespace

Platform CurrentPlatform() {
  if (g_forced) return g_platform;
  if (*kPlatform == "android") return Platform::Android;
  if (*kPlatform == "ios") return Platform::IOS;
  return Platform::Desktop;
}
void SetPlatformForTest(Platform p) {
  g_forced = true;
  g_platform = p;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path().string();
  return std::filesystem::current_path(ec).string();
}

std::string AppDataPath() { return ExecutableFolder() + "/dalgona_Data"; }

std::string PersistentDataPath() {
  // Phones hand this out; on the desktop SDL's per-user folder stands in.
  char* p = SDL_GetPrefPath("dalgona", "dalgona");
  std::string out = p ? std::string(p) : ExecutableFolder();
  SDL_free(p);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace engine
