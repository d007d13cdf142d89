#pragma once
// The game's static helper library: lookups and picks, text, time, geometry,
// canvas positions, closest objects, shuffles, pools and delays.
//
// Conventions: angles in degrees; "array" forms take a std::span (pass
// std::span(arr)), "list" forms a std::vector; an out parameter is a
// reference; misuse (an empty list, bad text) throws a standard exception
// whose message names the member.
#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/sequence.h"

namespace engine {
class Camera;
class Canvas;
class GridLayout;
class UiRect;
}  // namespace engine

// Names for StrToEnum: declare, next to the enumeration,
//   std::span<const EnumName<Fruit>> EnumNames(Fruit);
template <class E>
struct EnumName {
  std::string_view name;
  E value;
};
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNames(e) } -> std::convertible_to<std::span<const EnumName<E>>>;
};

// Something in the scene with a position: a component pointer or a Ref.
template <class E>
concept SceneHandle = requires(const E& e) {
  static_cast<bool>(e);
  { e->node().WorldPosition() } -> std::convertible_to<engine::Vec3>;
};

class MathSystem {
 public:
  MathSystem() = delete;

  // A date and time (no zone) and a signed span, to the microsecond.
  using DateTime = std::chrono::sys_time<std::chrono::microseconds>;
  using TimeSpan = std::chrono::microseconds;

  // One candidate of a weighted pick; the weights need not sum to 100.
  template <class T>
  struct RandomClass {
    T value;
    float RanPercent;
    RandomClass(T v, float weight) : value(std::move(v)), RanPercent(weight) {}
  };

  template <class T>
  struct IsRandomClass : std::false_type {};
  template <class T>
  struct IsRandomClass<RandomClass<T>> : std::true_type {};

  // The generator of the shuffles: one for the run, made on first use from
  // the run's seed (the clock, or --seed), never reseeded.
  static std::mt19937_64& rng();

  // ---------------------------------------------------------------- lookups

  // Set-map test: true only when the key is stored with the value true.
  template <class T>
  static bool GetDictionaryValueOverZero(const T& key, const std::map<T, bool>& values) {
    auto it = values.find(key);
    return it != values.end() && it->second;
  }
  // True only when the key is stored with a value above 0.
  template <class T>
  static bool GetDictionaryValueOverZero(const T& key, const std::map<T, int>& values) {
    auto it = values.find(key);
    return it != values.end() && it->second > 0;
  }

  template <class T>
  static void AddDictionaryCount(const T& key, std::map<T, int>& values) {
    ++values[key];  // a new key starts at 0
  }
  template <class T1, class T2>
  static void AddDictionaryListValue(const T1& key, T2 value, std::map<T1, std::vector<T2>>& values) {
    values[key].push_back(std::move(value));
  }
  template <class T1, class T2>
  static void IF_NULL_Dictionary_NEW(const T1& key, std::map<T1, std::vector<T2>>& values) {
    values.try_emplace(key);
  }

  // ------------------------------------------------------------ random picks
  // Uniform picks use the engine's generator; callers test for emptiness.

  // A uniformly drawn element of a list.
  template <class T>
  static T GetRandom(const std::vector<T>& data) {
    NotEmpty(data.size(), "GetRandom");
    int i = engine::RandomRange(0, (int)data.size());
    if (i >= (int)data.size()) i = 0;
    return data[i];
  }
  // ... of an array.
  template <class T, size_t N>
    requires(!IsRandomClass<std::remove_cv_t<T>>::value)
  static std::remove_cv_t<T> GetRandom(std::span<T, N> data) {
    NotEmpty(data.size(), "GetRandom");
    return data[engine::RandomRange(0, (int)data.size())];
  }
  // ... telling which index was drawn.
  template <class T>
  static T GetRandom(const std::vector<T>& data, int& _index) {
    NotEmpty(data.size(), "GetRandom");
    _index = engine::RandomRange(0, (int)data.size());
    return data[_index];
  }
  template <class T, size_t N>
  static std::remove_cv_t<T> GetRandom(std::span<T, N> data, int& _index) {
    NotEmpty(data.size(), "GetRandom");
    _index = engine::RandomRange(0, (int)data.size());
    return data[_index];
  }
  // An int variable reads as both a count and an index here: pass the list
  // as const (std::as_const) for the index, or the count as a value.
  template <class T>
  static T GetRandom(std::vector<T>& data, int& index_or_count) = delete;

