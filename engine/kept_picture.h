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

// The picture called `name`: one name is one picture, pixel for pixel, for a
// build. Read back when the page kept it, else painted by `paint` (on any
// thread) and, in the page, kept for the next visit.
ImagePtr KeptPicture(const std::string& name, const std::function<ImagePtr()>& paint);

}  // namespace engine
