/*
 * Runs the options panel and its sound and vibration switches. Each switch flips its mute flag in
 * the game's data, saves, and then picks its icon from that flag. Start sets both icons and closes
 * the panel.
 */
#include "screens/options.h"

#include "data/data_manager.h"
#include "engine/wiring.h"
#include "game/game_system.h"

using namespace engine;

void OptionUI::Start() {
  Flag = false;
  SettingSound();
  SettingVibration();
  Obj->SetActive(Flag);
}

void OptionUI::PressSound() {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  g->Data.SoundMuteFlag = !g->Data.SoundMuteFlag;
  g->ChangeSoundMute();
  DataManager::SaveLocalPlayerData();
  SettingSound();
}

void OptionUI::PressViration() {
  GameSystem* g = GameSystem::Instance();
  if (!g) return;
  g->Data.VibMuteFlag = !g->Data.VibMuteFlag;
  DataManager::SaveLocalPlayerData();
  SettingVibration();
}

void OptionUI::PressBtn() {
  Flag = !Flag;
  Obj->SetActive(Flag);
}

void OptionUI::SettingSound() {
  GameSystem* g = GameSystem::Instance();
  // `&&` binds tighter than `?:`, so with no GameSystem the "on" icon is shown.
  SoundImage->sprite = g && g->Data.SoundMuteFlag ? Sound_Off : Sound_On;
}

void OptionUI::SettingVibration() {
  GameSystem* g = GameSystem::Instance();
  VibrationImage->sprite = g && g->Data.VibMuteFlag ? Vibration_Off : Vibration_On;
}

void OptionUI::CheckWiring() const {
  Wiring("OptionUI").Need(SoundImage, "SoundImage").Need(VibrationImage, "VibrationImage").Need(Obj, "Obj").Check();
}
