// The one-shot white balance: the camera's colour lookup table rewritten
// with the gains one frame's green/red and green/blue ratios ask for.
#include "APP/camera/WhiteBalance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "imaging/histogram.h"
#include "imaging/streamformat.h"

namespace {

// A colour lookup table as the camera holds it: red, green, blue.
constexpr std::uint32_t TableEntries = QDV_LOOKUP_ENTRIES;
using ColorTable = std::array<std::uint16_t, 3 * TableEntries>;
static_assert(sizeof(ColorTable) == QDV_COLOR_LOOKUP_BYTES);

// Whether frames of `bits` carry what the camera's lookup table made: the
// stream format of that depth passes its samples through the table, whose
// entries are then samples of that depth.
bool TableMapsDepth(std::int32_t bits) {
  return std::any_of(std::begin(StreamFormats), std::end(StreamFormats),
                     [bits](const StreamFormatInfo& format) {
                       return format.bitsPerSample == bits && format.lookupBits == bits;
                     });
}

}  // namespace

void ScaleLookupTable(std::uint16_t* table, std::uint32_t count, double gain,
                      std::uint16_t maximum) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const double scaled = std::nearbyint(table[i] * gain);
    table[i] = static_cast<std::uint16_t>(std::clamp(scaled, 0.0, static_cast<double>(maximum)));
  }
}

void AutoWhiteBalance(TCamera& camera, const void* raw, std::int32_t width, std::int32_t height,
                      std::int32_t bits) {
  // Frames that bypass the table (12 bits) use the request up without
  // effect.
  if (!TableMapsDepth(bits)) return;
  double r = -1.0;
  double b = -1.0;
  if (bits == 8) {
    WhiteBalanceBayer8Bit_GBRG(static_cast<const std::uint8_t*>(raw), width, height, &r, &b);
  } else {
    WhiteBalanceBayer16Bit_GBRG(static_cast<const std::uint16_t*>(raw), width, height, &r, &b);
  }
  const auto maximum = static_cast<std::uint16_t>((1u << bits) - 1);
  // A channel without signal gives no ratio: the tables stay as they are.
  double gains[3];
  if (!WhiteBalanceGains(r, b, gains)) return;

  // The table read back is scaled and written; when it cannot be read,
  // nothing is written (the failure shows in the status bar).
  ColorTable table;
  if (!camera.GetColorLookupTable(table.data())) return;
  for (std::uint32_t channel = 0; channel < 3; ++channel) {
    ScaleLookupTable(table.data() + channel * TableEntries, TableEntries, gains[channel], maximum);
  }
  camera.WriteColorLookupTable(table.data());
}
