#pragma once
// The small line that says the progress could not be saved. It shows while
// saves fail and goes once one succeeds; it takes no presses, so it never
// hides a control. The driver's dump says whether it shows ("SaveNotice").
namespace engine {
class Node;
}

// Built hidden, over everything else on `canvas` (its last child).
engine::Node& BuildSaveNotice(engine::Node& canvas);
