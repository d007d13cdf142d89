#include "app/game_scene.h"

#include "app/game_sounds.h"
#include "app/near_miss.h"
#include "content/art.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "engine/driver.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/ui_build.h"
#include "game/game_system.h"
#include "game/save_notice.h"
#include "screens/widgets.h"

using namespace engine;

namespace {
// A drag of one screen pixel moves the needle one screen pixel: the camera
// shows 2 * kCameraSize world units over 1920 pixels, and a drag moves
// delta * fixed step * MoveSpeed * 0.5.
constexpr float kCameraSize = 5;
constexpr float kMoveSpeed = (2 * kCameraSize / kScreenHeight) / (float)(Time::kFixedStep * 0.5);

// Draws the needle's height foreshortened: the picture rises by a third of it.
class LiftView : public ComponentOf<LiftView> {
 public:
  NodeRef lift, picture;
  void Update() override {
    if (lift && picture) picture->local_position = {0, lift->local_position.y / 3, 0};
  }
};

Node& BuildNeedle(SceneTree& tree, const content::Art& art) {
  Node& root = tree.CreateNode("Needle");
  root.local_position = {0, 0, -1};
  auto& needle = root.Add<Needle>();
  // Where the tip will cut: a ring on the candy that closes on the tip.
  Node& target = tree.CreateNode("Target", &root);
  auto& ring = target.Add<SpriteRenderer>();
  ring.sprite = art.needle_target;
  ring.sorting_order = 90;
  needle.Target = &ring;
  Node& lift = tree.CreateNode("NeedleObj", &root);
  Node& tip = tree.CreateNode("Tip", &lift);
  // The picture shows a third of the lift, so a raised needle stays on the candy.
  Node& pic = tree.CreateNode("Picture", &root);
  auto& view = root.Add<LiftView>();
  view.lift = &lift;
  view.picture = &pic;
  auto& sr = pic.Add<SpriteRenderer>();
  sr.sprite = art.needles[0];
  sr.sorting_order = 100;
  // Crumbs of honeycomb thrown up by the cut, falling and fading.
  auto& particles = root.Add<ParticleEmitter>();
  particles.sorting_order = 95;
  particles.sprite = art.crumb;
  particles.color = {0.96f, 0.7f, 0.34f, 1};
  particles.shade_spread = 0.22f;
  particles.spin = 540;
  particles.particle_size = 0.055f;
  particles.size_spread = 0.5f;
  needle.NeedleImage = &sr;
  needle.PointObj = &tip;
  needle.NeedleObj = &lift;
  needle.particle = &particles;
  needle.ClickSize = {0.16f, 0.16f};
  needle.ClickSprite = art.needle_brush;
  needle.color = Color::White();
  needle.CutThickness = 0.16f;
  needle.DownSpeed = 10;  // a quarter of a second from the top to the candy
  needle.MoveSpeed = kMoveSpeed;
  return root;
}

Node& BuildTimer(Node& parent, GameSystem& game, const content::Art& art) {
  Node& t = Area(parent, "Timer", {0, -440}, {400, 150}, {0.5f, 1});
  auto& bg = Picture(t, art.timers[0]);
  auto& timer = t.Add<Timer>();
  timer.BG = &bg;
  timer.NumberImages = art.digits;
  auto digit = [&](const char* name, float x) -> UiImage& {
    return Picture(t, name, art.digits[0], {x, 0}, {64, 110});
  };
  timer.MinuteImage = &digit("Minute", -95);
  timer.Center = &Picture(t, "Center", art.colon, {-40, 0}, {30, 110});
  timer.Seconde_Ten = &digit("SecondTen", 20);
  timer.Seconde_One = &digit("SecondOne", 95);
  game.Timer = &timer;
  return t;
}

// Copies its label's text to labels drawn under it (an edge round the text).
class EchoText : public ComponentOf<EchoText> {
 public:
  std::vector<Ref<Text>> copies;
  void Update() override {
    const Text* t = node().Get<Text>();
    if (!t) return;
    for (auto& c : copies) c->text = t->text;
  }
  void RemapRefs(const RefRemapper& r) override {
    for (auto& c : copies) r(c);
  }
};

// The play screen's UI that the controller writes to.
struct PlayScreen {
  Node* canvas = nullptr;
  Node* hud = nullptr;     // lifted above the banner
  Node* popups = nullptr;  // screens and popups, above the HUD
  PointerArea* area = nullptr;
  Text* gem_text = nullptr;
  std::vector<Ref<UiImage>> keys;
  Text* stage_text = nullptr;
};

Camera& BuildCamera(SceneTree& tree) {
  Node& cam_node = tree.CreateNode("Main Camera");
  cam_node.local_position = {0, 0.34f, -10};  // the candy sits a little below the middle
  auto& cam = cam_node.Add<Camera>();
  cam.size = kCameraSize;
  cam.background = {0.16f, 0.12f, 0.16f, 1};
  return cam;
}

SpriteRenderer& BuildPlate(SceneTree& tree, const content::Art& art) {
  auto& plate = tree.CreateNode("Plate").Add<SpriteRenderer>();
  plate.sprite = art.plates[0];
  plate.sorting_order = 0;
  return plate;
}

struct Sounds {
  AudioSource* music = nullptr;
  AudioSource* crack = nullptr;
};

Sounds BuildSounds(SceneTree& tree, const content::Sounds& clips) {
  Node& sound = tree.CreateNode("Sound");
  auto& bgm = sound.Add<AudioSource>();
  bgm.clip = clips.music;
  bgm.loop = true;
  bgm.volume = content::kMusicVolume;
  bgm.play_on_start = true;
  auto& break_src = tree.CreateNode("BreakSound", &sound).Add<AudioSource>();
  break_src.clip = clips.break_sound;
  return {&bgm, &break_src};
}

// The canvas and its layers: the play area under everything, the HUD, the popups on top.
PlayScreen BuildCanvas(SceneTree& tree) {
  PlayScreen ui;
  Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<Canvas>();
  canvas.Add<UiRect>();
  ui.canvas = &canvas;
  ui.area = &Stretch(canvas, "PlayArea").Add<PointerArea>();
  ui.hud = &Stretch(canvas, "Hud");
  ui.popups = &Stretch(canvas, "Popups");
  return ui;
}

// The wallet, the key row and the stage's name.
void BuildTopBar(PlayScreen& ui, const content::Art& art) {
  Node& top = Area(*ui.hud, "TopBar", {0, -70}, {1080, 140}, {0.5f, 1});
  Picture(top, {}, {0, 0, 0, 0.25f});
  Picture(top, "GemIcon", art.gem_icon, {70, 0}, {80, 80}, Color::White(), {0, 0.5f});
  ui.gem_text = &Label(top, "GemText", "0", 64, {260, 0}, {260, 100}, Color::White(), {0, 0.5f});
  ui.gem_text->align = TextAlign::Left;
  for (int i = 0; i < 3; ++i) {
    ui.keys.emplace_back(&Picture(top, "Key" + std::to_string(i), art.key_off, {-250 + i * 95.f, 0}, {84, 84},
                                  Color::White(), {1, 0.5f}));
  }
  // A dark edge under the stage's name, so it reads over the needle's eye.
  std::vector<Ref<Text>> edge;
  for (Vec2 d : {Vec2{-3, -3}, Vec2{3, -3}, Vec2{-3, 3}, Vec2{3, 3}})
    edge.emplace_back(&Label(*ui.hud, "StageTextEdge", "", 54, Vec2{0, -255} + d, {600, 150}, {0.12f, 0.08f, 0.1f, 0.85f},
                             {0.5f, 1}));
  ui.stage_text = &Label(*ui.hud, "StageText", "LEVEL\n1", 54, {0, -255}, {600, 150}, Color::White(), {0.5f, 1});
  auto& echo = ui.stage_text->node().Add<EchoText>();
  echo.copies = std::move(edge);
}

// What the bottom of the play screen says before and during play.
void BuildPrompts(Node& hud, GameSystem& game) {
  Node& before = Area(hud, "BeforeGame", {0, 195}, {900, 60}, {0.5f, 0});
  auto& hint = before.Add<Text>();
  hint.text = "Press and drag to carve the line";
  hint.font_size = 42;
  hint.color = {1, 0.92f, 0.75f, 1};
  Node& playing = Area(hud, "PlayGame", {0, 195}, {900, 60}, {0.5f, 0});
  auto& playing_text = playing.Add<Text>();
  playing_text.text = "Carve along the line. Don't crack it!";
  playing_text.font_size = 40;
  playing_text.color = {1, 1, 1, 0.7f};
  game.BeforeGame = &before;
  game.PlayGame = &playing;
}

// The finish control and the special stage's one; both hidden until allowed.
void BuildFinishControls(Node& hud, GameSystem& game) {
  auto finish_btn = [&hud](const char* name, const char* label, Vec2 size, Color c) -> Node& {
    auto& b = MakeButton(hud, name, std::string("GameSystem/") + name, label, {0, 75}, size, c, {0.5f, 0});
    b.AddListener([] {
      if (GameSystem* g = GameSystem::Instance()) g->FinishBtn();
    });
    b.node().SetActive(false);
    return b.node();
  };
  game.ClearObj = &finish_btn("ClearObj", "FINISH", {420, 120}, screens::colors::kOnward);
  game.SpecialBtnObj = &finish_btn("SpecialBtnObj", "COLLECTED!", {520, 120}, {0.3f, 0.75f, 0.45f, 1});
}

void BuildCandyTemplates(SceneTree& tree, GameSystem& game, const content::Art& art) {
  const content::StageBook& book = content::Stages();
  for (size_t i = 0; i < book.stages.size(); ++i)
    game.DalgonaPrefabs.emplace_back(&content::BuildCandyTemplate(tree, book, book.stages[i], (int)i, art));
  game.SpecialDalgona = &content::BuildCandyTemplate(tree, book, book.special, -1, art);
  game.PaintFirstStageAhead();
}

void GiveArtAndScreen(GameSystem& game, const content::Art& art, const PlayScreen& ui) {
  game.PlateImages = art.plates;
  game.TimerImages = art.timers;
  game.NeedleImages = art.needles;
  game.CrackImage = art.crack;
  game.Key_On = art.key_on;
  game.Key_Off = art.key_off;
  game.StageText = ui.stage_text;
  game.GemText = ui.gem_text;
  game.KeyImages = ui.keys;
}

// The play area steers the needle.
void SteerNeedleFromPlayArea(PointerArea& area, Needle& needle_component) {
  Ref<Needle> needle = &needle_component;
  area.on_down = [needle](const PointerEvent& e) {
    if (needle) needle->MouseDown(e);
  };
  area.on_up = [needle](const PointerEvent& e) {
    if (needle) needle->MouseUp(e);
  };
  area.on_drag = [needle](const PointerEvent& e) {
    if (needle) needle->MoveMouse(e);
  };
}
}  // namespace

