#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
// Ad services may log from their own threads; the lock keeps lines whole.
std::mutex g_mutex;
std::vector<std::string> g_lines;
bool g_echo = false;
}  // namespace

void Log(std::string_view line) {
  std::lock_guard lock(g_mutex);
  g_lines.emplace_back(line);
  if (g_lines.size() > 10000) g_lines.erase(g_lines.begin(), g_lines.begin() + 5000);
  if (g_echo) std::fprintf(stderr, "%.*s\n", (int)line.size(), line.data());
}

std::vector<std::string> TakeLogLines() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_lines);
  return out;
}

void SetLogEcho(bool echo) {
  std::lock_guard lock(g_mutex);
  g_echo = echo;
}

}  // namespace engine
