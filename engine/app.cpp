/*
 * Turns the command line into options, starts the libraries and settings, and runs the game
 * headless, in a window or in the browser. One table drives both parsing and the help text, and
 * each entry carries the function that stores its value. Start-up order matters: settings come
 * from the file, then from the command-line overrides, and only then may the game refuse to start
 * or build its scene. Exit status 2 marks bad input, such as an option, a setting or a script, and
 * 1 a failed start.
 */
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
#include "engine/wiring.h"
#include "engine/write_flush.h"

namespace engine {
namespace {
using Stores = std::string (*)(AppOptions&, const char* value);  // an error text, or empty

struct Option {
  const char* name;
  // Also decides parsing: when set, the next argument is consumed as the value.
  const char* value;  // what it takes, as the usage names it; null: a switch
  const char* help;
  Stores store;
};

// Only the reason; ParseAppOptions puts the option's name in front of it.
std::string NeedsWhole(int64_t min, int64_t max, const char* got) {
  return "needs " + WholeRangeText(min, max) + ", got \"" + got + "\"";
}

// Options that stand for a setting become override text: "--save-dir saves" is queued as
// "save.dir=saves" in the same list as --set, so they are applied together in command-line order.
const Option kOptions[] = {
    {"--headless", nullptr, "run without a window, reading driver commands from --script or standard input",
     [](AppOptions& o, const char*) { return o.headless = true, std::string(); }},
    {"--script", "FILE", "driver commands; in the window they are played first, then the player goes on",
     [](AppOptions& o, const char* v) { return o.script = v, std::string(); }},
    {"--seed", "N", "seed the random generator (same script and seed, same output)",
     [](AppOptions& o, const char* v) {
       // Digits only, up to 2^63 - 1: a sign or a number that would wrap is refused.
       auto seed = ParseWhole(v, 0, INT64_MAX);
       if (!seed) return NeedsWhole(0, INT64_MAX, v);
       o.seed = (uint64_t)*seed;
       // Kept apart from the number, so that an explicit seed of 0 still counts as given.
       o.seeded = true;
       return std::string();
     }},
    {"--save-dir", "DIR", "keep the save in DIR/Data instead of beside the game",
     [](AppOptions& o, const char* v) { return o.overrides.push_back(std::string("save.dir=") + v), std::string(); }},
    {"--stages", "FILE", "play the stages in FILE (JSON, as content/stages.json) instead of the built-in ones",
     [](AppOptions& o, const char* v) { return o.overrides.push_back(std::string("stages.file=") + v), std::string(); }},
    {"--config", "FILE", "settings file (JSON); default: settings.json beside the executable",
     [](AppOptions& o, const char* v) { return o.config = v, std::string(); }},
    {"--set", "KEY=VALUE", "override one setting (again for each)",
     [](AppOptions& o, const char* v) { return o.overrides.push_back(v), std::string(); }},
    {"--frames", "N", "window: quit after N frames",
     [](AppOptions& o, const char* v) {
       auto frames = ParseWhole(v, 1, INT32_MAX);
       if (!frames) return NeedsWhole(1, INT32_MAX, v);
       // The range check above makes the narrowing lossless, and refusing 0 leaves the default of
       // -1 to mean no limit.
       o.quit_after_frames = (int)*frames;
       return std::string();
     }},
    {"--screenshot", "FILE.png", "window: on quitting, save what it shows",
     [](AppOptions& o, const char* v) { return o.screenshot_at_exit = v, std::string(); }},
    {"--log", nullptr, "copy the debug log to standard error (the window adds its frame rate)",
     [](AppOptions& o, const char*) { return o.echo_log = true, std::string(); }},
};

std::string Usage() {
  auto line = [](std::string left, const char* help) {
    left = "  " + left;
    // Pads to column 24, with at least one space when the left part is too long: "  --seed N" has
    // 10 characters and gets 14 spaces.
    return left + std::string(left.size() < 24 ? 24 - left.size() : 1, ' ') + help + "\n";
  };
  std::string out = "usage: dalgona [OPTION]...\n";
  for (const Option& opt : kOptions) out += line(opt.name + (opt.value ? std::string(" ") + opt.value : ""), opt.help);
  // Help has no table entry, because the parser handles it before looking options up.
  return out + line("--help, -h", "this text");
}
}  // namespace

// Works left to right and stops at the first help request or error, so options before that point
// are already stored in `o`.
ParsedOptions ParseAppOptions(int argc, char** argv, AppOptions& o, std::string& msg) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      msg = Usage();
      return ParsedOptions::Help;
    }
    const Option* opt = nullptr;
    for (const Option& candidate : kOptions)
      if (a == candidate.name) opt = &candidate;
    if (!opt) {
      msg = "unknown option " + a + "\n" + Usage();
      return ParsedOptions::Bad;
    }
    // A switch's store function receives this empty text and ignores it.
    const char* value = "";
    if (opt->value) {
      if (i + 1 >= argc) {
        msg = a + " needs a value (" + opt->value + ")\n" + Usage();
        return ParsedOptions::Bad;
      }
      // Taken as it stands, even if it looks like an option: "--script --log" names a file
      // "--log". The increment keeps the loop from reading it again.
      value = argv[++i];
    }
    if (std::string error = opt->store(o, value); !error.empty()) {
      msg = a + " " + error + "\n";
      return ParsedOptions::Bad;
    }
  }
  return ParsedOptions::Run;
}

