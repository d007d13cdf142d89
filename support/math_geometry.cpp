// MathSystem: numbers and plane geometry.
#include <cmath>

#include "engine/ui.h"
#include "support/math_system.h"

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
}  // namespace

// Keeps the sign while enforcing a minimum size: -0.2 with a minimum of 1 gives -1. Zero counts as
// positive, so it becomes +1.
float MathSystem::GetMaxAbsValue(float _value, float _minValue) {
  if (std::fabs(_value) >= _minValue) return _value;
  return _value < 0 ? -_minValue : _minValue;
}

// fmod keeps the sign, so -2.5 leaves -0.5 and fails, while -3 leaves -0, which still equals 0.
// Infinity leaves NaN and fails.
bool MathSystem::CheckInter(float _value) { return std::fmod(_value, 1.f) == 0; }

// f is not clamped, so values outside 0 to 1 extrapolate past a or b.
float MathSystem::Lerp(float a, float b, float f) { return (b - a) * f + a; }

float MathSystem::GetDistanc(float x1, float y1, float x2, float y2) { return std::hypot(x2 - x1, y2 - y1); }

// Reflects mirror_x about base_x, the same as 2 * base_x - mirror_x: base 5 and mirror 3 give 7.
float MathSystem::GetMirrorPos(float base_x, float mirror_x) {
  float gap = std::fabs(base_x - mirror_x);
  if (base_x > mirror_x) return mirror_x + 2 * gap;
  if (base_x < mirror_x) return mirror_x - 2 * gap;
  return mirror_x;
}

// Slides vec to height OtherY along a line that falls to the right for angles between 0 and 90:
// from (0, 10) at 45 degrees, height 0 is reached at x = 10. The angle must not be 0, as its
// tangent is the divisor.
Vec3 MathSystem::GetXPytha(Vec3 vec, float angle, float OtherY) {
  return {vec.x + (vec.y - OtherY) / std::tan(angle * kDegToRad), OtherY, vec.z};
}

// The same line as GetXPytha, solved for y at a given x.
Vec3 MathSystem::GetYPytha(Vec3 vec, float angle, float OtherX) {
  return {OtherX, vec.y + (vec.x - OtherX) * std::tan(angle * kDegToRad), vec.z};
}

Vec2 MathSystem::GetAngleVec(float _angle) {
  return {std::cos(_angle * kDegToRad), std::sin(_angle * kDegToRad)};
}

Vec2 MathSystem::RotateVec(Vec2 v, float _angle) {
  float c = std::cos(_angle * kDegToRad), s = std::sin(_angle * kDegToRad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Rotates the offset from the centre, then shifts back: (2, 1) about (1, 1) by 90 degrees lands on
// (1, 2).
Vec2 MathSystem::RotateVec(Vec2 _vec, Vec2 _center, float _angle) {
  return RotateVec(_vec - _center, _angle) + _center;
}

float MathSystem::GetAngle(Vec2 before, Vec2 after) {
  float a = std::atan2(after.y - before.y, after.x - before.x) * kRadToDeg;
  // atan2 gives -180 to 180. This step takes 90 to -270 and leaves -90 alone; adding 360 to
  // negatives then yields 90 and 270.
  a -= std::ceil(a / 360) * 360;
  if (a < 0) a += 360;
  // A hair below 0 plus 360 rounds to 360 in float; that direction is 0.
  if (a >= 360) a = 0;
  return a;
}

// index doubles as the running best, so it must be 0 before the loop reads it.
float MathSystem::GetCloseData(std::span<const float> _datas, float _data, int& index) {
  index = 0;
  if (_datas.empty()) return 0;
  for (size_t i = 1; i < _datas.size(); ++i)
    if (std::fabs(_datas[i] - _data) < std::fabs(_datas[index] - _data)) index = (int)i;
  return _datas[index];
}
float MathSystem::GetCloseData(std::span<const float> _datas, float _data) {
  int i;
  return GetCloseData(_datas, _data, i);
}
float MathSystem::GetCloseData(const std::vector<float>& _datas, float _data) {
  return GetCloseData(std::span<const float>(_datas), _data);
}
float MathSystem::GetCloseData(const std::vector<float>& _datas, float _data, int& index) {
  return GetCloseData(std::span<const float>(_datas), _data, index);
}

// The list must be ascending for the result to be a threshold. With {10, 20, 30}, 20 gives index 1
// and max true, 15 gives index 1 and max false, 35 gives index 2 and max true.
int MathSystem::GetIndex(const std::vector<uint32_t>& list, uint32_t data, bool& max) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] >= data) {
      max = list[i] == data;
      return (int)i;
    }
  max = true;
  return (int)list.size() - 1;
}
int MathSystem::GetIndex(const std::vector<uint32_t>& list, uint32_t data) {
  bool max;
  return GetIndex(list, data, max);
}

