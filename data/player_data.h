#pragma once
// The player's whole progress: one plain record, saved in full after every change.
#include <map>
#include <string>
#include <vector>

#include "data/record_traits.h"

struct PlayerData {
  // Set maps: a key counts only when present with the value true.
  int Gem = 0;
  std::map<int, bool> HaveNeedle;
  std::map<int, bool> RedNeedle;
  int NeedleIndex = 0;
  std::map<int, bool> HavePlate;
  std::map<int, bool> RedPlate;
  int PlateIndex = 0;
  std::map<int, bool> HaveTimer;
  std::map<int, bool> RedTimer;
  int TimerIndex = 0;
  int Key = 0;
  std::map<int, bool> KeyFlags;
  std::map<int, bool> SpecialFlags;
  std::map<int, int> StageClearStars;  // stage index -> stars of its latest clear
  int SpecialCount = 0;
  int GiftSkinValue = 0;
  int GiftCount = 0;
  bool SoundMuteFlag = false;
  bool VibMuteFlag = false;
  std::vector<bool> StageClearDatas;  // only the count matters: stage i is cleared when i < count

  // Both change the record, then save the bound record through
  // DataManager::SaveLocalPlayerData() (normally this one); they raise what it raises.
  void AddStar(int _Index, int _Star);
  // Marks _index and every stage below it as cleared; saves even when nothing changed.
  void AddStageClear(int _index);
  bool GetStageClearFlag(int _index) const;

  bool operator==(const PlayerData&) const = default;
};

// Gem and count arithmetic: stops at the int limits instead of overflowing.
int SaturatingAdd(int a, long long b);

// A loaded record may hold anything a damaged or edited file says. These bring
// it into the ranges the game works with and return the names of the fields
// they changed (empty when it was fine).
// Without knowing the content: no negative gems, keys or counts, star grades
// 0..3, SpecialCount 0..4.
std::vector<std::string> FitToRange(PlayerData& p);
// With the sizes of the game's lists: skin indices inside their lists, owned
// and new-skin entries only for skins that exist, no more stages cleared than
// there are stages. A count of 0 leaves that list's fields alone.
struct RecordLimits {
  int needles = 0, plates = 0, timers = 0, stages = 0;
};
std::vector<std::string> FitToLimits(PlayerData& p, const RecordLimits& limits);

template <>
struct RecordTraits<PlayerData> {
  static constexpr const char* kTypeName = "PlayerData";

  template <class R, class F>
  static void ForEachField(R& r, F&& f) {
    f("Gem", r.Gem);
    f("HaveNeedle", r.HaveNeedle);
    f("RedNeedle", r.RedNeedle);
    f("NeedleIndex", r.NeedleIndex);
    f("HavePlate", r.HavePlate);
    f("RedPlate", r.RedPlate);
    f("PlateIndex", r.PlateIndex);
    f("HaveTimer", r.HaveTimer);
    f("RedTimer", r.RedTimer);
    f("TimerIndex", r.TimerIndex);
    f("Key", r.Key);
    f("KeyFlags", r.KeyFlags);
    f("SpecialFlags", r.SpecialFlags);
    f("StageClearStars", r.StageClearStars);
    f("SpecialCount", r.SpecialCount);
    f("GiftSkinValue", r.GiftSkinValue);
    f("GiftCount", r.GiftCount);
    f("SoundMuteFlag", r.SoundMuteFlag);
    f("VibMuteFlag", r.VibMuteFlag);
    f("StageClearDatas", r.StageClearDatas);
  }
};
