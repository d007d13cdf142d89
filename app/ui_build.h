#pragma once
// Small helpers for laying out the scene's UI by code.
#include <string>

#include "engine/image.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"

namespace build {

engine::Node& Rect(engine::Node& parent, const std::string& name, engine::Vec2 anchor, engine::Vec2 pos,
                   engine::Vec2 size);
engine::Node& Stretch(engine::Node& parent, const std::string& name);
engine::UiImage& Image(engine::Node& n, engine::Color c, const engine::Sprite& s = {});
engine::Text& Label(engine::Node& parent, const std::string& name, const std::string& text, float size,
                    engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 box, engine::Color c = engine::Color::White());
// A panel-coloured button with a centred label; `path` is its driver name.
engine::Button& Button(engine::Node& parent, const std::string& name, const std::string& path,
                       const std::string& label, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size,
                       engine::Color c = {0.95f, 0.55f, 0.2f, 1});

}  // namespace build
