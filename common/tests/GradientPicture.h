// A smooth colour test picture, which lossy formats (JPEG) keep close.
#ifndef COMMON_TESTS_GRADIENTPICTURE_H
#define COMMON_TESTS_GRADIENTPICTURE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// width x height pixels of B, G, R bytes, rows packed end to end.
inline std::vector<std::uint8_t> Gradient(int width, int height) {
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>(255 - x * 200 / width);
    }
  return bgr;
}

#endif
