#pragma once
// The hub of the game: the live player record, the current stage and its
// countdown, the life of a stage (load, play, finish, fail), and the economy
// (gems, keys, skins, sound, play count).
#include <vector>

#include "carving/carving_host.h"
#include "carving/dalgona.h"
#include "carving/needle.h"
#include "data/player_data.h"
#include "engine/image.h"
#include "engine/node.h"
#include "engine/render2d.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/screen_api.h"
#include "game/timer.h"

// A row of key pictures with its first `lit` keys lit (the top bar, the
// shop and the chest room each show one).
void ShowKeyRow(const std::vector<engine::Ref<engine::UiImage>>& keys, int lit, const engine::Sprite& on,
                const engine::Sprite& off);

class GameSystem : public engine::ComponentOf<GameSystem, CarvingHost> {
 public:
  engine::Ref<engine::AudioSource> BGM;
  PlayerData Data;
  std::vector<engine::NodeRef> DalgonaPrefabs;  // candy templates, one per stage
  engine::NodeRef SpecialDalgona;
  std::vector<engine::Sprite> PlateImages;
  std::vector<engine::Sprite> TimerImages;
  std::vector<engine::Sprite> NeedleImages;
  engine::Ref<engine::Text> StageText;
  engine::Ref<engine::Text> GemText;
  // The screens the game opens. A play screen built alone (tests, the
  // difficulty bench) has none, so each use of one checks for it.
  engine::Ref<SkinShopApi> ChooseSkin_Needle;
  engine::Ref<ClearPopupApi> ClearPopup;
  engine::Ref<FailPopupApi> FailPopup;
  engine::Ref<BonusPopupApi> BonusPopup;
  engine::Ref<NewItemPopupApi> NewItemPopup;
  engine::Ref<engine::Camera> BackCam;
  engine::Ref<engine::UiRect> ClearDalgonaRect;
  engine::Ref<engine::UiRect> FailDalgonaRect;
  engine::Ref<::Needle> Needle;
  engine::Ref<::Timer> Timer;
  engine::Ref<engine::SpriteRenderer> Plate;
  engine::ImagePtr CrackImage;
  engine::NodeRef BeforeGame;
  engine::NodeRef PlayGame;
  std::vector<engine::Ref<engine::UiImage>> KeyImages;
  engine::Sprite Key_On, Key_Off;
  engine::NodeRef ClearObj;
  engine::Ref<engine::AudioSource> breakSound;
  engine::NodeRef SpecialBtnObj;
  engine::NodeRef SaveNotice;  // shown while saves fail
  int Index = 0;

  static int PlayCount;
  static constexpr int GiftValue = 8;
  // The gift gauge for a progress value: full when a gift needle is due.
  static float GiftFill(int gift_value) { return (float)gift_value / GiftValue; }
  static constexpr int ShowPlayCountAd = 4;
  static constexpr float MinDalgonaLine = 70.0f;
  static constexpr float MaxDamage = 22.5f;

  // The single instance: the registered one, else the first GameSystem among
  // the loaded objects (then registered).
  static GameSystem* Instance();
  static void SetInstance(GameSystem* g);

  // --- stage life
  void LoadDalgona();
  void LoadDalgona(int _index);
  void LoadSpecial();
  // The stage the game opens on (the first not yet cleared).
  int StartingStage() const;
  // Starts painting that stage off the main thread, while the rest of the
  // scene is built, so the first frame finds it ready.
  void PaintFirstStageAhead();
  // Starts painting the stage NEXT leads to (as NextDalgona and ClearDalgona
  // count it), off the main thread: called by the card that leads there,
  // while it shows, so a stage is played holding only its own pictures.
  void PaintNextStageAhead();
  // Starts painting a stage (an index; one out of range: nothing) or, with
  // -1, the special candy off the main thread, for a load to come.
  void PaintAhead(int stage_index);
  void ClearDalgona(int _Star);
  void ClearDalgona_Special(int _Star);
  void NextDalgona();
  void ChangeTouchFlag(bool _flag, bool _Force) override;
  void FinishBtn();
  bool GetGameFlag() const { return GameLife; }

  // --- economy
  void AddGem(int _value) override;
  void MinusGem(int _value);
  void AddKey(int _Index) override;
  void UpdateKeyUI();
  static void UpPlayCount(int _Value);
  void GetNewNeedle(int _index);
  void GetNewPlate(int _index);
  void GetNewTimer(int _index);
  void ChangeNeedleSkin(int _index);
  void ChangePlateSkin(int _index);
  void ChangeTimerSkin(int _index);
  void ChangeSoundMute();
  // Shows the save notice exactly while saves fail.
  void UpdateSaveNotice();

  // Star grade of a finished cut: 1..3, or 0 when it fails.
  static int GradeStars(float line, float damage);
  static float TimeLimit(int stage_index);

  // --- read-only views for the driver and tests
  bool GetTouchFlag() const { return TouchFlag; }
  float GetGameTime() const { return GameTime; }
  bool IsSpecial() const { return Special; }
  ::Dalgona* LiveDalgona() const { return Dalgona.get(); }

  // --- wiring, checked once by the builders (a missing one is named, and
  // the game uses them directly after)
  // What the play screen's builder wires: everything a stage needs.
  void CheckPlayWiring() const;
  // The popups and the result screens' candy windows. A play-only build
  // (tests of the play screen alone) has none, so their uses stay checked.
  void CheckScreensWiring() const;

  // --- engine steps
  void Created() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // --- what the candy and needle need (CarvingHost)
  bool VibrationMuted() override { return Data.VibMuteFlag; }
  bool KeyTaken(int stage_index) override;
  ::Needle* GetNeedle() override { return Needle.get(); }
  engine::Camera* GetBackCam() override { return BackCam.get(); }
  engine::UiRect* GetClearDalgonaRect() override { return ClearDalgonaRect.get(); }
  engine::UiRect* GetFailDalgonaRect() override { return FailDalgonaRect.get(); }

  // How the last stage ended, for the driver: "" while none has, else
  // "clear N" or "fail".
  const std::string& LastResult() const { return last_result_; }

 private:
  void ChangeGameLife(bool _Flag);
  void GameOver();
  engine::Sequence FinishAsync();
  engine::Sequence FailAsync();
  void DestroyLiveCandy();
  void Save();
  void ShowGems();

  bool TouchFlag = false;
  engine::Ref<::Dalgona> Dalgona;
  bool GameLife = false;
  float GameTime = 0;
  bool Special = false;
  std::string last_result_;
  int save_hook_ = -1;
};
