#include "engine/app.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/browser.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/sdl_audio.h"
#include "engine/settings.h"
#include "engine/ui.h"

namespace engine {
namespace {
const char* kUsage =
    "usage: dalgona [--headless] [--seed N] [--save-dir DIR] [--script FILE]\n"
    "               [--config FILE] [--set KEY=VALUE]... [--frames N] [--screenshot FILE.png] [--log]\n"
    "  --headless      run without a window, reading driver commands from --script or standard input\n"
    "  --seed N        seed the random generator (same script and seed, same output)\n"
    "  --save-dir DIR  keep the save in DIR/Data instead of beside the game\n"
    "  --config FILE   settings file (JSON); default: settings.json beside the executable\n"
    "  --set KEY=VALUE override one setting\n"
    "  --frames N      window: quit after N frames;  --screenshot FILE: then save the last frame\n"
    "  --log           copy the debug log to standard error\n";

int RunWindow(SceneTree& tree, const AppOptions& opt) {
  const char* no_display = "dalgona: there is no display to open a window on";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << no_display << " (" << SDL_GetError() << ").\nRun it headless instead: dalgona --headless --script FILE\n";
    return 1;
  }
  // SDL falls back to drivers that show nothing; a player would see no window.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    std::cerr << no_display << " (only the \"" << driver << "\" video driver is available).\n"
              << "Run it headless instead: dalgona --headless --script FILE\n";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_Window* win = SDL_CreateWindow("Dalgona", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) {
    std::cerr << "dalgona: cannot open a window (" << SDL_GetError()
              << "). Without a display, run it headless: dalgona --headless --script FILE\n";
    return 1;
  }
  SDL_Renderer* sdl = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!sdl) sdl = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl) {
    std::cerr << "dalgona: no renderer: " << SDL_GetError() << "\n";
    SDL_DestroyWindow(win);
    return 1;
  }
  // The game always sees a 1080 x 1920 screen, letterboxed into the window.
  SDL_RenderSetLogicalSize(sdl, kScreenWidth, kScreenHeight);
  float ddpi = 0;
  if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen().dpi = ddpi;
  SdlAudio audio;
  if (audio.ok()) SetAudioSink(&audio);
  {
    Renderer renderer(sdl);
    Uint64 last = SDL_GetPerformanceCounter();
    Vec2 last_mouse;
    bool mouse_down = false;
    bool running = true;
    int frames = 0;
    while (running) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT:
            running = false;
            break;
          case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE) running = false;
            break;
          case SDL_MOUSEBUTTONDOWN:
          case SDL_MOUSEBUTTONUP:
          case SDL_MOUSEMOTION: {
            // Logical size maps the mouse into screen pixels (y down there).
            int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            Vec2 p{(float)x, (float)(kScreenHeight - y)};
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
              mouse_down = true;
              tree.QueuePointer({PointerKind::Down, p, {}});
            } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && mouse_down) {
              mouse_down = false;
              tree.QueuePointer({PointerKind::Up, p, {}});
            } else if (e.type == SDL_MOUSEMOTION && mouse_down) {
              tree.QueuePointer({PointerKind::Move, p, p - last_mouse});
            }
            last_mouse = p;
            break;
          }
          default:
            break;
        }
      }
      Uint64 now = SDL_GetPerformanceCounter();
      double dt = (double)(now - last) / (double)SDL_GetPerformanceFrequency();
      last = now;
      tree.RunFrame(std::min(dt, 0.1));  // a stall does not fast-forward the game
      renderer.DrawScene(tree);
      if (++frames == opt.quit_after_frames) running = false;
      if (!running && !opt.screenshot_at_exit.empty()) {
        Driver d(tree, std::cout);
        std::string err;
        if (!d.Screenshot(opt.screenshot_at_exit, &err)) std::cerr << "dalgona: " << err << "\n";
      }
      SDL_RenderPresent(sdl);
      // Without vsync (a virtual display, some drivers) keep to about 60 frames a second.
      double spent = (double)(SDL_GetPerformanceCounter() - now) / (double)SDL_GetPerformanceFrequency();
      if (spent < 1.0 / 62) SDL_Delay((Uint32)((1.0 / 62 - spent) * 1000));
    }
  }
  SetAudioSink(nullptr);
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(win);
  return 0;
}
}  // namespace

bool ParseAppOptions(int argc, char** argv, AppOptions& o, std::string& msg) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        msg = std::string(name) + " needs a value\n" + kUsage;
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seed") {
      const char* v = value("--seed");
      if (!v) return false;
      char* end = nullptr;
      o.seed = std::strtoull(v, &end, 10);
      if (!end || *end) {
        msg = "--seed needs a whole number\n";
        return false;
      }
      o.seeded = true;
    } else if (a == "--save-dir") {
      const char* v = value("--save-dir");
      if (!v) return false;
      o.overrides.push_back(std::string("save.dir=") + v);
    } else if (a == "--script") {
      const char* v = value("--script");
      if (!v) return false;
      o.script = v;
    } else if (a == "--config") {
      const char* v = value("--config");
      if (!v) return false;
      o.config = v;
    } else if (a == "--set") {
      const char* v = value("--set");
      if (!v) return false;
      o.overrides.push_back(v);
    } else if (a == "--frames") {
      const char* v = value("--frames");
      if (!v) return false;
      o.quit_after_frames = std::atoi(v);
    } else if (a == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v) return false;
      o.screenshot_at_exit = v;
    } else if (a == "--log") {
      o.echo_log = true;
    } else if (a == "--help" || a == "-h") {
      msg = kUsage;
      return false;
    } else {
      msg = "unknown option " + a + "\n" + kUsage;
      return false;
    }
  }
  return true;
}

int RunApp(int argc, char** argv, const GameHooks& hooks) {
  AppOptions opt;
  std::string msg;
  if (!ParseAppOptions(argc, argv, opt, msg)) {
    bool help = msg.rfind("usage", 0) == 0;  // asked for, not a mistake
    (help ? std::cout : std::cerr) << msg;
    return help ? 0 : 2;
  }
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::cerr << "dalgona: SDL failed to start: " << SDL_GetError() << "\n";
    return 1;
  }
  SetLogEcho(opt.echo_log);
  SeedRandom(opt.seeded ? opt.seed : RandomSeedFromClock());
  std::string config = opt.config.empty() ? ExecutableFolder() + "/settings.json" : opt.config;
  if (!opt.config.empty() && !std::ifstream(opt.config)) std::cerr << "settings: " << opt.config << " not found; using the built-in defaults\n";
  for (auto& problem : LoadSettingsFile(config)) std::cerr << problem << "\n";
  for (auto& ov : opt.overrides)
    if (auto err = ApplySettingOverride(ov); !err.empty()) {
      std::cerr << err << "\n";
      return 2;
    }

#ifdef __EMSCRIPTEN__
  return RunBrowser(hooks);
#endif
  int status = 0;
  {
    SceneTree tree;
    if (hooks.build_scene) hooks.build_scene(tree);
    if (opt.headless) {
      Driver driver(tree, std::cout);
      if (opt.script.empty()) {
        status = driver.Run(std::cin, false);
      } else {
        std::ifstream in(opt.script);
        if (!in) {
          driver.Print({{"error", "cannot read script " + opt.script}, {"line", 0}});
          status = 2;
        } else {
          status = driver.Run(in, true);
        }
      }
    } else {
      status = RunWindow(tree, opt);
    }
  }
  TTF_Quit();
  SDL_Quit();
  return status;
}

}  // namespace engine
