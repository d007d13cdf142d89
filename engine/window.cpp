#include "engine/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif

#include "engine/app.h"
#include "engine/aside.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/mouse_input.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/sdl_audio.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "engine/ui_walk.h"
#include "engine/render2d.h"
#include "engine/window_drawing.h"
#include "engine/write_flush.h"

namespace engine {
namespace {
const char* kNoDisplay = "dalgona: there is no display to open a window on";
const char* kTryHeadless = "Run it headless instead: dalgona --headless --script FILE\n";

double Seconds(Uint64 ticks) { return (double)ticks / (double)SDL_GetPerformanceFrequency(); }

std::function<void(const WindowFrame&)> g_frame_observer;
bool g_software = false;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Window {
  SDL_Window* win = nullptr;
  SDL_Renderer* sdl = nullptr;
  bool video = false;
  bool software = false;  // SDL's software renderer, drawing into the window's own surface
  ~Window() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (win) SDL_DestroyWindow(win);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

// A software GL (Mesa's llvmpipe, which reads this when the renderer starts)
// draws with a thread for each core it may use; for one small window, more
// than a few cost CPU without drawing sooner (on 15 cores: 8.9-12.0 ms of
// CPU a frame, 8.4-8.7 with four). Unless the player set it. Other drivers
// ignore it.
void LimitSoftwareGlThreads() {
  constexpr int kMostThreads = 4;
  if (std::getenv("LP_NUM_THREADS")) return;
  int cores = (int)std::max(1u, std::thread::hardware_concurrency());
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
#endif
  setenv("LP_NUM_THREADS", std::to_string(std::min(cores, kMostThreads)).c_str(), 0);
}

// A software GL makes the code for each way of drawing (a texture format,
// its sampling, the blending, the target's format) the first time it draws
// that way: 11 ms or more that would otherwise land in the first frame. So
// the window draws each way the game does once, small, before it: pictures
// and labels, nearest and filtered, tinted, turned and flipped, fills, into
// the cached screen's target and that copied back. The first frame's clear
// then wipes it.
void WarmUpDrawing(SDL_Renderer* r) {
  SDL_Window* win = SDL_RenderGetWindow(r);
  const Uint32 window_format = win ? SDL_GetWindowPixelFormat(win) : (Uint32)SDL_PIXELFORMAT_UNKNOWN;
  const bool usable = window_format == SDL_PIXELFORMAT_RGB888 || window_format == SDL_PIXELFORMAT_ARGB8888 ||
                      window_format == SDL_PIXELFORMAT_ABGR8888;
  const Uint32 target_format = usable ? window_format : (Uint32)SDL_PIXELFORMAT_ABGR8888;
  // Pictures go up as ABGR, labels come from the font as ARGB.
  SDL_Texture* pictures[] = {
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 3, 3),
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 3, 3),
  };
  const Uint32 texels[9] = {0x80ffffff, 0xffffffff, 0x00000000, 0xff808080, 0x40ff00ff,
                            0xffffffff, 0x80ffffff, 0xffffffff, 0x00000000};
  SDL_Texture* target = SDL_RenderTargetSupported(r)
                            ? SDL_CreateTexture(r, target_format, SDL_TEXTUREACCESS_TARGET, 8, 8)
                            : nullptr;
  auto draw_each_way = [&] {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 200, 100, 50, 128);
    const SDL_FRect fill{0, 0, 4, 4};
    SDL_RenderFillRectF(r, &fill);
    for (SDL_Texture* t : pictures) {
      if (!t) continue;
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(t, 200, 180, 160);
      SDL_SetTextureAlphaMod(t, 200);
      for (SDL_ScaleMode mode : {SDL_ScaleModeNearest, SDL_ScaleModeLinear}) {
        SDL_SetTextureScaleMode(t, mode);
        const SDL_FRect dst{1, 1, 5, 5};
        SDL_RenderCopyF(r, t, nullptr, &dst);
        SDL_RenderCopyExF(r, t, nullptr, &dst, 0, nullptr, SDL_FLIP_VERTICAL);
        SDL_RenderCopyExF(r, t, nullptr, &dst, 30, nullptr, SDL_FLIP_VERTICAL);
        SDL_RenderFlush(r);  // the next mode must not change these draws' sampling
      }
    }
  };
  for (SDL_Texture* t : pictures)
    if (t) SDL_UpdateTexture(t, nullptr, texels, 3 * 4);
  if (target && SDL_SetRenderTarget(r, target) == 0) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    draw_each_way();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target, SDL_ScaleModeNearest);
    const SDL_FRect dst{0, 0, 8, 8};
    SDL_RenderCopyExF(r, target, nullptr, &dst, 0, nullptr, SDL_FLIP_VERTICAL);
    SDL_RenderCopyF(r, target, nullptr, &dst);
  }
  draw_each_way();
  // Reading a pixel back waits for all of it to be drawn.
  Uint32 pixel = 0;
  const SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);
  for (SDL_Texture* t : pictures)
    if (t) SDL_DestroyTexture(t);
  if (target) SDL_DestroyTexture(target);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
}

