// Pictures uploaded at the size they are shown: an average of the area under
// each new pixel, and a change redone only where it shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <tuple>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/image.h"
#include "engine/picture_reduce.h"
#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"
#include "software_screen.h"

using namespace engine;

namespace {
std::array<int, 4> At(const std::vector<uint8_t>& px, int w, int x, int y) {
  const uint8_t* p = &px[((size_t)y * w + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Image Noise(int w, int h, uint32_t seed) {
  Image img(w, h);
  uint32_t v = seed;
  for (auto& b : img.rgba) {
    v = v * 1664525u + 1013904223u;
    b = (uint8_t)(v >> 24);
  }
  return img;
}

// Opaque: what shows is the picture itself, whatever is under it.
Image OpaqueNoise(int w, int h, uint32_t seed) {
  Image img = Noise(w, h, seed);
  for (size_t k = 3; k < img.rgba.size(); k += 4) img.rgba[k] = 255;
  return img;
}

// A renderer whose sampling filters, as the window asks.
std::unique_ptr<Renderer> FilteringRenderer(SDL_Renderer* r) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  auto renderer = std::make_unique<Renderer>(r);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  return renderer;
}

// Where a test shows a picture on the screen, in the game's pixels.
struct Place {
  int w, h, left, bottom;
};
void DrawAt(Renderer& renderer, const Image& img, const Place& p) {
  renderer.DrawImage(img, {(float)p.left, (float)p.bottom, (float)p.w, (float)p.h}, Color::White());
}
// Colour channels at `p` that are not the picture's reduction to its size there.
int WrongPixels(const SoftwareScreen& screen, const Image& img, const Place& p) {
  const std::vector<uint8_t> want = ReducePicture(img, p.w, p.h, {0, 0, p.w, p.h});
  int wrong = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* got = screen.At(p.left + x, kScreenHeight - 1 - (p.bottom + y));
      const auto px = At(want, p.w, x, y);
      for (int k = 0; k < 3; ++k) wrong += got[k] != px[k];
    }
  return wrong;
}
void Invert(Image& img, IntRect r) {
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) img.Pixel(x, y)[2] ^= 0xff;
  img.MarkChanged(r);
}

// A camera and a full-screen canvas to put pictures on.
Node& CanvasScene(SceneTree& tree) {
  Node& cam = tree.CreateNode("Camera");
  cam.local_position = {0, 0, -10};
  cam.Add<Camera>();
  Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<Canvas>();
  canvas.Add<UiRect>().Fill();
  return canvas;
}
}  // namespace

TEST(ReducePicture, AveragesTheAreaUnderEachPixelWeightedByAlpha) {
  struct Case {
    const char* what;
    Image src;
    int w, h;
    std::array<int, 4> want;  // the reduced picture's pixel (0, 0)
  };
  Image halves(2, 1);
  halves.Pixel(0, 0)[0] = 255, halves.Pixel(0, 0)[3] = 255;  // opaque red
  halves.Pixel(1, 0)[1] = 255;                                // clear green
  Image thirds(3, 1);
  for (int x = 0; x < 3; ++x) thirds.Pixel(x, 0)[3] = 255;
  thirds.Pixel(0, 0)[2] = 240, thirds.Pixel(1, 0)[2] = 60;
  const Case cases[] = {
      {"one colour stays that colour", Image(8, 6, {0.2f, 0.4f, 0.6f, 1}), 3, 2, {51, 102, 153, 255}},
      {"a clear pixel lends no colour, only its clearness", halves, 1, 1, {255, 0, 0, 128}},
      // Three pixels into two: the first new pixel holds one and a half of them.
      {"a pixel split between two new ones counts by the part each covers", thirds, 2, 1, {0, 0, 180, 255}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> px = ReducePicture(c.src, c.w, c.h, {0, 0, c.w, c.h});
    ASSERT_EQ(px.size(), (size_t)c.w * c.h * 4) << c.what;
    auto got = At(px, c.w, 0, 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.want[k], 1) << c.what << ", channel " << k;
  }
}

// The plain definition, pixel by pixel in doubles: each new pixel's share
// of every source pixel, colour weighted by alpha.
std::vector<uint8_t> ReferenceReduce(const Image& src, int w, int h) {
  std::vector<uint8_t> out((size_t)w * h * 4);
  const double sx = (double)src.width / w, sy = (double)src.height / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double c[3] = {0, 0, 0}, alpha = 0, area = 0;
      for (int j = (int)(y * sy); j < src.height && j < (y + 1) * sy; ++j)
        for (int i = (int)(x * sx); i < src.width && i < (x + 1) * sx; ++i) {
          const double wgt = (std::min((x + 1) * sx, i + 1.0) - std::max(x * sx, (double)i)) *
                             (std::min((y + 1) * sy, j + 1.0) - std::max(y * sy, (double)j));
          const uint8_t* p = src.Pixel(i, j);
          for (int k = 0; k < 3; ++k) c[k] += p[k] * p[3] * wgt;
          alpha += p[3] * wgt;
          area += wgt;
        }
      uint8_t* o = &out[((size_t)y * w + x) * 4];
      for (int k = 0; k < 3; ++k) o[k] = alpha > 0 ? (uint8_t)std::lround(c[k] / alpha) : 0;
      o[3] = (uint8_t)std::lround(alpha / area);
    }
  return out;
}

