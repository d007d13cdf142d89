/*
 * Runs a candy from stage setup to its win or fail ending, and lets the needle collect the items
 * on it. Setting resets state shared through LayerSplitter and gathers Incols, which ClearAsync
 * later tests the broken pieces against, so it has to run first. Both endings go through
 * SmallFuncAsync, which moves the candy onto a UI rect. The items poll the needle's tip in Update
 * and pay through CarvingHost, whose absence is tolerated throughout.
 */
#include "carving/dalgona.h"

#include <algorithm>

#include "carving/carving_host.h"
#include "carving/needle.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/sound_effects.h"
#include "engine/wiring.h"

using namespace engine;

// One list shared by every CheckCol. Its refs can turn null while listed, hence UpdateCollider.
std::vector<Ref<Collider2D>> CheckCol::overlappingColliders;

namespace {
// Colliders of a node (shown or not) and of its shown descendants.
std::vector<Collider2D*> CollidersUnder(Node& n) {
  std::vector<Collider2D*> out;
  for (auto& c : n.Components())
    if (auto* col = dynamic_cast<Collider2D*>(c.get())) out.push_back(col);
  for (Node* child : n.Children()) {
    auto more = child->GetInChildren<Collider2D>(false);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}
}  // namespace

void Dalgona::Setting(int _Index) {
  LayerSplitter::OutFractures.clear();
  Incols.clear();
  for (Collider2D* c : CollidersUnder(InSprite->node())) Incols.emplace_back(c);
  // Static flags outlive a stage: left set, GameOverFlag would make CheckLiveFlag report the new
  // candy as dead.
  LayerSplitter::GameOverFlag = false;
  LayerSplitter::SplitOverFrames = false;
  LineSprite->node().SetActive(true);
  InSprite->node().SetActive(true);
  node().local_scale = {1, 1, 1};
  node().name = "Dalgona";
  if (DalgonaGem* key = Key.get()) key->Setting(_Index);  // a stage may have no key
  // Runs after the layers are shown, because CollidersUnder skips hidden children and would leave
  // their colliders as they were.
  EnableColliders(false);
}

void Dalgona::NeedWiring(Wiring& w, const std::string& name) const {
  w.Need(InSprite, (name + ".InSprite").c_str()).Need(OutSprite, (name + ".OutSprite").c_str());
  w.Need(LineSprite, (name + ".LineSprite").c_str());
}

// A layer not painted yet counts as untouched.
float Dalgona::GetDalgonaDamagePercent() {
  if (!InSprite->Ready()) return 0;
  // Share removed: 750 of 1000 solid pixels left gives (1 - 0.75) * 100 = 25.
  return (1.f - (float)InSprite->CurrentSolidCount() / (float)InSprite->OriginalSolidCount()) * 100.f;
}

// Share of the line still left, so it falls as carving proceeds: 250 of 1000 gives 25, and an
// unpainted line counts as 100.
float Dalgona::GetLineClearPercent() {
  if (!LineSprite->Ready()) return 100;
  return (float)LineSprite->CurrentSolidCount() / (float)LineSprite->OriginalSolidCount() * 100.f;
}

bool Dalgona::CheckLiveFlag() const { return !LayerSplitter::GameOverFlag; }

void Dalgona::FailFracture() {
  CarvingHost* host = CarvingHost::Instance();
  StartSequence(SmallFuncAsync(host ? host->GetFailDalgonaRect() : nullptr));
  LayerSplitter::GameOverFlag = true;
}

void Dalgona::EnableColliders(bool _Flag) {
  // Rings still being traced beside the frame are put in place first.
  if (_Flag)
    for (LayerColliderBuilder* b : node().GetInChildren<LayerColliderBuilder>(true)) b->Settle();
  for (Collider2D* c : CollidersUnder(node())) c->enabled = _Flag;
}

// Keeps only the broken pieces that touch the inner shape, then hides the line and the inner layer
// and places what remains on the clear rect.
Sequence Dalgona::ClearAsync() {
  EnableColliders(true);
  // Contacts exist only once physics has stepped with the colliders enabled; testing IsTouching
  // sooner would miss them and hide every piece.
  co_await NextFixedStep{};
  co_await EndOfFrame{};
  for (size_t i = 0; i < LayerSplitter::OutFractures.size(); ++i) {
    DestructibleLayer* piece = LayerSplitter::OutFractures[i].get();
    // A piece destroyed since it broke off leaves a null ref here.
    if (!piece) continue;
    std::vector<Collider2D*> mine = CollidersUnder(piece->node());
    CheckCol::UpdateCollider();
    bool touching = false;
    for (auto& in : Incols)
      for (Collider2D* c : mine)
        if (in && in->IsTouching(*c)) touching = true;
    piece->node().SetActive(touching);
  }
  LineSprite->node().SetActive(false);
  InSprite->node().SetActive(false);
  CarvingHost* host = CarvingHost::Instance();
  StartSequence(SmallFuncAsync(host ? host->GetClearDalgonaRect() : nullptr));
}

Sequence Dalgona::SmallFuncAsync(Ref<UiRect> _rect) {
  EnableColliders(false);
  // Without a host, camera or rect the candy goes to the world origin, still scaled to SmallSize.
  Vec3 point{0, 0, 0};
  CarvingHost* host = CarvingHost::Instance();
  Camera* cam = host ? host->GetBackCam() : nullptr;
  if (UiRect* r = _rect.get(); r && cam) {
    // The rect's screen point, back onto the world plane of the candy.
    point = cam->ScreenToWorld(r->ScreenPivot(), 0);
  }
  node().SetWorldPosition(point);
  node().local_scale = SmallSize;
  co_await NextFrame{};
}

void DalgonaGem::Setting(int _Index) {
  Index = _Index;
  CarvingHost* host = CarvingHost::Instance();
  // A key already taken on this stage starts hidden; with no host to ask, it is shown.
  node().SetActive(!(host && host->KeyTaken(_Index)));
}

namespace {
// Distance from an item to the needle's tip, when the needle is down.
bool NeedleTipWithin(const Node& item, float radius) {
  CarvingHost* host = CarvingHost::Instance();
  Needle* needle = host ? host->GetNeedle() : nullptr;
  // A raised needle passing over an item collects nothing.
  if (!needle || !needle->GetNeedleTouchFlag()) return false;
  Node* tip = needle->PointObj.get();
  if (!tip) return false;
  return Distance(item.WorldPosition(), tip->WorldPosition()) < radius;
}
}  // namespace

void DalgonaGem::Update() {
  if (!NeedleTipWithin(node(), 0.4f)) return;
  // Gone before it pays, so nothing that goes wrong in the grant pays it twice.
  node().SetActive(false);
  if (CarvingHost* host = CarvingHost::Instance()) host->AddKey(Index);
  PlayEffect("pick");
}

void DalgonaRealGem::Update() {
  if (!NeedleTipWithin(node(), 0.35f)) return;
  // Destroyed, not hidden: the key's node is kept because Setting may show it again.
  tree().Destroy(&node());  // as the key: gone before it pays
  if (CarvingHost* host = CarvingHost::Instance()) host->AddGem(10);
  PlayEffect("pick");
}

void CheckCol::OnTriggerEnter(Collider2D& other) {
  Ref<Collider2D> r(&other);
  // Listing a collider once lets OnTriggerExit erase a single match.
  if (std::find(overlappingColliders.begin(), overlappingColliders.end(), r) == overlappingColliders.end())
    overlappingColliders.push_back(r);
  UpdateCollider();
}

void CheckCol::OnTriggerExit(Collider2D& other) {
  Ref<Collider2D> r(&other);
  auto it = std::find(overlappingColliders.begin(), overlappingColliders.end(), r);
  if (it != overlappingColliders.end()) {
    overlappingColliders.erase(it);
    UpdateCollider();
  }
}

void CheckCol::UpdateCollider() {
  std::erase_if(overlappingColliders, [](const Ref<Collider2D>& c) { return !c; });
}
