// Every stage's start picture in one contact sheet, numbered as the player
// sees them (tools/stage_sheet.sh draws docs/stages.png with it):
//   stage_sheet OUT.png
// Each stage is loaded in the real game, headless, and its candy cut out of
// the frame the driver's screenshot draws. Same build, same sheet.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "content/stages.h"
#include "engine/driver.h"
#include "engine/image.h"
#include "engine/random.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"

namespace {
using engine::Image;
using engine::Vec2;
namespace fs = std::filesystem;

constexpr int kColumns = 10;
constexpr int kTile = 160;  // pixels a stage
constexpr uint8_t kBack[4] = {32, 26, 34, 255};

// Digits 3 wide and 5 high, top row first.
constexpr const char* kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                     "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                     "111101111101111", "111101111001111"};

void Fill(Image& img, int x0, int y0, int w, int h, const uint8_t rgba[4]) {
  for (int y = std::max(0, y0); y < std::min(img.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x0 + w); ++x) std::copy(rgba, rgba + 4, img.Pixel(x, y));
}

// The number in white on a dark box, its top-left corner at (x, top) (y up).
void Number(Image& img, int n, int x, int top) {
  const std::string text = std::to_string(n);
  constexpr int k = 3;  // pixels a font dot
  const uint8_t white[4] = {245, 240, 230, 255}, box[4] = {20, 16, 22, 255};
  Fill(img, x, top - 5 * k - 4, (int)text.size() * 4 * k + 3, 5 * k + 4, box);
  for (size_t c = 0; c < text.size(); ++c)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (kDigits[text[c] - '0'][row * 3 + col] == '1')
          Fill(img, x + 2 + (int)c * 4 * k + col * k, top - 2 - (row + 1) * k, k, k, white);
}

// The square of `shot` round `centre` with half side `half`, averaged down
// into the tile whose bottom-left corner is (tx, ty).
void PasteScaled(Image& sheet, const Image& shot, Vec2 centre, float half, int tx, int ty) {
  const float step = 2 * half / kTile;
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const int sx0 = (int)(centre.x - half + x * step), sy0 = (int)(centre.y - half + y * step);
      const int sx1 = std::max(sx0 + 1, (int)(centre.x - half + (x + 1) * step));
      const int sy1 = std::max(sy0 + 1, (int)(centre.y - half + (y + 1) * step));
      unsigned sum[4] = {0, 0, 0, 0}, count = 0;
      for (int sy = std::max(0, sy0); sy < std::min(shot.height, sy1); ++sy)
        for (int sx = std::max(0, sx0); sx < std::min(shot.width, sx1); ++sx, ++count) {
          const uint8_t* p = shot.Pixel(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      uint8_t* d = sheet.Pixel(tx + x, ty + y);
      for (int c = 0; c < 4; ++c) d[c] = count ? (uint8_t)((sum[c] + count / 2) / count) : kBack[c];
      d[3] = 255;
    }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stage_sheet OUT.png\n");
    return 2;
  }
  const fs::path work = fs::temp_directory_path() / ("dalgona-stage-sheet-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  engine::ResetAllSettings();
  engine::ApplySettingOverride("save.dir=" + work.string());
  engine::SeedRandom(1);
  int status = 0;
  {
    engine::SceneTree tree;
    BuildFullScene(tree);
    std::ostringstream printed;
    engine::Driver driver(tree, printed);
    driver.RunFrames(1);

    const content::StageBook& book = content::Stages();
    const int count = (int)book.stages.size(), rows = (count + kColumns - 1) / kColumns;
    Image sheet(kColumns * kTile, rows * kTile);
    Fill(sheet, 0, 0, sheet.width, sheet.height, kBack);
    const std::string shot_file = (work / "stage.png").string();
    for (int i = 0; i < count && status == 0; ++i) {
      std::istringstream script("stage " + std::to_string(i) + "\nframes 3\nscreenshot " + shot_file + "\n");
      Image shot;
      std::string error;
      if (driver.Run(script, true) != 0 || !engine::LoadPng(shot_file, shot, &error)) {
        std::fprintf(stderr, "stage_sheet: stage %d could not be drawn: %s %s\n", i + 1, error.c_str(),
                     printed.str().c_str());
        status = 1;
        break;
      }
      engine::Camera* cam = engine::Camera::Main();
      const Vec2 centre = cam->WorldToScreen({0, 0, 0});
      const float half = cam->WorldToScreen({book.candy_radius + 0.1f, 0, 0}).x - centre.x;
      const int tx = (i % kColumns) * kTile, ty = (rows - 1 - i / kColumns) * kTile;
      PasteScaled(sheet, shot, centre, half, tx, ty);
      Number(sheet, i + 1, tx + 3, ty + kTile - 3);
    }
    std::string error;
    if (status == 0 && !engine::SavePng(sheet, argv[1], &error)) {
      std::fprintf(stderr, "stage_sheet: %s\n", error.c_str());
      status = 1;
    }
  }
  engine::ResetAllSettings();
  fs::remove_all(work);
  return status;
}