// Noise in a disc whose edge fades out over a few pixels, clear outside:
// the candy's layers, with every alpha from 0 to 255 somewhere.
Image SoftDisc(int size, uint32_t seed) {
  Image img = Noise(size, size, seed);
  const float r = size * 0.45f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - size / 2.f, y + 0.5f - size / 2.f);
      img.Pixel(x, y)[3] = (uint8_t)std::lround(255 * std::clamp((r - d) / 4, 0.f, 1.f));
    }
  return img;
}

TEST(ReducePicture, GivesThePlainAverageAtAnySize) {
  struct Case {
    const char* what;
    Image src;
    std::vector<std::array<int, 2>> sizes;
  };
  const Case cases[] = {
      // One to five taps a pixel along each axis, and a whole row or column into one.
      {"noise", Noise(97, 61, 11), {{40, 29}, {96, 60}, {1, 1}, {97, 1}, {13, 61}, {48, 30}, {19, 12}}},
      // As the candy (528 to 461), a plate (640 to 500) and a small icon are shown.
      {"a soft-edged disc", SoftDisc(132, 3), {{115, 115}, {103, 103}, {13, 13}, {131, 64}}},
  };
  for (const Case& c : cases)
    for (auto [w, h] : c.sizes) {
      const std::vector<uint8_t> got = ReducePicture(c.src, w, h, {0, 0, w, h}), want = ReferenceReduce(c.src, w, h);
      int worst = 0, off = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        worst = std::max(worst, std::abs(got[i] - want[i]));
        off += got[i] != want[i];
      }
      // A level off only where the exact value sits on a rounding edge.
      EXPECT_LE(worst, 1) << c.what << ", " << w << " x " << h;
      EXPECT_LE(off, (int)got.size() / 100) << c.what << ", " << w << " x " << h;
    }
}

TEST(ReducePicture, APartIsThePixelsOfTheWholeAndAChangeShowsOnlyInItsPart) {
  Image src = Noise(97, 61, 7);
  const int w = 40, h = 29;
  const std::vector<uint8_t> whole = ReducePicture(src, w, h, {0, 0, w, h});
  const IntRect parts[] = {{0, 0, w, h}, {3, 5, 17, 11}, {39, 28, 40, 29}, {10, 0, 11, h}};
  for (const IntRect& r : parts) {
    const std::vector<uint8_t> part = ReducePicture(src, w, h, r);
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x)
        EXPECT_EQ(At(part, r.Width(), x - r.x0, y - r.y0), At(whole, w, x, y)) << x << "," << y;
  }
  const IntRect changes[] = {{0, 0, 1, 1}, {50, 20, 53, 27}, {96, 60, 97, 61}, {12, 3, 80, 4}};
  for (const IntRect& c : changes) {
    Image changed = src;
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x)
        for (int k = 0; k < 4; ++k) changed.Pixel(x, y)[k] ^= 0x5a;
    const std::vector<uint8_t> after = ReducePicture(changed, w, h, {0, 0, w, h});
    const IntRect shown = ReducedPart(src, w, h, c);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (At(after, w, x, y) == At(whole, w, x, y)) continue;
        ++differ;
        EXPECT_TRUE(x >= shown.x0 && x < shown.x1 && y >= shown.y0 && y < shown.y1)
            << "pixel " << x << "," << y << " changed outside the part";
      }
    EXPECT_GT(differ, 0) << "the change shows somewhere";
  }
}

