/*
 * Checks a map lookup that tells whether a key holds a true or positive value, and an even pick
 * from a list. The pick test seeds the engine's generator first, so its counts repeat from run to
 * run.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/math_system.h"

TEST(MathSystem, SetMapCountsOnlyTrueEntries) {
  std::map<int, bool> m;
  // A missing key reads as not over zero, just like a stored false, 0 or negative count.
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(5, m));
  m[5] = false;
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(5, m));
  m[5] = true;
  EXPECT_TRUE(MathSystem::GetDictionaryValueOverZero(5, m));
  std::map<int, int> counts{{1, 0}, {2, -3}, {3, 1}};
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(1, counts));
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(2, counts));
  EXPECT_TRUE(MathSystem::GetDictionaryValueOverZero(3, counts));
  EXPECT_FALSE(MathSystem::GetDictionaryValueOverZero(4, counts));
}

TEST(MathSystem, GetRandomPicksOnlyListedValuesEvenly) {
  engine::SeedRandom(3);
  EXPECT_EQ(MathSystem::GetRandom(std::vector<int>{9}), 9);
  std::vector<int> list{3, 7, 11};
  std::map<int, int> seen;
  for (int i = 0; i < 3000; ++i) ++seen[MathSystem::GetRandom(list)];
  EXPECT_EQ(seen.size(), 3u);
  // 3000 draws over three values average 1000, with a standard deviation of about 26, so 150
  // leaves ample room.
  for (auto& [v, n] : seen) EXPECT_NEAR(n, 1000, 150) << v;
  EXPECT_EQ(list, (std::vector<int>{3, 7, 11}));
  EXPECT_THROW(MathSystem::GetRandom(std::vector<int>{}), std::out_of_range);
}
