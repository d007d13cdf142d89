// The browser's platform layer: the page's animation frame drives the frame,
// touch and mouse reach the same pointer path as in the window, the canvas
// draws at the screen's own pixels, and the save folder lives in the
// browser's storage (IndexedDB), copied there after every write.
#ifdef __EMSCRIPTEN__
#include "engine/browser.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

// EM_ASM blocks name their arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/aside.h"
#include "engine/browser_audio.h"
#include "engine/driver.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/mouse_input.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/sdl_audio.h"
#include "engine/settings.h"
#include "engine/stored_files.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {
namespace {

constexpr const char* kStoreFolder = "/save";
// Sharper than this costs fill rate no eye can see on a phone.
constexpr double kMaxPixelRatio = 3;
// A copy to storage that failed is tried again this much later.
constexpr double kSyncRetryMs = 1000;

// Phones with the browser's vibration call feel the needle as an Android
// build would; the switch is checked by the game before it asks.
class BrowserHaptics : public Haptics {
 public:
  void Vibrate(int milliseconds, int) override {
    EM_ASM({ if (navigator.vibrate) navigator.vibrate($0); }, milliseconds);
  }
  int SystemMajorVersion() override { return 0; }
  bool SupportsHaptics() override { return false; }
  void TransientHaptic(float, float) override {}
  void SoftImpact() override {}
};

// Everything lives for the page's lifetime: the main loop returns to the
// browser between frames, so nothing may sit on the stack.
struct Page {
  GameHooks hooks;
  std::unique_ptr<SceneTree> tree;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
  int canvas_w = 0, canvas_h = 0;  // the canvas's backing store, in pixels
  std::unique_ptr<BrowserAudio> audio;
  BrowserHaptics haptics;
  std::ostringstream driver_out;
  std::unique_ptr<Driver> driver;
  std::string last_reply;
  bool storage_ready = false;
  // False when the stored saves could not be read: then nothing is written
  // there either, or a fresh save would replace the player's progress.
  bool storage_kept = true;
  // Copies to storage go one at a time; each takes every write made so far.
  bool syncing = false;
  uint64_t writes_syncing = 0;  // the write count when the running copy began
  uint64_t writes_synced = 0;   // the write count the last good copy holds
  bool sync_failed = false;
  double retry_at = 0;
  double last_time = 0;
  Mouse mouse;
  // Where the main thread's frame time goes (ms, summed): the game's frame,
  // then issuing its drawing; the GPU's own work is not in either.
  double run_ms = 0, draw_ms = 0;
  // What the frames asked the GPU to draw (summed): calls, logical screens.
  double draw_calls = 0, screens_covered = 0;
  long long frames = 0;
  long long kept_frames = 0;  // of them, not drawn: the same as the one on the canvas
  double first_frame_ms = -1;
};
Page* g_page = nullptr;

// Starts a copy of the save folder to storage when a write came since the
// last good one. IndexedDB writes are whole-file puts in one transaction, so
// the stored copy is always an old or a whole new save, as on the desktop. A
// write made while a copy runs is taken by the next one, started as soon as
// the running one ends.
void SyncStorage(Page& p) {
  if (!p.storage_ready || !p.storage_kept || p.syncing) return;
  const uint64_t writes = StoredFileWrites();
  if (writes == p.writes_synced && !p.sync_failed) return;
  if (p.sync_failed && emscripten_get_now() < p.retry_at) return;
  p.syncing = true;
  p.writes_syncing = writes;
  EM_ASM({
    FS.syncfs(false, function(err) {
      if (err) console.log("dalgona: saving to browser storage failed (will retry): " + err);
      Module.ccall("dalgona_storage_synced", null, ["number"], [err ? 0 : 1]);
    });
  });
}

// The canvas's backing store follows its size on the page times the screen's
// pixel ratio, so lines and text are drawn at the screen's own pixels; the
// renderer keeps the logical layout, so a drag still maps one to one.
bool CanvasPixels(int& w, int& h) {
  double css_w = 0, css_h = 0;
  // The size the page last laid the canvas out at (it watches it): asking
  // the element instead would lay the page out again, there and then.
  const int watched = EM_ASM_INT({
    const size = Module.dalgonaCanvasCss;
    if (!size) return 0;
    HEAPF64[$0 >> 3] = size[0];
    HEAPF64[$1 >> 3] = size[1];
    return 1;
  }, &css_w, &css_h);
  if (!watched && emscripten_get_element_css_size("#canvas", &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS) return false;
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
  w = (int)std::lround(css_w * ratio), h = (int)std::lround(css_h * ratio);
  return w > 0 && h > 0;
}

void FitCanvas(Page& p) {
  int w = 0, h = 0;
  if (!CanvasPixels(w, h) || (w == p.canvas_w && h == p.canvas_h)) return;
  p.canvas_w = w;
  p.canvas_h = h;
  SDL_SetWindowSize(p.window, w, h);
}

// The page keeps when each step of the start was reached (performance.now(),
// ms), so the loading figures can tell downloading from starting.
void MarkStart(const char* step) {
  EM_ASM({ (Module.dalgonaStart = Module.dalgonaStart || {})[UTF8ToString($0)] = performance.now(); }, step);
}

// Tells the page why the game cannot run (it shows the message).
void ShowFailure(const std::string& message) {
  std::cerr << "dalgona: " << message << "\n";
  EM_ASM({ if (Module.dalgonaFailed) Module.dalgonaFailed(UTF8ToString($0)); }, message.c_str());
}

void TranslateEvents(Page& p) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION)
      TranslateMouse(e, *p.tree, p.mouse);
}

