#pragma once
// Pictures that are slow to paint and the same on every start of a build
// (the candy's discs and a stage's layers). The browser page, whose one
// thread paints everything before the first frame, keeps them in its storage
// after a visit and reads them back on the next one; elsewhere, and when the
// page has none, they are painted.
#include <functional>
#include <string>

#include "engine/image.h"

namespace engine {

// The picture called `name`, `width` x `height`: one name is one picture,
// pixel for pixel, for a build. Read back when the page kept one of that
// size, else painted by `paint` (on any thread) and, in the page, kept for
// the next visit. Storage is outside input: a kept entry of any other size
// or shape is dropped and the picture painted (and kept) again.
ImagePtr KeptPicture(const std::string& name, int width, int height, const std::function<ImagePtr()>& paint);

}  // namespace engine
