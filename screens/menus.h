#pragma once
// Lays out the menus: the skin shop and stage selection under the popup
// layer, the options panel, and their openers on the play screen (the shop
// and stage selection only while a stage waits for its first press).
namespace engine {
class Node;
}  // namespace engine
namespace content {
struct Art;
}  // namespace content
class GameSystem;
class ChooseSkin_Needle;
class SelectPopup;
class OptionUI;

struct Menus {
  ChooseSkin_Needle* shop = nullptr;
  SelectPopup* stages = nullptr;
  OptionUI* options = nullptr;
};

// Also sets the controller's reference to the shop. Throws an
// engine::WiringError naming any reference a menu was left without.
Menus BuildMenus(GameSystem& game, engine::Node& popups, const content::Art& art);