bool OpenCanvas(Page& p) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // A flat 2D picture: no depth or stencil buffer beside the colour one
  // (at DPR 3 some 10 MB of memory for nothing).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // Not resizable: SDL would size the backing store to the page size alone;
  // FitCanvas sizes it instead. Made for WebGL from the start, or the
  // renderer makes the window again.
  // Made at its final size: resizing the drawing buffer of a live WebGL
  // context costs a new one.
  if (!CanvasPixels(p.canvas_w, p.canvas_h)) p.canvas_w = kScreenWidth / 2, p.canvas_h = kScreenHeight / 2;
  p.window = SDL_CreateWindow("Dalgona", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, p.canvas_w, p.canvas_h,
                              SDL_WINDOW_OPENGL);
  if (!p.window) {
    ShowFailure(std::string("no canvas: ") + SDL_GetError());
    return false;
  }
  p.sdl = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED);
  if (!p.sdl) p.sdl = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
  if (!p.sdl) {
    ShowFailure(std::string("no renderer: ") + SDL_GetError());
    return false;
  }
  FitCanvas(p);
  SDL_RenderSetLogicalSize(p.sdl, kScreenWidth, kScreenHeight);
  p.renderer = std::make_unique<Renderer>(p.sdl);
  // A WebGL canvas shows its last frame until something is drawn on it.
  p.renderer->KeepUnchanged(true);
  return true;
}

// Builds the game once the stored save is in the file system.
void StartGame(Page& p) {
  MarkStart("storage");
  if (auto err = ApplySettingOverride(std::string("save.dir=") + kStoreFolder); !err.empty())
    std::cerr << err << "\n";
  p.tree = std::make_unique<SceneTree>();
  if (p.hooks.build_scene) p.hooks.build_scene(*p.tree);
  p.driver = std::make_unique<Driver>(*p.tree, p.driver_out);
  MarkStart("scene");
  p.last_time = emscripten_get_now();
  // Loading may have set an unreadable save aside: copy the folder as it is now.
  p.sync_failed = true;
  SyncStorage(p);
}

void RunOneFrame(Page& p);

// An error that escapes a frame is logged and the next frame goes on, as in
// the window; letting it reach the browser would stop the main loop.
void Frame(void*) {
  try {
    RunOneFrame(*g_page);
  } catch (const std::exception& e) {
    std::cerr << "dalgona: frame failed: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "dalgona: frame failed\n";
  }
}

