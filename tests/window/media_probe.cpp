// Reads what the window build wrote, for the shell checks:
//   media_probe png FILE                 width, height and distinct colours
//   media_probe audio FILE FROM TO       RMS and peak of samples [FROM, TO)
//   media_probe onset FILE LEVEL [FROM]  first sample from FROM where the RMS
//                                        over 128 samples reaches LEVEL (-1: never)
//   media_probe halved SMALL BIG         how far SMALL is from BIG shown at half
//                                        its size (2 x 2 averages): the mean
//                                        difference of a channel, 0 to 255
// Audio files are raw mono 32-bit floats, as SDL's disk driver writes them.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {
// A PNG's pixels as RGBA; false after saying why.
bool ReadPng(const char* file, png_image& img, std::vector<png_byte>& px) {
  img = {};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file)) {
    std::fprintf(stderr, "cannot read %s: %s\n", file, img.message);
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  px.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    std::fprintf(stderr, "cannot decode %s: %s\n", file, img.message);
    return false;
  }
  return true;
}

int Png(const char* file) {
  png_image img{};
  std::vector<png_byte> px;
  if (!ReadPng(file, img, px)) return 1;
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < px.size(); i += 4) colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
  std::printf("width=%u height=%u colours=%zu\n", img.width, img.height, colours.size());
  return 0;
}

std::vector<float> Samples(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> s(bytes.size() / sizeof(float));
  std::copy(bytes.begin(), bytes.begin() + (long)(s.size() * sizeof(float)), reinterpret_cast<char*>(s.data()));
  return s;
}

int Audio(const char* file, long from, long to) {
  auto s = Samples(file);
  to = std::min<long>(to, (long)s.size());
  double sum = 0, peak = 0;
  for (long i = from; i < to; ++i) {
    sum += (double)s[i] * s[i];
    peak = std::max(peak, (double)std::fabs(s[i]));
  }
  long n = std::max(0L, to - from);
  std::printf("samples=%ld rms=%.4f peak=%.4f total=%zu\n", n, n ? std::sqrt(sum / n) : 0.0, peak, s.size());
  return 0;
}

int Onset(const char* file, double level, long from) {
  auto s = Samples(file);
  constexpr long kWindow = 128;
  for (long i = std::max(0L, from); i + kWindow <= (long)s.size(); i += 16) {
    double sum = 0;
    for (long k = i; k < i + kWindow; ++k) sum += (double)s[k] * s[k];
    if (std::sqrt(sum / kWindow) >= level) {
      std::printf("onset=%ld\n", i);
      return 0;
    }
  }
  std::printf("onset=-1\n");
  return 0;
}
}  // namespace

int Halved(const char* small_file, const char* big_file) {
  png_image small{}, big{};
  std::vector<png_byte> s, b;
  if (!ReadPng(small_file, small, s) || !ReadPng(big_file, big, b)) return 1;
  if (big.width != 2 * small.width || big.height != 2 * small.height) {
    std::fprintf(stderr, "%s is %ux%u, not twice %s's %ux%u\n", big_file, big.width, big.height, small_file, small.width,
                 small.height);
    return 1;
  }
  double sum = 0;
  for (unsigned y = 0; y < small.height; ++y)
    for (unsigned x = 0; x < small.width; ++x)
      for (int c = 0; c < 3; ++c) {
        auto at = [&](unsigned bx, unsigned by) { return (int)b[((size_t)by * big.width + bx) * 4 + c]; };
        const int half = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4;
        sum += std::abs(half - (int)s[((size_t)y * small.width + x) * 4 + c]);
      }
  std::printf("mean_difference=%.3f\n", sum / (3.0 * small.width * small.height));
  return 0;
}

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "png" && argc == 3) return Png(argv[2]);
  if (mode == "audio" && argc == 5) return Audio(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (mode == "onset" && (argc == 4 || argc == 5)) return Onset(argv[2], std::atof(argv[3]), argc == 5 ? std::atol(argv[4]) : 0);
  if (mode == "halved" && argc == 4) return Halved(argv[2], argv[3]);
  std::fprintf(stderr, "usage: media_probe png FILE | audio FILE FROM TO | onset FILE LEVEL [FROM] | halved SMALL BIG\n");
  return 2;
}
