// Pictures painted when first drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/image.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "tests/engine/software_screen.h"

using namespace engine;

namespace {
// Checks when a picture's painter runs, how often and on which thread, and that the pixels it
// leaves reach the screen and any copy. The painters here count their calls through a reference or
// a captured object, so the counter has to outlive the picture. Tests draw into software surfaces
// and read the bytes back, or compare with a second picture painted in place. In between, the
// rectangles that record changes are checked against a brute-force test of coverage and overlap.
// The last tests paint ahead on another thread, some with a gate that holds the painter halfway so
// that the order of events is certain.
ImagePtr Counted(int& paints) {
  return Image::PaintedWhenDrawn(8, 6, [&paints](Image& img) {
    ++paints;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t* p = img.Pixel(x, y);
        p[0] = 200, p[1] = (uint8_t)(x * 30), p[2] = 10, p[3] = 255;
      }
  });
}

TEST(PaintedWhenDrawn, IsPaintedOnceAtTheFirstDrawAndShowsItsPixels) {
  int paints = 0;
  ImagePtr img = Counted(paints);
  EXPECT_TRUE(img->Pending());
  EXPECT_TRUE(img->rgba.empty()) << "no pixels held before it is shown";
  EXPECT_EQ(paints, 0);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_TRUE(s);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  ASSERT_TRUE(sdl);
  {
    Renderer r(sdl);
    // Heights count from the bottom of the screen, so a picture 6 high placed at kScreenHeight - 6
    // fills the top rows, which are the first rows of the surface. The second frame would raise
    // the count to 2 if drawing painted again.
    for (int frame = 0; frame < 2; ++frame) r.DrawImage(*img, {0, kScreenHeight - 6.f, 8, 6}, Color::White());
    SDL_RenderPresent(sdl);
  }
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(img->Pending());
  const uint8_t* top_left = (const uint8_t*)s->pixels + 3 * 4;  // x = 3 of the top row
  EXPECT_EQ(top_left[0], 200);
  // Green is x * 30, so column 3 holds 90; a picture shifted by one column would give 60 or 120.
  EXPECT_EQ(top_left[1], 90);
  // The software renderer draws into the surface, so it goes first; the Renderer built on it has
  // already ended with the block above.
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
}

// A software screen of the game's size, drawn into by a renderer.
struct Screen {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  // Made from the surface, so it must stay declared after it: members are initialized in the order
  // of their declaration. A failure of either step leaves this null, which is why tests assert on
  // it alone before they draw or call At.
  SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  ~Screen() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }
  const uint8_t* At(int x, int y_from_top) const {
    // Rows are stepped by the pitch, since SDL may pad a row beyond its width * 4 bytes.
    return (const uint8_t*)surface->pixels + (size_t)y_from_top * surface->pitch + (size_t)x * 4;
  }
};

// Paints the same pattern as Counted. Green wraps once a picture is wider than 8 (column 9 gives
// 270, stored as 14), so tests with larger sizes compare red and blue, which are the same
// everywhere.
ImagePtr CountedRepaintable(int& paints, int w = 8, int h = 6) {
  return Image::Repaintable(w, h, [&paints](Image& img) {
    ++paints;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t* p = img.Pixel(x, y);
        p[0] = 200, p[1] = (uint8_t)(x * 30), p[2] = 10, p[3] = 255;
      }
  });
}

TEST(Repaintable, GoesOnceOnTheScreenAndIsPaintedAgainTheSameWhenRead) {
  int paints = 0;
  ImagePtr img = CountedRepaintable(paints);
  Screen screen;
  ASSERT_TRUE(screen.sdl);
  uint64_t version = 0;
  {
    Renderer r(screen.sdl);
    r.DrawImage(*img, {0, kScreenHeight - 6.f, 8, 6}, Color::White());
    EXPECT_TRUE(img->rgba.empty()) << "the screen holds the pixels: the picture's own are freed";
    EXPECT_TRUE(img->Pending());
    // Noted after the first draw, to show below that painting the same pixels again for a reader
    // does not count as a change.
    version = img->version;
    for (int frame = 0; frame < 3; ++frame) r.DrawImage(*img, {0, kScreenHeight - 6.f, 8, 6}, Color::White());
    EXPECT_EQ(paints, 1) << "drawn again from its texture, not painted again";
    SDL_RenderPresent(screen.sdl);
  }
  EXPECT_EQ(screen.At(3, 0)[1], 90);
  // Read again: the same pixels, and nothing the screen must upload anew.
  Image copy(*img);
  // The copy needs pixels the source no longer holds, so copying runs the painter a second time.
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(copy.Pixel(5, 2)[1], 150);
  EXPECT_EQ(img->version, version);
  EXPECT_FALSE(copy.CanRepaint()) << "a copy may be changed: it keeps its pixels";
}

