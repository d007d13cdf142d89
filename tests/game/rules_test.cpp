// The controller's tables and the countdown display.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene_tree.h"
#include "game/game_system.h"
#include "game/timer.h"

// Runs tables of inputs through two static rules of the controller, the time limit and the star
// grade, then drives a hand-wired countdown and reads back its text, digit sprites and tint. The
// inputs sit on both sides of each band's edge: stages 0 to 14 get 120 s, 15 to 29 get 180 s, and
// from 30 on 240 s.
TEST(Rules, TimeLimitsByStage) {
  struct Case {
    int index;
    float seconds;
  } cases[] = {{0, 120}, {14, 120}, {15, 180}, {29, 180}, {30, 240}, {44, 240}, {99, 240}};
  for (auto c : cases) EXPECT_EQ(GameSystem::TimeLimit(c.index), c.seconds) << c.index;
}

TEST(Rules, StarGrades) {
  struct Case {
    float line, damage;
    int stars;  // 0: the finish fails
  } cases[] = {
      {70, 22.5f, 1},  {70.01f, 0, 0},  {0, 22.51f, 0}, {15, 9.99f, 3},  {15, 10, 2},
      {40, 14.99f, 2}, {40.01f, 0, 1},  {10, 15, 1},    {0, 0, 3},       {NAN, 0, 0},
      {0, NAN, 0},     {15.01f, 0, 2},  {40, 15, 1},
  };
  // The worse value decides: 15 / 10 loses the third star on damage alone, 40.01 / 0 loses the
  // second on the line alone. NaN compares false with everything, so the grading has to ask
  // "within the limit?" for NaN to fail.
  for (auto c : cases) EXPECT_EQ(GameSystem::GradeStars(c.line, c.damage), c.stars) << c.line << " / " << c.damage;
}

TEST(Rules, CountdownShowsWholeSecondsAndTurnsRedBelowThirty) {
  engine::SceneTree tree;
  engine::Node& n = tree.CreateNode("Timer");
  auto& t = n.Add<Timer>();
  std::vector<engine::UiImage*> imgs;
  for (const char* name : {"BG", "M", "T", "O", "C"}) imgs.push_back(&tree.CreateNode(name, &n).Add<engine::UiImage>());
  t.BG = imgs[0];
  t.MinuteImage = imgs[1];
  t.Seconde_Ten = imgs[2];
  t.Seconde_One = imgs[3];
  t.Center = imgs[4];
  for (int d = 0; d < 10; ++d) {
    engine::Sprite s;
    s.name = std::to_string(d);
    s.image = std::make_shared<engine::Image>(1, 1);
    t.NumberImages.push_back(s);
  }
  imgs[0]->color = {0.2f, 0.3f, 0.4f, 1};
  struct Case {
    float seconds;
    const char* shown;
    bool red;
  } cases[] = {{414, "6:54", false}, {240, "4:00", false}, {120, "2:00", false}, {119.5f, "1:59", false},
               {30, "0:30", false},  {29.99f, "0:29", true}, {0.4f, "0:00", true},  {0, "0:00", true}};
  for (auto c : cases) {
    // Fractions are cut, not rounded: 119.5 shows 1:59, and 0.4 already shows 0:00.
    t.Setting(c.seconds);
    EXPECT_EQ(t.Shown(), c.shown) << c.seconds;
    EXPECT_EQ(t.Red(), c.red) << c.seconds;
    std::string sprites = imgs[1]->sprite.name + ":" + imgs[2]->sprite.name + imgs[3]->sprite.name;
    EXPECT_EQ(sprites, c.shown) << "the digit sprites themselves";
    EXPECT_EQ(imgs[4]->color, c.red ? engine::Color::Red() : engine::Color::White());
  }
  EXPECT_EQ(imgs[0]->color, (engine::Color{0.2f, 0.3f, 0.4f, 1}));  // the skin is never tinted
}
