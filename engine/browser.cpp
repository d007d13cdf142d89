// The browser's platform layer: the page's animation frame drives the frame,
// touch and mouse reach the same pointer path as in the window, and the save
// folder lives in the browser's storage (IndexedDB), synced after each write.
#ifdef __EMSCRIPTEN__
#include "engine/browser.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

// EM_ASM blocks name their arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/driver.h"
#include "engine/log.h"
#include "engine/mouse_input.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/sdl_audio.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {
namespace {

constexpr const char* kStoreFolder = "/save";
constexpr const char* kSaveFile = "/save/Data/PlayerData";

// Everything lives for the page's lifetime: the main loop returns to the
// browser between frames, so nothing may sit on the stack.
struct Page {
  GameHooks hooks;
  std::unique_ptr<SceneTree> tree;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SdlAudio> audio;
  std::ostringstream driver_out;
  std::unique_ptr<Driver> driver;
  std::string last_reply;
  bool storage_ready = false;
  bool syncing = false;
  bool sync_again = false;
  long long save_stamp = -1;  // size and time of the save file last synced
  double last_time = 0;
  Mouse mouse;
  long long frames = 0;
  double first_frame_ms = -1;
};
Page* g_page = nullptr;

long long SaveStamp() {
  struct stat st {};
  if (stat(kSaveFile, &st) != 0) return -1;
  return (long long)st.st_mtime * 1000003LL + (long long)st.st_size;
}

// IndexedDB writes are whole-file puts in one transaction, so the stored
// copy is always an old or a whole new save, as on the desktop.
void SyncStorage() {
  if (g_page->syncing) {
    g_page->sync_again = true;
    return;
  }
  g_page->syncing = true;
  EM_ASM({
    FS.syncfs(false, function(err) {
      if (err) console.error("dalgona: saving to browser storage failed: " + err);
      Module.ccall("dalgona_storage_synced", null, [], []);
    });
  });
}

void TranslateEvents(Page& p) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION)
      TranslateMouse(e, *p.tree, p.mouse);
}

bool OpenCanvas(Page& p) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  p.window = SDL_CreateWindow("Dalgona", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth / 2,
                              kScreenHeight / 2, SDL_WINDOW_RESIZABLE);
  if (!p.window) {
    std::cerr << "dalgona: no canvas: " << SDL_GetError() << "\n";
    return false;
  }
  p.sdl = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED);
  if (!p.sdl) p.sdl = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
  if (!p.sdl) {
    std::cerr << "dalgona: no renderer: " << SDL_GetError() << "\n";
    return false;
  }
  SDL_RenderSetLogicalSize(p.sdl, kScreenWidth, kScreenHeight);
  p.renderer = std::make_unique<Renderer>(p.sdl);
  return true;
}

// Builds the game once the stored save is in the file system.
void StartGame(Page& p) {
  if (auto err = ApplySettingOverride(std::string("save.dir=") + kStoreFolder); !err.empty())
    std::cerr << err << "\n";
  p.tree = std::make_unique<SceneTree>();
  if (p.hooks.build_scene) p.hooks.build_scene(*p.tree);
  p.driver = std::make_unique<Driver>(*p.tree, p.driver_out);
  p.save_stamp = SaveStamp();
  p.last_time = emscripten_get_now();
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
  TranslateEvents(p);
  double now = emscripten_get_now();
  double dt = (now - p.last_time) / 1000.0;
  p.last_time = now;
  p.tree->RunFrame(FrameTimeFromReal(dt));
  p.renderer->DrawScene(*p.tree);
  SDL_RenderPresent(p.sdl);
  if (p.frames++ == 0) p.first_frame_ms = emscripten_get_now();
  if (long long stamp = SaveStamp(); stamp != p.save_stamp) {
    p.save_stamp = stamp;
    SyncStorage();
  }
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void dalgona_storage_ready() { g_page->storage_ready = true; }
EMSCRIPTEN_KEEPALIVE void dalgona_storage_synced() {
  g_page->syncing = false;
  if (g_page->sync_again) {
    g_page->sync_again = false;
    SyncStorage();
  }
}
// One driver command (as in a headless script); returns what it printed.
// The page's tests read the game's state through `dump`.
EMSCRIPTEN_KEEPALIVE const char* dalgona_driver(const char* line) {
  Page& p = *g_page;
  p.last_reply.clear();
  if (!p.driver) return "";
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
// Flushes the save to storage now (the page calls it when it is hidden).
EMSCRIPTEN_KEEPALIVE void dalgona_flush_storage() {
  if (g_page && g_page->storage_ready) SyncStorage();
}
}

int RunBrowser(const GameHooks& hooks) {
  g_page = new Page;
  g_page->hooks = hooks;
  SdlAudio* audio = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || !OpenCanvas(*g_page)) return 1;
  // Audio starts on the page's first touch (the page resumes the context).
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    g_page->audio = std::make_unique<SdlAudio>();
    audio = g_page->audio.get();
  }
  if (audio && audio->ok()) {
    SetAudioSink(audio);
  } else {
    Log(std::string("No sound: ") + SDL_GetError());
  }
  EM_ASM({
    FS.mkdir(UTF8ToString($0));
    FS.mount(IDBFS, {}, UTF8ToString($0));
    FS.syncfs(true, function(err) {
      if (err) console.error("dalgona: cannot read browser storage: " + err);
      Module.ccall("dalgona_storage_ready", null, [], []);
    });
  }, kStoreFolder);
  emscripten_set_main_loop_arg(Frame, nullptr, 0, 1);
  return 0;
}

}  // namespace engine
#endif
