// The frame's phase order, Start before the first step, and timed sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene_tree.h"

using namespace engine;

namespace {
// Drives a scene tree by hand, one 1/60 s frame at a time, and checks what ran from the records
// its components leave. Tracer callbacks, the frame-end hook and one test's sequence append to
// this shared list, so its order is the order of the phases. Waiter keeps a log of its own per
// component, which lets a test tell parent from child. A sequence runs up to its first wait inside
// StartSequence, and later frames carry it on.
std::vector<std::string> g_trace;

class Tracer : public ComponentOf<Tracer> {
 public:
  std::string tag;
  void Start() override { g_trace.push_back(tag + ".start"); }
  void Update() override { g_trace.push_back(tag + ".update"); }
  void FixedUpdate() override { g_trace.push_back(tag + ".fixed"); }
};

class Waiter : public ComponentOf<Waiter> {
 public:
  std::vector<std::string> log;
  Sequence Frames() {
    log.push_back("a");
    co_await NextFrame{};
    log.push_back("b");
    co_await EndOfFrame{};
    log.push_back("c");
  }
  // The frame number goes into the log on resuming, so a test can check the exact frame a wait
  // ended on.
  Sequence Seconds(double s) {
    co_await WaitSeconds{s};
    log.push_back("done@" + std::to_string(GameTime().frame));
  }
  Sequence Fixed() {
    co_await NextFixedStep{};
    log.push_back("fixed");
  }
  Sequence Forever() {
    for (;;) {
      co_await NextFrame{};
      log.push_back("tick");
    }
  }
  // The child's sequence is started on the child, so it is the child's node that keeps it alive;
  // the parent holds only the id it waits for.
  Sequence Parent(Waiter* child) {
    uint64_t id = child->StartSequence(child->Seconds(0.05));
    co_await WaitFor{id};
    log.push_back("parent resumed");
  }
};

// The trace is global and outlives each test's tree, so it is emptied before every test.
struct FrameTest : ::testing::Test {
  SceneTree tree;
  void SetUp() override { g_trace.clear(); }
  // A frame is shorter than the 0.02 s fixed step, so some frames run no FixedUpdate: the first
  // reaches only 0.0167 s, the second 0.0333 s and runs one.
  void Frame() { tree.RunFrame(1.0 / 60.0); }
};
}  // namespace

TEST_F(FrameTest, PhasesRunInOrder) {
  Node& n = tree.CreateNode("n");
  n.Add<Tracer>().tag = "t";
  auto& w = n.Add<Waiter>();
  tree.AddFrameEndHook([] { g_trace.push_back("frame-end"); });
  struct Seq : ComponentOf<Seq> {
    Sequence Run() {
      for (;;) {
        co_await NextFrame{};
        g_trace.push_back("seq.frame");
        co_await EndOfFrame{};
        g_trace.push_back("seq.end");
      }
    }
  };
  auto& s = n.Add<Seq>();
  s.StartSequence(s.Run());
  (void)w;
  // Two frames of 1/60 s: the second crosses the first 0.02 s fixed step.
  Frame();
  // Drops the first frame's records, which hold the one-time Start and no fixed step.
  g_trace.clear();
  Frame();
  // The hook comes before "seq.end": a sequence waiting on EndOfFrame resumes after the frame-end
  // hooks.
  std::vector<std::string> want = {"t.fixed", "t.update", "seq.frame", "frame-end", "seq.end"};
  EXPECT_EQ(g_trace, want);
}

TEST_F(FrameTest, StartRunsOnceBeforeFirstStepAndNotWhileHidden) {
  Node& shown = tree.CreateNode("shown");
  shown.Add<Tracer>().tag = "a";
  Node& hidden = tree.CreateNode("hidden");
  hidden.Add<Tracer>().tag = "b";
  hidden.SetActive(false);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_FALSE(g_trace.empty());
  EXPECT_EQ(g_trace.front(), "a.start");
  EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "a.start"), 1);
  EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "b.start"), 0);
  hidden.SetActive(true);
  g_trace.clear();
  Frame();
  ASSERT_FALSE(g_trace.empty());
  // Three frames leave about 0.01 s over, so this one also runs a fixed step (0.01 + 0.0167 >
  // 0.02). The late Start must still come before it, and before anything of the node shown all
  // along.
  EXPECT_EQ(g_trace.front(), "b.start");
}

