#pragma once
// The warning before a crack: as the cut comes close to the candy's
// breakable layer, hairline cracks grow from the cut (drawn over the candy,
// never cut into it), a creak rises and a phone ticks lightly.
#include <vector>

#include "engine/image.h"
#include "engine/node.h"

class Needle;
class Dalgona;

class NearMissView : public engine::ComponentOf<NearMissView> {
 public:
  engine::Ref<Needle> needle;
  engine::Sprite hairline;  // a plain white square, one world unit, pivot at its left middle

  void Update() override;
  void OnDestroy() override;

  float Measure() const { return measure_; }  // this frame's reading, 0..1
  float Shown() const { return shown_; }      // what is seen and heard: the reading, fading slowly
  float Peak() const { return peak_; }        // the highest reading on this candy
  int Hairlines() const { return (int)seeds_.size(); }

  static constexpr float kRangeShare = 0.65f;  // of the line's clearance: where the warning begins
  static constexpr float kSeedLevel = 0.3f;    // hairlines start here
  static constexpr int kMaxSeeds = 16;

 private:
  struct Segment {
    engine::Vec2 from, to;
    float along = 0;  // where it starts along its branch, world units
    float width = 0;
    engine::NodeRef node;
  };
  struct Seed {
    engine::Vec2 at;
    float target = 0, growth = 0;
    std::vector<Segment> segments;
  };
  void AddSeed(engine::Vec2 at, engine::Vec2 inward);
  void Draw(Seed& s);
  void ClearHairlines();

  engine::Ref<Dalgona> candy_;
  engine::NodeRef root_;
  std::vector<Seed> seeds_;
  float measure_ = 0, shown_ = 0, peak_ = 0;
};

// The picture the hairlines are drawn with.
engine::Sprite HairlineSprite();
