#include "engine/platform.h"

#include <SDL.h>

#include <filesystem>

namespace engine {
namespace {
Platform g_platform = Platform::Desktop;
}

Platform CurrentPlatform() { return g_platform; }
void SetPlatformForTest(Platform p) { g_platform = p; }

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