  // A pick from the list without one equal element per entry of removeDatas.
  template <class T>
  static T GetRandom(const std::vector<T>& data, const std::vector<T>& removeDatas) {
    std::vector<T> rest = data;
    for (const T& r : removeDatas) {
      auto it = std::find(rest.begin(), rest.end(), r);
      if (it != rest.end()) rest.erase(it);
    }
    return GetRandom(rest);
  }

  // `count` picks: the whole list shuffled (in place), then repeats while
  // more are asked for than it holds.
  template <class T>
  static std::vector<T> GetRandom(std::vector<T>& data, int count) {
    std::vector<T> out;
    if (count <= 0) return out;
    NotEmpty(data.size(), "GetRandom");
    Shuffle(data);
    if ((int)data.size() < count) {
      out = data;
      while ((int)out.size() < count) out.push_back(data[engine::RandomRange(0, (int)data.size())]);
    } else {
      out.assign(data.begin(), data.begin() + count);
    }
    return out;
  }

  // Weighted pick: the first entry whose running weight reaches a draw over
  // [0, total]; the first entry when rounding leaves none.
  template <class R, size_t N>
    requires IsRandomClass<std::remove_cv_t<R>>::value
  static auto GetRandom(std::span<R, N> data) -> decltype(data[0].value) {
    NotEmpty(data.size(), "GetRandom");
    float total = 0;
    for (const auto& d : data) total += d.RanPercent;
    float r = engine::RandomRange(0.f, total);
    float sum = 0;
    for (const auto& d : data) {
      sum += d.RanPercent;
      if (r <= sum) return d.value;
    }
    return data[0].value;
  }

  // Weighted pick of a key, the values being the weights; T{} when none.
  template <class T>
  static T GetRandomValue(const std::map<T, float>& _percent) {
    float total = 0;
    for (const auto& [k, w] : _percent) total += w;
    float r = engine::RandomRange(0.f, total);
    float sum = 0;
    for (const auto& [k, w] : _percent) {
      sum += w;
      if (r <= sum) return k;
    }
    return T{};
  }

  // A point in the box of `size` centred on `pos` (x drawn first).
  static engine::Vec2 GetRandomPos(engine::Vec2 pos, engine::Vec2 size);