TEST(ReducePicture, AWindowThatFiltersShowsASmallerPictureAsItsReductionAndFollowsItsChanges) {
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  const auto owned = FilteringRenderer(screen.r);
  Renderer& renderer = *owned;
  Image img = OpaqueNoise(230, 170, 3);
  const int w = 100, h = 74, left = 300, bottom = 500;
  auto check = [&](const char* when) {
    SDL_SetRenderDrawColor(screen.r, 0, 0, 0, 255);
    SDL_RenderClear(screen.r);
    renderer.DrawImage(img, {(float)left, (float)bottom, (float)w, (float)h}, Color::White());
    SDL_RenderPresent(screen.r);
    const std::vector<uint8_t> want = ReducePicture(img, w, h, {0, 0, w, h});
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* got = screen.At(left + x, kScreenHeight - 1 - (bottom + y));
        const auto px = At(want, w, x, y);
        for (int k = 0; k < 3; ++k) wrong += got[k] != px[k];
      }
    EXPECT_EQ(wrong, 0) << when;
  };
  check("first drawn");
  for (int y = 40; y < 52; ++y)
    for (int x = 100; x < 171; ++x) img.Pixel(x, y)[1] ^= 0xff;
  img.MarkChanged({100, 40, 171, 52});
  check("after a change to part of it");
}

TEST(ReducePicture, APictureShownAtTwoSizesFollowsEveryChangeAtBothWhicheverTookItFirst) {
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  const auto owned = FilteringRenderer(screen.r);
  Renderer& renderer = *owned;
  Image img = OpaqueNoise(230, 170, 5);
  const Place big{150, 110, 100, 300}, small{60, 44, 600, 300};
  auto draw = [&](const Place& p) { DrawAt(renderer, img, p); };
  auto wrong_at = [&](const Place& p) { return WrongPixels(screen, img, p); };
  auto change = [&](IntRect r) { Invert(img, r); };
  draw(big), draw(small);
  // The big one follows the first change alone and clears it; the small one,
  // drawn again only after a second change, must still show the first.
  change({10, 10, 60, 40});
  draw(big);
  change({150, 100, 200, 160});
  SDL_RenderClear(screen.r);
  draw(small), draw(big);
  SDL_RenderPresent(screen.r);
  EXPECT_EQ(wrong_at(big), 0);
  EXPECT_EQ(wrong_at(small), 0);
}

TEST(ReducePicture, TwoScreensShowingOnePictureEachFollowEveryChangeWhicheverTookItFirst) {
  // The window and a screenshot's screen may both show a picture.
  SoftwareScreen a, b;
  ASSERT_TRUE(a.r && b.r) << SDL_GetError();
  const auto on_a = FilteringRenderer(a.r), on_b = FilteringRenderer(b.r);
  Image img = OpaqueNoise(230, 170, 6);
  // Shown smaller, and at its size: both ways a picture goes up.
  for (const Place p : {Place{150, 110, 100, 300}, Place{230, 170, 500, 300}}) {
    SCOPED_TRACE(p.w);
    auto show = [&](Renderer& r, SoftwareScreen& s) {
      SDL_RenderClear(s.r);
      DrawAt(r, img, p);
      SDL_RenderPresent(s.r);
    };
    show(*on_a, a), show(*on_b, b);
    Invert(img, {10, 10, 60, 40});
    show(*on_a, a);  // takes the first change alone
    Invert(img, {150, 100, 200, 160});
    show(*on_b, b);
    show(*on_a, a);
    if (p.w < img.width) {
      EXPECT_EQ(WrongPixels(b, img, p), 0);
      EXPECT_EQ(WrongPixels(a, img, p), 0);
    } else {
      for (SoftwareScreen* s : {&a, &b})
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x)
            ASSERT_EQ(0, std::memcmp(s->At(p.left + x, kScreenHeight - 1 - (p.bottom + y)), img.Pixel(x, y), 3))
                << "at " << x << "," << y << (s == &a ? " on a" : " on b");
    }
  }
}

