#pragma once
// Small moving touches on the play scene, added once its screens exist.
struct GameScene;
namespace engine {
class SceneTree;
}

// A finger swinging above the start text until the first press; the gift
// needle rocking on the new-item card.
void AddDecorations(engine::SceneTree& tree, const GameScene& scene);
