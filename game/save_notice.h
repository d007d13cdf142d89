#pragma once
// The small lines that tell the player about their saved progress; neither
// takes presses, so neither ever hides a control.
// - The save notice shows while saves fail and goes once one succeeds. The
//   driver's dump says whether it shows ("SaveNotice").
// - The load notice shows for a while at start when the stored progress could
//   not be read: where it was kept, and what was restored instead. The dump
//   holds its lines while it shows ("LoadNotice", else null).
#include <string>
#include <vector>

namespace engine {
class Node;
}
struct LoadNote;

// Built hidden, over everything else on `canvas` (its last child).
engine::Node& BuildSaveNotice(engine::Node& canvas);
// Built over everything else on `canvas`; it looks at the load when the scene starts.
engine::Node& BuildLoadNotice(engine::Node& canvas);

// What the load notice says about `note`, line by line (empty: nothing to say).
std::vector<std::string> LoadNoticeLines(const LoadNote& note);
// Seconds of game time the load notice stays.
inline constexpr double kLoadNoticeSeconds = 10;
