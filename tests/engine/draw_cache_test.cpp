// What stood still since the last frame is copied from one picture of it,
// and the screen looks exactly as when everything is drawn afresh.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"
#include "software_screen.h"

using namespace engine;

namespace {


// A world sprite, a full-screen backdrop, a translucent card with a label,
// and a small badge on top: over a screen and a half of drawing.
struct Scene {
  SceneTree tree;
  Camera* cam = nullptr;
  SpriteRenderer* sprite = nullptr;
  Node* card = nullptr;
  UiImage* card_image = nullptr;
  Text* label = nullptr;
  Node* badge = nullptr;
  Scene() {
    Node& cam_node = tree.CreateNode("Camera");
    cam_node.local_position = {0, 0, -10};
    cam = &cam_node.Add<Camera>();
    sprite = &tree.CreateNode("Sprite").Add<SpriteRenderer>();
    sprite->sprite.image = Pattern(120, 90, 1, false);
    sprite->sprite.pixels_per_unit = 30;
    Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiRect>().Fill();
    Picture(canvas, "Backdrop", Sprite{Pattern(270, 480, 2, false)}, {0, 0}, {1080, 1920}).preserve_aspect = false;
    card = &Area(canvas, "Card", {0, 0}, {900, 1300});
    card_image = &Picture(*card, Sprite{Pattern(300, 433, 3, false)});
    card_image->preserve_aspect = false;
    label = &Label(*card, "Title", "STILL", 90, {0, 500}, {800, 120});
    badge = &Picture(canvas, "Badge", Sprite{Pattern(40, 40, 4, true)}, {300, -600}, {120, 120}).node();
    tree.RunFrame(1 / 60.0);
  }
};

struct Change {
  const char* what;
  std::function<void(Scene&)> apply;
};

// Every way a frame can differ from the last one that the screen must show.
std::vector<Change> Changes() {
  return {
      {"a picture's pixels under the top",
       [](Scene& s) {
         Image& img = *s.card_image->sprite.image;
         for (int y = 100; y < 140; ++y)
           for (int x = 20; x < 200; ++x) img.Pixel(x, y)[0] ^= 0x80;
         img.MarkChanged({20, 100, 200, 140});
       }},
      {"a card moved", [](Scene& s) { s.card->Get<UiRect>()->anchored_position.x += 7; }},
      {"a card hidden", [](Scene& s) { s.card->SetActive(false); }},
      {"a tint", [](Scene& s) { s.card_image->color = {1, 0.5f, 0.5f, 0.8f}; }},
      {"a label's text", [](Scene& s) { s.label->text = "MOVED"; }},
      {"the world's sprite moved", [](Scene& s) { s.sprite->node().local_position.x += 0.37f; }},
      {"the background", [](Scene& s) { s.cam->background = {0.3f, 0.5f, 0.2f, 1}; }},
      {"only the top badge moved", [](Scene& s) { s.badge->Get<UiRect>()->anchored_position.y += 11; }},
      {"the world sprite's pixels, in place",
       [](Scene& s) {
         Image& img = *s.sprite->sprite.image;
         img.Pixel(60, 45)[1] ^= 0xff;
         img.MarkChanged({60, 45, 61, 46});
       }},
      {"a draw's order", [](Scene& s) { s.badge->SetSiblingIndex(0); }},
  };
}

// Paints the whole screen one colour no frame draws: what a frame does not
// draw over shows it.
void Scribble(SoftwareScreen& screen) { SDL_FillRect(screen.s, nullptr, SDL_MapRGBA(screen.s->format, 255, 0, 255, 255)); }

bool AllScribbled(const SoftwareScreen& screen) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (screen.At(x, y)[0] != 255 || screen.At(x, y)[1] != 0 || screen.At(x, y)[2] != 255) return false;
  return true;
}
}  // namespace

TEST(DrawCache, EveryFrameLooksAsDrawnAfreshWhateverChanges) {
  std::vector<Change> changes = Changes();
  changes.insert(changes.begin(), {"nothing", [](Scene&) {}});
  for (const Change& c : changes) {
    Scene scene;
    SoftwareScreen kept, fresh;
    ASSERT_TRUE(kept.r && fresh.r) << SDL_GetError();
    Renderer renderer(kept.r);
    // Still frames: the fourth (the third to stand still) fills the cache, the fifth copies it.
    for (int i = 0; i < 5; ++i) renderer.DrawScene(scene.tree);
    EXPECT_EQ(renderer.Counts().calls, 1) << c.what << ": a still screen is one copy";
    for (int frame = 0; frame < 3; ++frame) {
      if (frame == 0) c.apply(scene);
      scene.tree.RunFrame(1 / 60.0);
      renderer.DrawScene(scene.tree);
      Renderer afresh(fresh.r);
      afresh.DrawScene(scene.tree);
      EXPECT_EQ(MaxDifference(kept, fresh), 0) << c.what << ", frame " << frame << " after the change";
    }
  }
}