void RunOneFrame(Page& p) {
  if (!p.storage_ready) return;
  if (!p.tree) StartGame(p);
  if (p.frames >= 1) RunAfterFirstFrameWork();
  FitCanvas(p);
  TranslateEvents(p);
  double now = emscripten_get_now();
  double dt = (now - p.last_time) / 1000.0;
  p.last_time = now;
  p.tree->RunFrame(FrameTimeFromReal(dt));
  const double ran = emscripten_get_now();
  if (p.frames == 0) MarkStart("frame_run");
  if (p.renderer->DrawScene(*p.tree)) SDL_RenderPresent(p.sdl);
  else ++p.kept_frames;
  const double drawn = emscripten_get_now();
  p.run_ms += ran - now;
  p.draw_ms += drawn - ran;
  p.draw_calls += p.renderer->Counts().calls;
  p.screens_covered += p.renderer->Counts().covered_px / ((double)kScreenWidth * kScreenHeight);
  if (p.frames++ == 0) {
    MarkStart("frame_drawn");
    p.first_frame_ms = emscripten_get_now();
    EM_ASM({ if (Module.dalgonaFirstFrame) Module.dalgonaFirstFrame(); });
  }
  if (p.audio) p.audio->Pump(now);
  SyncStorage(p);
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void dalgona_storage_ready(int kept) {
  g_page->storage_ready = true;
  g_page->storage_kept = kept != 0;
}
EMSCRIPTEN_KEEPALIVE void dalgona_storage_synced(int ok) {
  Page& p = *g_page;
  p.syncing = false;
  p.sync_failed = !ok;
  if (ok) p.writes_synced = p.writes_syncing;
  else p.retry_at = emscripten_get_now() + kSyncRetryMs;
  SyncStorage(p);
}
// 1 once every write so far is in storage.
EMSCRIPTEN_KEEPALIVE int dalgona_storage_is_synced() {
  const Page& p = *g_page;
  return p.storage_ready && p.storage_kept && !p.syncing && !p.sync_failed && p.writes_synced == StoredFileWrites();
}
// One driver command (as in a headless script); returns what it printed.
// The page's tests read the game's state through `dump`.
EMSCRIPTEN_KEEPALIVE const char* dalgona_driver(const char* line) {
  Page& p = *g_page;
  p.last_reply.clear();
  if (!p.driver) return "";
  if (p.frames >= 1) RunAfterFirstFrameWork();
  ScriptLine parsed;
  std::string error;
  p.driver_out.str("");
  if (!Driver::ParseLine(line ? line : "", 0, parsed, error)) {
    p.driver->Print({{"error", error}, {"line", 0}});
  } else if (!parsed.command.empty()) {
    p.driver->Execute(parsed);
  }
  p.last_reply = p.driver_out.str();
  return p.last_reply.c_str();
}
EMSCRIPTEN_KEEPALIVE double dalgona_first_frame_ms() { return g_page ? g_page->first_frame_ms : -1; }
// The frames drawn so far and the main thread's time in them, as JSON:
// {"frames", "run_ms" (the game's frames), "draw_ms" (issuing the drawing),
// "calls" and "screens" (draw calls, and the logical screens they covered),
// "kept" (frames not drawn, the canvas showing the same already)}.
EMSCRIPTEN_KEEPALIVE const char* dalgona_frame_costs() {
  Page& p = *g_page;
  p.last_reply = nlohmann::json{{"frames", p.frames}, {"run_ms", p.run_ms}, {"draw_ms", p.draw_ms}, {"calls", p.draw_calls},
                                {"screens", p.screens_covered}, {"kept", p.kept_frames}}.dump();
  return p.last_reply.c_str();
}
// Flushes the save to storage now (the page calls it when it is hidden).
EMSCRIPTEN_KEEPALIVE void dalgona_flush_storage() {
  if (g_page) SyncStorage(*g_page);
}
}

int RunBrowser(const GameHooks& hooks) {
  MarkStart("main");
  g_page = new Page;
  g_page->hooks = hooks;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    ShowFailure(std::string("the canvas cannot start: ") + SDL_GetError());
    return 1;
  }
  if (!OpenCanvas(*g_page)) return 1;
  g_page->audio = std::make_unique<BrowserAudio>();
  SetAudioSink(&g_page->audio->sink());
  if (EM_ASM_INT({ return typeof navigator.vibrate === "function" ? 1 : 0; })) {
    if (auto err = ApplySettingOverride("platform=android"); !err.empty()) std::cerr << err << "\n";
    SetHapticsService(&g_page->haptics);
  }
  // Storage the browser refuses (no IndexedDB, a private window, a full
  // disk) still lets the game play, in memory; the page says progress will
  // not be kept.
  EM_ASM({
    const folder = UTF8ToString($0);
    FS.mkdir(folder);
    const refused = function(why) {
      console.log("dalgona: cannot read browser storage: " + why);
      if (Module.dalgonaStorageRefused) Module.dalgonaStorageRefused(String(why));
      Module.ccall("dalgona_storage_ready", null, ["number"], [0]);
    };
    let indexedDb = null;
    try { indexedDb = window.indexedDB; } catch (e) {}
    if (!indexedDb) return refused("this browser has no IndexedDB");
    FS.mount(IDBFS, {}, folder);
    const ready = function() { Module.ccall("dalgona_storage_ready", null, ["number"], [1]); };
    const readHere = function() {
      FS.syncfs(true, function(err) { if (err) return refused(err); ready(); });
    };
    // The page read the stored files while the game downloaded: they are
    // put in as the storage layer would (same times, so its next copy sees
    // nothing new). Anything odd, and the storage is read again here.
    if (!Module.dalgonaStoredFiles) return readHere();
    Module.dalgonaStoredFiles.then(function(files) {
      if (!files) return readHere();
      try {
        files.sort(function(a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });
        for (let i = 0; i < files.length; i++) {
          const path = files[i][0], entry = files[i][1];
          if (typeof path !== "string" || path.indexOf(folder + "/") !== 0) throw new Error("a stored file outside " + folder);
          let failed = null;
          IDBFS.storeLocalEntry(path, entry, function(err) { failed = err; });
          if (failed) throw failed;
        }
      } catch (e) {
        console.log("dalgona: reading the stored files again: " + e);
        return readHere();
      }
      ready();
    }, readHere);
  }, kStoreFolder);
  // The browser reads the storage on its own side meanwhile.
  if (hooks.warm_up) {
    try {
      hooks.warm_up();
    } catch (const std::exception& e) {
      std::cerr << "dalgona: getting ready failed: " << e.what() << "\n";
    }
    MarkStart("warm");
  }
  emscripten_set_main_loop_arg(Frame, nullptr, 0, 1);
  return 0;
}

}  // namespace engine
#endif
