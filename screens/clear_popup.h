#pragma once
// The screen after a stage is finished with one to three stars: pays the
// reward, offers an advert for twice as much again, animates the gift and
// special-stage bars, and on leaving moves the game on.
#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/render2d.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/screen_api.h"
#include "screens/new_item_popup.h"

// Counted first clears that fill the special bar and bring the special stage.
inline constexpr int kSpecialClears = 4;

class ClearPopup : public engine::ComponentOf<ClearPopup, ClearPopupApi> {
 public:
  std::vector<engine::Ref<engine::UiImage>> StarImages;
  engine::Sprite StarOn, StarOff;
  engine::Ref<engine::Text> GemText;
  engine::Ref<engine::Text> LEVELTEXT;
  engine::Ref<engine::UiImage> SkinFill;
  engine::Ref<engine::UiImage> StageFill;
  std::vector<engine::NodeRef> StageObjs;  // one marker per special count 0..4
  engine::Ref<engine::Button> AdsBtn;
  engine::NodeRef NextObj;
  engine::Ref<::NewPlatePopup> NewPlatePopup;
  engine::Ref<ChestRoomApi> ChestRoomPopup;  // opened once a clear brings the third key
  engine::Ref<engine::AudioSource> source;
  engine::Ref<engine::Text> AdsLabel;  // names the advert's bonus

  static int Reward(int _Star);

  void Open(int _Star) override;
  void CloseBtn();
  // What the card will show of the stage now played, set ahead of Open
  // (the same as Open sets), so what is made ahead of its show matches it.
  void ShowStageAhead();
  // What its builder wires, checked once the screens are built.
  void CheckWiring() const;


 private:
  engine::Sequence SkinAsync(int _After, int BeforeSpecial, int AfterSpecial);
  engine::Sequence StageAsync(int _Before, int _After);

  int Star = 0;
};

// The result cards' pictures (their frame, stars, icons: nothing that
// depends on the result) are painted beside the frame while a stage is
// played, once the stage's own painters are done, and a card marked shown
// soon is then due: the window makes its textures and labels in the time
// left after frames. A card's first frame then paints and makes little.
// Pixels a card did not read (it drew from textures still up) go when it
// closes.
class CardPicturesAhead : public engine::ComponentOf<CardPicturesAhead> {
 public:
  engine::Ref<ClearPopup> clear;
  // A card and every picture it may show.
  void Add(engine::Node& card, const std::vector<engine::Sprite>& also = {});
  void Update() override;
  const std::vector<engine::ImagePtr>& Pictures() const { return pictures_; }

 private:
  std::vector<engine::NodeRef> cards_;
  std::vector<engine::Ref<engine::ShownSoon>> soon_;
  std::vector<engine::ImagePtr> pictures_;
  static constexpr int kSettleFrames = 30;
  uint64_t candy_ = 0, painted_for_ = 0;  // the candy played, and the one they were last painted ahead for
  int frames_ = 0;                        // it has been played
  bool shown_ = false;
};