TEST(ReducePicture, ManyNewPicturesInOneFrameShowSampledUntilLaterFramesAverageThem) {
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  const auto owned = FilteringRenderer(screen.r);
  Renderer& renderer = *owned;
  SceneTree tree;
  Node& canvas = CanvasScene(tree);
  // A backdrop, so the still screen is worth caching.
  Picture(canvas, "Backdrop", Sprite{std::make_shared<Image>(270, 480, Color{0.2f, 0.3f, 0.4f, 1})}, {0, 0}, {1080, 1920});
  // Four plates' worth of new pictures, each shown at under half its size.
  constexpr int kCount = 4, kSize = 300;
  std::vector<std::shared_ptr<Image>> images;
  std::vector<UiRect*> rects;
  for (int i = 0; i < kCount; ++i) {
    auto img = std::make_shared<Image>(OpaqueNoise(640, 640, 20 + i));
    images.push_back(img);
    Node& n = Picture(canvas, "P" + std::to_string(i), Sprite{img}, {-200.f + 400 * (i % 2), -400.f + 800 * (i / 2)},
                      {kSize, kSize}).node();
    rects.push_back(n.Get<UiRect>());
  }
  // What picture i shows: 2 = its average, 1 = sampled, 0 = anything else.
  auto shown = [&](int i) {
    const Rect d = rects[i]->DrawnRect();
    const std::vector<uint8_t> avg = ReducePicture(*images[i], kSize, kSize, {0, 0, kSize, kSize}),
                               sampled = SamplePicture(*images[i], kSize, kSize);
    bool is_avg = true, is_sampled = true;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint8_t* got = screen.At((int)d.x + x, kScreenHeight - 1 - ((int)d.y + y));
        for (int k = 0; k < 3; ++k) {
          is_avg = is_avg && got[k] == avg[((size_t)y * kSize + x) * 4 + k];
          is_sampled = is_sampled && got[k] == sampled[((size_t)y * kSize + x) * 4 + k];
        }
      }
    return is_avg ? 2 : is_sampled ? 1 : 0;
  };
  int frames = 0, averaged = 0;
  while (averaged < kCount && frames < 10) {
    tree.RunFrame(1 / 60.0);
    renderer.DrawScene(tree);
    ++frames;
    averaged = 0;
    for (int i = 0; i < kCount; ++i) {
      const int s = shown(i);
      EXPECT_NE(s, 0) << "picture " << i << ", frame " << frames;
      averaged += s == 2;
    }
    if (frames == 1) {
      EXPECT_GE(averaged, 1) << "the first frame averages one at least";
      EXPECT_LT(averaged, kCount) << "and leaves the rest for later";
    }
  }
  EXPECT_EQ(averaged, kCount) << "after " << frames << " frames";
  // Still frames come from the draw cache: it holds the averages, not the samples.
  for (int f = 0; f < 3; ++f) {
    tree.RunFrame(1 / 60.0);
    renderer.DrawScene(tree);
  }
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(shown(i), 2) << "picture " << i << " once still";
}

