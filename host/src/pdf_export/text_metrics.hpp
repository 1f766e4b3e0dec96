// Heights of text and the sizes every layout shares; widths come from the faces
// (text_layout), the average character width only sizes table cells and short lines.
#pragma once

#include <cstddef>

namespace pennaro::pdf {

// Font sizes in points become millimetres through this divisor in every metric.
inline constexpr float kPointsPerMmMetric = 2.83465f;

inline float char_width(float size_pt) { return (0.52f * size_pt) / kPointsPerMmMetric; }
inline float line_height(float size_pt) { return (1.35f * size_pt) / kPointsPerMmMetric; }
// Distance from a line's top down to its baseline.
inline float baseline_offset(float size_pt) { return (size_pt / kPointsPerMmMetric) * 0.85f; }
// The full size in millimetres (list markers, code lines).
inline float size_mm(float size_pt) { return size_pt / kPointsPerMmMetric; }
inline constexpr float kUnderlineDrop = 0.5f;
inline float strike_rise(float size_pt) { return (0.3f * size_pt) / kPointsPerMmMetric; }

// Most characters on a line of the text block at that indent: at least 10.
std::size_t max_line_chars(float size_pt, float indent_mm);
// The width a line may fill at that indent, in mm: the text block, at least ten average characters.
float line_width_mm(float size_pt, float indent_mm);

}  // namespace pennaro::pdf
