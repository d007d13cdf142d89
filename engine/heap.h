#pragma once
// How the process keeps its heap: set once at the start of main, before any
// thread, by the game and by whatever measures it.
namespace engine {

// One heap for every thread, and large blocks (pictures, textures) handed
// back to the system when freed instead of kept in the heap.
void SetUpHeap();

// Hands the free pages between the heap's blocks back to the system (the
// holes a stage's smaller pieces leave). Holds the heap while it walks it
// (0.1-1 ms): for a moment memory is about to rise and no frame waits on.
void GiveBackFreeHeap();

}  // namespace engine
