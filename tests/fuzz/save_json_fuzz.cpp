// The save as decrypted bytes: encrypted with the game's key first, so every
// input reaches the JSON reader and the repair of the loaded record.
#include <cstddef>
#include <cstdint>

#include "data/file_io.h"
#include "tests/fuzz/save_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndSaveBack(Quorv_FileIO::Encrypt({(const char*)data, size}));
  return 0;
}
