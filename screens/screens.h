#pragma once
// Builds the result and reward screens under the play scene's popup layer
// and hands them to the game controller.
//
//   GameScene scene = BuildGameScene(tree, art, sounds);
//   BuildScreens(*scene.game, *scene.popups, art, sounds);
//
// Every screen starts hidden. Drawing order under `popups` (later on top):
// the bonus opener, the menus (screens/menus.h), ClearPopup, FailPopup, BonusPopup, CHESTROOMPopup,
// NewPlatePopup, NewItemPopup; the new-item popup also moves itself on top
// whenever it opens, so a new skin is always seen first.
namespace engine {
class Node;
}  // namespace engine
namespace content {
struct Art;
struct Sounds;
}  // namespace content
class GameSystem;
class ClearPopup;
class FailPopup;
class BonusPopup;
class CHESTROOMPopup;
class NewItemPopup;
class NewPlatePopup;

#include "screens/menus.h"

struct Screens {
  ClearPopup* clear = nullptr;
  FailPopup* fail = nullptr;
  BonusPopup* bonus = nullptr;
  CHESTROOMPopup* chest_room = nullptr;
  NewItemPopup* new_item = nullptr;
  NewPlatePopup* new_plate = nullptr;
  Menus menus;
};

// `art` and `sounds`: the game's own (content::GameArt(), GameSounds()), or
// flat and quiet stand-ins in tests.
Screens BuildScreens(GameSystem& game, engine::Node& popups, const content::Art& art, const content::Sounds& sounds);
