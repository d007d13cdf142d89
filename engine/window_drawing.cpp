/*
 * Decides whether the window is drawn through GL or by SDL in software, and words that decision
 * for the log. MachineGlFacts gathers the environment variables and, on Linux, what the display
 * and device nodes tell; the choice itself then works from those facts alone. PickWindowDrawing
 * and DescribeWindowDrawing both let an explicit setting win and otherwise ask SoftwareBecause, so
 * the logged reason matches the way picked as long as both get the same setting and facts.
 */
#include "engine/window_drawing.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#ifdef __linux__
#include <dlfcn.h>
#include <unistd.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <SDL_syswm.h>
#endif

#include "engine/settings.h"

namespace engine {
namespace {
Setting<std::string> kWindowDrawing{"window.drawing", "auto", {"auto", "software", "gl"}};

// Read as Mesa reads its boolean variables: only these words mean on;
// "0", "no" and anything else leave the GL to the GPU.
bool MesaTrue(std::string v) {
  // The cast to unsigned char matters: std::tolower is undefined for a negative char.
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v == "1" || v == "true" || v == "y" || v == "yes";
}
bool SoftwareGallium(const std::string& v) { return v == "llvmpipe" || v == "softpipe" || v == "swr"; }

// Why "auto" picks software, or empty when it does not.
std::string SoftwareBecause(const GlFacts& f) {
  // The first match wins and becomes the logged reason, so an environment override is named ahead
  // of anything probed.
  if (MesaTrue(f.libgl_always_software)) return "LIBGL_ALWAYS_SOFTWARE is set";
  if (SoftwareGallium(f.gallium_driver)) return "GALLIUM_DRIVER is " + f.gallium_driver;
  if (f.x11 && !f.display_renders) return "the X display offers no GPU (no DRI2 or DRI3), so its GL draws on the CPU";
  if (!f.gpu_device) return "there is no GPU device to draw with (/dev/dri, /dev/nvidia*)";
  return {};
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Whether the X display has either extension a client GL needs to reach a
// GPU. Asked through the Xlib SDL already loaded, so no GL is loaded.
bool DisplayRenders(SDL_Window* window, bool* x11) {
  *x11 = false;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in beforehand, or it fails.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  *x11 = true;
  // RTLD_NOLOAD gives a handle only if the library is already in the process; it still takes a
  // reference, which dlclose gives back.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return true;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension"));
  // Stays true when the question cannot be asked, so only a clear "no" to both extensions counts
  // against GL.
  bool renders = true;
  if (query) {
    int op = 0, event = 0, error = 0;
    renders = query(info.info.x11.display, "DRI3", &op, &event, &error) ||
              query(info.info.x11.display, "DRI2", &op, &event, &error);
  }
  dlclose(xlib);
  return renders;
}

bool GpuDevice() {
  namespace fs = std::filesystem;
  // With an error code, a directory that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code ec;
  for (const char* dir : {"/dev/dri", "/dev"}) {
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      // rfind(prefix, 0) == 0 tests for a prefix: "renderD128" counts in /dev/dri, "by-path" does
      // not.
      const bool gpu = std::string(dir) == "/dev/dri" ? name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0
                                                      : name.rfind("nvidia", 0) == 0;
      // A node this process may not read and write is passed over, and the search goes on.
      if (gpu && access(e.path().c_str(), R_OK | W_OK) == 0) return true;
    }
  }
  return false;
}
#endif
}  // namespace

WindowDrawing PickWindowDrawing(const std::string& setting, const GlFacts& facts) {
  if (setting == "software") return WindowDrawing::kSoftware;
  if (setting == "gl") return WindowDrawing::kGl;
  return SoftwareBecause(facts).empty() ? WindowDrawing::kGl : WindowDrawing::kSoftware;
}

const std::string& WindowDrawingSetting() { return kWindowDrawing.Get(); }

GlFacts MachineGlFacts([[maybe_unused]] SDL_Window* window) {
  GlFacts f;
  if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE")) f.libgl_always_software = v;
  if (const char* v = std::getenv("GALLIUM_DRIVER")) f.gallium_driver = v;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Also fills f.x11. Elsewhere the defaults stay, so only the environment variables can turn
  // "auto" to software.
  f.display_renders = DisplayRenders(window, &f.x11);
  f.gpu_device = GpuDevice();
#endif
  return f;
}

std::string DescribeWindowDrawing(const std::string& setting, const GlFacts& facts) {
  if (setting == "software") return "window: drawing in software (window.drawing is \"software\")";
  if (setting == "gl") return "window: drawing through GL (window.drawing is \"gl\")";
  const std::string why = SoftwareBecause(facts);
  return why.empty() ? "window: drawing through GL (a GPU is there to draw with)" : "window: drawing in software (" + why + ")";
}

}  // namespace engine
