#include "engine/heap.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {

void SetUpHeap() {
#ifdef __GLIBC__
  // The painters' pictures are freed on the main thread, and an arena per
  // painter keeps what they freed (about a tenth of the game's memory).
  mallopt(M_ARENA_MAX, 1);
  // Pictures and textures come and go with each stage and screen. Kept in
  // the heap, the holes they leave between smaller blocks stay resident
  // (10 to 20 MB in a minute of play); mapped on their own, they go back
  // whole. A fixed threshold also stops glibc from raising it to the size
  // of the last large block freed, which put them all back in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void GiveBackFreeHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace engine
