#pragma once
// Builds the play scene: camera, plate, needle, the game controller, the
// play screen's UI and the candy templates.
namespace engine {
class SceneTree;
class Node;
}  // namespace engine
namespace content {
struct Art;
struct Sounds;
}  // namespace content
class GameSystem;

struct GameScene {
  GameSystem* game = nullptr;
  engine::Node* canvas = nullptr;    // the UI canvas
  engine::Node* hud = nullptr;       // play screen UI, lifted above the banner
  engine::Node* popups = nullptr;    // where screens and popups go, above the HUD
};

// `art` and `sounds`: the game's own (content::GameArt(), GameSounds()), or
// flat and quiet stand-ins in tests.
GameScene BuildGameScene(engine::SceneTree& tree, const content::Art& art, const content::Sounds& sounds);
// The driver's game commands (needle-to, autoplay) and dump fields.
void RegisterGameDriver();
