/*
 * Repairs a progress record in two passes and records stage results in it. FitToRange needs only
 * the record, while FitToLimits also needs the sizes of the game's lists. Both rely on small
 * helpers that correct a value in place and append its field name to a shared list. The stage
 * methods change the record first and save afterwards, so the save holds the new result.
 */
#include "data/player_data.h"

#include <algorithm>
#include <climits>

#include "data/data_manager.h"

namespace {
constexpr int kSpecialEvery = 4;    // first clears between special stages
constexpr int kMaxStars = 3;

// Clamps `value` into [lo, hi]; notes the field when it moved.
void Fit(int& value, int lo, int hi, const char* name, std::vector<std::string>& changed) {
  int fitted = std::clamp(value, lo, hi);
  if (fitted == value) return;
  value = fitted;
  changed.emplace_back(name);
}

// Drops entries whose key is no skin index of a list of `count`.
template <class V>
void DropOutside(std::map<int, V>& m, int count, const char* name, std::vector<std::string>& changed) {
  // The name goes in once, however many entries are dropped: with a count of 5, keys -1 and 7 go,
  // 4 stays.
  if (std::erase_if(m, [count](const auto& e) { return e.first < 0 || e.first >= count; }) > 0)
    changed.emplace_back(name);
}
}  // namespace

int SaturatingAdd(int a, long long b) {
  // b is an int or its negation, so the sum fits a long long.
  return static_cast<int>(std::clamp(a + b, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

std::vector<std::string> FitToRange(PlayerData& p) {
  std::vector<std::string> changed;
  Fit(p.Gem, 0, INT_MAX, "Gem", changed);
  Fit(p.Key, 0, INT_MAX, "Key", changed);
  Fit(p.SpecialCount, 0, kSpecialEvery, "SpecialCount", changed);
  Fit(p.GiftSkinValue, 0, INT_MAX, "GiftSkinValue", changed);  // above GiftValue is a gift due
  Fit(p.GiftCount, 0, INT_MAX, "GiftCount", changed);
  Fit(p.NeedleIndex, 0, INT_MAX, "NeedleIndex", changed);
  Fit(p.PlateIndex, 0, INT_MAX, "PlateIndex", changed);
  Fit(p.TimerIndex, 0, INT_MAX, "TimerIndex", changed);
  bool stars = false;
  for (auto& [stage, grade] : p.StageClearStars) {
    // Fit reports here into a scratch list, so several bad grades still name the field only once,
    // after the loop.
    std::vector<std::string> ignored;
    int before = grade;
    Fit(grade, 0, kMaxStars, "StageClearStars", ignored);
    stars = stars || before != grade;
  }
  if (stars) changed.emplace_back("StageClearStars");
  return changed;
}

std::vector<std::string> FitToLimits(PlayerData& p, const RecordLimits& limits) {
  std::vector<std::string> changed;
  struct Kind {
    int count;
    // References into the record, so one loop repairs all three skin kinds in place.
    int& index;
    std::map<int, bool>& have;
    std::map<int, bool>& red;
    const char* names[3];
  };
  Kind kinds[] = {
      {limits.needles, p.NeedleIndex, p.HaveNeedle, p.RedNeedle, {"NeedleIndex", "HaveNeedle", "RedNeedle"}},
      {limits.plates, p.PlateIndex, p.HavePlate, p.RedPlate, {"PlateIndex", "HavePlate", "RedPlate"}},
      {limits.timers, p.TimerIndex, p.HaveTimer, p.RedTimer, {"TimerIndex", "HaveTimer", "RedTimer"}},
  };
  for (Kind& k : kinds) {
    // Without a count the upper bound below would be -1, and std::clamp needs lo <= hi.
    if (k.count <= 0) continue;
    // With 5 skins, an index of 9 becomes 4, the last one.
    Fit(k.index, 0, k.count - 1, k.names[0], changed);
    DropOutside(k.have, k.count, k.names[1], changed);
    DropOutside(k.red, k.count, k.names[2], changed);
  }
  if (limits.stages > 0 && p.StageClearDatas.size() > static_cast<size_t>(limits.stages)) {
    p.StageClearDatas.resize(static_cast<size_t>(limits.stages));
    changed.emplace_back("StageClearDatas");
  }
  return changed;
}

void PlayerData::AddStar(int _Index, int _Star) {
  StageClearStars[_Index] = _Star;  // the latest grade wins, even a lower one
  DataManager::SaveLocalPlayerData();
}

// Stage 4 on a record of 2 entries appends three, giving a count of 5. The signed cast keeps an
// empty record's "size - 1" at -1 instead of wrapping.
void PlayerData::AddStageClear(int _index) {
  while (static_cast<long long>(StageClearDatas.size()) - 1 < _index) StageClearDatas.push_back(true);
  DataManager::SaveLocalPlayerData();
}

bool PlayerData::GetStageClearFlag(int _index) const {
  return _index < static_cast<long long>(StageClearDatas.size());
}
