// Stacked pictures flattened into one: the same screen as drawing each.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/layer_stack.h"
#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "software_screen.h"

using namespace engine;

namespace {
using Rgba = std::array<int, 4>;
using Rgb = std::array<double, 3>;

// Straight-alpha "over", as the screen blends.
Rgb Over(Rgb dst, Rgba src) {
  const double a = src[3] / 255.0;
  for (int c = 0; c < 3; ++c) dst[c] = src[c] * a + dst[c] * (1 - a);
  return dst;
}

Image OnePixel(Rgba p) {
  Image img(1, 1);
  for (int c = 0; c < 4; ++c) img.rgba[c] = (uint8_t)p[c];
  return img;
}

TEST(FlattenLayers, BlendsLikeTheLayersOneByOne) {
  struct Case {
    const char* what;
    std::vector<Rgba> layers;  // bottom first
  };
  const Case cases[] = {
      {"opaque top hides all", {{10, 20, 30, 255}, {200, 100, 50, 255}}},
      {"half over opaque", {{10, 20, 30, 255}, {250, 0, 120, 128}}},
      {"faint over half over nothing", {{0, 0, 0, 0}, {90, 200, 40, 128}, {255, 255, 255, 30}}},
      {"all clear", {{1, 2, 3, 0}, {4, 5, 6, 0}}},
      {"five layers, opaque in the middle", {{9, 9, 9, 255}, {50, 60, 70, 200}, {120, 30, 30, 255}, {0, 0, 255, 60},
                                             {255, 200, 0, 1}}},
      {"rim: two faint layers", {{180, 120, 60, 20}, {60, 40, 20, 40}}},
  };
  const Rgb backgrounds[] = {{0, 0, 0}, {255, 255, 255}, {41, 31, 41}};
  for (const Case& c : cases) {
    std::vector<Image> layers;
    for (Rgba p : c.layers) layers.push_back(OnePixel(p));
    std::vector<const Image*> ptrs;
    for (auto& l : layers) ptrs.push_back(&l);
    Image flat(1, 1);
    FlattenLayers(ptrs, flat, {0, 0, 1, 1});
    Rgba f{flat.rgba[0], flat.rgba[1], flat.rgba[2], flat.rgba[3]};
    for (Rgb bg : backgrounds) {
      Rgb want = bg;
      for (Rgba p : c.layers) want = Over(want, p);
      Rgb got = Over(bg, f);
      // Each layer blended on in 8 bits may round by a level.
      const double levels = (double)c.layers.size() - 1;
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[ch], std::max(1.0, levels)) << c.what << ", channel " << ch;
    }
  }
}

// Pixels side by side in a row, each with its own highest opaque layer (or
// none), come out as each flattened alone.
TEST(FlattenLayers, EachPixelOfARowComesOutAsIfFlattenedAlone) {
  const int w = 37, h = 3, n = 4;
  std::vector<Image> layers;
  uint32_t v = 5;
  for (int k = 0; k < n; ++k) {
    Image img(w, h);
    for (size_t i = 0; i < img.rgba.size(); ++i) {
      v = v * 1664525u + 1013904223u;
      img.rgba[i] = (uint8_t)(v >> 24);
      // Alpha: opaque, clear or anything, about a third each.
      if (i % 4 == 3) img.rgba[i] = (v >> 8) % 3 == 0 ? 255 : (v >> 8) % 3 == 1 ? 0 : img.rgba[i];
    }
    layers.push_back(img);
  }
  std::vector<const Image*> ptrs;
  for (auto& l : layers) ptrs.push_back(&l);
  Image flat(w, h);
  const IntRect r{2, 0, w - 1, h};
  FlattenLayers(ptrs, flat, r);
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      std::vector<Image> alone;
      for (auto& l : layers) {
        const uint8_t* p = l.Pixel(x, y);
        alone.push_back(OnePixel({p[0], p[1], p[2], p[3]}));
      }
      std::vector<const Image*> alone_ptrs;
      for (auto& l : alone) alone_ptrs.push_back(&l);
      Image one(1, 1);
      FlattenLayers(alone_ptrs, one, {0, 0, 1, 1});
      for (int c = 0; c < 4; ++c) ASSERT_EQ(flat.Pixel(x, y)[c], one.rgba[c]) << x << ", " << y << ", channel " << c;
    }
}

