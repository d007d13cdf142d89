#pragma once
// Stage layer pictures painted off the frame: ahead of need on a few worker
// threads, and kept while their stage is on show or next, so loading a stage
// (or retrying it) paints nothing.
//
// A picture depends only on its key, so one painted ahead equals one
// painted inline, pixel for pixel, on any thread.
#include <functional>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace content {

// Everything a layer picture is painted from.
struct LayerKey {
  float pixels_per_unit = 0, candy_radius = 0;
  int which = 0;  // which layer of the candy
  float line = 0, margin = 0;
  std::vector<engine::Vec2> outline;
  bool operator==(const LayerKey&) const = default;
};

// Paints one picture; runs on the worker or the caller's thread, so it
// must own what it reads.
using LayerPainter = std::function<engine::ImagePtr()>;

// The picture for `key`: the kept or ahead-painted one, else painted here
// (or, when the worker is on it, waited for).
engine::ImagePtr LayerPicture(const LayerKey& key, const LayerPainter& paint);

// Queues `key` for the worker unless it is kept, done or on its way.
void PaintLayerAhead(const LayerKey& key, LayerPainter paint);

// Runs `job` beside the frame once nothing is queued or being painted, on
// the painter that ends last (at once, on the caller, in the browser page):
// work that should neither hold the heap while pictures are made nor wake a
// thread of its own in the frame that asked for them.
void AfterLayersAhead(std::function<void()> job);

// The stage on show will not be shown again (its clear card leads only on):
// its pictures go, those painted ahead since stay. The candy on screen keeps
// what it shows.
void LetTheStageOnShowGo();

// For tests and measurements.
struct LayerCacheCounts {
  int painted_here = 0;   // painted by a LayerPicture call
  int painted_ahead = 0;  // painted by the worker
  int found = 0;          // LayerPicture calls answered from the cache
  int painters = 0, painters_asleep = 0;  // the painter threads now, and those waiting for work
};
LayerCacheCounts LayerCacheCounters();
// Waits until the worker has nothing left to paint.
void WaitForLayersAhead();
// Whether the worker has nothing left to paint, without waiting.
bool LayersAheadPainted();
// Forgets every picture (after waiting for the worker) and the counts.
void ClearLayerCache();

}  // namespace content