int RunApp(int argc, char** argv, const GameHooks& hooks) {
  AppOptions opt;
  std::string msg;
  // Settled before any library starts, so these early returns have nothing to shut down.
  switch (ParseAppOptions(argc, argv, opt, msg)) {
    case ParsedOptions::Run: break;
    case ParsedOptions::Help: std::cout << msg; return 0;
    case ParsedOptions::Bad: std::cerr << msg; return 2;
  }
  // SDL_Init(0) starts no subsystem, so a headless run needs no display; RunBrowser starts video
  // itself.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::cerr << "dalgona: SDL failed to start: " << SDL_GetError() << "\n";
    return 1;
  }
  SetLogEcho(opt.echo_log);
  SeedRandom(opt.seeded ? opt.seed : RandomSeedFromClock());
  std::string config = opt.config.empty() ? ExecutableFolder() + "/settings.json" : opt.config;
  // Only a file named by the user is reported as missing here; the default one is optional.
  if (!opt.config.empty() && !std::ifstream(opt.config)) std::cerr << "settings: " << opt.config << " not found; using the built-in defaults\n";
  for (auto& problem : LoadSettingsFile(config)) std::cerr << problem << "\n";
  // Applied after the file so that the command line has the last word. Unlike a problem in the
  // file, which is only printed, a refused override ends the run.
  for (auto& ov : opt.overrides)
    if (auto err = ApplySettingOverride(ov); !err.empty()) {
      std::cerr << err << "\n";
      return 2;
    }
  if (hooks.refuse_start)
    if (std::string why = hooks.refuse_start(); !why.empty()) {
      std::cerr << "dalgona: " << why << "\n";
      TTF_Quit();
      SDL_Quit();
      return 1;
    }

#ifdef __EMSCRIPTEN__
  // Returns before a tree exists: the browser builds the scene later, once its storage has been
  // read, which is why it gets the hooks.
  return RunBrowser(hooks);
#endif
  int status = 0;
  {
    // Scoped to this block, so on the normal path the tree is destroyed before TTF and SDL shut
    // down.
    SceneTree tree;
    try {
      if (hooks.build_scene) hooks.build_scene(tree);
    } catch (const WiringError& e) {
      // A build that leaves a reference unwired is a fault in the game itself.
      std::cerr << "dalgona: " << e.what() << "\n";
      TTF_Quit();
      SDL_Quit();
      return 1;
    }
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
    // Reached by window and headless runs alike, even after an unreadable script, since those
    // branches set `status` instead of returning.
    FlushWrites();  // what the game saved last is on disk before it ends
  }
  TTF_Quit();
  SDL_Quit();
  return status;
}

}  // namespace engine
