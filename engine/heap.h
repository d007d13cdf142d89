#pragma once
// How the process keeps its heap: set once at the start of main, before any
// thread, by the game and by whatever measures it.
namespace engine {

// One heap for every thread, and large blocks (pictures, textures) handed
// back to the system when freed instead of kept in the heap.
void SetUpHeap();

}  // namespace engine
