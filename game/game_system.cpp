/*
 * Runs a stage from load to result and keeps the player record in step with what is earned.
 * Loading replaces the live candy, resets the countdown and turns GameLife on; Update then counts
 * down and watches for a break. FinishBtn and GameOver both turn GameLife off and leave the result
 * to a sequence that waits before it opens a popup. Those sequences hold their own reference to
 * the candy, since another stage may load during the wait. Start relies on Created having loaded
 * the record, and on the wiring checks for the references it uses directly.
 */
#include "game/game_system.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "carving/kernels/brush_cut.h"
#include "carving/side_work.h"
#include "data/data_manager.h"
#include "data/data_save_load.h"
#include "data/file_io.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/time.h"
#include "engine/wiring.h"
#include "engine/write_flush.h"
#include "game/ads_hooks.h"
#include "support/math_system.h"

using namespace engine;

int GameSystem::PlayCount = 0;

namespace {
Ref<GameSystem> g_instance;
CarvingHost* FindHost() { return GameSystem::Instance(); }
}  // namespace

std::function<bool(std::function<void()>)> AdHooks::ShowRewardAds;
std::function<bool()> AdHooks::ShowInterstitial;

// A failed search is not final: g_instance stays empty, so the next call looks through the current
// tree again.
GameSystem* GameSystem::Instance() {
  if (GameSystem* g = g_instance.get()) return g;
  SceneTree* tree = SceneTree::Current();
  GameSystem* found = tree ? tree->FindComponent<GameSystem>() : nullptr;
  g_instance = found;
  return found;
}

void GameSystem::SetInstance(GameSystem* g) { g_instance = g; }

// Indexes start at 0 while the title shows index + 1: index 14 is LEVEL 15 and gets 120, index 15
// is LEVEL 16 and gets 180.
float GameSystem::TimeLimit(int stage_index) {
  if (stage_index <= 14) return 120;
  if (stage_index <= 29) return 180;
  return 240;
}

int GameSystem::GradeStars(float line, float damage) {
  // NaN fails: every comparison with it is false.
  if (!(line <= MinDalgonaLine && damage <= MaxDamage)) return 0;
  if (line <= 15 && damage < 10) return 3;
  if (damage < 15 && line <= 40) return 2;
  return 1;
}

// ---------------------------------------------------------------- start-up

void GameSystem::CheckPlayWiring() const {
  // Names are gathered and thrown together by Check at the end, so one run lists every gap.
  // CrackImage is left out because GameOver has a fallback for it.
  Wiring w("GameSystem");
  w.Need(BGM, "BGM").Need(breakSound, "breakSound").Need(BackCam, "BackCam");
  w.Need(Needle, "Needle").Need(Timer, "Timer").Need(Plate, "Plate");
  w.Need(StageText, "StageText").Need(GemText, "GemText").Need(KeyImages, "KeyImages");
  w.Need(BeforeGame, "BeforeGame").Need(PlayGame, "PlayGame").Need(ClearObj, "ClearObj");
  w.Need(SpecialBtnObj, "SpecialBtnObj").Need(SaveNotice, "SaveNotice");
  w.Need(DalgonaPrefabs, "DalgonaPrefabs").Need(SpecialDalgona, "SpecialDalgona");
  // Guarded because a missing Needle is already on the list and its fields cannot be read; Timer
  // is treated the same way.
  if (Needle) w.Need(Needle->NeedleImage, "Needle.NeedleImage").Need(Needle->NeedleObj, "Needle.NeedleObj");
  if (Timer) w.Need(Timer->BG, "Timer.BG");
  // Every candy template holds a candy with its three layers.
  auto candy = [&w](const NodeRef& t, const std::string& name) {
    // An empty slot was already named by the list check above.
    if (!t) return;
    const ::Dalgona* d = t->Get<::Dalgona>();
    w.Need(d, (name + ".Dalgona").c_str());
    if (d) d->NeedWiring(w, name + ".Dalgona");
  };
  for (size_t i = 0; i < DalgonaPrefabs.size(); ++i) candy(DalgonaPrefabs[i], "DalgonaPrefabs[" + std::to_string(i) + "]");
  candy(SpecialDalgona, "SpecialDalgona");
  w.Check();
}

