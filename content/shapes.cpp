#include "content/shapes.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace content {
using engine::Vec2;
namespace {
constexpr float kPi = 3.14159265358979f;
using Params = nlohmann::json;

float Num(const Params& p, const char* key, float def) {
  if (!p.contains(key)) return def;
  if (!p[key].is_number()) throw std::invalid_argument(std::string("shape parameter \"") + key + "\" must be a number");
  return p[key].get<float>();
}

Outline Polar(int samples, const std::function<float(float)>& r, float rot = kPi / 2) {
  Outline o;
  for (int i = 0; i < samples; ++i) {
    float t = 2 * kPi * i / samples;
    float rr = r(t);
    o.push_back({rr * std::cos(t + rot), rr * std::sin(t + rot)});
  }
  return o;
}

Outline Regular(int n, float size, float rot_deg) {
  Outline o;
  for (int i = 0; i < n; ++i) {
    float t = 2 * kPi * i / n + kPi / 2 + rot_deg * kPi / 180;
    o.push_back({size * std::cos(t), size * std::sin(t)});
  }
  return o;
}

Outline Star(int points, float size, float inner, float rot_deg) {
  Outline o;
  for (int i = 0; i < points * 2; ++i) {
    float t = kPi * i / points + kPi / 2 + rot_deg * kPi / 180;
    float r = i % 2 ? size * inner : size;
    o.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return o;
}

Outline Heart(float size) {
  Outline o;
  for (int i = 0; i < 240; ++i) {
    float t = 2 * kPi * i / 240;
    float x = 16 * std::pow(std::sin(t), 3.f);
    float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    o.push_back({x * size / 17, (y + 2) * size / 17});
  }
  return o;
}

// A dome with a scalloped rim and a handle hooked to the left, as one
// closed outline.
Outline Umbrella(float size) {
  Outline o;
  const int scallops = 4;
  const float R = size, rim = -0.05f * size, bulge = 0.16f * size;
  const float hs = 0.13f * size;          // half the handle's width
  const float hook_r = 0.28f * size;      // radius of the hook's centre line
  const float bottom = -0.95f * size;     // where the hook's turn begins
  const float cx = -hook_r;               // hook centre: the handle is its right end
  const float in = hook_r - hs, out = hook_r + hs;
  const float w = 2 * R / scallops;
  auto rim_y = [&](float x) {
    float u = std::fmod(x + R, w) / w;
    return rim + bulge * std::sin(kPi * u);
  };
  for (int i = 0; i <= 60; ++i) {  // dome, right to left over the top
    float t = kPi * i / 60;
    o.push_back({R * std::cos(t), rim + R * 0.95f * std::sin(t)});
  }
  const int steps = 64;
  bool handle_done = false;
  for (int i = 1; i < steps; ++i) {  // scalloped rim, left to right
    float x = -R + 2 * R * i / steps;
    if (!handle_done && x > -hs) {
      o.push_back({-hs, rim_y(-hs)});
      o.push_back({-hs, bottom});
      for (int k = 1; k <= 20; ++k) {  // inner edge of the hook, right to left
        float t = -kPi * k / 20;
        o.push_back({cx + in * std::cos(t), bottom + in * std::sin(t)});
      }
      o.push_back({cx - in, bottom + 0.18f * size});
      o.push_back({cx - out, bottom + 0.18f * size});
      for (int k = 0; k < 20; ++k) {  // outer edge, left to right underneath
        float t = -kPi + kPi * k / 20;
        o.push_back({cx + out * std::cos(t), bottom + out * std::sin(t)});
      }
      o.push_back({hs, bottom});
      o.push_back({hs, rim_y(hs)});
      handle_done = true;
    }
    if (x > -hs && x < hs) continue;
    o.push_back({x, rim_y(x)});
  }
  for (auto& v : o) v.y += 0.2f * size;
  return o;
}

// The part of a disc left when an offset disc is taken out of it.
Outline Crescent(float size) {
  Outline o;
  const float R = size, r = size * 0.8f, off = size * 0.45f;
  const float a = std::acos((R * R + off * off - r * r) / (2 * R * off));  // where the circles cross
  const float b = std::atan2(R * std::sin(a), R * std::cos(a) - off);      // the same point, seen from the inner centre
  for (int i = 0; i <= 80; ++i) {  // outer arc, away from the bite
    float t = a + (2 * kPi - 2 * a) * i / 80;
    o.push_back({R * std::cos(t), R * std::sin(t)});
  }
  for (int i = 1; i < 80; ++i) {  // the bite's edge, back through its far side
    float t = (2 * kPi - b) - (2 * kPi - 2 * b) * i / 80;
    o.push_back({off + r * std::cos(t), r * std::sin(t)});
  }
  for (auto& v : o) v = {v.x * 0.707f - v.y * 0.707f, v.x * 0.707f + v.y * 0.707f};  // horns up and right
  return o;
}

Outline Cross(float size, float arm) {
  float a = size, w = size * arm;
  return {{w, a}, {-w, a}, {-w, w}, {-a, w}, {-a, -w}, {-w, -w}, {-w, -a}, {w, -a}, {w, -w}, {a, -w}, {a, w}, {w, w}};
}

Outline House(float size) {
  float s = size;
  return {{0, s}, {-s, 0.1f * s}, {-0.75f * s, 0.1f * s}, {-0.75f * s, -s}, {0.75f * s, -s}, {0.75f * s, 0.1f * s}, {s, 0.1f * s}};
}

Outline Bolt(float size) {
  float s = size;
  return {{0.25f * s, s}, {-0.55f * s, -0.1f * s}, {-0.05f * s, -0.1f * s}, {-0.3f * s, -s},
          {0.55f * s, 0.15f * s}, {0.05f * s, 0.15f * s}, {0.4f * s, s}};
}

Outline Tree(float size) {
  float s = size;
  return {{0, s},          {-0.45f * s, 0.45f * s}, {-0.25f * s, 0.45f * s}, {-0.7f * s, -0.2f * s},
          {-0.5f * s, -0.2f * s}, {-0.9f * s, -0.65f * s}, {-0.15f * s, -0.65f * s}, {-0.15f * s, -s},
          {0.15f * s, -s}, {0.15f * s, -0.65f * s}, {0.9f * s, -0.65f * s},  {0.5f * s, -0.2f * s},
          {0.7f * s, -0.2f * s}, {0.25f * s, 0.45f * s}, {0.45f * s, 0.45f * s}};
}

Outline Fish(float size) {
  Outline o;
  float s = size;
  for (int i = 0; i <= 70; ++i) {  // body, from the lower tail joint round the head
    float t = -2.5f + 5.0f * i / 70;
    o.push_back({0.15f * s + 0.7f * s * std::cos(t), 0.48f * s * std::sin(t)});
  }
  o.push_back({-0.85f * s, 0.5f * s});  // tail
  o.push_back({-0.85f * s, -0.5f * s});
  return o;
}

using Maker = std::function<Outline(const Params&)>;
const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> m = {
      {"circle", [](const Params& p) { return Polar(240, [&](float) { return Num(p, "size", 1.4f); }); }},
      {"ellipse",
       [](const Params& p) {
         float s = Num(p, "size", 1.4f), k = Num(p, "squash", 0.7f);
         Outline o = Polar(240, [&](float) { return s; });
         for (auto& v : o) v.y *= k;
         return o;
       }},
      {"polygon",
       [](const Params& p) { return Regular((int)Num(p, "sides", 3), Num(p, "size", 1.5f), Num(p, "rotation", 0)); }},
      {"star",
       [](const Params& p) {
         return Star((int)Num(p, "points", 5), Num(p, "size", 1.6f), Num(p, "inner", 0.5f), Num(p, "rotation", 0));
       }},
      {"heart", [](const Params& p) { return Heart(Num(p, "size", 1.5f)); }},
      {"umbrella", [](const Params& p) { return Umbrella(Num(p, "size", 1.5f)); }},
      {"flower",
       [](const Params& p) {
         float s = Num(p, "size", 1.5f), depth = Num(p, "depth", 0.2f);
         int k = (int)Num(p, "petals", 6);
         return Polar(360, [=](float t) { return s * (1 - depth + depth * std::cos(k * t)); });
       }},
      {"cloud",
       [](const Params& p) {
         float s = Num(p, "size", 1.5f), depth = Num(p, "depth", 0.18f);
         int k = (int)Num(p, "bumps", 5);
         return Polar(360, [=](float t) { return s * (1 - depth + depth * std::abs(std::cos(k * t / 2))); });
       }},
      {"crescent", [](const Params& p) { return Crescent(Num(p, "size", 1.5f)); }},
      {"cross", [](const Params& p) { return Cross(Num(p, "size", 1.5f), Num(p, "arm", 0.35f)); }},
      {"house", [](const Params& p) { return House(Num(p, "size", 1.5f)); }},
      {"bolt", [](const Params& p) { return Bolt(Num(p, "size", 1.6f)); }},
      {"tree", [](const Params& p) { return Tree(Num(p, "size", 1.6f)); }},
      {"fish", [](const Params& p) { return Fish(Num(p, "size", 1.6f)); }},
  };
  return m;
}
}  // namespace

Outline MakeShape(const nlohmann::json& plan) {
  if (!plan.is_object() || !plan.contains("shape") || !plan["shape"].is_string())
    throw std::invalid_argument("a stage needs a \"shape\" name");
  std::string name = plan["shape"];
  auto it = Makers().find(name);
  if (it == Makers().end()) throw std::invalid_argument("unknown shape \"" + name + "\"");
  Outline o = it->second(plan);
  if (o.size() < 3) throw std::invalid_argument("shape \"" + name + "\" has too few points");
  return o;
}

float Perimeter(const Outline& o) {
  float total = 0;
  for (size_t i = 0; i < o.size(); ++i) total += (o[(i + 1) % o.size()] - o[i]).Length();
  return total;
}

Outline Resample(const Outline& o, float step) {
  Outline out;
  for (size_t i = 0; i < o.size(); ++i) {
    Vec2 a = o[i], b = o[(i + 1) % o.size()];
    float len = (b - a).Length();
    int n = std::max(1, (int)std::ceil(len / step));
    for (int k = 0; k < n; ++k) out.push_back(a + (b - a) * ((float)k / n));
  }
  return out;
}

}  // namespace content
