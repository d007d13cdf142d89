/*
 * Shows the stages as cells with a candy picture, outline, number, stars and lock, and starts the
 * chosen one. SelectPopup refills its cells from the player data at Start and on each Show, so
 * progress made in between appears. Pressing an open cell loads its stage through the game and
 * then runs the callback that hides the screen. The content sizer is separate from that path: it
 * works out a scroll area's height from its grid layout and can place it at a given row.
 */
#include "screens/stage_select.h"

#include <cmath>
#include <map>
#include <string>

#include "carving/dalgona.h"
#include "carving/destructible_layer.h"
#include "content/paint.h"
#include "content/stages.h"
#include "engine/render2d.h"
#include "engine/wiring.h"
#include "game/game_system.h"
#include "support/math_system.h"

using namespace engine;

namespace {
// The stage's pressed line drawn small, for the cell; painted on first use.
Sprite ShapeThumbnail(int stage) {
  // Kept for the whole run, so a refill doesn't paint again. A stage outside the book is stored
  // too, as an empty sprite.
  static std::map<int, Sprite> cache;
  if (auto it = cache.find(stage); it != cache.end()) return it->second;
  const content::StageBook& book = content::Stages();
  Sprite s;
  if (stage >= 0 && stage < (int)book.stages.size()) {
    constexpr int kSize = 160;
    auto img = std::make_shared<Image>(kSize, kSize);
    // Fits the candy's full width to the picture: with radius 2, k is 160 / 4 = 40, and a point at
    // x = 2 lands on 80 + 80 = 160, the right edge.
    const float k = kSize / (2 * book.candy_radius);
    // Segment by segment, points a few pixels apart: cheap even for long outlines.
    content::Polygon pts;
    for (Vec2 p : book.stages[stage].outline) {
      Vec2 q{kSize / 2.f + p.x * k, kSize / 2.f + p.y * k};
      // Distance is measured from the last point kept, not the last one read, so closely spaced
      // points still add up to a segment.
      if (pts.empty() || (q - pts.back()).Length() >= 3) pts.push_back(q);
    }
    // The modulo joins the last point to the first, closing the outline. Fewer than two points
    // draw nothing.
    for (size_t i = 0; pts.size() > 1 && i < pts.size(); ++i)
      content::Stroke(*img, pts[i], pts[(i + 1) % pts.size()], 5, {0.55f, 0.3f, 0.08f, 1});
    s.image = img;
    s.name = "stage shape";
  }
  return cache.emplace(stage, s).first->second;
}
}  // namespace

// ---------------------------------------------------------------- cell

void StageSelectBox::Setting(int _Index, std::function<void()> _act) {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  // Cleared first, so a cell without a candy doesn't keep an earlier picture.
  DalgonaImage->sprite = {};
  // The candies and their layers are checked when the play screen is built.
  if (_Index >= 0 && _Index < (int)g->DalgonaPrefabs.size())
    if (auto* sr = g->DalgonaPrefabs[_Index]->Get<Dalgona>()->OutSprite->node().Get<SpriteRenderer>())
      DalgonaImage->sprite = sr->sprite;
  Shape->sprite = ShapeThumbnail(_Index);
  Number->text = std::to_string(_Index + 1);

  // One stage past the clear records is open: with 3 records, indexes 0 to 3 are open and 4 is
  // locked. Index 0 is never locked.
  locked_ = (int)g->Data.StageClearDatas.size() < _Index;
  Lock->SetActive(locked_);
  int stars = 0;
  // Uses find, since operator[] would add an entry to the player data for each stage merely shown.
  if (auto it = g->Data.StageClearStars.find(_Index); it != g->Data.StageClearStars.end()) stars = it->second;
  for (int i = 0; i < (int)Stars.size(); ++i) Stars[i]->SetActive(i < stars);

  // Runs for locked cells too, which are then left with no action at all.
  btn->RemoveAllListeners();
  if (!locked_)
    btn->AddListener([_Index, act = std::move(_act)] {
      if (GameSystem* gs = GameSystem::Instance()) gs->LoadDalgona(_Index);
      if (act) act();
    });
}

