// The save file as raw bytes on disk: damaged, cut short, foreign.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/save_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndSaveBack({(const char*)data, size});
  return 0;
}
