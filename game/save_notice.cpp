#include "game/save_notice.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "data/data_manager.h"
#include "data/data_save_load.h"
#include "engine/driver.h"
#include "engine/renderer.h"
#include "engine/sequence.h"
#include "engine/ui_build.h"
#include "game/game_system.h"

using namespace engine;

namespace {
constexpr float kNoticeWidth = 1000, kLineHeight = 44, kFont = 30, kSmallestFont = 22;
constexpr int kMostLines = 4;

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string Folder(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// The largest font, down to kSmallestFont, at which `text` fits `width`; a
// text too long even then loses the middle of its longest run (a folder).
std::pair<std::string, float> Fitted(std::string text, float width) {
  for (float size = kFont; size >= kSmallestFont; size -= 2)
    if (MeasureText(text, size, false).x <= width) return {text, size};
  while (text.size() > 8 && MeasureText(text, kSmallestFont, false).x > width) {
    const size_t mid = text.size() / 2;
    text = text.substr(0, mid - 3) + "..." + text.substr(mid + 1);
    // "..." took the place of four bytes; never leave half a UTF-8 sequence.
    while (mid - 3 < text.size() && (static_cast<unsigned char>(text[mid - 3]) & 0xC0) == 0x80) text.erase(mid - 3, 1);
  }
  return {text, kSmallestFont};
}

// Owns the card's lines and its time on screen; lives on a node that stays
// active, so hiding the card does not end its own countdown. Its builder
// (below) wires it whole.
class LoadNotice : public ComponentOf<LoadNotice> {
 public:
  NodeRef Card;
  std::vector<Ref<Text>> Lines;

  static inline Ref<LoadNotice> current;  // the dump's view of it
  void Created() override { current = this; }
  void Start() override {
    const std::vector<std::string> lines = LoadNoticeLines(DataManager::LastLoadNote());
    if (lines.empty()) return;
    for (size_t i = 0; i < Lines.size(); ++i) {
      auto [text, size] = Fitted(i < lines.size() ? lines[i] : "", kNoticeWidth - 40);
      Lines[i]->text = text;
      Lines[i]->font_size = size;
    }
    shown_ = lines;
    Card->SetActive(true);
    StartSequence(HideLater());
  }
  nlohmann::json Dump() const { return Card->ActiveInHierarchy() ? nlohmann::json(shown_) : nlohmann::json(); }

 private:
  Sequence HideLater() {
    co_await WaitSeconds{kLoadNoticeSeconds};
    Card->SetActive(false);
  }
  std::vector<std::string> shown_;
};
}  // namespace

Node& BuildSaveNotice(Node& canvas) {
  // Just below the top bar, where the wallet is: progress is what it is about.
  Node& notice = Area(canvas, "SaveNotice", {0, -167}, {700, 46}, {0.5f, 1});
  auto& back = notice.Add<UiImage>();
  back.color = {0.1f, 0.06f, 0.08f, 0.85f};
  back.raycast_target = false;
  Label(notice, "Text", "Progress not saved - will retry", 32, {0, 0}, {680, 44}, {1, 0.8f, 0.45f, 1});
  notice.SetActive(false);
  Driver::AddDumpField("SaveNotice", [] {
    GameSystem* g = GameSystem::Instance();
    Node* n = g ? g->SaveNotice.get() : nullptr;
    return nlohmann::json(n && n->ActiveInHierarchy());
  });
  return notice;
}

Node& BuildLoadNotice(Node& canvas) {
  // Over the countdown, which waits for the first press anyway; clear of the
  // stage's title and the options gear.
  constexpr float kHeight = kMostLines * kLineHeight + 36;
  Node& holder = Area(canvas, "LoadNotice", {0, -318 - kHeight / 2}, {kNoticeWidth, kHeight}, {0.5f, 1});
  auto& view = holder.Add<LoadNotice>();
  Node& card = Stretch(holder, "Card");
  auto& back = card.Add<UiImage>();
  back.color = {0.1f, 0.06f, 0.08f, 0.96f};
  back.raycast_target = false;
  for (int i = 0; i < kMostLines; ++i) {
    const float y = kHeight / 2 - 18 - kLineHeight * (i + 0.5f);
    Text& t = Label(card, "Line" + std::to_string(i), "", kFont, {0, y}, {kNoticeWidth - 40, kLineHeight},
                    i == 0 ? Color{1, 0.8f, 0.45f, 1} : Color{1, 0.96f, 0.88f, 1});
    t.bold = i == 0;
    view.Lines.push_back(&t);
  }
  card.SetActive(false);
  view.Card = &card;
  Driver::AddDumpField("LoadNotice", [] {
    const LoadNotice* v = LoadNotice::current.get();
    return v ? v->Dump() : nlohmann::json();
  });
  return holder;
}

std::vector<std::string> LoadNoticeLines(const LoadNote& note) {
  std::vector<std::string> lines;
  if (!note.unreadable.empty()) {
    lines.push_back("Your saved progress could not be read.");
    if (note.kept_as.empty()) {
      lines.push_back("It could not be set aside: " + FileName(note.unreadable));
      lines.push_back("in " + Folder(note.unreadable));
      lines.push_back("The next save writes over it.");
      return lines;
    }
    lines.push_back("It is kept as " + FileName(note.kept_as));
    lines.push_back("in " + Folder(note.kept_as));
  }
  if (!note.restored_from.empty()) {
    if (note.unreadable.empty()) {
      lines.push_back("Your progress is back from an older copy:");
      lines.push_back(FileName(note.restored_from));
      lines.push_back("in " + Folder(note.restored_from));
    } else {
      lines.push_back("Restored your progress from " + FileName(note.restored_from));
    }
  } else if (!note.unreadable.empty()) {
    lines.push_back("The game starts afresh.");
  }
  return lines;
}