TEST(FlattenLayers, WritesOnlyInsideTheRect) {
  Image a(4, 4, {1, 0, 0, 1}), b(4, 4, {0, 0, 1, 0.5f});
  Image out(4, 4, {0, 1, 0, 1});
  FlattenLayers({&a, &b}, out, {1, 1, 3, 2});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y == 1;
      EXPECT_EQ(out.Pixel(x, y)[1], inside ? 0 : 255) << x << "," << y;
    }
}


// A picture with every alpha from clear to opaque, and colour that varies.
ImagePtr Gradient(int seed) {
  auto img = std::make_shared<Image>(64, 48);
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      uint8_t* p = img->Pixel(x, y);
      p[0] = (uint8_t)(x * 4 + seed * 50);
      p[1] = (uint8_t)(y * 5 + seed * 20);
      p[2] = (uint8_t)(x * y + seed);
      p[3] = (uint8_t)((x * 7 + y * 3 + seed * 90) % 256);
    }
  return img;
}


// Three stacked sprites of the same size at the same place, as the candy's layers.
struct Stacked {
  SceneTree tree;
  Camera* cam = nullptr;
  std::vector<SpriteRenderer*> sprites;
  Stacked() {
    Node& cam_node = tree.CreateNode("Camera");
    cam_node.local_position = {0, 0, -10};
    cam = &cam_node.Add<Camera>();
    for (int i = 0; i < 3; ++i) {
      auto& sr = tree.CreateNode("Layer " + std::to_string(i)).Add<SpriteRenderer>();
      sr.sprite.image = Gradient(i);
      sr.sprite.pixels_per_unit = 20;
      sr.sorting_order = i;
      sprites.push_back(&sr);
    }
    tree.RunFrame(1 / 60.0);
  }
  // What drawing the sprites one by one gives: the same quads, in turn.
  void DrawEach(Renderer& reference, SDL_Renderer* r) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    reference.FillRect({0, 0, (float)kScreenWidth, (float)kScreenHeight}, cam->background);
    for (SpriteRenderer* sr : sprites) {
      Vec2 size = sr->sprite.WorldSize();
      Vec2 lo = cam->WorldToScreen({-size.x / 2, -size.y / 2, 0}), hi = cam->WorldToScreen({size.x / 2, size.y / 2, 0});
      reference.DrawImage(*sr->sprite.image, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, Color::White());
    }
  }
};

TEST(FlattenLayers, ASceneOfStackedSpritesLooksAsEachDrawnInTurnAndFollowsCuts) {
  Stacked s;
  SoftwareScreen flat, each;
  ASSERT_TRUE(flat.r && each.r);
  Renderer scene(flat.r), reference(each.r);
  scene.DrawScene(s.tree);
  s.DrawEach(reference, each.r);
  EXPECT_LE(MaxDifference(flat, each), 2);
  EXPECT_EQ(scene.Counts().calls, 1) << "one picture for the three layers, on the clear";

  // A cut through the top two layers: the flattened picture follows it.
  for (int k : {1, 2}) {
    Image& img = *s.sprites[k]->sprite.image;
    for (int y = 10; y < 20; ++y)
      for (int x = 5; x < 40; ++x) img.Pixel(x, y)[3] = 0;
    img.MarkChanged({5, 10, 40, 20});
  }
  scene.DrawScene(s.tree);
  s.DrawEach(reference, each.r);
  EXPECT_LE(MaxDifference(flat, each), 2);
}

TEST(FlattenLayers, AStackGoesInTheFrameItsLayersGoAndTheNextLooksAsEachDrawn) {
  Stacked s;
  SoftwareScreen flat, each;
  ASSERT_TRUE(flat.r && each.r);
  Renderer scene(flat.r), reference(each.r);
  scene.DrawScene(s.tree);
  TakeGonePictures();  // what earlier tests left
  // A new candy in the old one's place: its layers are new pictures, and
  // the old ones are gone with it.
  for (int i = 0; i < 3; ++i) s.sprites[i]->sprite.image = Gradient(i + 3);
  s.tree.RunFrame(1 / 60.0);
  scene.DrawScene(s.tree);
  EXPECT_FALSE(TakeGonePictures().empty()) << "the old stack's flattened picture went in that frame";
  s.DrawEach(reference, each.r);
  EXPECT_LE(MaxDifference(flat, each), 2);
}
}  // namespace