// Video on a driver that shows something, the window and its renderer.
// False after telling the player why.
bool OpenWindow(Window& w) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << kNoDisplay << " (" << SDL_GetError() << ").\n" << kTryHeadless;
    return false;
  }
  w.video = true;
  // SDL falls back to drivers that show nothing; a player would see no window.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    std::cerr << kNoDisplay << " (only the \"" << driver << "\" video driver is available).\n" << kTryHeadless;
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  w.win = SDL_CreateWindow("Dalgona", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w.win) {
    std::cerr << "dalgona: cannot open a window (" << SDL_GetError()
              << "). Without a display, run it headless: dalgona --headless --script FILE\n";
    return false;
  }
  // Which way is told before any GL is loaded: once loaded, a software GL
  // stays mapped for the process's life.
  const GlFacts facts = MachineGlFacts(w.win);
  Log(DescribeWindowDrawing(WindowDrawingSetting(), facts));
  if (PickWindowDrawing(WindowDrawingSetting(), facts) == WindowDrawing::kGl) {
    LimitSoftwareGlThreads();
    w.sdl = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  if (!w.sdl) {
    // The window's own pixels, not a hidden GL texture standing in for them;
    // a video driver without pixels of its own (Wayland) needs that texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.sdl = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
    if (!w.sdl) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
      w.sdl = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
    }
    w.software = w.sdl != nullptr;
  }
  g_software = w.software;
  if (!w.sdl) {
    std::cerr << "dalgona: no renderer: " << SDL_GetError() << "\n";
    return false;
  }
  // The game always sees a 1080 x 1920 screen, letterboxed into the window.
  SDL_RenderSetLogicalSize(w.sdl, kScreenWidth, kScreenHeight);
  float ddpi = 0;
  if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen().dpi = ddpi;
  if (!w.software) WarmUpDrawing(w.sdl);
  return true;
}

// Sound through SDL's default device. Without one the game goes on silent,
// and says so once.
std::unique_ptr<SdlAudio> OpenAudio() {
  std::unique_ptr<SdlAudio> audio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio = std::make_unique<SdlAudio>();
  if (audio && audio->ok()) return audio;
  std::cerr << "dalgona: no sound device could be opened (" << SDL_GetError() << "); playing on without sound\n";
  return nullptr;
}

// Hands the waiting events to the game; false once the player quits. A
// window that lost what it showed has its next frame drawn whatever it holds.
bool TranslateEvents(SceneTree& tree, Mouse& mouse, Renderer& renderer) {
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) running = false;
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
         e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
         e.window.event == SDL_WINDOWEVENT_MAXIMIZED))
      renderer.Redraw();
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) renderer.Redraw();
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) running = false;
    // Going to the background: what was saved must be on disk before the app may be ended.
    if (e.type == SDL_APP_WILLENTERBACKGROUND ||
        (e.type == SDL_WINDOWEVENT &&
         (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)))
      FlushWrites();
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION)
      TranslateMouse(e, tree, mouse);
  }
  return running;
}

// About 60 frames a second. A present waits for the display where there is
// vsync; without it (some drivers) a drawn frame lasts at least 1/62 s. A
// frame that was not drawn presents nothing, so it waits for its own turn:
// whole sixtieths counted from the end of the last drawn frame, which keeps
// the next drawn frame on the display's beat instead of drifting off it.
class Pacer {
 public:
  void Wait(Uint64 frame_start, bool presented) {
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 hz = SDL_GetPerformanceFrequency();
    if (presented) {
      const double spent = Seconds(now - frame_start);
      if (spent < 1.0 / 62) SDL_Delay((Uint32)((1.0 / 62 - spent) * 1000));
      beat_ = SDL_GetPerformanceCounter();  // the next frame starts on the beat
      beats_ = 0;
      return;
    }
    const Uint64 due = beat_ + (Uint64)((double)++beats_ * (double)hz / 60);
    if (now < due) SleepFor(Seconds(due - now));
    else if (now - due > hz / 60) beat_ = now, beats_ = 0;  // a frame late: the beat starts again from now
  }

