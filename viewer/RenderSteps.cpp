/*
 * Helpers that need no form: zoom codes are narrowed to those the viewer draws before any size is
 * derived, and lookup tables remap 16-bit samples in place.
 */
#include "viewer/RenderSteps.h"

#include "common/RenderPipeline.h"
#include "common/Zoom.h"

std::int32_t ValidZoom(std::int32_t code) {
  const TZoomStep& step = ZoomStepOfCode(code);
  // A code whose step lies beyond the viewer's largest falls back to the original size.
  return step.code <= ViewerZoomCodeLargest ? step.code : ZoomCodeOriginal;
}

std::int64_t DisplayExtent(std::int64_t extent, std::int32_t code) {
  return DrawnExtent(extent, ValidZoom(code));
}

void ApplyRAWChannelTables(std::uint16_t* frame, std::int32_t width, std::int32_t height,
                           const std::uint16_t* blue, const std::uint16_t* green,
                           const std::uint16_t* red) {
  if (width <= 0 || height <= 0) return;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint16_t* row = frame + std::int64_t{y} * width;
    // Even rows: green, blue, green, ...; odd rows: red, green, red, ...
    const std::uint16_t* evenColumn = (y & 1) == 0 ? green : red;
    const std::uint16_t* oddColumn = (y & 1) == 0 ? blue : green;
    std::int32_t x = 0;
    for (; x + 1 < width; x += 2) {
      row[x] = evenColumn[row[x]];
      row[x + 1] = oddColumn[row[x + 1]];
    }
    // With width 5 the pair loop maps columns 0 to 3 and stops at x = 4, which takes the
    // even-column table.
    if (x < width) row[x] = evenColumn[row[x]];
  }
}

void BuildGainTable(std::uint16_t* table, std::int32_t maxValue, double gain) {
  for (std::int32_t i = 0; i <= maxValue; ++i) {
    const double v = static_cast<double>(i) * gain + 0.5;
    // Clamped before the conversion, so no gain (not even a NaN) makes it
    // overflow.
    std::int32_t entry = maxValue;
    // For maxValue 255 and gain 1.5, i = 100 gives 150.5, stored as 150, while i = 200 gives
    // 300.5, stored as 255.
    if (v < 0)
      entry = 0;
    else if (v < maxValue)
      entry = static_cast<std::int32_t>(v);
    table[i] = static_cast<std::uint16_t>(entry);
  }
}
