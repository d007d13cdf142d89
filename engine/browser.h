#pragma once
// The browser build's main loop (WebAssembly): see browser.cpp.
#include "engine/app.h"

namespace engine {

// Opens the canvas, mounts the browser's storage and hands the frame to the
// page's animation frame; the game is built once storage is read. Does not
// return while the page lives.
int RunBrowser(const GameHooks& hooks);

}  // namespace engine
