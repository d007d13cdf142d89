#include "app/near_miss.h"

#include <algorithm>
#include <cmath>

#include "carving/dalgona.h"
#include "carving/near_miss.h"
#include "carving/needle.h"
#include "content/stages.h"
#include "engine/haptics.h"
#include "engine/platform.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/sound_effects.h"
#include "engine/time.h"
#include "game/game_system.h"

using namespace engine;

namespace {
constexpr float kFadeSeconds = 0.6f;   // the shown level falls from 1 to 0 in this time
constexpr float kSeedSpacing = 0.22f;  // world units between hairline starts
constexpr float kGrowPerSecond = 2.5f;
constexpr float kSegment = 0.035f;  // world units
constexpr int kMainSegments = 12;
constexpr float kRootWidth = 0.024f, kTipWidth = 0.005f;
const Color kCrackColor{0.22f, 0.1f, 0.03f, 0.9f};
constexpr int kSortingOrder = 14;  // over the candy's layers, under its items

// Repeatable jitter for one seed's shape.
struct Jitter {
  uint32_t state;
  float Next() {  // -1..1
    state = state * 1664525u + 1013904223u;
    return (float)(state >> 8) / 8388608.f - 1;
  }
};

float MarginOfStage(const GameSystem& g) {
  const auto& book = content::Stages();
  if (g.IsSpecial()) return book.special.margin;
  if (g.Index < 0 || g.Index >= (int)book.stages.size()) return 0.25f;
  return book.stages[(size_t)g.Index].margin;
}

// A light tick where phones have one; the carving's own pulses are heavier.
void LightTick() {
  Haptics& h = HapticsService();
  switch (CurrentPlatform()) {
    case Platform::Android:
      h.Vibrate(8, 12);
      break;
    case Platform::IOS:
      if (h.SystemMajorVersion() >= 13 && h.SupportsHaptics()) h.TransientHaptic(0.15f, 0.8f);
      else h.SoftImpact();
      break;
    case Platform::Desktop:
      break;
  }
}

Vec2 Turn(Vec2 v, float rad) {
  const float c = std::cos(rad), s = std::sin(rad);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}
}  // namespace

Sprite HairlineSprite() {
  auto img = std::make_shared<Image>(4, 4, Color::White());
  Sprite s;
  s.image = img;
  s.pixels_per_unit = 4;
  s.pivot = {0, 0.5f};
  return s;
}

void NearMissView::Update() {
  GameSystem* g = GameSystem::Instance();
  Dalgona* d = g ? g->LiveDalgona() : nullptr;
  if (d != candy_.get()) {
    ClearHairlines();
    candy_ = d;
  }
  const bool live = g && d && g->GetGameFlag() && !g->IsSpecial();
  if (Node* r = root_.get()) r->SetActive(live);
  Needle* n = needle.get();  // wired with the view, by the play screen's builder
  const bool cutting = live && n->node().ActiveInHierarchy() && n->DownState() != 0 && n->GetNeedleTouchFlag();
  DestructibleLayer* in = d ? d->InSprite.get() : nullptr;
  NearMissReading reading;
  Vec2 from;  // where the reading was taken
  if (cutting && in) {
    const float cut_radius = n->ClickSize.x / 2;
    const float range = kRangeShare * std::max(0.01f, MarginOfStage(*g) - cut_radius);
    from = n->node().WorldPosition().xy();
    reading = MeasureNearMiss(*in, from, cut_radius, range);
    // The cut already made this press counts too: a break follows it.
    if (n->DownState() >= 2) {
      NearMissReading last = MeasureNearMiss(*in, n->LastContact(), cut_radius, range);
      if (last.level > reading.level) reading = last, from = n->LastContact();
    }
  }
  measure_ = reading.level;
  peak_ = std::max(peak_, measure_);
  const float dt = (float)GameTime().delta;
  shown_ = std::max(measure_, shown_ - dt / kFadeSeconds);
  if (!live) shown_ = 0;

  if (reading.found && measure_ >= kSeedLevel) {
    const Vec2 tip = from;
    Seed* near = nullptr;
    for (Seed& s : seeds_)
      if (Distance(s.at, reading.nearest) < kSeedSpacing) near = &s;
    if (!near && (int)seeds_.size() < kMaxSeeds) {
      Vec2 inward = reading.nearest - tip;
      const float len = Distance(reading.nearest, tip);
      inward = len > 1e-4f ? inward / len : Vec2{0, 1};
      // From the cut's rim towards the candy it strains.
      AddSeed(tip + inward * std::min(len, n->ClickSize.x / 2), inward);
      near = &seeds_.back();
      if (!g->Data.VibMuteFlag) LightTick();
    }
    if (near) near->target = std::max(near->target, measure_);
  }
  for (Seed& s : seeds_) {
    s.growth = std::min(s.target, s.growth + kGrowPerSecond * dt);
    Draw(s);
  }
  HoldEffectLoop("creak", cutting && shown_ > 0.02f);
  if (cutting) SetEffectLoopLevel("creak", 0.3f + 0.7f * shown_);
}

