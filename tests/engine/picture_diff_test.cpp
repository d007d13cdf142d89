// The gallery comparison: noise under the tolerance passes, a change over it
// is counted and boxed, and pictures survive a trip through a PNG file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/picture_diff.h"

using namespace engine;

namespace {
// Red steps by 7 along a row and green by 11 down a column, so neighbouring pixels differ and a
// shifted or swapped row can't pass for the right one. The casts wrap past 255: x = 37 gives 259,
// stored as 3.
Image Gradient(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Pixel(x, y);
      p[0] = (uint8_t)(x * 7), p[1] = (uint8_t)(y * 11), p[2] = (uint8_t)(x + y), p[3] = 255;
    }
  return img;
}
}  // namespace

TEST(PictureDiff, ChannelsOffByMoreThanTheToleranceDiffer) {
  struct Case {
    int channel, delta, tolerance;
    long long differing;
  } cases[] = {
      {0, 2, 2, 0},  // noise at the tolerance
      {1, -2, 2, 0},
      {2, 3, 2, 1},  // one step over it
      {3, -3, 2, 1},  // alpha counts too
      {0, 1, 0, 1},  // tolerance 0: exact
  };
  for (const Case& c : cases) {
    Image want = Gradient(16, 8), got = want;
    // Pixel (5, 3) starts as 35, 33, 8, 255, so no delta in the table wraps and `worst` must equal
    // its size exactly.
    uint8_t& v = got.Pixel(5, 3)[c.channel];
    v = (uint8_t)(v + c.delta);
    PictureDiff d = ComparePictures(want, got, c.tolerance);
    EXPECT_EQ(d.differing, c.differing) << c.channel << " " << c.delta;
    EXPECT_EQ(d.Same(), c.differing == 0);
    // The largest difference is reported even when the tolerance forgives it: the first case has
    // `worst` 2 with nothing differing.
    EXPECT_EQ(d.worst, std::abs(c.delta));
    if (c.differing) {
      // The box is half-open, so a single pixel at (5, 3) ends at (6, 4).
      EXPECT_EQ(d.box, (IntRect{5, 3, 6, 4}));
      const uint8_t* m = d.marked.Pixel(5, 3);
      EXPECT_EQ(m[0], 255);
      EXPECT_EQ(m[1], 0);
      EXPECT_NE(d.marked.Pixel(4, 3)[1], 0) << "an unchanged pixel is marked";
    }
  }
}

TEST(PictureDiff, RecolouredBlockIsBoxedWhole) {
  Image want = Gradient(40, 30), got = want;
  for (int y = 10; y < 20; ++y)
    for (int x = 4; x < 12; ++x) got.Pixel(x, y)[0] ^= 0x40;
  // Flipping bit 0x40 moves red by exactly 64 up or down, so all 8 x 10 pixels exceed the
  // tolerance.
  PictureDiff d = ComparePictures(want, got, 2);
  EXPECT_EQ(d.differing, 80);
  EXPECT_EQ(d.box, (IntRect{4, 10, 12, 20}));
}

TEST(PictureDiff, OtherSizeIsNotTheSame) {
  // No channel can be off by more than 255, so only the extra row can make these differ.
  PictureDiff d = ComparePictures(Gradient(16, 8), Gradient(16, 9), 255);
  EXPECT_FALSE(d.same_size);
  EXPECT_FALSE(d.Same());
}

TEST(PictureDiff, PngRoundTripKeepsPixelsAndRows) {
  auto path = (std::filesystem::temp_directory_path() / "dalgona_picture_diff_test.png").string();
  Image want = Gradient(23, 17);
  ASSERT_TRUE(SavePng(want, path));
  Image got;
  std::string error;
  ASSERT_TRUE(LoadPng(path, got, &error)) << error;
  EXPECT_TRUE(ComparePictures(want, got, 0).Same());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
  // `got` still holds the picture from the first load, which lets the width check below show that
  // a failure leaves it untouched.
  EXPECT_FALSE(LoadPng(path, got, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(got.width, 23) << "a failed load leaves the picture as it was";
  std::filesystem::remove(path);
}