Vec2 MathSystem::LimitBoxPos(Vec2 _pos, Vec2 _size, Vec2 _box_pos, Vec2 _box_size) {
  // Positions are centres, so half sizes give the edges: size 4 at 9 in a box of size 10 at 0 is
  // moved to 3.
  auto axis = [](float p, float size, float box_p, float box_size) {
    float h = size / 2, H = box_size / 2;
    if (p - h < box_p - H) return box_p - H + h;
    if (p + h > box_p + H) return box_p + H - h;
    return p;
  };
  return {axis(_pos.x, _size.x, _box_pos.x, _box_size.x), axis(_pos.y, _size.y, _box_pos.y, _box_size.y)};
}

// Comparing squares avoids a square root.
bool MathSystem::CheckDotInCircle(Vec2 _dot, Vec2 _circleDot, float Radius) {
  Vec2 d = _dot - _circleDot;
  return d.x * d.x + d.y * d.y <= Radius * Radius;
}

bool MathSystem::CheckInMouseObject(Vec2 _mouse, Vec2 _pos, Vec2 _size) {
  return std::fabs(_mouse.x - _pos.x) <= _size.x / 2 && std::fabs(_mouse.y - _pos.y) <= _size.y / 2;
}

bool MathSystem::CheckRectangleInCircle(Vec2 _circleDot, float _Radius, const engine::UiRect& _rect,
                                        float& distance) {
  Vec2 c = _rect.node().WorldPosition().xy();
  Vec2 half = _rect.size_delta / 2;
  // Clamping the circle's centre to the rectangle gives its nearest point; a centre already inside
  // gives distance 0. The world position is taken as the rectangle's middle, and size_delta must
  // not be negative, since clamp needs ordered bounds.
  Vec2 nearest{std::clamp(_circleDot.x, c.x - half.x, c.x + half.x),
               std::clamp(_circleDot.y, c.y - half.y, c.y + half.y)};
  Vec2 d = _circleDot - nearest;
  distance = d.x * d.x + d.y * d.y;
  return distance < _Radius * _Radius;
}
bool MathSystem::CheckRectangleInCircle(Vec2 _circleDot, float _Radius, const engine::UiRect& _rect) {
  float d;
  return CheckRectangleInCircle(_circleDot, _Radius, _rect, d);
}

bool MathSystem::GetAngleTarget(bool _Left, float _angle, float _distance, Vec3 _pos, Vec3 _target) {
  if (engine::Distance(_pos, _target) >= _distance) return false;
  float a = GetAngle(_pos.xy(), _target.xy());
  if (_Left) return 180 - _angle <= a && a <= 180 + _angle && _target.x <= _pos.x;
  // Facing right straddles the 0/360 seam, hence two ranges: a half-angle of 30 accepts 0 to 30
  // and 330 to 360. The x test cuts off anything behind when the half-angle exceeds 90.
  return ((0 <= a && a <= _angle) || (360 - _angle <= a && a <= 360)) && _target.x >= _pos.x;
}

int MathSystem::GetLayoutGroupYSize(const engine::GridLayout& _group, int count) {
  int H = (int)_group.cell_size.y, S = (int)_group.spacing.y, n = _group.columns;
  // Rounds up to whole rows: 7 children in 3 columns give 2 rows after the first. Zero columns
  // count as a single row, which also avoids dividing by zero.
  int rows_after_first = n == 0 ? 0 : (count - 1) / n;
  return H + (H + S) * rows_after_first + 2 * (int)_group.padding.y + (int)_group.padding_bottom;
}