GameScene BuildGameScene(SceneTree& tree, const content::Art& art, const content::Sounds& clips) {
  Camera& cam = BuildCamera(tree);
  SpriteRenderer& plate = BuildPlate(tree, art);
  Needle& needle = *BuildNeedle(tree, art).Get<Needle>();
  Sounds sounds = BuildSounds(tree, clips);
  SetUpGameSounds(sounds.music->node(), needle, clips);
  auto& near_miss = tree.CreateNode("NearMiss").Add<NearMissView>();
  near_miss.needle = &needle;
  near_miss.hairline = HairlineSprite();
  PlayScreen ui = BuildCanvas(tree);
  BuildTopBar(ui, art);
  // Created now: it fixes the save folder and loads the record.
  GameSystem& game = tree.CreateNode("GameSystem").Add<GameSystem>();
  BuildTimer(*ui.hud, game, art);
  BuildPrompts(*ui.hud, game);
  BuildFinishControls(*ui.hud, game);
  game.SaveNotice = &BuildSaveNotice(*ui.canvas);
  BuildLoadNotice(*ui.canvas);

  game.BGM = sounds.music;
  game.breakSound = sounds.crack;
  GiveArtAndScreen(game, art, ui);
  game.BackCam = &cam;
  game.Needle = &needle;
  game.Plate = &plate;
  BuildCandyTemplates(tree, game, art);
  SteerNeedleFromPlayArea(*ui.area, needle);
  Driver::SetPlayPoint(cam.WorldToScreen({0, 0, 0}));
  game.CheckPlayWiring();
  return {&game, ui.canvas, ui.hud, ui.popups};
}
