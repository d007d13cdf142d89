#pragma once
// The player's whole progress: one plain record, saved in full after every change.
#include <map>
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