TEST(Repaintable, ShownSmallerItGoesToo) {
  // Where the screen filters, a large picture shown smaller goes up reduced.
  const char* was = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  // Copied into a string because SDL may free the old value when the hint is set again.
  const std::string old = was ? was : "";
  // Set before the renderer is made and put back before the checks: hints belong to the whole
  // process, so later tests would be drawn with filtering too.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  int paints = 0;
  ImagePtr img = CountedRepaintable(paints, 200, 200);
  Screen screen;
  ASSERT_TRUE(screen.sdl);
  {
    Renderer r(screen.sdl);
    // Half size, at the top left: screen rows and columns 0 to 99 are covered, so the pixel read
    // at (10, 10) lies well inside.
    r.DrawImage(*img, {0, kScreenHeight - 100.f, 100, 100}, Color::White());
    SDL_RenderPresent(screen.sdl);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, old.c_str());
  EXPECT_TRUE(img->rgba.empty());
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(screen.At(10, 10)[0], 200);
  EXPECT_EQ(screen.At(10, 10)[2], 10);
}

TEST(GonePictures, APictureOnTheScreenIsToldWhenItGoesAndNoOther) {
  TakeGonePictures();  // what earlier tests left
  Screen screen;
  ASSERT_TRUE(screen.sdl);
  Renderer r(screen.sdl);
  uint64_t shown_uid = 0, unshown_uid = 0;
  {
    Image shown(4, 4, Color::White()), unshown(4, 4, Color::White());
    // The ids are copied out because both pictures are destroyed at the end of this block, while
    // the renderer that drew one of them lives on.
    shown_uid = shown.uid, unshown_uid = unshown.uid;
    r.DrawImage(shown, {0, 0, 4, 4}, Color::White());
  }
  const std::vector<uint64_t> gone = TakeGonePictures();
  EXPECT_NE(std::find(gone.begin(), gone.end(), shown_uid), gone.end());
  EXPECT_EQ(std::find(gone.begin(), gone.end(), unshown_uid), gone.end());
  EXPECT_TRUE(TakeGonePictures().empty()) << "each is told once";
}

TEST(PaintedWhenDrawn, KeepsItsPixelsOnceShown) {
  // Its painter may run once only (a picture painted aside, handed over).
  int paints = 0;
  ImagePtr img = Counted(paints);
  Screen screen;
  ASSERT_TRUE(screen.sdl);
  {
    Renderer r(screen.sdl);
    r.DrawImage(*img, {0, kScreenHeight - 6.f, 8, 6}, Color::White());
  }
  // Asks for the pixels to go; a picture that can't be repainted must refuse, or its later readers
  // would have nothing to read.
  img->DropPixels();
  EXPECT_EQ(img->rgba.size(), 8u * 6 * 4);
  EXPECT_FALSE(img->Pending());
  EXPECT_EQ(paints, 1);
}

TEST(PaintedWhenDrawn, ACopyHasThePixels) {
  int paints = 0;
  ImagePtr img = Counted(paints);
  Image copy(*img);
  EXPECT_EQ(paints, 1);
  ASSERT_EQ(copy.rgba.size(), 8u * 6 * 4);
  EXPECT_EQ(copy.Pixel(5, 2)[1], 150);
  Image assigned;
  int more = 0;
  // The picture copied from is a temporary that dies at the end of this statement, so the
  // assignment has to paint it and take the pixels, not put the painting off.
  assigned = *Counted(more);
  EXPECT_EQ(more, 1);
  EXPECT_FALSE(assigned.Pending());
  EXPECT_EQ(assigned.Pixel(2, 0)[1], 60);
}
}  // namespace