void StageSelectBox::NeedWiring(Wiring& w, const std::string& name) const {
  w.Need(Stars, (name + ".Stars").c_str()).Need(Lock, (name + ".Lock").c_str());
  w.Need(DalgonaImage, (name + ".DalgonaImage").c_str()).Need(btn, (name + ".btn").c_str());
  w.Need(Shape, (name + ".Shape").c_str()).Need(Number, (name + ".Number").c_str());
}

int StageSelectBox::ShownStars() const {
  int n = 0;
  for (auto& s : Stars) n += s && s->ActiveSelf();
  return n;
}

// ---------------------------------------------------------------- screen

void SelectPopup::SetUpCells() {
  // Run by the screen's own cells: when one is pressed, the screen is there.
  auto close = [this] { node().SetActive(false); };
  for (size_t i = 0; i < Boxes.size(); ++i) Boxes[i]->Setting((int)i, close);
}

void SelectPopup::Start() {
  SetUpCells();
  ChangePageEvent(0);
}

void SelectPopup::Show() {
  node().SetActive(true);
  // Only the cells are refilled; the page and its dots stay where the player left them.
  SetUpCells();
}

void SelectPopup::ChangePageEvent(int _index) {
  for (size_t i = 0; i < Page.size(); ++i) Page[i]->sprite = (int)i == _index ? On : Off;
}

void SelectPopup::CheckWiring() const {
  Wiring w("SelectPopup");
  w.Need(Boxes, "Boxes").Need(Page, "Page").Need(snap, "snap");
  for (size_t i = 0; i < Boxes.size(); ++i)
    if (Boxes[i]) Boxes[i]->NeedWiring(w, "Boxes[" + std::to_string(i) + "]");
  w.Check();
}

// ---------------------------------------------------------------- content sizer

int SettingScrollContent::Height(int childcount) const {
  const GridLayout* g = layout.get();
  if (!g) return 0;
  const int h = (int)g->cell_size.y, s = (int)g->spacing.y;  // truncated toward zero
  const int n = g->columns;
  // Counts rows after the first: 7 children in 3 columns give 6 / 3 = 2. With cells 100 high,
  // spacing 10, padding 20 and bottom padding 30, the height is 100 + 110 * 2 + 40 + 30 = 390.
  const int rows = n == 0 ? 0 : (childcount - 1) / n;
  return h + (h + s) * rows + 2 * (int)g->padding.y + (int)g->padding_bottom;
}

UiRect* SettingScrollContent::Rect() {
  // Looked up on first use and kept; an empty result is looked up again next time.
  if (!rect) rect = node().Get<UiRect>();
  return rect.get();
}

int SettingScrollContent::Setting(int childcount) {
  const int height = Height(childcount);
  if (UiRect* r = Rect()) {
    r->anchored_position = {0, 0};
    r->size_delta = {0, (float)height};
  }
  return height;
}

int SettingScrollContent::Setting(int childcount, UiRect& _rect) {
  const int height = Height(childcount);
  // Pins the rect to its parent's top edge and stretches it across, so a width of 0 in size_delta
  // means the parent's full width.
  _rect.anchor_min = {0, 1};
  _rect.anchor_max = {1, 1};
  _rect.pivot = {0, 1};
  _rect.anchored_position = {0, 0};
  _rect.size_delta = {0, (float)height};
  return height;
}

void SettingScrollContent::Setting(int childcount, int _index) {
  const int height = Height(childcount);
  UiRect* r = Rect();
  if (!r) return;
  const GridLayout* g = layout.get();
  r->anchor_min = {0, 1};
  r->anchor_max = {1, 1};
  r->pivot = {0, 1};
  r->size_delta = {0, (float)height};
  // Truncated as in Height, so row positions and total height use the same step.
  const float pitch = g ? (float)((int)g->cell_size.y + (int)g->spacing.y) : 0;
  const float top = g ? g->padding.y : 0, bottom = g ? g->padding_bottom : 0;
  // `_index` counts rows, not children. With the sizes 100, 10, 20 and 30 as above, row 2 gives 20
  // + 220 + 30 = 270.
  r->anchored_position = {0, top + _index * pitch + bottom};
}
