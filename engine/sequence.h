#pragma once
// Timed sequences as C++20 coroutines.
//
//   engine::Sequence Popup::OpenAsync() {
//     co_await engine::WaitSeconds{0.3};
//     ShowAdsButton();
//     co_await engine::NextFrame{};
//   }
//   StartSequence(OpenAsync());   // first step runs at once
//
// The scene tree resumes them: NextFrame after the per-frame steps of a
// later frame, WaitSeconds once that much game time has passed, NextFixedStep
// after the next fixed step, EndOfFrame at the end of the current frame, and
// WaitFor when another sequence has ended.
#include <coroutine>
#include <cstdint>
#include <exception>

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, FixedStep, EndOfFrame, Sequence };

class Sequence {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;          // game time, for Seconds
    long long after_frame = 0; // NextFrame resumes only in a later frame
    uint64_t waiting_for = 0;  // sequence id, for Sequence
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

namespace detail {
void SetWait(Sequence::promise_type& p, WaitKind kind, double seconds, uint64_t target);
bool SequenceDone(uint64_t id);
}  // namespace detail

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::SetWait(h.promise(), WaitKind::NextFrame, 0, 0); }
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::SetWait(h.promise(), WaitKind::EndOfFrame, 0, 0); }
  void await_resume() const noexcept {}
};
struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::SetWait(h.promise(), WaitKind::FixedStep, 0, 0); }
  void await_resume() const noexcept {}
};
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::SetWait(h.promise(), WaitKind::Seconds, seconds, 0); }
  void await_resume() const noexcept {}
};
// Waits until the sequence with this id (from StartSequence) has ended.
struct WaitFor {
  uint64_t id;
  bool await_ready() const noexcept { return detail::SequenceDone(id); }
  void await_suspend(Sequence::Handle h) const { detail::SetWait(h.promise(), WaitKind::Sequence, 0, id); }
  void await_resume() const noexcept {}
};

}  // namespace engine