void GameSystem::CheckScreensWiring() const {
  Wiring("GameSystem")
      .Need(ChooseSkin_Needle, "ChooseSkin_Needle")
      .Need(ClearPopup, "ClearPopup")
      .Need(FailPopup, "FailPopup")
      .Need(BonusPopup, "BonusPopup")
      .Need(NewItemPopup, "NewItemPopup")
      .Need(ClearDalgonaRect, "ClearDalgonaRect")
      .Need(FailDalgonaRect, "FailDalgonaRect")
      .Check();
}

// The load comes last, after the record is bound to Data and the file settings and path are set.
void GameSystem::Created() {
  CarvingHost::SetFinder(&FindHost);
  DataManager::BindRecord([] {
    GameSystem* g = GameSystem::Instance();
    return g ? &g->Data : nullptr;
  });
  // A mistyped key would make every save fail; the default keeps the game saving.
  for (const std::string& m : Quorv_FileIO::UseDefaultsForBadCipherSettings()) {
    Log(m);
    std::cerr << m << "\n";
  }
  DataSaveLoad::SettingpathForDocumentsFile();
  // Saves made in a frame reach the disk as one write, after the frame.
  save_hook_ = tree().AddFrameEndHook([] { DataManager::EndFrame(); });
  // A flush can come outside Update, so the notice is refreshed here too. The callback captures
  // nothing and looks the instance up when it runs.
  SetWriteFlush([] {
    DataManager::FlushSaves();
    if (GameSystem* g = GameSystem::Instance()) g->UpdateSaveNotice();
  });
  DataManager::LoadLocalPlayerData();
}

void GameSystem::OnDestroy() {
  tree().RemoveFrameEndHook(save_hook_);
  // The hook just removed will not run for this frame, so saves made in it are handed over here.
  DataManager::EndFrame();
  // Cleared only when it is this object, so another instance registered meanwhile stays.
  if (g_instance.get() == this) g_instance = {};
}

void GameSystem::Start() {
  Data.HaveNeedle[0] = true;
  Data.HaveTimer[0] = true;
  Data.HavePlate[0] = true;
  // Done before anything below reads the record: the limits are the numbers of skins and candies
  // really present, and the starting stage and skins are taken from the fitted values.
  DataManager::LogFitted(FitToLimits(Data, {(int)NeedleImages.size(), (int)PlateImages.size(),
                                            (int)TimerImages.size(), (int)DalgonaPrefabs.size()}));
  Index = StartingStage();
  ShowGems();
  UpdateKeyUI();
  ChangeNeedleSkin(Data.NeedleIndex);
  ChangeTimerSkin(Data.TimerIndex);
  ChangePlateSkin(Data.PlateIndex);
  if (SkinShopApi* shop = ChooseSkin_Needle.get()) shop->UpdateRedDot();
  LoadDalgona();
  ChangeSoundMute();
  // The crack's brush is sampled beside the first frames, not in the frame
  // that cracks the candy.
  if (CrackImage) carving::Beside([crack = CrackImage] { carving::kernels::PrepareBrush(*crack); });
}

// ---------------------------------------------------------------- stages

void GameSystem::DestroyLiveCandy() {
  if (::Dalgona* d = Dalgona.get()) {
    Node& n = d->node();
    // Gone at the end of the frame; until then it must not be cut, drawn or
    // found by name as the live candy.
    n.name = "Dalgona (old)";
    n.SetActive(false);
    tree().Destroy(&n);
    // Left alone when it points at another candy's node.
    if (LayerSplitter::NowDalgonaParent.get() == &n) LayerSplitter::NowDalgonaParent = {};
  }
  // Emptied at once although the node lasts until the end of the frame: FailAsync compares against
  // this to see that its candy is no longer the live one.
  Dalgona = {};
}