TEST_F(FrameTest, SequenceWaits) {
  Node& n = tree.CreateNode("n");
  auto& w = n.Add<Waiter>();
  Frame();
  w.StartSequence(w.Frames());
  EXPECT_EQ(w.log, std::vector<std::string>{"a"});  // first step at once
  Frame();
  EXPECT_EQ(w.log, (std::vector<std::string>{"a", "b", "c"}));  // end of the same frame

  w.log.clear();
  long long start = tree.time().frame;
  w.StartSequence(w.Seconds(1.0));
  // Ten frames more than the wait needs, so a late finish would show as a wrong number and not as
  // an empty log.
  for (int i = 0; i < 70; ++i) Frame();
  // One second is exactly 60 frames of 1/60 s.
  EXPECT_EQ(w.log, std::vector<std::string>{"done@" + std::to_string(start + 60)});

  w.log.clear();
  w.StartSequence(w.Fixed());
  Frame();  // the accumulator may not hold a whole step yet
  // Two frames add 0.0333 s, more than one fixed step, so whatever was left over before, a step
  // falls within them.
  Frame();
  EXPECT_EQ(w.log, std::vector<std::string>{"fixed"});
}

TEST_F(FrameTest, WaitForResumesParentWhenChildEnds) {
  Node& n = tree.CreateNode("n");
  auto& parent = n.Add<Waiter>();
  auto& child = tree.CreateNode("c").Add<Waiter>();
  Frame();
  parent.StartSequence(parent.Parent(&child));
  for (int i = 0; i < 2; ++i) Frame();
  // The child waits 0.05 s, three frames' worth; two frames make only 0.0333 s, so neither
  // sequence may have ended.
  EXPECT_TRUE(parent.log.empty());
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(parent.log, std::vector<std::string>{"parent resumed"});
}

TEST_F(FrameTest, SequenceEndsWhenOwnerHiddenOrDestroyed) {
  Node& a = tree.CreateNode("a");
  Node& b = tree.CreateNode("b");
  auto& wa = a.Add<Waiter>();
  auto& wb = b.Add<Waiter>();
  Frame();
  wa.StartSequence(wa.Forever());
  wb.StartSequence(wb.Forever());
  Frame();
  EXPECT_EQ(wa.log.size(), 1u);
  a.SetActive(false);
  a.SetActive(true);  // shown again: the sequence stays ended
  // The node goes at the frame's end, so wb must not be touched after the next Frame; the count of
  // running sequences stands in for its log.
  tree.Destroy(&b);
  Frame();
  Frame();
  EXPECT_EQ(wa.log.size(), 1u);
  EXPECT_EQ(tree.RunningSequenceCount(), 0u);
  // A hidden owner cannot start one.
  a.SetActive(false);
  // An id of 0 means that nothing was started.
  EXPECT_EQ(wa.StartSequence(wa.Forever()), 0u);
}

TEST_F(FrameTest, SequenceThatHidesItsOwnerStopsSafely) {
  struct SelfHider : ComponentOf<SelfHider> {
    int steps = 0;
    Sequence Run() {
      ++steps;
      // This runs inside StartSequence, so the owner is hidden while its own sequence is still
      // executing, before it reaches any wait.
      node().SetActive(false);
      co_await NextFrame{};
      ++steps;  // never reached
    }
  };
  auto& s = tree.CreateNode("s").Add<SelfHider>();
  Frame();
  s.StartSequence(s.Run());
  Frame();
  Frame();
  EXPECT_EQ(s.steps, 1);
}

TEST_F(FrameTest, ThrowingStepIsLoggedAndTheFrameGoesOn) {
  struct Thrower : ComponentOf<Thrower> {
    void Update() override { throw std::runtime_error("boom"); }
  };
  // The thrower is created ahead of the tracer, so the test shows that one component's exception
  // does not cost another its Update.
  tree.CreateNode("x").Add<Thrower>();
  tree.CreateNode("y").Add<Tracer>().tag = "y";
  // Takes out lines logged before this frame, so the count below sees only this frame's failure.
  TakeLogLines();
  Frame();
  EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "y.update"), g_trace.end());
  const std::vector<std::string> log = TakeLogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Update failed: boom"), 1) << ::testing::PrintToString(log);
}
