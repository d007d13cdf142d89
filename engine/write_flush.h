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

// Frames the headless driver runs repeat exactly, so while they run what a
// write reports reaches the game only at a flush, never at whichever frame
// the disk happens to finish. Anywhere else (the window, the browser, a
// window script) the game hears it at the next frame.
class OutcomesAtFlushOnlyScope {
 public:
  OutcomesAtFlushOnlyScope();
  ~OutcomesAtFlushOnlyScope();
  OutcomesAtFlushOnlyScope(const OutcomesAtFlushOnlyScope&) = delete;
  OutcomesAtFlushOnlyScope& operator=(const OutcomesAtFlushOnlyScope&) = delete;

 private:
  bool was_;
};
bool OutcomesAtFlushOnly();

}  // namespace engine
