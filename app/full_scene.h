#pragma once
// The whole game as the executable runs it: the play scene, the screens and
// the ad services, wired together.
namespace engine {
class SceneTree;
}
struct GameScene;

GameScene BuildFullScene(engine::SceneTree& tree);
