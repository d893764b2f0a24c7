// Tables with one entry per sample value, one for each depth wider than 8
// bits that a stream format unpacks to. The depths come from the image
// library's stream-format table, so a frame finds its table by its own
// depth (TRenderFrame::rawBits) and a new format needs no new table member.
#ifndef COMMON_DEPTHTABLES_H
#define COMMON_DEPTHTABLES_H

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/streamformat.h"

template <class Entry, int Channels = 1>
class TDepthTables {
 public:
  // The deepest sample a table can serve.
  static constexpr int MaxBits = 16;

  // Every table zeroed, 2^bits entries for each channel.
  TDepthTables() {
    for (const StreamFormatInfo& format : StreamFormats) {
      if (format.unpack == nullptr) continue;
      assert(format.bitsPerSample > 8 && format.bitsPerSample <= MaxBits);
      for (std::vector<Entry>& table : tables_[format.bitsPerSample])
        table.assign(std::size_t{1} << format.bitsPerSample, Entry{});
    }
  }

  // Whether frames of this depth have tables (8-bit frames never do).
  bool Has(int bits) const { return bits > 8 && bits <= MaxBits && !tables_[bits][0].empty(); }

  // A channel's table for frames of `bits`; empty for a depth without
  // tables.
  std::span<Entry> Table(int bits, int channel = 0) {
    assert(channel >= 0 && channel < Channels);
    if (!Has(bits)) return {};
    return tables_[bits][channel];
  }
  std::span<const Entry> Table(int bits, int channel = 0) const {
    assert(channel >= 0 && channel < Channels);
    if (!Has(bits)) return {};
    return tables_[bits][channel];
  }

  // fill(bits, channel, table) for every table.
  template <class Fill>
  void ForEach(Fill fill) {
    for (int bits = 9; bits <= MaxBits; ++bits)
      if (Has(bits))
        for (int channel = 0; channel < Channels; ++channel)
          fill(bits, channel, std::span<Entry>(tables_[bits][channel]));
  }

 private:
  std::array<std::array<std::vector<Entry>, Channels>, MaxBits + 1> tables_;
};

#endif
