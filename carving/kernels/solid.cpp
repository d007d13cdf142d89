/*
 * Packs the top alpha bit of each pixel into 64-bit words and counts solid pixels by popcount, one
 * row at a time. Whole groups of 64 take a fast path, the remainder a bytewise loop that yields
 * the same bit order.
 */
#include "carving/kernels/solid.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace carving::kernels {

static_assert(std::endian::native == std::endian::little, "solid bits read alpha as the top byte of each pixel");

namespace {

// 64 pixels -> one word. On little-endian RGBA8 the alpha is the top byte of
// each 32-bit pixel, so "solid" is that pixel's sign bit.
inline uint64_t Solid64(const uint8_t* p) {
#if defined(__SSE2__)
  uint64_t w = 0;
  for (int k = 0; k < 16; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    // Four sign bits per load: k = 3 puts pixels 12 to 15 into bits 12 to 15.
    w |= (uint64_t)_mm_movemask_ps(_mm_castsi128_ps(v)) << (4 * k);
  }
  return w;
#else
  uint64_t w = 0;
  for (int k = 0; k < 32; ++k) {
    uint64_t v;
    std::memcpy(&v, p + 8 * k, 8);
    // Each load holds two pixels: bit 31 is the first one's top alpha bit, bit 63 the second's.
    w |= ((v >> 31) & 1u) << (2 * k);
    w |= (v >> 63) << (2 * k + 1);
  }
  return w;
#endif
}

}  // namespace

void SolidBits(const uint8_t* rgba, int count, uint64_t* words) {
  int full = count / 64;
  for (int k = 0; k < full; ++k) words[k] = Solid64(rgba + (size_t)k * 256);
  int rest = count - full * 64;
  // Solid64 would read 256 bytes here, past the last pixel. With count 70, six pixels land in bits
  // 0 to 5 of words[1], and the zero bits above them keep CountSolid exact.
  if (rest > 0) {
    uint64_t w = 0;
    const uint8_t* p = rgba + (size_t)full * 256;
    for (int i = 0; i < rest; ++i) w |= (uint64_t)(p[4 * i + 3] >> 7) << i;
    words[full] = w;
  }
}

int CountSolid(const engine::Image& mask, engine::IntRect rect) {
  rect = rect.Clamped(mask.width, mask.height);
  if (rect.Empty()) return 0;
  std::vector<uint64_t> words((size_t)(rect.Width() + 63) / 64);
  int total = 0;
  for (int y = rect.y0; y < rect.y1; ++y) {
    SolidBits(mask.Pixel(rect.x0, y), rect.Width(), words.data());
    for (uint64_t w : words) total += std::popcount(w);
  }
  return total;
}

int CountSolid(const engine::Image& mask) { return CountSolid(mask, {0, 0, mask.width, mask.height}); }

}  // namespace carving::kernels
