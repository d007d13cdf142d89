// Work beside the game's thread: what is let go ends there, and only once
// nobody else holds it.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "carving/side_work.h"

namespace {
using namespace std::chrono_literals;

// Tells, when it ends, the thread it ended on.
struct Told {
  explicit Told(std::promise<std::thread::id>* p) : ended(p) {}
  Told(Told&& o) noexcept : ended(std::exchange(o.ended, nullptr)) {}
  Told& operator=(Told&&) = delete;
  ~Told() {
    if (ended) ended->set_value(std::this_thread::get_id());
  }
  std::promise<std::thread::id>* ended;
};

// Both side threads held by other work until Release (or the end).
class SideThreadsHeld {
 public:
  SideThreadsHeld() {
    std::shared_future<void> open = gate_.get_future().share();
    for (int i = 0; i < 2; ++i)
      holders_.push_back(carving::Beside([open, this] {
        held_.fetch_add(1);
        open.wait();
      }));
    for (int i = 0; i < 1000 && held_.load() < 2; ++i) std::this_thread::sleep_for(1ms);
  }
  ~SideThreadsHeld() { Release(); }
  bool Held() const { return held_.load() == 2; }
  void Release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
    for (auto& h : holders_) h.get();
  }

 private:
  std::promise<void> gate_;
  std::atomic<int> held_{0};
  std::vector<std::future<void>> holders_;
  bool released_ = false;
};
}  // namespace

TEST(SideWork, WhatIsLetGoEndsBesideAndOnlyWithItsLastHolder) {
  {
    std::promise<std::thread::id> p;
    auto f = p.get_future();
    carving::LetGoBeside(Told(&p));
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_NE(f.get(), std::this_thread::get_id());
  }
  {
    // Still held here: letting a copy go ends nothing.
    std::promise<std::thread::id> p;
    auto f = p.get_future();
    auto held = std::make_shared<Told>(&p);
    carving::LetGoBeside(std::shared_ptr<Told>(held));
    carving::WaitForLettingGo();
    EXPECT_EQ(f.wait_for(0s), std::future_status::timeout);
    held.reset();
    ASSERT_EQ(f.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(f.get(), std::this_thread::get_id());
  }
}

#ifdef __linux__
// Woken while a frame runs, a side thread must not take the frame's core:
// both kinds run marked so.
TEST(SideWork, SideThreadsWaitForACoreInsteadOfTakingTheFrames) {
  EXPECT_EQ(carving::Beside([] { return sched_getscheduler(0); }).get(), SCHED_BATCH);
  struct Policy {
    std::atomic<int>* seen = nullptr;
    ~Policy() {
      if (seen) *seen = sched_getscheduler(0);
    }
  };
  std::atomic<int> seen = -1;
  auto held = std::make_shared<Policy>();
  held->seen = &seen;
  carving::LetGoBeside(std::move(held));
  carving::WaitForLettingGo();
  EXPECT_EQ(seen, SCHED_BATCH) << "the thread that lets go";
  EXPECT_NE(sched_getscheduler(0), SCHED_BATCH) << "the asker's own thread was marked";
}
#endif

// Every part runs once, whoever runs it, and a part that throws is raised
// once all the others have ended.
TEST(SideWork, SideBySideRunsEveryPartOnceAndRaisesWhatOneThrew) {
  for (int parts : {1, 2, 3, 7}) {
    std::vector<std::atomic<int>> runs((size_t)parts);
    carving::SideBySide(parts, [&](int i) { runs[(size_t)i].fetch_add(1); });
    for (int i = 0; i < parts; ++i) EXPECT_EQ(runs[(size_t)i].load(), 1) << parts << " parts, part " << i;
  }
  std::vector<std::atomic<int>> runs(5);
  EXPECT_THROW(carving::SideBySide(5,
                                   [&](int i) {
                                     std::this_thread::sleep_for(1ms);
                                     runs[(size_t)i].fetch_add(1);
                                     if (i == 2) throw std::runtime_error("part 2");
                                   }),
               std::runtime_error);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(runs[(size_t)i].load(), 1) << "part " << i;
}

// With both side threads held by other work, the asking thread does every
// part itself instead of waiting for them.
TEST(SideWork, PartsTheBusySideThreadsHaveNotBegunAreRunByTheAsker) {
  SideThreadsHeld busy;
  ASSERT_TRUE(busy.Held());
  std::vector<std::thread::id> ran_on(3);
  auto asked = std::async(std::launch::async, [&] {
    carving::SideBySide(3, [&](int i) { ran_on[(size_t)i] = std::this_thread::get_id(); });
    return std::this_thread::get_id();
  });
  const bool done = asked.wait_for(10s) == std::future_status::ready;
  busy.Release();
  ASSERT_TRUE(done);
  const std::thread::id asker = asked.get();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ran_on[(size_t)i], asker) << "part " << i;
}

// A result asked for before any side thread has begun it is made by the
// asker, once; one begun beside is waited for, not made twice; what the
// work throws is raised to the asker.
TEST(SideWork, ALaterResultNobodyHasBegunIsMadeByItsAsker) {
  SideThreadsHeld busy;
  ASSERT_TRUE(busy.Held());
  std::atomic<int> runs{0};
  std::thread::id made_on;
  carving::Later<int> later = carving::BesideOrHere([&] {
    ++runs;
    made_on = std::this_thread::get_id();
    return 42;
  });
  const carving::Later<int> copy = later;
  auto asked = std::async(std::launch::async, [&] { return std::pair{later.get(), std::this_thread::get_id()}; });
  const bool done = asked.wait_for(10s) == std::future_status::ready;
  busy.Release();
  ASSERT_TRUE(done) << "the asker waited for the busy side threads";
  const auto [value, asker] = asked.get();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(copy.get(), 42);
  EXPECT_EQ(made_on, asker);
  carving::WaitForLettingGo();
  EXPECT_EQ(runs.load(), 1);

  // Begun beside: waited for.
  std::promise<void> go;
  std::shared_future<void> go_on = go.get_future().share();
  std::atomic<bool> begun{false};
  carving::Later<int> beside = carving::BesideOrHere([&] {
    begun = true;
    go_on.wait();
    return 7;
  });
  for (int i = 0; i < 1000 && !begun; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(begun);
  auto waited = std::async(std::launch::async, [&] { return beside.get(); });
  EXPECT_EQ(waited.wait_for(20ms), std::future_status::timeout);
  go.set_value();
  EXPECT_EQ(waited.get(), 7);

  carving::Later<int> failing = carving::BesideOrHere([]() -> int { throw std::runtime_error("no"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
}
