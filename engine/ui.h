#pragma once
// UI on a canvas laid out in reference units of the 1080 x 1920 portrait
// screen (one unit = one screen pixel of the game's screen). Origin at the
// bottom-left, y up. A UI node carries a UiRect; its box follows its parent's.
#include <functional>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/input.h"
#include "engine/node.h"

namespace engine {

// Marks the top of a UI tree; its rect is the whole screen.
class Canvas : public ComponentOf<Canvas> {
 public:
  int sort_order = 0;
};

class UiRect : public ComponentOf<UiRect> {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position;  // pivot offset from the anchor point
  Vec2 size_delta{100, 100};

  // Offsets of the lower-left and upper-right corners from their anchors.
  Vec2 OffsetMin() const;
  Vec2 OffsetMax() const;
  void SetOffsetMin(Vec2 v);
  // Stretch over the whole parent.
  void Fill();
  // Fixed size, centred on a point of the parent given in anchor units.
  void Place(Vec2 anchor, Vec2 position, Vec2 size);

  // Box in screen pixels (ignores the node's scale); and with scale applied
  // about the pivot, as drawn.
  Rect ScreenRect() const;
  Rect DrawnRect() const;
  Vec2 ScreenPivot() const;
};

enum class FillMethod { Horizontal, Vertical };

class UiImage : public ComponentOf<UiImage> {
 public:
  Sprite sprite;
  Color color = Color::White();
  float fill_amount = 1;  // 0..1
  FillMethod fill_method = FillMethod::Horizontal;
  bool filled = false;    // draw only fill_amount of the sprite
  bool raycast_target = true;  // blocks presses to what lies under it
  bool preserve_aspect = false;
  // Sets the rect's size to the sprite's pixel size.
  void SetNativeSize();
};

enum class TextAlign { Left, Center, Right };

class Text : public ComponentOf<Text> {
 public:
  std::string text;
  float font_size = 60;  // reference units
  Color color = Color::White();
  TextAlign align = TextAlign::Center;
  bool bold = true;
};

// A pressable control. A press counts when the pointer goes down and up over
// it (the handlers run on release).
class Button : public ComponentOf<Button> {
 public:
  bool interactable = true;
  std::string path;  // the driver's name for it; empty: taken from the node path
  void RemoveAllListeners() { listeners_.clear(); }
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  size_t ListenerCount() const { return listeners_.size(); }
  void Press();  // plays the "click" effect and runs the handlers (each guarded)
  std::string ControlPath() const;

 private:
  std::vector<std::function<void()>> listeners_;
};

// A touch-receiving area (the play area): raw press, release and drag.
class PointerArea : public ComponentOf<PointerArea> {
 public:
  std::function<void(const PointerEvent&)> on_down, on_up, on_drag;
};

// Its children are drawn and pressed only inside its rect (a scroll view's
// window onto its content).
class RectMask : public ComponentOf<RectMask> {};

// Sees every pointer event of a press that began over it or over anything
// under it (a scroll view over its cells). Once it claims the press, the
// control under the finger is not pressed on release.
class PointerWatcher : public Component {
 public:
  virtual void Watch(const PointerEvent& e) = 0;
  virtual bool Claimed() const = 0;
};

// Lays out its children's rects in a grid from the top-left corner.
class GridLayout : public ComponentOf<GridLayout> {
 public:
  Vec2 cell_size{100, 100};
  Vec2 spacing{0, 0};
  int columns = 3;  // fixed column count
  Vec2 padding{0, 0};  // from the left and top edges
  float padding_bottom = 0;
  void Update() override { Apply(); }
  void Apply();
};

// Marks a screen or popup; the driver lists shown ones by this name.
class ScreenTag : public ComponentOf<ScreenTag> {
 public:
  std::string name;
};

// A hidden screen that a press of `opener` shows: while the opener shows
// and `ready` is set (by the game, once nothing it needs first is being
// made), the window makes what the screen's first frame would draw a little
// each frame, beside it: its pictures painted on other threads, its labels
// and textures in the time left after a frame. Opened, it draws from those.
class ShownSoon : public ComponentOf<ShownSoon> {
 public:
  NodeRef opener;
  bool ready = false;
  // Bumped by whoever changes what the screen will show while it waits.
  uint64_t version = 0;
  // The window's: the version last found all made, and the frame then (0: not yet).
  uint64_t made_version = 0, made_frame = 0;
  void Created() override;
  void OnDestroy() override;
  // Whether the screen may be opened now, so is worth making ahead.
  bool Due() const;
};

// Screen size and density; the headless screen is a 1080 x 1920 phone at 480 dpi.
struct ScreenInfo {
  int width = kScreenWidth;
  int height = kScreenHeight;
  float dpi = 480;
};
ScreenInfo& Screen();

}  // namespace engine