namespace {
// A candy-sized stack of three noisy layers shown smaller than they are, on
// a screen that filters (the window's way: the stack goes up reduced).
struct Candy {
  SceneTree tree;
  std::vector<SpriteRenderer*> layers;
  Candy() {
    Node& cam_node = tree.CreateNode("Camera");
    cam_node.local_position = {0, 0, -10};
    Camera& cam = cam_node.Add<Camera>();
    for (int i = 0; i < 3; ++i) {
      auto img = std::make_shared<Image>(400, 400);
      uint32_t v = 11 + i;
      for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
          v = v * 1664525u + 1013904223u;
          uint8_t* p = img->Pixel(x, y);
          p[0] = (uint8_t)(v >> 24), p[1] = (uint8_t)(v >> 16), p[2] = (uint8_t)(x + y * i);
          p[3] = i == 0 ? 255 : (uint8_t)((x * 3 + y * (i + 1)) % 256);
        }
      auto& sr = tree.CreateNode("Layer " + std::to_string(i)).Add<SpriteRenderer>();
      sr.sprite.image = img;
      sr.sprite.pixels_per_unit = 400 * cam.PixelsPerWorldUnit() / 250;  // shown 250 px wide
      sr.sorting_order = i;
      layers.push_back(&sr);
    }
    tree.RunFrame(1 / 60.0);
  }
  // Ten stamps scattered over the candy, as a crack's: each clears a disc
  // of the top layers and darkens the bottom one, each marked on its own.
  void Crack() {
    const int at[10][3] = {{40, 50, 9},  {330, 60, 12}, {200, 200, 15}, {70, 340, 8},  {350, 350, 11},
                           {120, 150, 6}, {260, 110, 10}, {180, 300, 7}, {300, 240, 13}, {20, 220, 5}};
    for (const auto& [cx, cy, radius] : at)
      for (size_t k = 0; k < layers.size(); ++k) {
        Image& img = *layers[k]->sprite.image;
        for (int y = cy - radius; y <= cy + radius; ++y)
          for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
              uint8_t* p = img.Pixel(x, y);
              if (k == 0) p[0] /= 2, p[1] /= 2;
              else p[3] = 0;
            }
        img.MarkChanged({cx - radius, cy - radius, cx + radius + 1, cy + radius + 1});
      }
  }
};

std::unique_ptr<Renderer> Filtering(SDL_Renderer* r) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  auto renderer = std::make_unique<Renderer>(r);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  return renderer;
}
}  // namespace

TEST(FlattenLayers, ACrackOfScatteredStampsRedoesOnlyItsPartsAndLooksAsDrawnWhole) {
  // Through textures, and drawn only where it changed into a surface that keeps its pixels.
  for (bool only_changes : {false, true}) {
    SCOPED_TRACE(only_changes ? "only changes" : "textures");
    Candy candy;
    SoftwareScreen kept, fresh;
    ASSERT_TRUE(kept.r && fresh.r);
    auto follows = Filtering(kept.r);
    follows->DrawOnlyChanges(only_changes);
    follows->DrawScene(candy.tree);
    const double whole = follows->Counts().uploaded_px;
    ASSERT_GE(whole, 250.0 * 250 * 0.9) << "the candy went up reduced, at about its shown size";
    candy.Crack();
    follows->DrawScene(candy.tree);
    const double parts = follows->Counts().uploaded_px;
    // A renderer that never saw the candy flattens and reduces all of it.
    auto anew = Filtering(fresh.r);
    anew->DrawOnlyChanges(only_changes);
    anew->DrawScene(candy.tree);
    EXPECT_EQ(MaxDifference(kept, fresh), 0);
    EXPECT_GT(parts, 0);
    EXPECT_LT(parts, whole / 4) << "the ten stamps' parts went up, not the candy";
  }
}

#ifdef __linux__
TEST(FlattenLayers, ABigStackComesOutTheSameOnOneHandAsOnTwo) {
  Candy candy;
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  SoftwareScreen one, two;
  ASSERT_TRUE(one.r && two.r);
  cpu_set_t first;
  CPU_ZERO(&first);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &first);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0);
  ASSERT_EQ(UsableCores(), 1);
  Filtering(one.r)->DrawScene(candy.tree);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  Filtering(two.r)->DrawScene(candy.tree);
  EXPECT_EQ(MaxDifference(one, two), 0);
}
#endif