void NearMissView::OnDestroy() { HoldEffectLoop("creak", false); }

void NearMissView::AddSeed(Vec2 at, Vec2 inward) {
  if (!root_) root_ = &tree().CreateNode("NearMissCracks");
  Seed s;
  s.at = at;
  Jitter j{(uint32_t)(std::lround(at.x * 1000) * 73856093 ^ std::lround(at.y * 1000) * 19349663) | 1u};
  // A jagged crack running into the candy with two side branches, and a
  // shorter one off at an angle: thick at the cut, hairline at the tips.
  auto branch = [&](Vec2 from, Vec2 dir, int count, float along, float width0) {
    Vec2 p = from;
    std::vector<std::pair<Vec2, float>> points{{p, along}};
    for (int k = 0; k < count; ++k) {
      dir = Turn(dir, 0.3f * j.Next());
      const float len = kSegment * (1 + 0.25f * j.Next());
      const Vec2 q = p + dir * len;
      const float w = width0 + (kTipWidth - width0) * ((float)k / (float)std::max(1, count - 1));
      s.segments.push_back({p, q, along, w, {}});
      along += len;
      p = q;
      points.push_back({p, along});
    }
    return points;
  };
  const float side = j.Next() > 0 ? 1.f : -1.f;
  auto trunk = branch(at, Turn(inward, 0.25f * j.Next()), kMainSegments, 0, kRootWidth);
  auto fork = [&](size_t at_point, float turn, int count, float width) {
    if (at_point + 1 >= trunk.size()) return;
    Vec2 dir = trunk[at_point + 1].first - trunk[at_point].first;
    dir = dir / std::max(1e-4f, dir.Length());
    branch(trunk[at_point].first, Turn(dir, turn), count, trunk[at_point].second, width);
  };
  fork(4, side * (0.55f + 0.25f * j.Next()), 6, kRootWidth * 0.6f);
  fork(8, -side * (0.6f + 0.25f * j.Next()), 4, kRootWidth * 0.45f);
  branch(at, Turn(inward, -side * (1.0f + 0.3f * j.Next())), 6, 0, kRootWidth * 0.7f);
  for (Segment& seg : s.segments) {
    Node& node = tree().CreateNode("Hairline", root_.get());
    auto& sr = node.Add<SpriteRenderer>();
    sr.sprite = hairline;
    sr.color = kCrackColor;
    sr.sorting_order = kSortingOrder;
    node.SetActive(false);
    seg.node = &node;
  }
  seeds_.push_back(std::move(s));
}

// Each segment shows the part of it the seed's growth has reached: a crack
// lengthens from its start.
void NearMissView::Draw(Seed& s) {
  const float total = kSegment * kMainSegments;
  const float reached = s.growth * total;
  for (Segment& seg : s.segments) {
    Node* node = seg.node.get();
    if (!node) continue;
    const float len = Distance(seg.from, seg.to);
    const float shown = std::clamp(reached - seg.along, 0.f, len);
    node->SetActive(shown > 1e-3f);
    if (shown <= 1e-3f) continue;
    const Vec2 dir = (seg.to - seg.from) / std::max(1e-4f, len);
    // Half a width past each end, so the joints close.
    const Vec2 from = seg.from - dir * (seg.width / 2);
    node->local_position = {from.x, from.y, 0};
    node->local_rotation = std::atan2(dir.y, dir.x) * 180.f / 3.14159265f;
    node->local_scale = {shown + seg.width, seg.width, 1};
  }
}

void NearMissView::ClearHairlines() {
  for (Seed& s : seeds_)
    for (Segment& seg : s.segments)
      if (Node* node = seg.node.get()) tree().Destroy(node);
  seeds_.clear();
  shown_ = peak_ = 0;
}