 private:
  static void SleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  Uint64 beat_ = 0;
  uint64_t beats_ = 0;
};

// What the window shows, letterbox included, read back before it is presented.
bool SaveWindowPixels(SDL_Renderer* sdl, const std::string& file, std::string* error) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl, &w, &h);
  Image img(std::max(w, 1), std::max(h, 1));
  SDL_RenderSetLogicalSize(sdl, 0, 0);  // read whole output pixels, not the game's screen
  int status = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ABGR8888, img.rgba.data(), img.width * 4);
  SDL_RenderSetLogicalSize(sdl, kScreenWidth, kScreenHeight);
  if (status != 0) {
    if (error) *error = std::string("cannot read the window: ") + SDL_GetError();
    return false;
  }
  for (int y = 0; y < img.height / 2; ++y)  // the image's row 0 is the bottom
    std::swap_ranges(img.Pixel(0, y), img.Pixel(0, y) + img.width * 4, img.Pixel(0, img.height - 1 - y));
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return SavePng(img, file, error);
}

// Frames per second and the slowest frame, logged every few seconds.
class FrameStats {
 public:
  void Count(double frame_seconds) {
    ++frames_;
    spent_ += frame_seconds;
    slowest_ = std::max(slowest_, frame_seconds);
    if (spent_ < kEvery) return;
    char line[120];
    std::snprintf(line, sizeof line, "window: %.1f frames a second, slowest frame %.1f ms (last %.0f s)",
                  frames_ / spent_, slowest_ * 1000, spent_);
    Log(line);
    *this = {};
  }

 private:
  static constexpr double kEvery = 5;
  int frames_ = 0;
  double spent_ = 0, slowest_ = 0;
};

// Time a frame gives to making ahead what a screen shown soon draws, at
// most, and at least what it leaves of the frame's time.
constexpr double kAheadMs = 3, kAheadMarginMs = 6;

// One window frame at a time: input, the game, drawing, pacing.
class FrameLoop {
 public:
  FrameLoop(SceneTree& tree, SDL_Renderer* sdl, bool software, const AppOptions& opt)
      : tree_(tree), sdl_(sdl), opt_(opt), renderer_(sdl), software_(software), last_(SDL_GetPerformanceCounter()) {
    // The window keeps its last frame until the next present; its own
    // surface keeps it for good, so only what changed is drawn into it.
    renderer_.KeepUnchanged(true);
    renderer_.DrawOnlyChanges(software);
  }

  // dt < 0: the real time since the last frame. False once the window should close.
  bool Frame(double dt) {
    if (!running_) return false;
    running_ = TranslateEvents(tree_, mouse_, renderer_);
    Uint64 now = SDL_GetPerformanceCounter();
    double real = Seconds(now - last_);
    last_ = now;
    stats_.Count(real);
    if (g_frame_observer) {
      double cpu = ProcessCpuSeconds();
      if (frames_ > 0)
        g_frame_observer({real * 1000, (cpu - last_cpu_) * 1000, game_ms_, draw_ms_, present_ms_, renderer_.Counts()});
      last_cpu_ = cpu;
    }
    tree_.RunFrame(dt >= 0 ? dt : FrameTimeFromReal(real));
    const Uint64 ran = SDL_GetPerformanceCounter();
    if (++frames_ == opt_.quit_after_frames) running_ = false;
    // The screenshot reads back the frame drawn now: after a present what
    // was drawn before is gone.
    if (!running_ && !opt_.screenshot_at_exit.empty()) renderer_.Redraw();
    const bool drew = renderer_.DrawScene(tree_);
    const Uint64 drawn = SDL_GetPerformanceCounter();
    if (!running_) SaveScreenshot();
    if (drew) Present();
    const Uint64 presented = SDL_GetPerformanceCounter();
    // A frame takes about a millisecond of its sixteen: in what is left,
    // well before the next, what a press may show next.
    const double left_ms = (1.0 / 62 - Seconds(presented - now)) * 1000 - kAheadMarginMs;
    if (left_ms >= 0.5) renderer_.MakeAhead(tree_, std::min(kAheadMs, left_ms));
    game_ms_ = Seconds(ran - now) * 1000;
    draw_ms_ = Seconds(drawn - ran) * 1000;
    present_ms_ = Seconds(presented - drawn) * 1000;
    pacer_.Wait(now, drew);
    return running_;
  }

