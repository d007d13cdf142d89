// Pictures nothing shows for a while keep their textures within a budget,
// so coming back to a screen sends nothing again; past the budget the least
// recently shown go first.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"
#include "software_screen.h"

using namespace engine;

namespace {
// One full-screen picture per page, one page shown at a time: 1 MB each.
struct Pages {
  SceneTree tree;
  std::vector<Node*> pages;
  explicit Pages(int n) {
    Node& cam = tree.CreateNode("Camera");
    cam.local_position = {0, 0, -10};
    cam.Add<Camera>();
    Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiRect>().Fill();
    for (int i = 0; i < n; ++i) {
      auto img = std::make_shared<Image>(512, 512, Color{i / (float)n, 0.5f, 0.2f, 1});
      pages.push_back(&Picture(canvas, "Page" + std::to_string(i), Sprite{img}, {0, 0}, {1080, 1920}).node());
    }
    Show(0);
  }
  void Show(int i) {
    for (int k = 0; k < (int)pages.size(); ++k) pages[k]->SetActive(k == i);
  }
};

// Frames drawn with page `i` shown (-1: none); the texels the last one sent.
double Frames(Renderer& r, Pages& p, int i, int frames) {
  p.Show(i);
  for (int f = 0; f < frames; ++f) {
    p.tree.RunFrame(1 / 60.0);
    r.DrawScene(p.tree);
  }
  return r.Counts().uploaded_px;
}
}  // namespace

TEST(TextureKeep, APageShownAgainAfterSecondsIsNotSentAgainUnlessTooManyCameBetween) {
  struct Case {
    const char* what;
    int between;      // other pages shown in between
    int frames_each;  // for this many frames each
    bool sent_again;
  };
  const Case cases[] = {
      {"one other page for a second", 1, 60, false},
      {"two other pages for a second each", 2, 60, false},
      // 40 MB of other pictures: more than is kept idle (4 MB).
      {"forty pages", 40, 2, true},
  };
  for (const Case& c : cases) {
    Pages pages(c.between + 1);
    SoftwareScreen screen;
    ASSERT_TRUE(screen.r) << SDL_GetError();
    Renderer renderer(screen.r);
    EXPECT_GT(Frames(renderer, pages, 0, 1), 0) << c.what << ": the first showing sends the picture";
    for (int i = 1; i <= c.between; ++i) Frames(renderer, pages, i, c.frames_each);
    Frames(renderer, pages, -1, 600);  // and ten seconds of nothing
    EXPECT_EQ(Frames(renderer, pages, 0, 1) > 0, c.sent_again) << c.what;
  }
}

TEST(TextureKeep, NothingIsKeptAMinuteUnused) {
  Pages pages(2);
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  Renderer renderer(screen.r);
  Frames(renderer, pages, 0, 1);
  Frames(renderer, pages, -1, 61 * 60);
  EXPECT_GT(Frames(renderer, pages, 0, 1), 0);
}
