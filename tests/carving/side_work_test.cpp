// Work beside the game's thread: what is let go ends there, and only once
// nobody else holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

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