TEST(DrawCache, WhatMovesOnTopIsDrawnOverTheCopyOfWhatStandsStill) {
  Scene scene;
  SoftwareScreen kept, fresh;
  ASSERT_TRUE(kept.r && fresh.r) << SDL_GetError();
  Renderer renderer(kept.r);
  for (int frame = 0; frame < 8; ++frame) {
    scene.badge->Get<UiRect>()->anchored_position.x = 40.f * frame;
    scene.tree.RunFrame(1 / 60.0);
    renderer.DrawScene(scene.tree);
    Renderer afresh(fresh.r);
    afresh.DrawScene(scene.tree);
    EXPECT_EQ(MaxDifference(kept, fresh), 0) << "frame " << frame;
    const DrawCounts all = afresh.Counts();
    if (frame >= 4) {
      // The copy and the badge; the copy covers the screen once.
      EXPECT_EQ(renderer.Counts().calls, 2) << "frame " << frame;
      EXPECT_LT(renderer.Counts().covered_px, all.covered_px) << "frame " << frame;
    }
  }
}

TEST(DrawCache, LittleToDrawIsNotCached) {
  // Under a screen of drawing, one copy of the screen would cost more.
  Scene scene;
  scene.card->SetActive(false);
  scene.badge->SetActive(false);
  scene.tree.FindByName("Canvas")->SetActive(false);
  SoftwareScreen kept;
  ASSERT_TRUE(kept.r) << SDL_GetError();
  Renderer renderer(kept.r);
  for (int i = 0; i < 6; ++i) renderer.DrawScene(scene.tree);
  EXPECT_EQ(renderer.Counts().calls, 1) << "the sprite itself";
  EXPECT_LT(renderer.Counts().covered_px, 0.5 * kScreenWidth * kScreenHeight);
}

// A screen that keeps its last frame: a frame the same as it is not drawn at
// all, and one that differs in anything is drawn whole.
TEST(KeptFrame, AFrameThatChangedIsDrawnWholeAndAStillOneNotAtAll) {
  for (const Change& c : Changes()) {
    Scene scene;
    SoftwareScreen kept, fresh;
    ASSERT_TRUE(kept.r && fresh.r) << SDL_GetError();
    Renderer renderer(kept.r);
    renderer.KeepUnchanged(true);
    EXPECT_TRUE(renderer.DrawScene(scene.tree)) << c.what << ": the first frame";
    for (int still = 0; still < 2; ++still) {
      scene.tree.RunFrame(1 / 60.0);
      Scribble(kept);
      EXPECT_FALSE(renderer.DrawScene(scene.tree)) << c.what << ": still frame " << still;
      EXPECT_TRUE(renderer.Counts().kept) << c.what;
      EXPECT_EQ(renderer.Counts().calls, 0) << c.what;
      EXPECT_TRUE(AllScribbled(kept)) << c.what << ": a still frame drew on the screen";
    }
    c.apply(scene);
    scene.tree.RunFrame(1 / 60.0);
    Scribble(kept);
    EXPECT_TRUE(renderer.DrawScene(scene.tree)) << c.what << ": changed, yet not drawn";
    EXPECT_FALSE(renderer.Counts().kept) << c.what;
    Renderer afresh(fresh.r);
    afresh.DrawScene(scene.tree);
    EXPECT_EQ(MaxDifference(kept, fresh), 0) << c.what << ": the changed frame";
  }
}

