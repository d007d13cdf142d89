#pragma once
// The chest room that three keys open: nine boxes of gems, the ninth opened
// holding a timer skin that is won by leaving after two adverts.
#include <functional>
#include <vector>

#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/screen_api.h"

class CHESTROOMBox : public engine::ComponentOf<CHESTROOMBox> {
 public:
  engine::Ref<engine::Button> btn;
  engine::NodeRef Lock;                // drawn over the content
  engine::Ref<engine::UiImage> TImer;  // the prize
  engine::NodeRef Gem;
  engine::Ref<engine::Text> GemText;
  engine::Ref<engine::UiImage> Lid;  // thrown off as the box opens

  static constexpr float kLidSeconds = 0.35f, kPopSeconds = 0.25f, kPopScale = 1.14f;

  void Setting(std::function<bool()> CanClick, std::function<bool()> Spot, std::function<void()> ClickAct,
               engine::Sprite TimerImage);

  bool IsOpen() const { return ClickFlag; }

 private:
  void Press();
  engine::Sequence OpenMotion();
  void RestLid();

  std::function<bool()> CanClick_;
  std::function<bool()> Spot_;
  std::function<void()> ClickAct_;
  engine::Sprite TimerImage_;
  bool ClickFlag = false;
};

class CHESTROOMPopup : public engine::ComponentOf<CHESTROOMPopup, ChestRoomApi> {
 public:
  engine::NodeRef KeyText;
  std::vector<engine::Ref<engine::UiImage>> KeyImages;
  engine::Sprite Key_On, Key_Off;
  engine::Ref<engine::UiImage> RewardImage;
  engine::Ref<engine::Button> AdBtn;
  engine::Ref<engine::Button> NextBtn;
  engine::Ref<engine::Text> LoseText;
  std::vector<engine::Ref<CHESTROOMBox>> Boxes;

  void Open() override;
  void ShowAd();
  void Close();
  // What its builder wires (the room's and every box's), checked once the
  // screens are built.
  void CheckWiring() const;

  // Read-only views for the driver and tests.
  int GetCount() const { return Count; }
  int GetAdCount() const { return AdCount; }
  int GetTimerIndex() const { return TimerIndex; }

 private:
  bool CanOpen() const;
  bool GetGift() const;
  void ClickBox();
  engine::Sequence OpenAsync();
  void UpdateKeyUI();

  int Count = 0;
  int AdCount = 0;
  int TimerIndex = 0;
};