void GameSystem::LoadDalgona() {
  DestroyLiveCandy();
  // The old candy is already gone here, so a failed load leaves none live and Update returns
  // early.
  if (Index < 0 || Index >= (int)DalgonaPrefabs.size() || !DalgonaPrefabs[Index])
    throw std::out_of_range("no candy template for stage index " + std::to_string(Index));
  // A stage nobody painted ahead (one picked from the stage list) has its
  // layers painted side by side, this thread taking one, not one by one.
  PaintAhead(Index);
  Node& copy = tree().Instantiate(*DalgonaPrefabs[Index]);
  Dalgona = copy.Get<::Dalgona>();  // every template holds one: checked at start
  Dalgona->Setting(Index);
  StageText->text = "LEVEL\n" + std::to_string(Index + 1);
  GameTime = TimeLimit(Index);
  Timer->Setting(GameTime);
  Needle->node().SetWorldPosition({0, 0, 0});
  Special = false;
  SpecialBtnObj->SetActive(false);
  ChangeGameLife(true);
  // Forced, because TouchFlag may already be false and an unforced call would then return early,
  // leaving both objects hidden as LoadSpecial leaves them.
  ChangeTouchFlag(false, true);
}

// With 30 templates, 12 cleared stages give index 12 and 30 give 29, the last one. With no
// templates the result is 0, which LoadDalgona then rejects.
int GameSystem::StartingStage() const {
  int last = std::max(0, (int)DalgonaPrefabs.size() - 1);
  return std::clamp((int)Data.StageClearDatas.size(), 0, last);
}

void GameSystem::PaintFirstStageAhead() { PaintAhead(StartingStage()); }

void GameSystem::PaintAhead(int index) {
  // A stage whose template went missing fails at its load, not here.
  if (index == -1) {
    if (Node* n = SpecialDalgona.get()) PaintLayersAhead(*n);
  } else if (index >= 0 && index < (int)DalgonaPrefabs.size()) {
    if (Node* n = DalgonaPrefabs[index].get()) PaintLayersAhead(*n);
  }
}

void GameSystem::PaintNextStageAhead() { PaintAhead(std::min(Index + 1, (int)DalgonaPrefabs.size() - 1)); }

void GameSystem::LoadDalgona(int _index) {
  Index = _index;
  LoadDalgona();
}

// Index is not changed, only handed to Setting. SpecialDalgona is used without a test, which
// relies on CheckPlayWiring.
void GameSystem::LoadSpecial() {
  DestroyLiveCandy();
  Node& copy = tree().Instantiate(*SpecialDalgona);
  Dalgona = copy.Get<::Dalgona>();
  Dalgona->Setting(Index);
  StageText->text = "LEVEL\nSPECIAL";
  GameTime = 414;
  Timer->Setting(414);
  Needle->node().SetWorldPosition({0, 0, 0});
  // While this is set, unforced ChangeTouchFlag calls do nothing, so BeforeGame and PlayGame stay
  // hidden as set below.
  Special = true;
  ChangeGameLife(true);
  BeforeGame->SetActive(false);
  PlayGame->SetActive(false);
}

void GameSystem::ClearDalgona(int _Star) {
  // The clear and its stars are recorded before Index moves, so they belong to the finished stage.
  // On the last stage Index stays put and the same candy loads again.
  Data.AddStageClear(Index);
  Data.AddStar(Index, _Star);
  Index = std::min(Index + 1, (int)DalgonaPrefabs.size() - 1);
  LoadDalgona();
}

void GameSystem::ClearDalgona_Special(int _Star) {
  Data.AddStageClear(Index);
  Data.AddStar(Index, _Star);
  // Index moves before the special candy loads, so its Setting receives the following stage's
  // index.
  Index = std::min(Index + 1, (int)DalgonaPrefabs.size() - 1);
  LoadSpecial();
}

void GameSystem::NextDalgona() {
  Data.AddStageClear(Index);
  Index = std::min(Index + 1, (int)DalgonaPrefabs.size() - 1);
  LoadDalgona();
}

void GameSystem::ChangeTouchFlag(bool _flag, bool _Force) {
  // Unforced calls pass only when the flag really changes and the candy is not the special one.
  if (!_Force && (TouchFlag == _flag || Special)) return;
  BeforeGame->SetActive(!_flag);
  PlayGame->SetActive(_flag);
  TouchFlag = _flag;
}

void GameSystem::ChangeGameLife(bool _Flag) {
  GameLife = _Flag;
  if (_Flag) {
    Needle->Setting();
    Plate->node().SetActive(true);
  } else {
    Needle->node().SetActive(false);
    Plate->node().SetActive(false);
  }
}

