#pragma once
// Which way the window draws: through a GL renderer, or with SDL's software
// renderer straight into the window's own surface. A GL that itself draws
// on the CPU (Mesa's llvmpipe, softpipe, swrast: a machine without a GPU
// driver, a VM, a remote desktop) costs more CPU a frame and about 80 MB
// of libraries for the same pixels.
#include <string>

struct SDL_Window;

namespace engine {

enum class WindowDrawing { kGl, kSoftware };

// What decides it where the setting `window.drawing` is "auto".
struct GlFacts {
  std::string libgl_always_software;  // the environment's LIBGL_ALWAYS_SOFTWARE
  std::string gallium_driver;         // and GALLIUM_DRIVER
  bool x11 = false;                   // the window is on an X display
  bool display_renders = true;        // that display offers a GPU to its clients (DRI2 or DRI3)
  bool gpu_device = true;             // a GPU device node this process can open
};

// The way `setting` ("auto", "software" or "gl") picks on a machine like `facts`.
WindowDrawing PickWindowDrawing(const std::string& setting, const GlFacts& facts);

// The setting's value now.
const std::string& WindowDrawingSetting();

// This machine's facts, for an open window (its display asked without
// loading any GL).
GlFacts MachineGlFacts(SDL_Window* window);

// One line for the log: which way and why.
std::string DescribeWindowDrawing(const std::string& setting, const GlFacts& facts);

}  // namespace engine
