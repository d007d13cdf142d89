#pragma once
// Small painting helpers for the generated art. Coordinates are image
// pixels, y up; every shape is drawn with a one-pixel soft edge.
#include <functional>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace content {

using engine::Color;
using engine::Image;
using engine::ImagePtr;
using engine::Vec2;
using Polygon = std::vector<Vec2>;

// Coverage 0..1 from a signed distance (negative inside).
inline float Coverage(float sd) { return std::clamp(0.5f - sd, 0.f, 1.f); }

// Blends `c` over the pixel with coverage `a`.
void Blend(Image& img, int x, int y, Color c, float a);
// Paints every pixel where `sd(centre)` < 0.5, within `bounds`.
void PaintSdf(Image& img, engine::IntRect bounds, Color c, const std::function<float(Vec2)>& sd);

void FillCircle(Image& img, Vec2 centre, float r, Color c);
void Ring(Image& img, Vec2 centre, float r, float width, Color c);
void FillRoundRect(Image& img, engine::Rect r, float radius, Color c);
void FillPolygon(Image& img, const Polygon& poly, Color c);
void Stroke(Image& img, Vec2 a, Vec2 b, float width, Color c);
void StrokePolyline(Image& img, const Polygon& pts, bool closed, float width, Color c);

// Distance from p to segment ab.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b);
// Even-odd inside test.
bool Inside(const Polygon& poly, Vec2 p);

// Deterministic value noise in 0..1 for texture.
float Noise(int x, int y, uint32_t seed);

}  // namespace content
