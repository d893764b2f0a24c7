// Packed 10- and 12-bit frames built by their documented layouts, for the
// render tests: independent of the library's unpackers they check.
#ifndef COMMON_TESTS_PACKEDFRAMES_H
#define COMMON_TESTS_PACKEDFRAMES_H

#include <cstdint>
#include <vector>

// 16 samples a block: their low bytes, then four bytes of two high bits each.
inline std::vector<std::uint8_t> Pack10(const std::vector<std::uint16_t>& s) {
  std::vector<std::uint8_t> out;
  for (std::size_t b = 0; b < s.size(); b += 16) {
    for (int k = 0; k < 16; ++k) out.push_back(static_cast<std::uint8_t>(s[b + k]));
    for (int k = 0; k < 4; ++k) {
      std::uint8_t high = 0;
      for (int j = 0; j < 4; ++j)
        high |= static_cast<std::uint8_t>((s[b + 4 * k + j] >> 8) << (2 * j));
      out.push_back(high);
    }
  }
  return out;
}

// 4 samples in 6 bytes: s1, s2, s3 as low byte + low nibble of the next;
// s0's nibbles in the high nibbles of bytes 1, 3 and 5.
inline std::vector<std::uint8_t> Pack12(const std::vector<std::uint16_t>& s) {
  std::vector<std::uint8_t> out;
  for (std::size_t g = 0; g < s.size(); g += 4) {
    const unsigned s0 = s[g], s1 = s[g + 1], s2 = s[g + 2], s3 = s[g + 3];
    out.push_back(static_cast<std::uint8_t>(s1));
    out.push_back(static_cast<std::uint8_t>(((s0 & 0x0F) << 4) | (s1 >> 8)));
    out.push_back(static_cast<std::uint8_t>(s2));
    out.push_back(static_cast<std::uint8_t>((s0 & 0xF0) | (s2 >> 8)));
    out.push_back(static_cast<std::uint8_t>(s3));
    out.push_back(static_cast<std::uint8_t>(((s0 >> 4) & 0xF0) | (s3 >> 8)));
  }
  return out;
}

#endif
