#pragma once
// A count of the writes made to the save folder. The browser keeps its files
// in memory and copies them to the browser's storage when the count moves, so
// every write is copied however close together two of them come.
#include <cstdint>

namespace engine {

void NoteStoredFileWritten();  // any thread
uint64_t StoredFileWrites();

}  // namespace engine
