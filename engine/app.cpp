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
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "engine/strict_number.h"
#include "engine/window.h"
#include "engine/write_flush.h"

namespace engine {
namespace {
const char* kUsage =
    "usage: dalgona [--headless] [--seed N] [--save-dir DIR] [--script FILE]\n"
    "               [--config FILE] [--set KEY=VALUE]... [--frames N] [--screenshot FILE.png] [--log]\n"
    "  --headless      run without a window, reading driver commands from --script or standard input\n"
    "  --script FILE   driver commands; in the window they are played first, then the player goes on\n"
    "  --seed N        seed the random generator (same script and seed, same output)\n"
    "  --save-dir DIR  keep the save in DIR/Data instead of beside the game\n"
    "  --config FILE   settings file (JSON); default: settings.json beside the executable\n"
    "  --set KEY=VALUE override one setting\n"
    "  --frames N      window: quit after N frames;  --screenshot FILE: then save what it shows\n"
    "  --log           copy the debug log to standard error (the window adds its frame rate)\n";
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
      // Digits only, up to 2^63 - 1: a sign or a number that would wrap is refused.
      auto seed = ParseWhole(v, 0, INT64_MAX);
      if (!seed) {
        msg = std::string("--seed needs ") + WholeRangeText(0, INT64_MAX) + ", got \"" + v + "\"\n";
        return false;
      }
      o.seed = (uint64_t)*seed;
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
      auto frames = ParseWhole(v, 1, INT32_MAX);
      if (!frames) {
        msg = std::string("--frames needs ") + WholeRangeText(1, INT32_MAX) + ", got \"" + v + "\"\n";
        return false;
      }
      o.quit_after_frames = (int)*frames;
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
    FlushWrites();  // what the game saved last is on disk before it ends
  }
  TTF_Quit();
  SDL_Quit();
  return status;
}

}  // namespace engine