  // A software frame shows only the rects it drew.
  void Present() {
    const std::vector<SDL_Rect>& rects = renderer_.ChangedRects();
    if (!software_ || renderer_.ChangedWhole() || !SDL_RenderGetWindow(sdl_)) {
      SDL_RenderPresent(sdl_);
      return;
    }
    SDL_RenderFlush(sdl_);
    SDL_UpdateWindowSurfaceRects(SDL_RenderGetWindow(sdl_), rects.data(), (int)rects.size());
  }

  // The last frame's pixels once the window is closing.
  void SaveScreenshot() {
    if (opt_.screenshot_at_exit.empty() || saved_) return;
    saved_ = true;
    std::string err;
    if (!SaveWindowPixels(sdl_, opt_.screenshot_at_exit, &err)) std::cerr << "dalgona: " << err << "\n";
  }

 private:
  SceneTree& tree_;
  SDL_Renderer* sdl_;
  const AppOptions& opt_;
  Renderer renderer_;
  bool software_;
  Mouse mouse_;
  FrameStats stats_;
  Pacer pacer_;
  Uint64 last_;
  double last_cpu_ = 0;
  double game_ms_ = 0, draw_ms_ = 0, present_ms_ = 0;  // the frame just shown
  int frames_ = 0;
  bool running_ = true, saved_ = false;
};

// A driver script played in the window at its fixed 1/60 s step, then the player's turn.
int PlayScript(FrameLoop& loop, SceneTree& tree, const std::string& file, const SdlAudio* audio) {
  std::ifstream in(file);
  // Lets a script match a moment of play to the sound written at it.
  Driver::AddDumpField("AudioSample", [audio]() -> nlohmann::json {
    return audio ? nlohmann::json(audio->SamplesMixed()) : nlohmann::json();
  });
  Driver driver(tree, std::cout);
  if (!in) {
    driver.Print({{"error", "cannot read script " + file}, {"line", 0}});
    return 2;
  }
  driver.SetFrameStep([&loop](double dt) { return loop.Frame(dt); });
  return driver.Run(in, true);
}
}  // namespace

bool WindowDrawsInSoftware() { return g_software; }

void SetWindowFrameObserver(std::function<void(const WindowFrame&)> observer) {
  g_frame_observer = std::move(observer);
}

namespace {
// The pictures the first frame shows that are not painted yet: the world's
// sprites and the screens' pictures.
std::vector<const Image*> FirstFramePictures(SceneTree& tree) {
  std::vector<const Image*> pending;
  auto add = [&pending](const Sprite& sp) {
    if (sp.Valid() && sp.image->Pending()) pending.push_back(sp.image.get());
  };
  for (auto* s : tree.Root().GetInChildren<SpriteRenderer>())
    if (s->enabled) add(s->sprite);
  VisitUi(tree, [&](const UiStep& step) {
    if (!step.rect) return;
    if (auto* img = step.node.Get<UiImage>(); img && img->enabled && img->color.a > 0) add(img->sprite);
  });
  return pending;
}
}  // namespace

int RunWindow(SceneTree& tree, const AppOptions& opt) {
  // While the window opens (its GL made and warmed up), other hands paint
  // what its first frame shows; the frame then finds them painted. Nothing
  // else touches these pictures until the first frame.
  SideBySidePainting first(BiggestFirst(FirstFramePictures(tree)), std::max(1, std::min(UsableCores(), 4) - 1));
  Window window;
  const bool opened = OpenWindow(window);
  first.Finish();
  if (!opened) return 1;
  std::unique_ptr<SdlAudio> audio = OpenAudio();
  SetAudioSink(audio.get());
  int status = 0;
  {
    FrameLoop loop(tree, window.sdl, window.software, opt);
    if (!opt.script.empty()) status = PlayScript(loop, tree, opt.script, audio.get());
    while (status == 0 && !opt.quit_after_script && loop.Frame(-1)) {
    }
  }
  SetAudioSink(nullptr);
  return status;
}

}  // namespace engine
