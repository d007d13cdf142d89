// Compares a gallery picture with the one just drawn (tools/screenshots.sh --check).
//   picture_diff [--tolerance N] WANT.png GOT.png DIFF.png
// Exit 0: the same within the tolerance; 1: they differ (DIFF.png marks
// where); 2: a picture could not be read or the arguments are wrong.
#include <cstdio>
#include <optional>
#include <string>

#include "engine/picture_diff.h"
#include "engine/strict_number.h"

int main(int argc, char** argv) {
  int tolerance = 2;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--tolerance") {
    std::optional<int64_t> t = engine::ParseWhole(argv[2], 0, 255);
    if (!t) {
      std::fprintf(stderr, "picture_diff: the tolerance is a whole number from 0 to 255, not '%s'\n", argv[2]);
      return 2;
    }
    tolerance = (int)*t;
    first = 3;
  }
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: picture_diff [--tolerance N] WANT.png GOT.png DIFF.png\n");
    return 2;
  }
  const std::string want_path = argv[first], got_path = argv[first + 1], diff_path = argv[first + 2];
  engine::Image want, got;
  std::string error;
  if (!engine::LoadPng(want_path, want, &error) || !engine::LoadPng(got_path, got, &error)) {
    std::fprintf(stderr, "picture_diff: %s\n", error.c_str());
    return 2;
  }
  engine::PictureDiff d = engine::ComparePictures(want, got, tolerance);
  if (d.Same()) return 0;
  if (!d.same_size) {
    std::printf("%s is %d x %d, %s is %d x %d\n", got_path.c_str(), got.width, got.height, want_path.c_str(),
                want.width, want.height);
    return 1;
  }
  if (!engine::SavePng(d.marked, diff_path, &error)) std::fprintf(stderr, "picture_diff: %s\n", error.c_str());
  // The box in the picture's own terms: from the top-left, as a viewer shows it.
  std::printf("%lld pixels differ (by up to %d of 255) in x %d-%d, y %d-%d from the top; marked in %s\n", d.differing,
              d.worst, d.box.x0, d.box.x1 - 1, want.height - d.box.y1, want.height - 1 - d.box.y0, diff_path.c_str());
  return 1;
}
