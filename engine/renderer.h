#pragma once
// Draws the scene through an SDL renderer: a window's, or a software one
// over a surface for headless screenshots.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class SceneTree;
class Node;
class UiImage;
class UiRect;
class SpriteRenderer;
enum class TextAlign;

// What one frame asked the GPU to draw, the clear aside: draw calls, and the
// logical screen pixels they covered (clipped to the screen and clip rect).
struct DrawCounts {
  int calls = 0;
  double covered_px = 0;
};

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* r);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Whole frame: camera background, world sprites, UI, overlays.
  void DrawScene(SceneTree& tree);

  // Primitives in screen pixels (origin bottom-left, y up).
  void FillRect(Rect r, Color c);
  void DrawImage(const Image& img, Rect dst, Color tint, Rect uv = {0, 0, 1, 1});
  // Quad with corners in screen pixels: bl, br, tr, tl.
  void DrawQuad(const Image* img, const Vec2 corners[4], Color tint, Rect uv = {0, 0, 1, 1});
  void DrawText(const std::string& text, Rect box, float size, Color c, TextAlign align, bool bold);

  SDL_Renderer* sdl() const { return r_; }
  // The last whole frame's counts.
  const DrawCounts& Counts() const { return last_counts_; }

 private:
  struct Tex {
    SDL_Texture* tex = nullptr;
    uint64_t version = 0;
    int w = 0, h = 0;
    uint64_t last_used = 0;
  };
  SDL_Texture* TextureFor(const Image& img);
  TTF_Font* Font(int px, bool bold);
  void DrawWorld(SceneTree& tree);
  // The pictures of `sprites` (bottom first, one size) as one, kept up to
  // date with the parts of them that changed.
  const Image* Flattened(const std::vector<const SpriteRenderer*>& sprites);
  void DrawUi(SceneTree& tree);
  void DrawUiImage(const UiImage& img, const UiRect& rect, const Node& node, Rect d, bool held);
  // Notes one draw covering `screen_box` (SDL's logical pixels, y down).
  void Count(float x, float y, float w, float h);

  SDL_Renderer* r_;
  std::unordered_map<uint64_t, Tex> textures_;  // by Image::uid
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  struct TextTex {
    SDL_Texture* tex;
    int w, h;
    uint64_t last_used;
  };
  std::map<std::tuple<std::string, int, bool, int>, TextTex> text_cache_;
  struct Stack {
    Image picture;
    std::vector<std::pair<uint64_t, uint64_t>> layers;  // each one's uid and version, when last flattened
    uint64_t last_used = 0;
  };
  std::map<std::vector<uint64_t>, Stack> stacks_;  // by the sprites' serials
  uint64_t frame_ = 0;
  DrawCounts counts_, last_counts_;
};

// Path of the font used for every label (a Debian DejaVu font when present).
std::string FontPath(bool bold);

// Size in screen pixels of `text` drawn at `size` on one line per '\n'
// (what a label box needs to hold it unwrapped); {0, 0} without a font.
Vec2 MeasureText(const std::string& text, float size, bool bold);

}  // namespace engine
