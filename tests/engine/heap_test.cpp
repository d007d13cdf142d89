// The heap gives back the free pages between its blocks when asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/heap.h"

namespace {
// Anonymous memory the process holds now, in KB; -1 when unknown.
long ResidentAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnHeap = false;  // the sanitizer's allocator stands in for the C library's
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnHeap = false;
#else
constexpr bool kOwnHeap = true;
#endif
#else
constexpr bool kOwnHeap = true;
#endif

TEST(Heap, FreePagesBetweenBlocksGoBackWhenAsked) {
  if (!kOwnHeap || ResidentAnonKb() < 0) GTEST_SKIP() << "not the C library's heap, or no /proc";
  // 16 MB of blocks below the mapped size, touched, then freed with one
  // block past them still held: the holes are inside the heap, not at its top.
  std::vector<char*> blocks;
  for (int i = 0; i < 256; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(64 * 1024)));
    volatile char* page = blocks.back();  // each page touched, whatever the optimiser sees
    for (int at = 0; at < 64 * 1024; at += 4096) page[at] = 1;
  }
  volatile char* past = static_cast<char*>(std::malloc(1024));
  past[0] = 1;
  for (char* b : blocks) std::free(b);
  const long held = ResidentAnonKb();
  engine::GiveBackFreeHeap();
  const long after = ResidentAnonKb();
  std::free(const_cast<char*>(past));
  EXPECT_LT(after, held - 8 * 1024) << "KB held before " << held << ", after " << after;
}
}  // namespace
