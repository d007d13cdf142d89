#pragma once
// The popup that announces a newly won skin, and the gift-plate offer (an
// advert plate for watching an advert).
#include <string>

#include "engine/node.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/screen_api.h"

class NewItemPopup : public engine::ComponentOf<NewItemPopup, NewItemPopupApi> {
 public:
  engine::Ref<engine::UiImage> Needle;
  engine::Ref<engine::UiImage> Plate;
  engine::Ref<engine::UiImage> TImer;
  engine::Ref<engine::Text> KindText;  // says which kind of skin it is

  void OpenNeedle(int _Index) override;
  void OpenPlate(int _Index) override;
  void OpenTimer(int _Index) override;
  void Close();
  // Throws naming each reference the build left unwired.
  void CheckWiring() const;

  // "needle 3", "plate 10", "timer 2": what the last opener showed.
  const std::string& Showing() const { return showing_; }

 private:
  enum class Kind { Needle, Plate, Timer };
  void Show(Kind kind, int _Index);
  std::string showing_;
};

class NewPlatePopup : public engine::ComponentOf<NewPlatePopup> {
 public:
  static constexpr int FirstAdvertPlate = 9;
  engine::Ref<engine::UiImage> image;
  engine::Ref<engine::Button> Adsbtn;
  engine::Ref<engine::Button> LoseBtn;

  void Open();
  // Throws naming each reference the build left unwired.
  void CheckWiring() const;

 private:
  engine::Sequence OpenAsync();
};