TEST(ReducePicture, APictureWhoseSizeMovesIsNotMadeAnewAtEachSizeAndIsOnceItHoldsStill) {
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  const auto owned = FilteringRenderer(screen.r);
  Renderer& renderer = *owned;
  SceneTree tree;
  Node& canvas = CanvasScene(tree);
  auto img = std::make_shared<Image>(OpaqueNoise(400, 400, 9));
  // One picture growing as a card pops in, and one shown at two sizes at once.
  UiRect& popping = *Picture(canvas, "Pop", Sprite{img}, {-250, 0}, {200, 200}).node().Get<UiRect>();
  auto twice = std::make_shared<Image>(OpaqueNoise(300, 300, 4));
  UiRect& big = *Picture(canvas, "Big", Sprite{twice}, {250, 300}, {250, 250}).node().Get<UiRect>();
  UiRect& small = *Picture(canvas, "Small", Sprite{twice}, {250, -300}, {100, 100}).node().Get<UiRect>();
  auto frame = [&] {
    tree.RunFrame(1 / 60.0);
    renderer.DrawScene(tree);
    SDL_RenderPresent(screen.r);
    return renderer.Counts().uploaded_px;
  };
  auto shows_reduction = [&](const UiRect& rect, const Image& src) {
    const Rect d = rect.DrawnRect();
    const int w = (int)d.w, h = (int)d.h;
    const std::vector<uint8_t> want = ReducePicture(src, w, h, {0, 0, w, h});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k)
          if (screen.At((int)d.x + x, kScreenHeight - 1 - ((int)d.y + y))[k] != want[((size_t)y * w + x) * 4 + k])
            return false;
    return true;
  };
  frame();
  double sent = 0;
  for (int i = 1; i <= 12; ++i) {
    popping.size_delta = {200.f + 10 * i, 200.f + 10 * i};
    const double texels = frame();
    if (i >= 3) sent += texels;
  }
  EXPECT_EQ(sent, 0) << "nothing is made again while the size moves";
  frame();
  frame();
  EXPECT_TRUE(shows_reduction(popping, *img)) << "held still, it shows its reduction";
  EXPECT_TRUE(shows_reduction(big, *twice));
  EXPECT_TRUE(shows_reduction(small, *twice));
}

TEST(ReducePicture, APoppedCardsStandInDoesNotPushOutWhatAScreenShowsAgain) {
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  const auto owned = FilteringRenderer(screen.r);
  Renderer& renderer = *owned;
  SceneTree tree;
  Node& canvas = CanvasScene(tree);
  // A plate under the play, and a big card that pops in over it: while its
  // size moves the card is drawn from its whole texture (4.8 MB), more than
  // the idle textures kept.
  auto plate = std::make_shared<Image>(OpaqueNoise(640, 640, 1));
  Node& plate_node = Picture(canvas, "Plate", Sprite{plate}, {0, 0}, {500, 500}).node();
  auto card = std::make_shared<Image>(OpaqueNoise(1100, 1100, 2));
  Node& card_node = Picture(canvas, "Card", Sprite{card}, {0, 0}, {600, 600}).node();
  UiRect& card_rect = *card_node.Get<UiRect>();
  auto frame = [&] {
    tree.RunFrame(1 / 60.0);
    renderer.DrawScene(tree);
    return renderer.Counts().uploaded_px;
  };
  card_node.SetActive(false);
  frame();
  frame();
  plate_node.SetActive(false);  // covered: not drawn
  card_node.SetActive(true);
  for (int i = 0; i < 12; ++i) {
    card_rect.size_delta = {600.f + 30 * i, 600.f + 30 * i};
    frame();
  }
  for (int i = 0; i < 5; ++i) frame();  // the card holds still
  card_node.SetActive(false);
  plate_node.SetActive(true);
  EXPECT_EQ(frame(), 0) << "the plate comes back without being made again";
}

TEST(ReducePicture, PicturesFirstShownTogetherArePaintedOnceEachAndLookAsIfPaintedInTurn) {
  // A tab of new skins: pictures painted when first drawn, some shown
  // smaller than made, one twice, overlapping in a known order.
  constexpr int kCount = 7;
  std::atomic<int> paints{0};
  auto painter = [&paints](int i) {
    return [&paints, i](Image& img) {
      ++paints;
      uint32_t v = 77 + i;
      for (auto& b : img.rgba) b = (uint8_t)((v = v * 1664525u + 1013904223u) >> 24);
      for (size_t k = 3; k < img.rgba.size(); k += 4) img.rgba[k] = (uint8_t)(128 + 16 * i);
    };
  };
  SoftwareScreen later_screen, at_once_screen;
  ASSERT_TRUE(later_screen.r && at_once_screen.r) << SDL_GetError();
  const auto later_owned = FilteringRenderer(later_screen.r), at_once_owned = FilteringRenderer(at_once_screen.r);
  SceneTree later_tree, at_once_tree;
  Node& later = CanvasScene(later_tree);
  Node& at_once = CanvasScene(at_once_tree);
  for (int i = 0; i < kCount; ++i) {
    const int size = 200 + 40 * i;
    auto pending = Image::Repaintable(size, size, painter(i));  // gives up its pixels once up
    auto painted = std::make_shared<Image>(size, size);
    painter(i)(*painted);
    const Vec2 at{-300.f + 90 * i, -200.f + 60 * i}, shown{150.f + 30 * i, 150.f + 30 * i};
    Picture(later, "P" + std::to_string(i), Sprite{pending}, at, shown);
    Picture(at_once, "P" + std::to_string(i), Sprite{painted}, at, shown);
    if (i == 3) {
      Picture(later, "Again", Sprite{pending}, {300, 500}, {size * 1.f, size * 1.f});
      Picture(at_once, "Again", Sprite{painted}, {300, 500}, {size * 1.f, size * 1.f});
    }
  }
  paints = 0;
  for (auto [tree, renderer, screen] : {std::tuple{&later_tree, later_owned.get(), &later_screen},
                                        std::tuple{&at_once_tree, at_once_owned.get(), &at_once_screen}}) {
    tree->RunFrame(1 / 60.0);
    SDL_SetRenderDrawColor(screen->r, 0, 0, 0, 255);
    SDL_RenderClear(screen->r);
    renderer->DrawScene(*tree);
    SDL_RenderPresent(screen->r);
  }
  EXPECT_EQ(paints.load(), kCount) << "each picture painted once, the one shown twice too";
  EXPECT_EQ(MaxDifference(later_screen, at_once_screen), 0);
}