void GameSystem::UpdateSaveNotice() {
  SaveNotice->SetActive(DataManager::SaveFailing());
}

void GameSystem::Update() {
  if (!OutcomesAtFlushOnly()) DataManager::PollSaves();
  UpdateSaveNotice();
  ::Dalgona* d = Dalgona.get();
  // The save notice is handled above this return, so it stays current with no candy live or after
  // a stage has ended.
  if (!GameLife || !d) return;
  if (Special && d->node().ChildCount() <= 3)
    SpecialBtnObj->SetActive(true);
  if (TouchFlag) {
    // Stops at zero: 0.01 left with a step of 0.016 gives 0, not a negative time. The engine::
    // prefix is needed because the member GameTime hides the function.
    GameTime = std::max(0.f, GameTime - (float)engine::GameTime().delta);
    Timer->Setting(GameTime);
  }
  // The special candy cannot fail: neither a break nor a spent countdown is looked at.
  if (Special) return;
  // GameOver turns GameLife off, so the next Update returns early and the sound plays once.
  if (!d->CheckLiveFlag() || !(GameTime > 0)) {
    GameOver();
    breakSound->Play();
  }
  // Later stages offer ClearObj from the start. The first one waits for the cut: 12 percent with
  // two fractures shows it, with one it stays hidden.
  if (Index != 0) {
    ClearObj->SetActive(true);
    return;
  }
  size_t fractures = LayerSplitter::OutFractures.size();
  Log(std::to_string(fractures));
  ClearObj->SetActive(d->GetLineClearPercent() <= 15 && fractures > 1);
}

void GameSystem::FinishBtn() {
  if (!GameLife) return;
  StartSequence(FinishAsync());
  // Stops the countdown and makes a second press do nothing while FinishAsync waits.
  ChangeGameLife(false);
}

Sequence GameSystem::FinishAsync() {
  // A Ref rather than a plain pointer, because the candy may be destroyed during the wait; it is
  // looked up again afterwards.
  Ref<::Dalgona> candy = Dalgona;
  if (::Dalgona* d = candy.get()) {
    uint64_t id = d->StartSequence(d->ClearAsync());
    co_await WaitFor{id};
  }
  // These stand when the candy is gone: a line of 100 is over MinDalgonaLine, so the grade is 0
  // and the result is a fail.
  float line = 100, damage = 0;
  if (::Dalgona* d = candy.get()) {
    line = d->GetLineClearPercent();
    damage = d->GetDalgonaDamagePercent();
  }
  int stars = GradeStars(line, damage);
  if (stars > 0) {
    last_result_ = "clear " + std::to_string(stars);
    if (ClearPopupApi* p = ClearPopup.get()) p->Open(stars);
  } else {
    last_result_ = "fail";
    if (FailPopupApi* p = FailPopup.get()) p->Open();
  }
  co_await NextFrame{};
}

void GameSystem::GameOver() {
  if (!GameLife) return;
  float angle = (float)RandomRange(0, 360);
  static const Image kNoBrush(1, 1, Color::White());
  const Image& crack = CrackImage ? *CrackImage : kNoBrush;
  // Ten crack stamps, in one pass over the candy. Nothing cuts it after
  // them, so its pieces may come in the frames that follow.
  LayerSplitter::SplitOverFrames = true;
  StampCut({0, 0}, {7.5f, 7.5f}, angle, crack, Color::White(), -1, 10);
  ChangeGameLife(false);
  // Started after ChangeGameLife, which hides the plate that FailAsync shows again.
  StartSequence(FailAsync());
}

Sequence GameSystem::FailAsync() {
  // The candy that broke: a stage loaded meanwhile must not be failed.
  Ref<::Dalgona> broken = Dalgona;
  Plate->node().SetActive(true);
  co_await WaitSeconds{1.0};
  // Covers both a destroyed candy and one replaced within the second, for example by a reload;
  // either way no popup opens over the new stage.
  if (!broken || Dalgona.get() != broken.get()) co_return;
  Plate->node().SetActive(false);
  last_result_ = "fail";
  if (FailPopupApi* p = FailPopup.get()) p->Open();
  broken->FailFracture();
}

