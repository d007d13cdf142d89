#pragma once
// The fail screen (marks, then a skip for an advert, then a retry) and the
// bonus offer (600 gems for an advert).
#include <vector>

#include "engine/node.h"
#include "engine/render2d.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/screen_api.h"

// Why a stage was lost, and the short line that says so under the title.
enum class FailCause { Cracked, TimeUp, Unfinished, Overcut };
// `line` and `damage` are the candy's percentages (see GameSystem::GradeStars).
FailCause WhyFailed(float time_left, bool broken, float line, float damage);
const char* FailReasonText(FailCause cause);

class FailPopup : public engine::ComponentOf<FailPopup, FailPopupApi> {
 public:
  engine::Ref<engine::Text> Reason;
  std::vector<engine::NodeRef> ShootList;  // the marks, revealed in order
  engine::NodeRef RetryObj;
  engine::Ref<engine::Button> AdPopup;
  engine::Ref<engine::AudioSource> source;  // with each mark
  engine::Ref<engine::AudioSource> before;  // on opening

  void Open() override;
  void ReTryBtn();
  // What its builder wires, checked once the screens are built.
  void CheckWiring() const;

 private:
  engine::Sequence OpenAsync();
};

class BonusPopup : public engine::ComponentOf<BonusPopup, BonusPopupApi> {
 public:
  static constexpr int BonusGems = 600;
  engine::Ref<engine::Button> AdBtn;
  engine::NodeRef OutObj;

  void Open() override;
  void Out();
  void CheckWiring() const;

 private:
  engine::Sequence OpenAsync();
};
