#include "engine/scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/ui_build.h"

namespace engine {
namespace {
// The release speed is taken over the last tenth of a second: a finger that
// stopped before lifting does not flick.
constexpr double kSpeedWindow = 0.1;
constexpr double kFrame = 1.0 / 60;
// How far past the first or last page the content follows the finger.
constexpr float kOverscroll = 0.25f;
}  // namespace

int ScrollSnap::ClampPage(int page) const { return std::clamp(page, 0, std::max(0, page_count - 1)); }

Node& ScrollSnap::PageNode(int page) const { return *content->Child(ClampPage(page)); }

void ScrollSnap::SetOffset(float offset) {
  offset_ = offset;
  if (auto* r = content->Get<UiRect>()) r->anchored_position.x = -offset;
}

void ScrollSnap::SetPage(int page) {
  if (page == page_) return;
  page_ = page;
  if (on_page_changed) on_page_changed(page);
}

void ScrollSnap::SettleOn(int page) {
  SetPage(page);
  settle_from_ = offset_;
  settle_to_ = page * page_width;
  settle_time_ = 0;
  settling_ = settle_from_ != settle_to_;
}

void ScrollSnap::GoToPage(int page, bool animate) {
  page = ClampPage(page);
  if (!animate || !node().ActiveInHierarchy() || settle_seconds <= 0) {
    settling_ = false;
    SetPage(page);
    SetOffset(page * page_width);
    return;
  }
  SettleOn(page);
}

float ScrollSnap::ReleaseSpeed(double now) const {
  float moved = 0;
  double first = now;
  for (const Sample& s : samples_)
    if (s.time >= now - kSpeedWindow - 1e-9) {
      moved += s.dx;
      first = std::min(first, s.time);
    }
  // Moves delivered in the release's own frame count as one frame's travel.
  double span = std::max(now - first, kFrame);
  return (float)(moved / span);
}

void ScrollSnap::Watch(const PointerEvent& e) {
  const double now = tree().time().time;
  switch (e.kind) {
    case PointerKind::Down:
      pressed_ = true;
      dragging_ = false;
      travel_ = {};
      samples_.clear();
      break;
    case PointerKind::Move: {
      if (!pressed_) return;
      travel_ += e.delta;
      samples_.push_back({now, e.delta.x});
      if (!dragging_ && travel_.Length() > slop) {
        // The finger takes the content where it is, even mid-settle, and
        // moves it one to one with its travel since the press.
        dragging_ = true;
        settling_ = false;
        press_offset_ = offset_;
        press_page_ = page_;
      }
      if (dragging_) {
        const float lo = -kOverscroll * page_width, hi = ((page_count - 1) + kOverscroll) * page_width;
        SetOffset(std::clamp(press_offset_ - travel_.x, lo, hi));
      }
      break;
    }
    case PointerKind::Up: {
      if (!pressed_) return;
      pressed_ = false;
      if (!dragging_) return;
      dragging_ = false;
      const float speed = ReleaseSpeed(now);
      int target = (int)std::lround(offset_ / std::max(1.f, page_width));
      if (std::abs(speed) > flick_speed && target == press_page_) target = press_page_ + (speed < 0 ? 1 : -1);
      SettleOn(ClampPage(target));
      break;
    }
  }
}

void ScrollSnap::Update() {
  if (!settling_) return;
  settle_time_ += (float)tree().time().delta;
  float t = settle_seconds > 0 ? std::min(1.f, settle_time_ / settle_seconds) : 1.f;
  float eased = 1 - (1 - t) * (1 - t) * (1 - t);
  SetOffset(settle_from_ + (settle_to_ - settle_from_) * eased);
  if (t >= 1) settling_ = false;
}

ScrollSnap& MakeScrollSnap(Node& parent, const std::string& name, Vec2 pos, Vec2 size, int pages, Vec2 anchor) {
  Node& view = Area(parent, name, pos, size, anchor);
  view.Add<RectMask>();
  // Invisible, but a press on the view between cells still scrolls it.
  view.Add<UiImage>().color = {0, 0, 0, 0};
  auto& snap = view.Add<ScrollSnap>();
  snap.page_width = size.x;
  snap.page_count = std::max(1, pages);
  Node& content = Area(view, "Content", {0, 0}, {size.x * snap.page_count, size.y}, {0, 0.5f});
  content.Get<UiRect>()->pivot = {0, 0.5f};
  for (int i = 0; i < snap.page_count; ++i)
    Area(content, "Page" + std::to_string(i), {size.x * (i + 0.5f), 0}, size, {0, 0.5f});
  snap.content = &content;
  return snap;
}

}  // namespace engine
