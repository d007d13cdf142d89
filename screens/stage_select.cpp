#include "screens/stage_select.h"

#include <cmath>
#include <map>
#include <string>

#include "carving/dalgona.h"
#include "carving/destructible_layer.h"
#include "content/paint.h"
#include "content/stages.h"
#include "engine/render2d.h"
#include "game/game_system.h"
#include "support/math_system.h"

using namespace engine;

namespace {
// The stage's pressed line drawn small, for the cell; painted on first use.
Sprite ShapeThumbnail(int stage) {
  static std::map<int, Sprite> cache;
  if (auto it = cache.find(stage); it != cache.end()) return it->second;
  const content::StageBook& book = content::Stages();
  Sprite s;
  if (stage >= 0 && stage < (int)book.stages.size()) {
    constexpr int kSize = 160;
    auto img = std::make_shared<Image>(kSize, kSize);
    const float k = kSize / (2 * book.candy_radius);
    // Segment by segment, points a few pixels apart: cheap even for long outlines.
    content::Polygon pts;
    for (Vec2 p : book.stages[stage].outline) {
      Vec2 q{kSize / 2.f + p.x * k, kSize / 2.f + p.y * k};
      if (pts.empty() || (q - pts.back()).Length() >= 3) pts.push_back(q);
    }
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
  if (UiImage* img = DalgonaImage.get()) {
    img->sprite = {};
    if (_Index >= 0 && _Index < (int)g->DalgonaPrefabs.size())
      if (Node* t = g->DalgonaPrefabs[_Index].get())
        if (Dalgona* candy = t->Get<Dalgona>(); candy && candy->OutSprite)
          if (auto* sr = candy->OutSprite->node().Get<SpriteRenderer>()) img->sprite = sr->sprite;
  }
  if (UiImage* shape = Shape.get()) shape->sprite = ShapeThumbnail(_Index);
  if (Text* n = Number.get()) n->text = std::to_string(_Index + 1);

  locked_ = (int)g->Data.StageClearDatas.size() < _Index;
  if (Node* l = Lock.get()) l->SetActive(locked_);
  for (auto& s : Stars)
    if (Node* n = s.get()) n->SetActive(false);
  if (auto it = g->Data.StageClearStars.find(_Index); it != g->Data.StageClearStars.end())
    for (int i = 0; i < it->second && i < (int)Stars.size(); ++i)
      if (Node* n = Stars[i].get()) n->SetActive(true);

  if (Button* b = btn.get()) {
    b->RemoveAllListeners();
    if (!locked_)
      b->AddListener([_Index, act = std::move(_act)] {
        if (GameSystem* gs = GameSystem::Instance()) gs->LoadDalgona(_Index);
        if (act) act();
      });
  }
}

int StageSelectBox::ShownStars() const {
  int n = 0;
  for (auto& s : Stars) n += s && s->ActiveSelf();
  return n;
}

// ---------------------------------------------------------------- screen

void SelectPopup::SetUpCells() {
  Ref<SelectPopup> self = this;
  auto close = [self] {
    if (SelectPopup* p = self.get()) p->node().SetActive(false);
  };
  for (size_t i = 0; i < Boxes.size(); ++i)
    if (StageSelectBox* b = Boxes[i].get()) b->Setting((int)i, close);
}

void SelectPopup::Start() {
  SetUpCells();
  ChangePageEvent(0);
}

void SelectPopup::Show() {
  node().SetActive(true);
  SetUpCells();
}

void SelectPopup::ChangePageEvent(int _index) {
  for (size_t i = 0; i < Page.size(); ++i)
    if (UiImage* dot = Page[i].get()) dot->sprite = (int)i == _index ? On : Off;
}

// ---------------------------------------------------------------- content sizer

int SettingScrollContent::Height(int childcount) const {
  const GridLayout* g = layout.get();
  if (!g) return 0;
  const int h = (int)g->cell_size.y, s = (int)g->spacing.y;  // truncated toward zero
  const int n = g->columns;
  const int rows = n == 0 ? 0 : (childcount - 1) / n;
  return h + (h + s) * rows + 2 * (int)g->padding.y + (int)g->padding_bottom;
}

UiRect* SettingScrollContent::Rect() {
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
  const float pitch = g ? (float)((int)g->cell_size.y + (int)g->spacing.y) : 0;
  const float top = g ? g->padding.y : 0, bottom = g ? g->padding_bottom : 0;
  r->anchored_position = {0, top + _index * pitch + bottom};
}
