#pragma once
namespace engine {
class SceneTree;
}
// A small scene that exercises the engine: a sprite moved by drag, a button
// that counts presses, and a timed sequence.
void BuildDemoScene(engine::SceneTree& tree);
