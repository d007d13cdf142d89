#include "data/player_data.h"

#include "data/data_manager.h"

void PlayerData::AddStar(int _Index, int _Star) {
  StageClearStars[_Index] = _Star;  // the latest grade wins, even a lower one
  DataManager::SaveLocalPlayerData();
}

void PlayerData::AddStageClear(int _index) {
  while (static_cast<long long>(StageClearDatas.size()) - 1 < _index) StageClearDatas.push_back(true);
  DataManager::SaveLocalPlayerData();
}

bool PlayerData::GetStageClearFlag(int _index) const {
  return _index < static_cast<long long>(StageClearDatas.size());
}