TEST(ReducePicture, APictureUpOnTheScreenIsNotPaintedAgainToBeDrawnAgain) {
  SoftwareScreen screen;
  ASSERT_TRUE(screen.r) << SDL_GetError();
  const auto owned = FilteringRenderer(screen.r);
  SceneTree tree;
  Node& canvas = CanvasScene(tree);
  int paints = 0;
  auto paint = [&paints](Image& img) {
    ++paints;
    std::fill(img.rgba.begin(), img.rgba.end(), (uint8_t)200);
  };
  // Shown smaller than made, and at its size: both give up their pixels once up.
  Picture(canvas, "Smaller", Sprite{Image::Repaintable(400, 400, paint)}, {-250, 0}, {200, 200});
  Picture(canvas, "AtSize", Sprite{Image::Repaintable(300, 300, paint)}, {250, 0}, {300, 300});
  for (int f = 0; f < 4; ++f) {
    tree.RunFrame(1 / 60.0);
    owned->DrawScene(tree);
  }
  EXPECT_EQ(paints, 2) << "each painted once, for its first frame";
}

TEST(ReducePicture, APartOfAPictureNotPaintedYetShowsOnlyThatPart) {
  // A bar filled halfway, its picture painted at the frame's end: the part
  // must not become the whole picture squeezed into the part's place.
  auto halves = [](Image& img) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t* p = img.Pixel(x, y);
        p[0] = x < img.width / 2 ? 255 : 0;
        p[1] = x < img.width / 2 ? 0 : 255;
        p[2] = 0;
        p[3] = 255;
      }
  };
  auto painted = std::make_shared<Image>(400, 400);
  halves(*painted);
  SoftwareScreen later_screen, at_once_screen;
  ASSERT_TRUE(later_screen.r && at_once_screen.r) << SDL_GetError();
  const auto later_owned = FilteringRenderer(later_screen.r), at_once_owned = FilteringRenderer(at_once_screen.r);
  SceneTree later_tree, at_once_tree;
  for (auto [tree, img] : {std::pair{&later_tree, Image::PaintedWhenDrawn(400, 400, halves)},
                           std::pair{&at_once_tree, painted}}) {
    UiImage& bar = Picture(CanvasScene(*tree), "Bar", Sprite{img}, {0, 0}, {400, 400});
    bar.preserve_aspect = false;
    bar.filled = true;
    bar.fill_amount = 0.5f;
  }
  for (auto [tree, renderer, screen] : {std::tuple{&later_tree, later_owned.get(), &later_screen},
                                        std::tuple{&at_once_tree, at_once_owned.get(), &at_once_screen}}) {
    tree->RunFrame(1 / 60.0);
    SDL_SetRenderDrawColor(screen->r, 0, 0, 0, 255);
    SDL_RenderClear(screen->r);
    renderer->DrawScene(*tree);
    SDL_RenderPresent(screen->r);
  }
  EXPECT_EQ(MaxDifference(later_screen, at_once_screen), 0);
}
