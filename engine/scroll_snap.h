#pragma once
// A paged horizontal scroll view. Its content holds pages side by side, page
// i's left edge i * page_width from the view's left edge; the view's rect
// clips them. A finger drag moves the content one to one; on release the
// view settles, in settle_seconds with an ease-out, on the nearest page, or
// on the next or previous page after a flick (release speed above
// flick_speed) even when less than half a page was dragged.
//
// A press that moves less than `slop` is left to the control under the
// finger (a cell is pressed); a longer drag scrolls and presses nothing.
//
//   ScrollSnap& snap = MakeScrollSnap(card, "Snap", {0, 0}, {900, 600}, 3);
//   Area(snap.PageNode(1), "Cell", {0, 0}, {200, 200});
//   snap.on_page_changed = [](int page) { ... };
#include <functional>
#include <string>
#include <vector>

#include "engine/ui.h"

namespace engine {

class ScrollSnap : public ComponentOf<ScrollSnap, PointerWatcher> {
 public:
  NodeRef content;           // the moving strip of pages
  float page_width = 1000;   // reference units
  int page_count = 1;
  float slop = 24;           // reference units of finger travel
  float flick_speed = 1000;  // reference units per second, at release
  float settle_seconds = 0.25f;
  // Called once for every change of the current page.
  std::function<void(int page)> on_page_changed;

  // Clamped to the pages. A hidden view, or animate false, moves at once.
  void GoToPage(int page, bool animate = true);
  int CurrentPage() const { return page_; }
  // How far the content is scrolled: 0 on page 0, page_width on page 1.
  float Offset() const { return offset_; }
  bool Settling() const { return settling_; }
  Node& PageNode(int page) const;

  void Watch(const PointerEvent& e) override;
  bool Claimed() const override { return dragging_; }
  void Update() override;

 private:
  struct Sample {
    double time;
    float dx;
  };
  void SetOffset(float offset);
  void SetPage(int page);
  void SettleOn(int page);
  float ReleaseSpeed(double now) const;
  int ClampPage(int page) const;

  int page_ = 0;
  float offset_ = 0;
  // The press under way.
  bool pressed_ = false, dragging_ = false;
  Vec2 travel_;
  float press_offset_ = 0;
  int press_page_ = 0;
  std::vector<Sample> samples_;
  // The settle under way.
  bool settling_ = false;
  float settle_from_ = 0, settle_to_ = 0, settle_time_ = 0;
};

// A view of `pages` pages, each `size` wide, at `pos` from `anchor` of the
// parent; its pages are PageNode(0) .. PageNode(pages - 1), each the view's size.
ScrollSnap& MakeScrollSnap(Node& parent, const std::string& name, Vec2 pos, Vec2 size, int pages,
                           Vec2 anchor = {0.5f, 0.5f});

}  // namespace engine
