// A fuzzed record played. The input is the decrypted save: encrypted with
// the game's key on its way to disk (as save_json does), so every input
// reaches the JSON reader. A new scene loads it, the game starts with it,
// and one walk visits stage selection, each shop tab, a purchase, the
// options, a clear, the chest room, a fail and the bonus offer. Bytes after
// the record's first JSON value, which the loader never reads, are driver
// lines run after the walk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "data/data_save_load.h"
#include "data/file_io.h"
#include "game/game_system.h"
#include "tests/fuzz/whole_game.h"

namespace {
// Long enough for the walk and some more; a tail asking for days stops here.
constexpr long long kFramesPerInput = 4000;

// Before the clear: the menus.
constexpr const char* kMenus = R"(frames 2
tap Hud/StageBtn
frames 2
controls
drag -600 0
frames 20
tap SelectPopup/Boxes/1
frames 2
tap Hud/StageBtn
frames 2
tap SelectPopup/CloseBtn
tap Hud/ShopBtn
frames 2
tap ChooseSkin_Needle/Boxes/1
tap ChooseSkin_Needle/Boxes/1/Lock
tap ChooseSkin_Needle/Btns/0/Next
frames 20
tap ChooseSkin_Needle/Btns/1/Prev
frames 20
tap ChooseSkin_Needle/PlateTab
dump
tap ChooseSkin_Needle/GemBtn
frames 2
tap NewItemPopup/CloseBtn
tap ChooseSkin_Needle/Boxes/0
tap ChooseSkin_Needle/AdsBtn
seconds 1
tap NewItemPopup/CloseBtn
tap ChooseSkin_Needle/TimerTab
tap ChooseSkin_Needle/Boxes/0
tap ChooseSkin_Needle/NeedleTab
tap ChooseSkin_Needle/Boxes/0
tap ChooseSkin_Needle/CloseBtn
tap Hud/OptionBtn
tap OptionUI/SoundBtn
tap OptionUI/VibrationBtn
dump
tap OptionUI/SoundBtn
tap OptionUI/VibrationBtn
tap Hud/OptionBtn
)";

// A clear, the chest room it opens (the record holds three keys by then),
// a fail and the bonus offer.
constexpr const char* kPlay = R"(autoplay
seconds 3.5
tap ClearPopup/AdsBtn
seconds 1
dump
tap ClearPopup/NextObj
frames 2
tap NewItemPopup/CloseBtn
tap NewPlatePopup/LoseBtn
tap CHESTROOMPopup/Boxes/0
tap CHESTROOMPopup/Boxes/4
tap CHESTROOMPopup/Boxes/8
seconds 2.5
tap CHESTROOMPopup/AdBtn
seconds 1
tap CHESTROOMPopup/Boxes/1
tap CHESTROOMPopup/Boxes/2
tap CHESTROOMPopup/Boxes/3
seconds 2.5
tap CHESTROOMPopup/AdBtn
seconds 1
tap CHESTROOMPopup/Boxes/5
tap CHESTROOMPopup/Boxes/6
tap CHESTROOMPopup/Boxes/7
dump
tap CHESTROOMPopup/NextBtn
tap NewItemPopup/CloseBtn
autoplay stray
seconds 4
dump
tap FailPopup/AdPopup
seconds 1
tap FailPopup/RetryObj
frames 2
tap Hud/BonusBtn
seconds 2
tap BonusPopup/AdBtn
seconds 1
tap BonusPopup/OutObj
dump
)";

// Where the first JSON value of `text` ends (its size when it does not parse).
size_t RecordEnd(const std::string& text) {
  std::istringstream in(text);
  nlohmann::ordered_json j;
  try {
    in >> j;
  } catch (const nlohmann::json::exception&) {
    return text.size();
  }
  const auto at = in.tellg();
  return at < 0 ? text.size() : std::min(text.size(), (size_t)at);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpGame("game");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input((const char*)data, size);
  DataSaveLoad::SettingpathForDocumentsFile();
  const std::string path = DataSaveLoad::GetDataPath("PlayerData");
  // Each input alone: no copy kept from an earlier one comes back.
  for (const std::string& kept : DataSaveLoad::KeptCopies(path)) std::filesystem::remove(kept);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Quorv_FileIO::Encrypt(input);

  const std::string tail = fuzz::WithoutScreenshots(input.substr(RecordEnd(input)));
  fuzz::PlayNewGame(kFramesPerInput, [&](engine::Driver& d) {
    fuzz::Play(d, kMenus);
    // The chest room opens on leaving a clear with three keys.
    if (GameSystem* g = GameSystem::Instance(); g && g->Data.Key < 3) {
      g->Data.Key = 3;
      g->UpdateKeyUI();
    }
    fuzz::Play(d, kPlay);
    fuzz::Play(d, tail);
  });
  return 0;
}