  // Fisher-Yates with rng(); 0 or 1 elements draw nothing.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    Shuffle(std::span<T>(list));
  }
  template <class T, size_t N>
  static std::span<T, N> Shuffle(std::span<T, N> list) {
    size_t n = list.size();
    while (n > 1) {
      size_t k = DrawBelow(n);
      --n;
      std::swap(list[k], list[n]);
    }
    return list;
  }

  // Makes `copies` serve `count` slots: extra ones are hidden, missing ones
  // copied from `prefab` under `parent`; each kept slot goes to `setting`
  // with its position. Nothing is shown again or destroyed here.
  template <class T>
  static void SettingPrefab(const T& prefab, std::vector<engine::Ref<T>>& copies, engine::Node* parent, int count,
                            const std::function<void(T&, int)>& setting = {}) {
    int have = (int)copies.size();
    auto pass = [&](int i) {
      if (T* c = copies[i].get(); c && setting) setting(*c, i);
    };
    if (count < have) {
      for (int i = 0; i < have; ++i) {
        if (i >= count) {
          if (T* c = copies[i].get()) c->node().SetActive(false);
        } else {
          pass(i);
        }
      }
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (i >= (int)copies.size()) {
        engine::Node& made = prefab.node().tree().Instantiate(prefab.node(), parent);
        T* c = made.template Get<T>();
        if (!c) throw std::logic_error("SettingPrefab: the copy lacks the component");
        copies.emplace_back(c);
      }
      pass(i);
    }
  }

  // Waits `_time` seconds of game time, then runs `_act` once; a stopped
  // sequence runs nothing. Start it with a component's StartSequence.
  static engine::Sequence DelayAct(float _time, std::function<void()> _act);

  // ------------------------------------------------------------------- text

  // Tab-separated table, one row per line, keyed by the header row. Rows
  // whose first cell is empty are skipped with a log line; a short row throws.
  static std::vector<std::map<std::string, std::string>> CSV_To_Data(std::string_view _str);
  static std::string ReplaceNewLine(std::string_view _str, std::string_view _Change);
  // Split at either character; empty pieces kept.
  static std::vector<std::string> SplitString(std::string_view _str, char _Start, char _End);
  // Display length: ASCII counts 1, other characters 2 each, characters
  // beyond the 16-bit range 4 (two halves). Malformed bytes count as one
  // replacement character each run.
  static int GetStringLength(std::string_view _str);
  static bool StrToBool(std::string_view _str);
  static int StrToInt(std::string_view _str);
  static unsigned StrToUint(std::string_view _str);
  static bool StrToUint(std::string_view _str, unsigned& data);
  static float StrToFloat(std::string_view _str);
  template <NamedEnum T>
  static T StrToEnum(std::string_view _str) {
    T v{};
    if (!StrToEnum(_str, v)) throw std::invalid_argument("StrToEnum: no member named \"" + std::string(_str) + "\"");
    return v;
  }
  // Non-failing: false and T{} for a name that is not a member.
  template <NamedEnum T>
  static bool StrToEnum(std::string_view _str, T& _value) {
    for (const EnumName<T>& n : std::span<const EnumName<T>>(EnumNames(T{})))
      if (n.name == _str) {
        _value = n.value;
        return true;
      }
    _value = T{};
    return false;
  }

  // ------------------------------------------------------------------- time

  // "yyyy-MM-dd HH:mm:ss", digits in fixed places, no locale.
  static DateTime StrToTime(std::string_view _str);
  static std::string GetTimeToStr(DateTime _time);  // "HH:mm:ss"
  static std::string GetTimeToStr_Hour_Minute_Second(TimeSpan _time);  // whole hours, so "26:00:00"
  static std::string GetTimeToStr_Hour_Minute(TimeSpan _time);
  static std::string GetTimeFromsecond(float _sec);  // "2/05"
  static std::string GetGapTime(DateTime _d1, DateTime _d2);  // one number and its unit word

  // ------------------------------------------------------ numbers, geometry

  static float GetMaxAbsValue(float _value, float _minValue);
  static bool CheckInter(float _value);
  static float Lerp(float a, float b, float f);
  static float GetDistanc(float x1, float y1, float x2, float y2);
  static float GetMirrorPos(float base_x, float mirror_x);
  static engine::Vec3 GetXPytha(engine::Vec3 vec, float angle, float OtherY);
  static engine::Vec3 GetYPytha(engine::Vec3 vec, float angle, float OtherX);
  static engine::Vec2 GetAngleVec(float _angle);
  static engine::Vec2 RotateVec(engine::Vec2 _vec, float _angle);  // counter-clockwise
  static engine::Vec2 RotateVec(engine::Vec2 _vec, engine::Vec2 _center, float _angle);
  // Direction from before to after, counter-clockwise from +x, in [0, 360).
  static float GetAngle(engine::Vec2 before, engine::Vec2 after);
  // The nearest element (the earliest on a tie); 0 and index 0 when empty.
  static float GetCloseData(std::span<const float> _datas, float _data);
  static float GetCloseData(const std::vector<float>& _datas, float _data);
  static float GetCloseData(std::span<const float> _datas, float _data, int& index);
  static float GetCloseData(const std::vector<float>& _datas, float _data, int& index);
  // The first index whose value reaches `data`, else the last (-1 if empty).
  static int GetIndex(const std::vector<uint32_t>& list, uint32_t data);
  // max: nothing was above `data` (none reached it, or one equals it).
  static int GetIndex(const std::vector<uint32_t>& list, uint32_t data, bool& max);
  // Moves a box of `_size` at `_pos` inside the box at `_box_pos`; a box too
  // big keeps to the low side.
  static engine::Vec2 LimitBoxPos(engine::Vec2 _pos, engine::Vec2 _size, engine::Vec2 _box_pos,
                                  engine::Vec2 _box_size);
  static bool CheckDotInCircle(engine::Vec2 _dot, engine::Vec2 _circleDot, float Radius);  // rim inside
  static bool CheckInMouseObject(engine::Vec2 _mouse, engine::Vec2 _pos, engine::Vec2 _size);  // edges inside
  // The rect's world position and size delta against the circle; touching
  // does not count.
  static bool CheckRectangleInCircle(engine::Vec2 _circleDot, float _Radius, const engine::UiRect& _rect);
  static bool CheckRectangleInCircle(engine::Vec2 _circleDot, float _Radius, const engine::UiRect& _rect,
                                     float& distance);  // the squared distance tested
  // Inside a view cone of half-angle `_angle` facing left or right, nearer than `_distance`.
  static bool GetAngleTarget(bool _Left, float _angle, float _distance, engine::Vec3 _pos, engine::Vec3 _target);
  // Content height of a grid of `count` children (the top padding counts twice).
  static int GetLayoutGroupYSize(const engine::GridLayout& _group, int count);

  // ------------------------------------------------------ canvas and scene

  // World point -> canvas units, from the bottom edge's middle.
  static engine::Vec2 GetCanvasPos(engine::Vec2 _pos);
  static engine::Vec2 GetCanvasPos(engine::Vec2 _pos, engine::Vec2 _Size);

  // Nearest candidate to targetpos (the earliest on a tie); null for none.
  // Candidates are component pointers or Refs; gone ones are skipped.
  template <SceneHandle E>
  static E GetCloseObject(engine::Vec3 targetpos, const std::vector<E>& list) {
    Closest<E> best{targetpos};
    for (const E& e : list) best.Offer(e);
    return best.taken;
  }
  template <class L, size_t N>
    requires SceneHandle<typename std::remove_cv_t<L>::value_type>
  static auto GetCloseObject(engine::Vec3 targetpos, std::span<L, N> Lists) -> typename std::remove_cv_t<L>::value_type {
    Closest<typename std::remove_cv_t<L>::value_type> best{targetpos};
    for (const auto& list : Lists)
      for (const auto& e : list) best.Offer(e);
    return best.taken;
  }
  template <class K, SceneHandle E>
  static E GetCloseObject(engine::Vec3 targetpos, const std::map<K, std::vector<E>>& Dicts) {
    Closest<E> best{targetpos};
    for (const auto& [k, list] : Dicts)
      for (const E& e : list) best.Offer(e);
    return best.taken;
  }
  template <SceneHandle E, class F>
    requires std::predicate<F&, engine::Vec3, const E&>
  static E GetCloseObject(engine::Vec3 targetpos, const std::vector<E>& list, F CheckFunc) {
    Closest<E> best{targetpos};
    for (const E& e : list)
      if (CheckFunc(targetpos, e)) best.Offer(e);
    return best.taken;
  }
  template <class K, SceneHandle E, class F>
    requires std::predicate<F&, engine::Vec3, const E&>
  static E GetCloseObject(engine::Vec3 targetpos, const std::map<K, std::vector<E>>& Dicts, F CheckFunc) {
    Closest<E> best{targetpos};
    for (const auto& [k, list] : Dicts)
      for (const E& e : list)
        if (CheckFunc(targetpos, e)) best.Offer(e);
    return best.taken;
  }

 private:
  template <class E>
  struct Closest {
    engine::Vec3 target;
    E taken{};
    float best = 0;
    bool any = false;
    void Offer(const E& e) {
      if (!e) return;
      float d = engine::Distance(target, e->node().WorldPosition());
      if (!any || d < best) {
        taken = e;
        best = d;
        any = true;
      }
    }
  };

  static void NotEmpty(size_t n, const char* member) {
    if (n == 0) throw std::out_of_range(std::string(member) + ": the list is empty");
  }
  // A uniform draw in [0, n) from rng().
  static size_t DrawBelow(size_t n);

  // Scene caches, refilled once what they point at is gone.
  static engine::Camera* MainCam();
  static engine::Canvas* MainCanvas();
  static engine::UiRect* MainCanvasRect();
};
