// Dictionary, pick, shuffle, pool and delay helpers, and the float range.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/math_system.h"
#include "support/min_max.h"

namespace {
using RC = MathSystem::RandomClass<int>;

// Takes both lists by value so that sorting leaves the callers' order alone. Repeats count: {1, 2,
// 2} does not match {1, 2}.
bool SamePeople(std::vector<int> a, std::vector<int> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

TEST(Random, DictionaryHelpers) {
  std::map<int, int> counts;
  MathSystem::AddDictionaryCount(4, counts);
  MathSystem::AddDictionaryCount(4, counts);
  MathSystem::AddDictionaryCount(1, counts);
  // A missing key starts at one, so two calls for 4 and one for 1 give these counts.
  EXPECT_EQ(counts, (std::map<int, int>{{1, 1}, {4, 2}}));
  std::map<int, std::vector<std::string>> lists;
  MathSystem::AddDictionaryListValue(2, std::string("x"), lists);
  MathSystem::AddDictionaryListValue(2, std::string("y"), lists);
  MathSystem::IF_NULL_Dictionary_NEW(2, lists);  // an existing list stays
  MathSystem::IF_NULL_Dictionary_NEW(3, lists);
  EXPECT_EQ(lists, (std::map<int, std::vector<std::string>>{{2, {"x", "y"}}, {3, {}}}));
}

TEST(Random, WeightedPicks) {
  engine::SeedRandom(11);
  // An entry is a value and its weight. With weights 1 and 3 the total is 4, so 4000 picks split
  // into about 1000 and 3000. When the weights are all zero the first entry wins.
  struct {
    const char* name;
    std::vector<RC> entries;
    std::map<int, int> share;  // value -> expected count in 4000 picks (tolerance 200)
  } cases[] = {
      {"ZeroThenFive", {{1, 0}, {2, 5}}, {{2, 4000}}},  // 1 only on a draw of exactly 0
      {"AllZero", {{1, 0}, {2, 0}}, {{1, 4000}}},
      {"OneToThree", {{1, 1}, {2, 3}}, {{1, 1000}, {2, 3000}}},
      {"Single", {{7, 0.5f}}, {{7, 4000}}},
  };
  for (auto& c : cases) {
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i) ++seen[MathSystem::GetRandom(std::span(c.entries))];
    // Has to come before the loop below, because seen[v] there inserts a zero for a value that was
    // never picked and would change the size.
    EXPECT_EQ(seen.size(), c.share.size()) << c.name;
    for (auto& [v, n] : c.share) EXPECT_NEAR(seen[v], n, 200) << c.name << " value " << v;
  }
  std::vector<RC> none;
  EXPECT_THROW(MathSystem::GetRandom(std::span(none)), std::out_of_range);

  // An empty map yields the key type's default value, where the entry list above throws.
  EXPECT_EQ(MathSystem::GetRandomValue(std::map<std::string, float>{}), "");
  EXPECT_EQ(MathSystem::GetRandomValue(std::map<int, float>{}), 0);
  std::map<int, int> seen;
  // Keys are the values and mapped numbers the weights: 3 takes a quarter, 8 takes three quarters,
  // and 9 with weight 0 must not turn up.
  for (int i = 0; i < 4000; ++i) ++seen[MathSystem::GetRandomValue(std::map<int, float>{{3, 1}, {8, 3}, {9, 0}})];
  EXPECT_EQ(seen.count(9), 0u);
  EXPECT_NEAR(seen[3], 1000, 200);
  EXPECT_NEAR(seen[8], 3000, 200);
}

TEST(Random, UniformPicks) {
  engine::SeedRandom(5);
  const std::vector<int> list{3, 7, 11};
  int arr[] = {3, 7, 11};
  std::set<int> seen, seen_arr;
  for (int i = 0; i < 300; ++i) {
    // An index outside the list to begin with, so a pick that does not write it stops at the range
    // check before list[idx] is read.
    int idx = -1;
    int v = MathSystem::GetRandom(list, idx);
    ASSERT_TRUE(idx >= 0 && idx < 3);
    EXPECT_EQ(v, list[idx]);
    int w = MathSystem::GetRandom(std::span(arr), idx);
    EXPECT_EQ(w, arr[idx]);
    seen.insert(v);
    seen_arr.insert(MathSystem::GetRandom(std::span(arr)));
  }
  EXPECT_EQ(seen, (std::set<int>{3, 7, 11}));
  EXPECT_EQ(seen_arr, seen);

  // One equal element goes per removal entry; values not there are ignored.
  const std::vector<int> with_dup{1, 2, 2, 3};
  const std::vector<int> remove{2, 9, 3};
  std::set<int> rest;
  for (int i = 0; i < 300; ++i) rest.insert(MathSystem::GetRandom(with_dup, remove));
  // Removing 2, 9 and 3 from {1, 2, 2, 3} takes out one 2 and the 3 and leaves {1, 2}, so 2 can
  // still be drawn.
  EXPECT_EQ(rest, (std::set<int>{1, 2}));
  // The removal has to work on a copy: neither input may change.
  EXPECT_EQ(with_dup, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(remove, (std::vector<int>{2, 9, 3}));
  // Removing the sole element leaves nothing to pick, which fails like an empty list.
  EXPECT_THROW(MathSystem::GetRandom(std::vector<int>{4}, std::vector<int>{4}), std::out_of_range);

  std::vector<int> empty;
  int idx = 0;
  // as_const selects the form that reports an index; the mutable list with a plain number below
  // selects the form that returns several picks.
  EXPECT_THROW(MathSystem::GetRandom(std::as_const(empty), idx), std::out_of_range);
  EXPECT_THROW(MathSystem::GetRandom(std::span(empty)), std::out_of_range);
  EXPECT_THROW(MathSystem::GetRandom(empty, 2), std::out_of_range);
  // A count of 0 asks for nothing, so even an empty list is accepted.
  EXPECT_TRUE(MathSystem::GetRandom(empty, 0).empty());
}

TEST(Random, SeveralPicksShuffleTheCallersList) {
  engine::SeedRandom(8);
  // The counts cover more than the list holds, fewer, exactly as many, none, and a negative
  // number, which is treated as none.
  struct {
    std::vector<int> list;
    int count;
  } cases[] = {{{1, 2, 3}, 5}, {{1, 2, 3, 4, 5}, 3}, {{1, 2, 3}, 3}, {{1, 2}, 0}, {{1, 2}, -4}};
  for (auto& c : cases) {
    std::vector<int> list = c.list;
    // The braces make a temporary, which cannot bind to a non-const int reference, so the overload
    // that writes an index is ruled out.
    std::vector<int> got = MathSystem::GetRandom(list, int{c.count});  // a count value, not an index
    ASSERT_EQ((int)got.size(), std::max(0, c.count)) << c.list.size() << " pick " << c.count;
    if (c.count <= 0) continue;
    EXPECT_TRUE(SamePeople(list, c.list)) << "the caller's list keeps its elements";
    // For a list of 3 and a count of 5, whole is 3: the first three picks mirror the shuffled
    // list, and the other two may be any of its elements.
    size_t whole = std::min(list.size(), got.size());
    // First the shuffled list itself (or its first count), then repeats.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + whole, list.begin()));
    for (size_t i = whole; i < got.size(); ++i)
      EXPECT_NE(std::find(list.begin(), list.end(), got[i]), list.end());
  }
}

TEST(Random, ShuffleDrawsOnlyForTwoOrMore) {
  for (std::vector<int> list : {std::vector<int>{}, std::vector<int>{4}}) {
    // Copies the entire generator state. Comparing it afterwards reveals even a single draw, which
    // would shift later results under a fixed seed.
    std::mt19937_64 before = MathSystem::rng();
    std::vector<int> copy = list;
    MathSystem::Shuffle(list);
    int arr[1] = {4};
    // The span's length follows the list, so the array form is tried with zero and one element
    // too.
    MathSystem::Shuffle(std::span(arr, list.size()));
    EXPECT_EQ(list, copy);
    EXPECT_TRUE(before == MathSystem::rng()) << "drew for " << list.size() << " element(s)";
  }
  std::vector<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::mt19937_64 before = MathSystem::rng();
  int arr[10];
  std::copy(ten.begin(), ten.end(), arr);
  auto same = MathSystem::Shuffle(std::span(arr));
  EXPECT_EQ(same.data(), arr) << "the array form shuffles in place";
  EXPECT_FALSE(before == MathSystem::rng());
  EXPECT_TRUE(SamePeople(std::vector<int>(arr, arr + 10), ten));
  // Every position can receive every element over many shuffles.
  std::set<std::pair<int, int>> placed;
  // Four positions times four values make 16 pairs. A given pair turns up in about a quarter of
  // the shuffles, so missing one in 400 is practically impossible.
  for (int i = 0; i < 400; ++i) {
    std::vector<int> v{0, 1, 2, 3};
    MathSystem::Shuffle(v);
    for (int p = 0; p < 4; ++p) placed.insert({p, v[p]});
  }
  EXPECT_EQ(placed.size(), 16u);
}

class Slot : public engine::ComponentOf<Slot> {};

TEST(Random, PoolServesCountSlots) {
  engine::SceneTree tree;
  engine::Node& tpl = tree.CreateTemplate("SlotTemplate");
  Slot& prefab = tpl.Add<Slot>();
  engine::Node& parent = tree.CreateNode("Pool");
  std::vector<engine::Ref<Slot>> copies;
  std::vector<int> passed;
  // A copy must already be stored at index i when the action runs for it, otherwise reading
  // copies[i] here would fail.
  std::function<void(Slot&, int)> note = [&](Slot& s, int i) {
    EXPECT_EQ(copies[i].get(), &s);
    passed.push_back(i);
  };
  MathSystem::SettingPrefab(prefab, copies, &parent, 5, note);
  ASSERT_EQ(copies.size(), 5u);
  EXPECT_EQ(passed, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(parent.ChildCount(), 5);

  passed.clear();
  // Shrinking keeps all five copies in the list and under the parent. Numbers 2 to 4 are merely
  // deactivated, and the action skips them.
  MathSystem::SettingPrefab(prefab, copies, &parent, 2, note);
  EXPECT_EQ(passed, (std::vector<int>{0, 1}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(copies[i]->node().ActiveSelf(), i < 2) << i;

  passed.clear();
  // Growing again makes just the two missing copies. The action runs for all seven, but the pool
  // does not reactivate 2 to 4, so a caller that wants them visible has to activate them itself.
  MathSystem::SettingPrefab(prefab, copies, &parent, 7, note);
  EXPECT_EQ(passed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(copies.size(), 7u);
  EXPECT_EQ(parent.ChildCount(), 7);
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(copies[i]->node().ActiveSelf()) << "never shown again: " << i;
  EXPECT_TRUE(copies[6]->node().ActiveSelf());

  MathSystem::SettingPrefab(prefab, copies, &parent, 3);  // no action given
  EXPECT_EQ(copies.size(), 7u);
}

TEST(Random, RangeDraws) {
  engine::SeedRandom(21);
  // Bounds are cut toward zero and both ends can be drawn: 1.5..3.2 becomes 1..3, so 1 appears
  // although it lies below the minimum, and -0.5 becomes 0.
  struct {
    float min, max;
    std::set<int> values;
  } cases[] = {{-1.5f, 1, {-1, 0, 1}}, {1.5f, 3.2f, {1, 2, 3}}, {2, 2, {2}}, {-0.5f, 0, {0}}};
  for (auto& c : cases) {
    MinMaxClass r(c.min, c.max);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(r.GetRanIntValue());
    EXPECT_EQ(seen, c.values) << c.min << ".." << c.max;
  }
  // A reversed range and a NaN bound hold no values and are refused, not swapped or repaired.
  EXPECT_THROW(MinMaxClass(3, 2).GetRanIntValue(), std::out_of_range);
  EXPECT_THROW(MinMaxClass(0, NAN).GetRanIntValue(), std::out_of_range);
  // Both bounds lie beyond an int, and no particular value is expected; the call just has to
  // return.
  int wide = MinMaxClass(-3e9f, 3e9f).GetRanIntValue();  // counted, not listed
  (void)wide;

  MinMaxClass two(2, 2);
  EXPECT_TRUE(two.GetBetweenValue(2));
  EXPECT_FALSE(two.GetBetweenValue(2.0001f));
  EXPECT_EQ(MinMaxClass().min, 0);
  EXPECT_EQ(MinMaxClass().max, 0);
  MinMaxClass f(1, 2);
  for (int i = 0; i < 200; ++i) {
    float v = f.GetRanValue();
    ASSERT_TRUE(v >= 1 && v <= 2) << v;
  }

  // GetRandomPos draws x, then y, from the engine's generator.
  engine::SeedRandom(3);
  // A size of 4 by 2 reaches 2 and 1 either side of the centre. Seeding again with 3 replays the
  // same two draws, so drawing y first, or making an extra draw, would break the match. The two
  // declarators run left to right, which fixes dx as the first draw.
  float dx = engine::RandomRange(-2.f, 2.f), dy = engine::RandomRange(-1.f, 1.f);
  engine::SeedRandom(3);
  engine::Vec2 p = MathSystem::GetRandomPos({10, 20}, {4, 2});
  EXPECT_FLOAT_EQ(p.x, 10 + dx);
  EXPECT_FLOAT_EQ(p.y, 20 + dy);
}

class Host : public engine::ComponentOf<Host> {};

TEST(Random, DelayActRunsOnceAfterItsWaitUnlessStopped) {
  engine::SceneTree tree;
  Host& host = tree.CreateNode("Host").Add<Host>();
  int ran = 0;
  host.StartSequence(MathSystem::DelayAct(0.5f, [&] { ++ran; }));
  // 24 frames of 0.02 make 0.48 seconds, just short of the wait; the two after them bring it to
  // 0.52.
  for (int i = 0; i < 24; ++i) tree.RunFrame(0.02);
  EXPECT_EQ(ran, 0) << "before half a second";
  for (int i = 0; i < 2; ++i) tree.RunFrame(0.02);
  EXPECT_EQ(ran, 1);
  for (int i = 0; i < 60; ++i) tree.RunFrame(0.02);
  EXPECT_EQ(ran, 1) << "once";

  host.StartSequence(MathSystem::DelayAct(0.2f, [&] { ++ran; }));
  // Half of the 0.2 second wait passes before the stop, so the sequence is cut off while it is
  // under way.
  tree.RunFrame(0.1);
  host.StopAllSequences();
  for (int i = 0; i < 30; ++i) tree.RunFrame(0.1);
  EXPECT_EQ(ran, 1) << "stopped before its wait ended";

  host.StartSequence(MathSystem::DelayAct(0.2f, [&] { ++ran; }));
  host.node().SetActive(false);  // hiding the owner ends it too
  for (int i = 0; i < 30; ++i) tree.RunFrame(0.1);
  EXPECT_EQ(ran, 1);

  // The empty action is rejected when the delay is created, not when the wait is over.
  EXPECT_THROW(MathSystem::DelayAct(1, nullptr), std::invalid_argument);
}

}  // namespace
