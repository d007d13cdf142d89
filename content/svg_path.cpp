/*
 * Turns the text of an SVG path into a flat list of points and scales such a list onto the candy.
 * The reader walks the text once, command by command: the number and flag helpers move the text
 * position, and the drawing helpers append points through one gate that drops repeats and caps the
 * total. Curves and arcs start from the current point, so each command must leave it at its own
 * end. Bad text ends the reading with a PathError that gives a character position where one
 * applies.
 */
#include "content/svg_path.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/strict_number.h"

namespace content {
using engine::Vec2;
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Curves are cut into pieces about this long (box units): under a pixel of
// the candy picture at any size the stages use.
constexpr float kPiece = 0.004f;
// A box coordinate beyond this is a typo, not a drawing.
constexpr double kFar = 1000;
// The stages' outlines have a few hundred points; a path flattened into
// more is simplified by its designer, not checked for minutes.
constexpr size_t kMostPoints = 4000;

// Good for one Read: the text position, current point and outline are never reset. It holds only a
// view, so the text must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}

  Outline Read() {
    SkipSpace();
    if (AtEnd()) throw PathError("the path is empty");
    char cmd = 0;
    bool closed = false;
    while (true) {
      SkipSpace();
      if (AtEnd()) break;
      const size_t at = i_;
      // Without a new letter the previous command repeats, so "L 0 0 1 1" draws two lines.
      if (std::isalpha((unsigned char)d_[i_])) {
        cmd = d_[i_++];
      } else if (cmd == 0) {
        throw PathError("the path must start with M, not \"" + std::string(1, d_[i_]) + "\" at character " + Where(at));
      } else if (cmd == 'Z' || cmd == 'z') {
        throw PathError("a number after Z at character " + Where(at));
      }
      // After M (m) further pairs are lines.
      if (closed) throw PathError("the outline goes on after Z at character " + Where(at) + " (one closed outline a stage)");
      if (out_.empty() && cmd != 'M' && cmd != 'm')
        throw PathError("the path must start with M, not \"" + std::string(1, cmd) + "\" at character " + Where(at));
      Command(cmd, at, closed);
      // Without this switch the second pair in "M 0 0 1 0" would count as a second outline and be
      // refused.
      if (cmd == 'M') cmd = 'L';
      if (cmd == 'm') cmd = 'l';
    }
    if (!closed) {
      // A path without Z still passes if its last point lands on its first; the repeated point is
      // dropped.
      if (out_.size() > 1 && Near(out_.back(), out_.front())) out_.pop_back();
      else throw PathError("the path is not closed (end it with Z)");
    }
    // Z after an explicit return to the start leaves the same repeat, which would make a
    // zero-length closing edge.
    if (out_.size() > 1 && Near(out_.back(), out_.front())) out_.pop_back();
    if (out_.size() < 3) throw PathError("the outline has fewer than three points");
    return out_;
  }

 private:
  void Command(char cmd, size_t at, bool& closed) {
    const bool rel = std::islower((unsigned char)cmd);
    // A copy taken before any pair is read, so all the points of a relative curve are measured
    // from where the command began.
    const Vec2 o = rel ? cur_ : Vec2{};
    switch (std::toupper((unsigned char)cmd)) {
      case 'M':
        if (!out_.empty()) throw PathError("a second outline at character " + Where(at) + " (one closed outline a stage)");
        cur_ = o + Pair();
        Add(cur_);
        break;
      case 'L': LineTo(o + Pair()); break;
      case 'H': LineTo({(rel ? cur_.x : 0) + Num(), cur_.y}); break;
      case 'V': LineTo({cur_.x, (rel ? cur_.y : 0) + Num()}); break;
      case 'C': {
        Vec2 a = o + Pair(), b = o + Pair(), e = o + Pair();
        Cubic(a, b, e);
        break;
      }
      case 'Q': {
        Vec2 a = o + Pair(), e = o + Pair();
        // The same curve as a cubic: each control point lies two thirds of the way from an end to
        // the single one. With x values 0, 0.3 and 0.6 they fall at 0.2 and 0.4.
        Cubic(cur_ + (a - cur_) * (2.f / 3), e + (a - e) * (2.f / 3), e);
        break;
      }
      case 'A': {
        float rx = Num(), ry = Num(), rot = Num();
        bool large = Flag(), sweep = Flag();
        Arc(rx, ry, rot, large, sweep, o + Pair());
        break;
      }
      case 'Z':
        closed = true;
        cur_ = out_.front();
        break;
      default: throw PathError("unknown command \"" + std::string(1, cmd) + "\" at character " + Where(at));
    }
  }

