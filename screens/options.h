#pragma once
// The options panel: sound and vibration switches, each saved at once, and
// the button that opens and closes the panel.
#include "engine/node.h"
#include "engine/ui.h"

class OptionUI : public engine::ComponentOf<OptionUI> {
 public:
  engine::Ref<engine::UiImage> SoundImage;
  engine::Ref<engine::UiImage> VibrationImage;
  engine::Sprite Sound_On, Sound_Off;
  engine::Sprite Vibration_On, Vibration_Off;
  engine::NodeRef Obj;  // the panel

  void PressSound();
  void PressViration();
  void PressBtn();
  void Start() override;
  // Throws naming each reference the build left unwired.
  void CheckWiring() const;

  bool IsOpen() const { return Flag; }

 private:
  void SettingSound();
  void SettingVibration();
  bool Flag = false;
};