TEST(KeptFrame, OneChangeAmongStillFramesCostsNoMoreThanDrawingItAfresh) {
  // Picking a tab: one frame changes on top of what stands still, and the
  // frames after it are not drawn, so a picture of what stood still would
  // be drawn for nothing.
  Scene scene;
  SoftwareScreen kept, fresh;
  ASSERT_TRUE(kept.r && fresh.r) << SDL_GetError();
  Renderer renderer(kept.r);
  renderer.KeepUnchanged(true);
  for (int change = 0; change < 4; ++change) {
    for (int i = 0; i < 3; ++i) renderer.DrawScene(scene.tree);
    scene.badge->Get<UiRect>()->anchored_position.x += 30;
    scene.tree.RunFrame(1 / 60.0);
    EXPECT_TRUE(renderer.DrawScene(scene.tree)) << "change " << change;
    Renderer afresh(fresh.r);
    afresh.DrawScene(scene.tree);
    EXPECT_LE(renderer.Counts().covered_px, afresh.Counts().covered_px) << "change " << change;
    EXPECT_EQ(MaxDifference(kept, fresh), 0) << "change " << change;
  }
}

TEST(KeptFrame, DrawnAgainWhenTheScreenLostItOrItsScaleChanged) {
  struct Loss {
    const char* what;
    std::function<void(Renderer&, SDL_Renderer*)> apply;
  };
  const Loss losses[] = {
      {"asked to redraw", [](Renderer& r, SDL_Renderer*) { r.Redraw(); }},
      {"the screen's scale", [](Renderer&, SDL_Renderer* sdl) { SDL_RenderSetScale(sdl, 0.5f, 0.5f); }},
  };
  for (const Loss& c : losses) {
    Scene scene;
    SoftwareScreen kept;
    ASSERT_TRUE(kept.r) << SDL_GetError();
    Renderer renderer(kept.r);
    renderer.KeepUnchanged(true);
    renderer.DrawScene(scene.tree);
    EXPECT_FALSE(renderer.DrawScene(scene.tree)) << c.what;
    c.apply(renderer, kept.r);
    Scribble(kept);
    EXPECT_TRUE(renderer.DrawScene(scene.tree)) << c.what;
    EXPECT_FALSE(AllScribbled(kept)) << c.what;
    EXPECT_FALSE(renderer.DrawScene(scene.tree)) << c.what << ": and still again after";
  }
}

TEST(KeptFrame, EveryFrameIsDrawnUnlessAsked) {
  // The headless screenshots draw on a fresh picture each time.
  Scene scene;
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  Renderer renderer(screen.r);
  for (int i = 0; i < 3; ++i) {
    Scribble(screen);
    EXPECT_TRUE(renderer.DrawScene(scene.tree)) << "frame " << i;
    EXPECT_FALSE(AllScribbled(screen)) << "frame " << i;
  }
}

namespace {
// A card: opaque inside, a soft rim, rounded corners (radius 20) clear.
ImagePtr Card(int w, int h) {
  auto img = std::make_shared<Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = std::max({20.f - x, x - (w - 21.f), 0.f}), dy = std::max({20.f - y, y - (h - 21.f), 0.f});
      const float d = std::sqrt(dx * dx + dy * dy) - 20;  // < 0 inside
      uint8_t* p = img->Pixel(x, y);
      p[0] = 60, p[1] = (uint8_t)(40 + y % 50), p[2] = (uint8_t)(50 + x % 60);
      p[3] = (uint8_t)std::clamp((int)std::lround((-d - 1) * 255 / 3), 0, 255);
    }
  return img;
}

bool AllOpaque(const Image& img, const IntRect& r) {
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      if (img.Pixel(x, y)[3] != 255) return false;
  return true;
}

// Pictures drawn in order in screen pixels (origin bottom-left), by the
// game's frame or, for the reference, each at once.
struct Drawn {
  const Image* img;  // null: a fill
  Rect at;
  Color tint = Color::White();
  float turn = 0;
};
class Pictures : public Overlay {
 public:
  std::vector<Drawn> list;
  void Tick(double) override {}
  bool HandlePointer(const PointerEvent&) override { return false; }
  bool Visible() const override { return true; }
  void Draw(Renderer& r) override { DrawAll(r, list); }
  static void DrawAll(Renderer& r, const std::vector<Drawn>& list) {
    for (const Drawn& d : list) {
      if (!d.img) {
        r.FillRect(d.at, d.tint);
      } else if (d.turn != 0) {
        const float c = std::cos(d.turn), s = std::sin(d.turn);
        const Vec2 mid{d.at.x + d.at.w / 2, d.at.y + d.at.h / 2};
        Vec2 q[4];
        const Vec2 off[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
          const Vec2 v{off[k].x * d.at.w / 2, off[k].y * d.at.h / 2};
          q[k] = {mid.x + v.x * c - v.y * s, mid.y + v.x * s + v.y * c};
        }
        r.DrawQuad(d.img, q, d.tint);
      } else {
        r.DrawImage(*d.img, d.at, d.tint);
      }
    }
  }
};
}  // namespace

