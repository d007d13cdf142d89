// What stood still since the last frame is copied from one picture of it,
// and the screen looks exactly as when everything is drawn afresh.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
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


// Colour and alpha that vary over the picture, so a misplaced or stale copy shows.
ImagePtr Pattern(int w, int h, int seed, bool opaque) {
  auto img = std::make_shared<Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img->Pixel(x, y);
      p[0] = (uint8_t)(x * 3 + seed * 40);
      p[1] = (uint8_t)(y * 2 + seed * 70);
      p[2] = (uint8_t)((x ^ y) + seed);
      p[3] = opaque ? 255 : (uint8_t)((x + y * 3 + seed * 50) % 256);
    }
  return img;
}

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
}  // namespace

TEST(DrawCache, EveryFrameLooksAsDrawnAfreshWhateverChanges) {
  const Change changes[] = {
      {"nothing", [](Scene&) {}},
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
  };
  for (const Change& c : changes) {
    Scene scene;
    SoftwareScreen kept, fresh;
    ASSERT_TRUE(kept.r && fresh.r) << SDL_GetError();
    Renderer renderer(kept.r);
    // Three still frames: the second fills the cache, the third copies it.
    for (int i = 0; i < 3; ++i) renderer.DrawScene(scene.tree);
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
  for (int frame = 0; frame < 6; ++frame) {
    scene.badge->Get<UiRect>()->anchored_position.x = 40.f * frame;
    scene.tree.RunFrame(1 / 60.0);
    renderer.DrawScene(scene.tree);
    Renderer afresh(fresh.r);
    afresh.DrawScene(scene.tree);
    EXPECT_EQ(MaxDifference(kept, fresh), 0) << "frame " << frame;
    const DrawCounts all = afresh.Counts();
    if (frame >= 2) {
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
  for (int i = 0; i < 4; ++i) renderer.DrawScene(scene.tree);
  EXPECT_EQ(renderer.Counts().calls, 1) << "the sprite itself";
  EXPECT_LT(renderer.Counts().covered_px, 0.5 * kScreenWidth * kScreenHeight);
}
