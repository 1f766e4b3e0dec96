#include "app_config/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Coverage of a rounded square of side 30 centred in the tile, with soft edges.
float tile_coverage(float x, float y) {
  constexpr float half = 15.0f;
  constexpr float radius = 6.0f;
  float dx = std::max(std::fabs(x - 16.0f) - (half - radius), 0.0f);
  float dy = std::max(std::fabs(y - 16.0f) - (half - radius), 0.0f);
  float distance = std::sqrt(dx * dx + dy * dy) - radius;
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// A nib: a diamond pointing down with a slit and a small hole.
float nib_coverage(float x, float y) {
  float dx = std::fabs(x - 16.0f);
  if (y < 6.0f || y > 27.0f) return 0.0f;
  // Width grows from the tip (y = 27) to the shoulder (y = 14), then narrows to the top.
  float half_width = y >= 14.0f ? (27.0f - y) * 0.55f : 7.15f - (14.0f - y) * 0.35f;
  float inside = std::clamp(half_width - dx + 0.5f, 0.0f, 1.0f);
  bool slit = dx < 0.6f && y > 15.0f && y < 26.0f;
  float hole_dx = x - 16.0f;
  float hole_dy = y - 14.5f;
  bool hole = hole_dx * hole_dx + hole_dy * hole_dy < 3.2f;
  return (slit || hole) ? 0.0f : inside;
}

}  // namespace

WindowIcon draw_window_icon() {
  constexpr Rgba tile{0x2b, 0x5d, 0x8c, 0xff};
  constexpr Rgba ink{0xff, 0xff, 0xff, 0xff};
  WindowIcon icon{};
  for (int row = 0; row < kIconSide; ++row) {
    for (int column = 0; column < kIconSide; ++column) {
      float x = static_cast<float>(column) + 0.5f;
      float y = static_cast<float>(row) + 0.5f;
      float tile_alpha = tile_coverage(x, y);
      float nib = nib_coverage(x, y) * tile_alpha;
      auto mix = [&](std::uint8_t under, std::uint8_t over) {
        return static_cast<std::uint8_t>(std::lround(under + (over - under) * nib));
      };
      std::size_t at = static_cast<std::size_t>(row * kIconSide + column) * 4;
      icon[at + 0] = mix(tile.r, ink.r);
      icon[at + 1] = mix(tile.g, ink.g);
      icon[at + 2] = mix(tile.b, ink.b);
      icon[at + 3] = static_cast<std::uint8_t>(std::lround(255.0f * tile_alpha));
    }
  }
  return icon;
}

}  // namespace pennaro
