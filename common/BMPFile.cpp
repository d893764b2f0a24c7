/*
 * Writes an uncompressed 24-bit BMP: a file header and an info header built in memory, then the
 * picture's rows, all through WriteWholeFile, so the result is false as soon as any write fails.
 * PixelsPerMeter turns a dots-per-inch figure into the header's resolution.
 */
#include "common/BMPFile.h"

#include <cassert>
#include <cmath>

#include "common/RegularFile.h"
#include "platform/dib.h"

std::int32_t PixelsPerMeter(double dotsPerInch) {
  // A metre holds 39.3701 inches, so 72 dpi gives 2834.65, rounded to 2835.
  return static_cast<std::int32_t>(std::nearbyint(dotsPerInch * 39.3701));
}

bool WriteBMPFile(const QString& fileName, const std::uint8_t* picture, std::int32_t width,
                  std::int32_t height, std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter,
                  platform::FileCreation creation) {
  assert(picture != nullptr && width > 0 && height > 0);
  // Rows are stored `rowBytes` apart, which may exceed the 3 bytes per pixel of the source rows.
  const std::uint64_t rowBytes = platform::DIBRowBytes(width, 24);
  const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(height);
  constexpr std::uint32_t headerBytes =
      sizeof(platform::BITMAPFILEHEADER) + sizeof(platform::BITMAPINFOHEADER);

  platform::BITMAPFILEHEADER file{};
  file.bfType = platform::BitmapFileType;
  // The size is summed in 64 bits and only then cut to the header's 32-bit field.
  file.bfSize = static_cast<std::uint32_t>(headerBytes + imageBytes);
  file.bfOffBits = headerBytes;
  // Positive height: rows bottom-up.
  const platform::BITMAPINFOHEADER info = platform::MakeBitmapInfoHeader(
      width, height, 24, static_cast<std::uint32_t>(imageBytes), xPelsPerMeter, yPelsPerMeter);

  return WriteWholeFile(fileName, creation, [&](std::FILE* out) {
    // The && chain stops at the first failed write.
    return std::fwrite(&file, sizeof file, 1, out) == 1 &&
           std::fwrite(&info, sizeof info, 1, out) == 1 &&
           platform::WriteDIBRows(out, picture, static_cast<std::uint64_t>(width) * 3, rowBytes,
                                  height, true);
  });
}
