#pragma once
// Writes that finish off the main thread (the save) register how to wait for
// them. The app flushes before it ends and when its window loses focus or is
// minimised (a phone may end a backgrounded app without warning); the
// headless driver flushes before anything that shows what they did.
#include <functional>

namespace engine {

// Replaces the flush; an empty function removes it.
void SetWriteFlush(std::function<void()> flush);
void FlushWrites();

// A headless run repeats exactly, so there what a write reports reaches the
// game only at a flush, never at whichever frame the disk happens to finish.
void SetOutcomesAtFlushOnly(bool on);
bool OutcomesAtFlushOnly();

}  // namespace engine
