/*
 * An atomic counter whose release increments pair with acquire loads, so a reader also sees the
 * work before them.
 */
#include "engine/stored_files.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> g_writes{0};
}

void NoteStoredFileWritten() { g_writes.fetch_add(1, std::memory_order_release); }
uint64_t StoredFileWrites() { return g_writes.load(std::memory_order_acquire); }

}  // namespace engine