namespace {
// Whether every pixel of `r` lies in one of `parts`.
bool Covers(const ChangedParts& parts, const IntRect& r) {
  // Checks pixel by pixel, slow but independent of how the parts were merged. Rectangles leave out
  // their right and bottom edges, and an empty one counts as covered.
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      bool in = false;
      for (const IntRect& p : parts) in = in || (x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1);
      if (!in) return false;
    }
  return true;
}
bool Apart(const ChangedParts& parts) {
  // Each pair is compared once. The strict comparisons let parts share an edge: {0, 0, 10, 10} and
  // {10, 0, 20, 10} have no pixel in common.
  for (const IntRect* a = parts.begin(); a != parts.end(); ++a)
    for (const IntRect* b = a + 1; b != parts.end(); ++b)
      if (a->x0 < b->x1 && b->x0 < a->x1 && a->y0 < b->y1 && b->y0 < a->y1) return false;
  return true;
}
}  // namespace

TEST(ChangedParts, KeepsFarStampsApartAndMergesNearOnes) {
  struct Case {
    const char* what;
    std::vector<IntRect> added;
    std::vector<IntRect> want;  // in any order
  };
  // The near pair covers 2000 + 2000 pixels and its union 100 * 45 = 4500, so merging wastes 500;
  // the far pair's union would be 168100 pixels for 200 changed. In the last case {40, 0, 110, 50}
  // first joins the part ending at 50, and that union, now reaching 110, overlaps the one starting
  // at 100.
  const Case cases[] = {
      {"one", {{10, 10, 20, 20}}, {{10, 10, 20, 20}}},
      {"empty ones are nothing", {{5, 5, 5, 9}, {3, 3, 1, 1}}, {}},
      {"far apart stay apart", {{0, 0, 10, 10}, {400, 400, 410, 410}}, {{0, 0, 10, 10}, {400, 400, 410, 410}}},
      {"overlapping merge", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},
      {"touching merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"a near one merges: its union wastes little", {{0, 0, 100, 20}, {0, 25, 100, 45}}, {{0, 0, 100, 45}}},
      {"a merge that comes to meet a third takes it too",
       {{0, 0, 50, 50}, {100, 0, 150, 50}, {300, 300, 310, 310}, {40, 0, 110, 50}},
       {{0, 0, 150, 50}, {300, 300, 310, 310}}},
  };
  Case full{"past the count, a stamp joins the part it grows least", {}, {}};
  // Built from kMost so the case still fills every place if the limit changes. The gaps of 150
  // between squares of 50 are wide enough that none merge.
  for (int i = 0; i < ChangedParts::kMost; ++i) full.added.push_back({i * 200, 0, i * 200 + 50, 50});
  full.want = full.added;
  // Starts 50 past the end of the last square. Joining that one widens it from 50 to 150, a growth
  // of 5000 pixels; the square before it would have to grow to 350 wide. So only the last wanted
  // part changes.
  full.added.push_back({ChangedParts::kMost * 200 - 100, 0, ChangedParts::kMost * 200 - 50, 50});
  full.want.back().x1 = ChangedParts::kMost * 200 - 50;
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back(full);
  for (const Case& c : all) {
    ChangedParts parts;
    for (const IntRect& r : c.added) parts.Add(r);
    std::vector<IntRect> got(parts.begin(), parts.end());
    // The order of the parts is not promised, so both lists are sorted by their corners before
    // they are compared.
    auto less = [](const IntRect& a, const IntRect& b) {
      return std::tie(a.x0, a.y0, a.x1, a.y1) < std::tie(b.x0, b.y0, b.x1, b.y1);
    };
    std::vector<IntRect> want = c.want;
    std::sort(got.begin(), got.end(), less);
    std::sort(want.begin(), want.end(), less);
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(ChangedParts, PastItsCountStillCoversEveryChangeWithPartsApart) {
  // Stamps scattered over a candy-sized picture, many more than the count.
  uint32_t v = 7;
  auto next = [&v](int n) {
    // A fixed start and unsigned wraparound give the same stamps on every run, so a failing round
    // can be repeated. The state carries over from round to round, which makes the rounds differ.
    v = v * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat after a few steps, so they are shifted out.
    return (int)((v >> 8) % (uint32_t)n);
  };
  for (int round = 0; round < 20; ++round) {
    ChangedParts parts;
    std::vector<IntRect> stamps;
    for (int i = 0; i < 40; ++i) {
      const int x = next(500), y = next(500), w = 1 + next(30), h = 1 + next(30);
      stamps.push_back({x, y, x + w, y + h});
      parts.Add(stamps.back());
      // Checked after every stamp, since a merge can break the limit or make two parts overlap at
      // any step; coverage is checked once all are in, when earlier stamps have been through later
      // merges.
      ASSERT_LE(parts.Count(), ChangedParts::kMost);
      ASSERT_TRUE(Apart(parts)) << "round " << round << " stamp " << i;
    }
    for (const IntRect& s : stamps) EXPECT_TRUE(Covers(parts, s)) << "round " << round;
  }
}

TEST(ChangedParts, AnImageMarksEachChangeAndACopyStartsWithNone) {
  Image img(300, 300);
  img.MarkChanged({0, 0, 10, 10});
  img.MarkChanged({290, 290, 310, 320});  // clamped to the picture
  EXPECT_EQ(img.dirty.Count(), 2);
  EXPECT_EQ(img.dirty.Bounds(), (IntRect{0, 0, 300, 300}));
  EXPECT_TRUE(Covers(img.dirty, {290, 290, 300, 300}));
  // The second mark is cut to {290, 290, 300, 300}, 100 pixels like the first. The area sums the
  // parts, unlike the bounds, which span the whole 300 by 300.
  EXPECT_EQ(img.dirty.Area(), 100 + 100);
  const Image copy = img;
  EXPECT_TRUE(copy.dirty.Empty());
}

namespace {
// A pending picture that counts its paints and notes the thread of the last.
struct Tracked {
  // Atomic because the painter may run on another thread. The thread id beside it is a plain
  // field, so read it only after something has waited for the painting to end.
  std::atomic<int> paints{0};
  std::thread::id painted_on;
  ImagePtr Make(bool repaintable) {
    // Holds a pointer to this object, so a Tracked must be declared before its pictures and
    // outlive their painting.
    auto paint = [this](Image& img) {
      ++paints;
      painted_on = std::this_thread::get_id();
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          uint8_t* p = img.Pixel(x, y);
          // Within 40 by 30, red differs for each column, even where it wraps, and green for each
          // row, so a misplaced pixel can't go unnoticed.
          p[0] = (uint8_t)(x * 9), p[1] = (uint8_t)(y * 5), p[2] = 77, p[3] = (uint8_t)(x + y);
        }
    };
    return repaintable ? Image::Repaintable(40, 30, paint) : Image::PaintedWhenDrawn(40, 30, paint);
  }
};
}  // namespace

TEST(PaintAhead, PaintsBesideOnceAndWhatReadsItNextTakesThosePixels) {
  for (bool repaintable : {false, true}) {
    SCOPED_TRACE(repaintable ? "repaintable" : "painted when drawn");
    Tracked inline_one, ahead_one;
    ImagePtr want = inline_one.Make(repaintable), img = ahead_one.Make(repaintable);
    // The reference is painted in place on this thread, by the same painter.
    want->PaintPending();
    img->PaintAhead();
    img->PaintAhead();  // already on its way: nothing more
    EXPECT_TRUE(img->Pending()) << "its own pixels come when it is read";
    const Image copy = *img;  // a read: takes the pixels painted beside
    EXPECT_EQ(ahead_one.paints.load(), 1);
#ifndef __EMSCRIPTEN__
    EXPECT_NE(ahead_one.painted_on, std::this_thread::get_id());
#endif
    EXPECT_FALSE(img->Pending());
    EXPECT_EQ(img->rgba, want->rgba);
    EXPECT_EQ(copy.rgba, want->rgba);
    EXPECT_EQ(img->version, want->version) << "marked changed as a picture painted then";
  }
}

TEST(PaintAhead, APictureAlreadyOnAScreenIsNotPaintedAhead) {
  Tracked t;
  ImagePtr img = t.Make(true);
  Screen screen;
  ASSERT_TRUE(screen.sdl);
  Renderer r(screen.sdl);
  r.DrawImage(*img, {0, 0, 40, 30}, Color::White());
  ASSERT_EQ(t.paints.load(), 1);
  ASSERT_TRUE(img->Pending()) << "its texture holds it: its pixels went";
  img->PaintAhead();
  r.DrawImage(*img, {0, 0, 40, 30}, Color::White());
  EXPECT_EQ(t.paints.load(), 1) << "drawn from its texture, and nothing painted for it meanwhile";
}

namespace {
// A repaintable picture whose painter waits at its middle row until
// `go` is set, so a test can read it while it is still being painted.
struct Gated {
  std::atomic<int> paints{0};
  // Open from the start, so a painter runs straight through unless a test shuts the gate first.
  // Once shut it must be opened again, or whatever waits for the picture hangs.
  std::atomic<bool> go{true};
  ImagePtr Make(int w = 40, int h = 30) {
    return Image::Repaintable(w, h, [this](Image& img) {
      ++paints;
      for (int y = 0; y < img.height; ++y) {
        if (y == img.height / 2)
          while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int x = 0; x < img.width; ++x) {
          uint8_t* p = img.Pixel(x, y);
          p[0] = (uint8_t)(x * 6), p[1] = (uint8_t)(y * 8), p[2] = (uint8_t)(x ^ y), p[3] = 255;
        }
      }
    });
  }
};
}  // namespace

TEST(PaintAheadForShow, APictureWhoseTextureTookItsPixelsIsPaintedAheadAndANewScreenShowsTheSamePixels) {
  Gated g;
  ImagePtr img = g.Make();
  SoftwareScreen first, second;
  ASSERT_TRUE(first.r && second.r) << SDL_GetError();
  {
    Renderer r(first.r);
    r.DrawImage(*img, {10, 20, 40, 30}, Color::White());  // painted in the draw
  }
  ASSERT_EQ(g.paints.load(), 1);
  ASSERT_TRUE(img->Pending()) << "its texture held it: its pixels went";
  img->PaintAhead();
  EXPECT_EQ(img->AheadState(), Image::Ahead::None) << "the plain call leaves a picture that went on a screen";
  img->PaintAheadForShow();
  img->PaintAheadForShow();  // on its way: nothing more
  // Either Painting or Painted, depending on how far the other thread has come; only None would be
  // wrong.
  EXPECT_NE(img->AheadState(), Image::Ahead::None);
  // Its texture went (a new screen): the draw takes the pixels painted ahead.
  Renderer r(second.r);
  r.DrawImage(*img, {10, 20, 40, 30}, Color::White());
  EXPECT_EQ(g.paints.load(), 2) << "painted once ahead, not again in the draw";
  EXPECT_EQ(img->AheadState(), Image::Ahead::None);
  EXPECT_EQ(MaxDifference(first, second), 0);
}

TEST(PaintAheadForShow, ReadWhileStillPaintedItWaitsForTheWholePicture) {
  Gated g, in_place;
  // Shut before painting starts, so the painter is sure to stop at row 15 of 30.
  g.go = false;
  ImagePtr img = g.Make(), want = in_place.Make();
  want->PaintPending();
  img->PaintAheadForShow();
  while (g.paints == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The count goes up as the painter starts and the gate is still shut, so this state can't have
  // moved on to Painted.
  EXPECT_EQ(img->AheadState(), Image::Ahead::Painting);
  img->LetAheadGo();  // never waits: one under way stays
  EXPECT_EQ(img->AheadState(), Image::Ahead::Painting);
  // The read below blocks this thread, so another has to open the gate. The 30 ms give the read
  // time to begin while half the rows are unpainted.
  std::thread opener([&g] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g.go = true;
  });
  const Image copy = *img;  // read half painted: waits for the rest
  // A std::thread destroyed without being joined ends the program, and this one also uses g.
  opener.join();
  EXPECT_EQ(copy.rgba, want->rgba);
  EXPECT_EQ(img->rgba, want->rgba);
  EXPECT_EQ(g.paints.load(), 1);
}

TEST(PaintAheadForShow, PixelsNothingReadGoAndTheNextReadPaintsThemAgain) {
  Gated g, in_place;
  ImagePtr img = g.Make(), want = in_place.Make();
  want->PaintPending();
  img->PaintAheadForShow();
  while (img->AheadState() != Image::Ahead::Painted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Unlike a painting under way, a finished one that nobody took is thrown away here, and the
  // picture is pending again.
  img->LetAheadGo();
  EXPECT_EQ(img->AheadState(), Image::Ahead::None);
  EXPECT_TRUE(img->Pending());
  img->PaintPending();
  EXPECT_EQ(g.paints.load(), 2) << "painted where it was read";
  EXPECT_EQ(img->rgba, want->rgba);
}

TEST(PaintAheadForShow, APictureNeverReadEndsWithItsPaintingUnderWay) {
  // Nothing outlives it or leaks (the sanitizers' build says so).
  Gated g;
  {
    // Large, so that much of the painting is likely still to do when the picture goes. It is
    // declared after g, whose members the painter uses, and so is destroyed first.
    ImagePtr img = g.Make(400, 300);
    g.go = false;
    img->PaintAheadForShow();
    while (g.paints == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Opened just before the picture's last owner goes: left shut, the painter would never finish.
    g.go = true;
  }
  EXPECT_EQ(g.paints.load(), 1);
}
