/*
 * Keeps one replaceable flush callback and one flag for the whole program; FlushWrites does
 * nothing while the callback is empty, and nested scopes each put back the flag they found.
 */
#include "engine/write_flush.h"

#include <utility>

namespace engine {
namespace {
std::function<void()>& Flush() {
  static std::function<void()> flush;
  return flush;
}
bool g_at_flush_only = false;
}  // namespace

void SetWriteFlush(std::function<void()> flush) { Flush() = std::move(flush); }

void FlushWrites() {
  if (Flush()) Flush()();
}

OutcomesAtFlushOnlyScope::OutcomesAtFlushOnlyScope() : was_(g_at_flush_only) { g_at_flush_only = true; }
OutcomesAtFlushOnlyScope::~OutcomesAtFlushOnlyScope() { g_at_flush_only = was_; }
bool OutcomesAtFlushOnly() { return g_at_flush_only; }

}  // namespace engine
