#pragma once
// Stage selection: one cell per stage on the pages of a scroll view, with
// the stage's candy, its stars and a lock. Every stage up to one past the
// highest cleared can be played again from here.
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/scroll_snap.h"
#include "engine/ui.h"

namespace engine {
class Wiring;
}  // namespace engine

class StageSelectBox : public engine::ComponentOf<StageSelectBox> {
 public:
  std::vector<engine::NodeRef> Stars;  // the star marks, in order
  engine::NodeRef Lock;
  engine::Ref<engine::UiImage> DalgonaImage;
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::UiImage> Shape;  // the pressed shape over the candy
  engine::Ref<engine::Text> Number;    // the stage's number as the player knows it

  // `_act` (may be empty) runs after the cell has loaded its stage.
  void Setting(int _Index, std::function<void()> _act);
  int ShownStars() const;
  // Adds the cell's references to the screen's check, named under `name`.
  void NeedWiring(engine::Wiring& w, const std::string& name) const;

 private:
  bool locked_ = false;
};

class SelectPopup : public engine::ComponentOf<SelectPopup> {
 public:
  std::vector<engine::Ref<StageSelectBox>> Boxes;
  std::vector<engine::Ref<engine::UiImage>> Page;
  engine::Sprite On, Off;
  engine::Ref<engine::ScrollSnap> snap;  // layout: the view the cells sit in

  void ChangePageEvent(int _index);
  // Shows the screen; the cells are set up afresh each time (the opener calls it).
  void Show();
  void Start() override;
  // Throws naming each reference the build left unwired (its cells' too).
  void CheckWiring() const;

 private:
  void SetUpCells();
};

// Sizes the content rectangle of a scroll view laid out as a grid.
class SettingScrollContent : public engine::ComponentOf<SettingScrollContent> {
 public:
  engine::Ref<engine::GridLayout> layout;

  int Setting(int childcount);
  int Setting(int childcount, engine::UiRect& _rect);
  void Setting(int childcount, int _index);

 private:
  int Height(int childcount) const;
  engine::UiRect* Rect();
  engine::Ref<engine::UiRect> rect;
};