  void LineTo(Vec2 p) {
    // Moves even when Add drops the point as a repeat, so later relative commands start from the
    // exact position.
    cur_ = p;
    Add(p);
  }

  void Cubic(Vec2 a, Vec2 b, Vec2 e) {
    const Vec2 s = cur_;
    // The control polygon is never shorter than the curve, so this errs towards more pieces: a
    // length of 0.41 gives 103. Beyond 1.6 the cap of 400 makes the pieces longer.
    const float len = (a - s).Length() + (b - a).Length() + (e - b).Length();
    const int n = std::clamp((int)std::ceil(len / kPiece), 1, 400);
    for (int k = 1; k <= n; ++k) {
      const float t = (float)k / n, u = 1 - t;
      Add(s * (u * u * u) + a * (3 * u * u * t) + b * (3 * u * t * t) + e * (t * t * t));
    }
    cur_ = e;
  }

  // The endpoint form turned into centre and angles, as the SVG rules give it.
  void Arc(float rx, float ry, float rot_deg, bool large, bool sweep, Vec2 e) {
    const Vec2 s = cur_;
    rx = std::abs(rx), ry = std::abs(ry);
    // Huge radii overflow to inf and the angles to NaN: such an arc is a line.
    if (rx == 0 || ry == 0 || !std::isfinite(rx * ry * rx * ry) || !std::isfinite(rot_deg) || Near(s, e))
      return LineTo(e);
    const float phi = rot_deg * kPi / 180, c = std::cos(phi), sn = std::sin(phi);
    const Vec2 h = (s - e) * 0.5f;
    const float x1 = c * h.x + sn * h.y, y1 = -sn * h.x + c * h.y;
    // Above 1 the ellipse cannot reach both ends. Radii of 0.1 with ends 0.4 apart give 4, so both
    // radii double to 0.2.
    const float lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);  // too small: grown to just reach
    const float num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const float den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Just-grown radii make the numerator about zero, and rounding can push it below; the floor
    // keeps the root real.
    float k = std::sqrt(std::max(0.f, num / den));
    // Two ellipses of this size pass through both ends; the flags pick the centre through this
    // sign.
    if (large == sweep) k = -k;
    const float cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const Vec2 mid = (s + e) * 0.5f;
    const Vec2 centre{c * cx1 - sn * cy1 + mid.x, sn * cx1 + c * cy1 + mid.y};
    const float t0 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    float dt = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - t0;
    // The raw difference may go the wrong way round. From 170 to -170 degrees it is -340, which a
    // positive sweep turns into 20.
    if (sweep && dt < 0) dt += 2 * kPi;
    if (!sweep && dt > 0) dt -= 2 * kPi;
    // Kept as a float until checked and capped, since converting an infinite or huge value to int
    // is undefined.
    const float pieces = std::ceil(std::abs(dt) * std::max(rx, ry) / kPiece);
    if (!std::isfinite(pieces) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return LineTo(e);
    const int n = std::clamp((int)std::min(pieces, 800.f), 2, 800);
    // The start is already in the outline, and the end is added as given rather than computed, so
    // rounding leaves no gap.
    for (int i = 1; i < n; ++i) {
      const float t = t0 + dt * i / n;
      const float px = rx * std::cos(t), py = ry * std::sin(t);
      Add({centre.x + c * px - sn * py, centre.y + sn * px + c * py});
    }
    LineTo(e);
  }

