#pragma once
// Piece masks: what each island becomes when a layer splits.
//
// A piece is a fresh mask holding one island's pixels, placed so that its
// pixel (0, 0) sits on layer pixel (rect.x0, rect.y0). Its solid pixels are
// exactly the island's: a softened edge only adds alpha below 128 outside the
// island and never changes the island's own pixels, so the pieces of a split
// hold, between them, every solid pixel of the layer.
#include <utility>
#include <vector>

#include "carving/kernels/island_map.h"
#include "engine/image.h"
#include "engine/math.h"

namespace carving::kernels {

struct PieceOptions {
  // Margin in pixels around the island; below 1 selects the plain split
  // (cropped to the island's bounds, no softened edge).
  int feather = 3;
  // Islands of at least this many pixels keep the whole mask's rectangle;
  // negative disables.
  int heal_threshold = -1;
};

// The piece's rectangle in layer pixels: the island's bounds for the plain
// split; otherwise the whole mask when healing applies, else the bounds grown
// by the feather on every side and clamped to the mask.
engine::IntRect PieceRect(const Island& island, int width, int height, const PieceOptions& options);

struct Piece {
  engine::IntRect rect;  // where the piece lies in the layer, in layer pixels
  engine::Image mask;    // rect.Width() x rect.Height(), row 0 at the bottom
  int solid = 0;         // its solid pixels: the island's pixel count

  Piece() = default;
  Piece(const Piece&) = default;
  Piece& operator=(const Piece&) = default;
  // A fresh piece's pixels change hands (an Image's own move copies them):
  // a split moves each piece twice, a megabyte apiece for the big ones.
  Piece(Piece&& o) noexcept { *this = std::move(o); }
  Piece& operator=(Piece&& o) noexcept {
    rect = o.rect;
    solid = o.solid;
    mask.width = std::exchange(o.mask.width, 0);
    mask.height = std::exchange(o.mask.height, 0);
    mask.rgba = std::move(o.mask.rgba);
    o.mask.rgba.clear();
    mask.MarkAllChanged();
    return *this;
  }
};

// One island's piece. Island pixels are copied from `layer` as they are.
// With a feather f >= 1, every other pixel whose centre lies less than f + 1
// pixels (Euclidean, to the nearest island pixel centre) from the island
// keeps its colour with alpha = min(layer alpha, 127 * (f + 1 - d) / f);
// all remaining pixels are cleared to (0, 0, 0, 0).
// `map` must be up to date with `layer` and `island` one of its islands.
Piece MakePiece(const engine::Image& layer, const IslandMap& map, const Island& island, const PieceOptions& options);

// Every island's piece, in island number order.
std::vector<Piece> SplitIntoPieces(const engine::Image& layer, const IslandMap& map, const PieceOptions& options);

}  // namespace carving::kernels