TEST(OpaqueRect, HoldsOnlyOpaquePixelsAndMostOfACard) {
  struct Case {
    const char* what;
    ImagePtr img;
    double at_least;  // of the picture's area
  };
  auto opaque = std::make_shared<Image>(90, 70);
  for (size_t i = 3; i < opaque->rgba.size(); i += 4) opaque->rgba[i] = 255;
  auto speck = std::make_shared<Image>(*opaque);
  speck->Pixel(60, 20)[3] = 254;  // one clear pixel off the centre
  auto ring = std::make_shared<Image>(*opaque);
  for (int y = 30; y < 40; ++y)
    for (int x = 40; x < 50; ++x) ring->Pixel(x, y)[3] = 0;
  const Case cases[] = {
      {"all opaque", opaque, 1.0},
      {"a card with round corners", Card(300, 400), 0.85},
      {"a clear pixel off the centre", speck, 0.3},
      {"clear in the middle", ring, 0},
      {"clear everywhere", std::make_shared<Image>(50, 50), 0},
  };
  for (const Case& c : cases) {
    const Image& img = *c.img;
    const IntRect r = OpaqueRect(img.Pixel(0, 0), img.width, img.height, img.width * 4u);
    EXPECT_TRUE(AllOpaque(img, r)) << c.what;
    EXPECT_GE((double)r.Area(), c.at_least * img.width * img.height) << c.what;
    if (c.at_least == 0) {
      EXPECT_TRUE(r.Empty()) << c.what;
    }
  }
}

TEST(HiddenDraws, WhatAnOpaqueCardHidesIsNotDrawnAndTheScreenIsTheSame) {
  const ImagePtr card = Card(300, 400), small = Pattern(40, 30, 5, false);
  // Opaque in its upper half only (rows go up from the bottom one).
  const ImagePtr top_half = Card(300, 400);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) top_half->Pixel(x, y)[3] = 0;
  const Rect card_at{300, 600, 600, 800};  // drawn at twice its size
  struct Case {
    const char* what;
    Drawn over;
    Rect under;
    bool hidden;
  };
  const Case cases[] = {
      {"well inside the card", {card.get(), card_at}, {500, 900, 80, 60}, true},
      {"across its edge", {card.get(), card_at}, {280, 900, 80, 60}, false},
      {"in a round corner", {card.get(), card_at}, {302, 602, 20, 20}, false},
      {"on its soft rim, inside its box", {card.get(), card_at}, {302, 900, 8, 40}, false},
      {"under a see-through card", {card.get(), card_at, {1, 1, 1, 0.99f}}, {500, 900, 80, 60}, false},
      {"under a turned card", {card.get(), card_at, Color::White(), 0.3f}, {550, 950, 40, 30}, false},
      {"under the opaque half of a card", {top_half.get(), card_at}, {500, 1100, 80, 60}, true},
      {"under the clear half of a card", {top_half.get(), card_at}, {500, 700, 80, 60}, false},
      {"under an opaque fill", {nullptr, card_at, {0.2f, 0.3f, 0.4f, 1}}, {500, 900, 80, 60}, true},
      {"under a see-through fill", {nullptr, card_at, {0.2f, 0.3f, 0.4f, 0.5f}}, {500, 900, 80, 60}, false},
  };
  for (const Case& c : cases) {
    SoftwareScreen framed, direct;
    ASSERT_TRUE(framed.r && direct.r) << SDL_GetError();
    SceneTree tree;
    Pictures pictures;
    pictures.list = {{small.get(), c.under}, c.over};
    tree.AddOverlay(&pictures);
    Renderer renderer(framed.r);
    renderer.KeepUnchanged(true);
    renderer.DrawScene(tree);
    EXPECT_EQ(renderer.Counts().calls, c.hidden ? 1 : 2) << c.what;
    // Each draw at once, nothing left out.
    Renderer each(direct.r);
    SDL_SetRenderDrawColor(direct.r, 0, 0, 0, 255);
    SDL_RenderClear(direct.r);
    Pictures::DrawAll(each, pictures.list);
    EXPECT_EQ(MaxDifference(framed, direct), 0) << c.what;
    // What moves where it does not show leaves the frame on screen.
    pictures.list[0].at.x += 3;
    EXPECT_EQ(renderer.DrawScene(tree), !c.hidden) << c.what << ", moved";
  }
}