  void Add(Vec2 p) {
    // Tested before the cap, so a repeated point never counts towards it.
    if (!out_.empty() && Near(out_.back(), p)) return;
    if (out_.size() == kMostPoints)
      throw PathError("the outline has more than " + std::to_string(kMostPoints) + " points: draw it with fewer");
    out_.push_back(p);
  }
  static bool Near(Vec2 a, Vec2 b) { return (a - b).Length() < 1e-5f; }

  Vec2 Pair() {
    float x = Num();
    return {x, Num()};
  }

  // An SVG number: sign, digits with at most one point, an exponent.
  float Num() {
    SkipSeparator();
    const size_t start = i_;
    if (AtEnd() || (std::isalpha((unsigned char)d_[i_]) && d_[i_] != 'e' && d_[i_] != 'E'))
      throw PathError("a number is missing at character " + Where(start));
    size_t j = i_;
    if (j < d_.size() && (d_[j] == '+' || d_[j] == '-')) ++j;
    size_t digits = 0;
    while (j < d_.size() && std::isdigit((unsigned char)d_[j])) ++j, ++digits;
    if (j < d_.size() && d_[j] == '.')
      for (++j; j < d_.size() && std::isdigit((unsigned char)d_[j]);) ++j, ++digits;
    if (digits > 0 && j < d_.size() && (d_[j] == 'e' || d_[j] == 'E')) {
      size_t k = j + 1;
      if (k < d_.size() && (d_[k] == '+' || d_[k] == '-')) ++k;
      size_t exp_digits = 0;
      while (k < d_.size() && std::isdigit((unsigned char)d_[k])) ++k, ++exp_digits;
      if (exp_digits == 0) throw PathError("a bad number at character " + Where(start));
      j = k;
    }
    if (digits == 0) throw PathError("a bad number at character " + Where(start));
    std::string_view token = d_.substr(start, j - start);
    if (token[0] == '+') token.remove_prefix(1);
    auto v = engine::ParseReal(token, -kFar, kFar);
    if (!v) throw PathError("a number out of range at character " + Where(start));
    i_ = j;
    return (float)*v;
  }

  // Arc flags are one digit each and may run into the next number.
  bool Flag() {
    // Reads a single character, so "01.5" gives the flags 0 and 1 and leaves .5 for the next
    // number.
    SkipSeparator();
    if (!AtEnd() && (d_[i_] == '0' || d_[i_] == '1')) return d_[i_++] == '1';
    throw PathError("an arc flag must be 0 or 1 at character " + Where(i_));
  }

  void SkipSpace() {
    while (!AtEnd() && std::isspace((unsigned char)d_[i_])) ++i_;
  }
  // Takes at most one comma; a second one is left for the number or flag reader to refuse.
  void SkipSeparator() {
    SkipSpace();
    if (!AtEnd() && d_[i_] == ',') ++i_;
    SkipSpace();
  }
  bool AtEnd() const { return i_ >= d_.size(); }
  static std::string Where(size_t at) { return std::to_string(at + 1); }

  std::string_view d_;
  size_t i_ = 0;
  Vec2 cur_;
  Outline out_;
};
}  // namespace

Outline ReadPath(std::string_view d) { return Reader(d).Read(); }

Outline PlaceUnitBox(const Outline& box, float half_size) {
  Outline o;
  o.reserve(box.size());
  // With a half size of 2, the box corner (0, 0) goes to (-2, 2) and (1, 1) to (2, -2).
  for (Vec2 p : box) o.push_back({(p.x - 0.5f) * 2 * half_size, (0.5f - p.y) * 2 * half_size});
  return o;
}

}  // namespace content