// ---------------------------------------------------------------- economy

void GameSystem::Save() { DataManager::SaveLocalPlayerData(); }

void GameSystem::ShowGems() {
  GemText->text = std::to_string(Data.Gem);
}

void GameSystem::AddGem(int _value) {
  Data.Gem = SaturatingAdd(Data.Gem, _value);
  Save();
  if (SkinShopApi* shop = ChooseSkin_Needle.get()) shop->UpdateRedDot();
  ShowGems();
}

void GameSystem::MinusGem(int _value) {
  // Widened before negating, since the negative of the smallest int does not fit in an int.
  Data.Gem = SaturatingAdd(Data.Gem, -static_cast<long long>(_value));
  Save();
  ShowGems();
}

// The count and the stage's flag change before the one save, so they are stored together and
// KeyTaken then reports this stage.
void GameSystem::AddKey(int _Index) {
  Data.Key = SaturatingAdd(Data.Key, 1);
  Data.KeyFlags[_Index] = true;
  UpdateKeyUI();
  Save();
}

bool GameSystem::KeyTaken(int stage_index) { return MathSystem::GetDictionaryValueOverZero(stage_index, Data.KeyFlags); }

void ShowKeyRow(const std::vector<Ref<UiImage>>& keys, int lit, const Sprite& on, const Sprite& off) {
  // With three pictures, 2 lights the first two; a count above the row's length lights all, and
  // zero or less lights none.
  for (size_t i = 0; i < keys.size(); ++i) keys[i]->sprite = (int)i < lit ? on : off;
}

void GameSystem::UpdateKeyUI() { ShowKeyRow(KeyImages, Data.Key, Key_On, Key_Off); }

void GameSystem::UpPlayCount(int _Value) {
  PlayCount += _Value;
  if (PlayCount >= ShowPlayCountAd) {
    ShowInterstitial();
    // Takes off as much as ShowPlayCountAd, so the two must change together. What is over carries
    // on: 3 plus 2 shows an advert and leaves 1. The count drops even if no advert was ready.
    PlayCount -= 4;
  }
}

void GameSystem::GetNewNeedle(int _index) {
  Data.HaveNeedle[_index] = true;
  Data.RedNeedle[_index] = true;
  // A play-only build has no popup; the needle is recorded and saved all the same. Plates and
  // timers work alike.
  if (NewItemPopupApi* p = NewItemPopup.get()) p->OpenNeedle(_index);
  Save();
}

void GameSystem::GetNewPlate(int _index) {
  Data.HavePlate[_index] = true;
  Data.RedPlate[_index] = true;
  if (NewItemPopupApi* p = NewItemPopup.get()) p->OpenPlate(_index);
  Save();
}

void GameSystem::GetNewTimer(int _index) {
  Data.HaveTimer[_index] = true;
  Data.RedTimer[_index] = true;
  if (NewItemPopupApi* p = NewItemPopup.get()) p->OpenTimer(_index);
  Save();
}

namespace {
// Puts a skin of one kind in use: its index, brought inside the skins there
// are, is recorded and its picture shown.
void UseSkin(int index, const std::vector<Sprite>& skins, int& in_use, Sprite& shown) {
  // With five skins, 9 becomes 4 and -2 becomes 0; with none, 0 is recorded and the picture is
  // left as it was. The index comes by value, so Start can pass the very field being written.
  in_use = skins.empty() ? 0 : std::clamp(index, 0, (int)skins.size() - 1);
  if (!skins.empty()) shown = skins[in_use];
}
}  // namespace

// These three change the record in memory and ask for no save.
void GameSystem::ChangeNeedleSkin(int _index) { UseSkin(_index, NeedleImages, Data.NeedleIndex, Needle->NeedleImage->sprite); }
void GameSystem::ChangePlateSkin(int _index) { UseSkin(_index, PlateImages, Data.PlateIndex, Plate->sprite); }
void GameSystem::ChangeTimerSkin(int _index) { UseSkin(_index, TimerImages, Data.TimerIndex, Timer->BG->sprite); }

// Applies the stored flag to BGM, so it has to be called again whenever the flag changes.
void GameSystem::ChangeSoundMute() {
  BGM->SetMute(Data.SoundMuteFlag);
}
