// The viewer's RAW video reader on hostile files: the header and its check
// against the viewer's buffers, then frame records read into the render
// pipeline's frame buffer and rendered through its steps (decode, the
// per-channel RAW tables, the display table, demosaic, the grey picture
// widened for a copy) in a mode each record chooses. The pipeline's buffers
// are one allocation: a read or write past its end is a sanitizer report,
// and the pipeline checks every size against them before a step runs.
//
// Input: the header's fields up to its colour tables (the rest of the
// header, tables and reserved bytes, is zeros), then the records. The file
// is written to an in-memory file that TRAWFile opens by name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include "common/DepthTables.h"
#include "common/RenderPipeline.h"
#include "imaging/debayer.h"
#include "viewer/RAWFile.h"
#include "viewer/RenderSteps.h"

namespace {

constexpr std::size_t kHeaderFields = offsetof(RAWVideoHeader, ColorLookupTable);
// Records decoded per input: enough for a frame after a short or long one.
constexpr int kMaxRecords = 3;

// The modes a record renders in, by its index: grey, a full-size colour
// family and the half-size one.
constexpr std::int32_t kModes[kMaxRecords] = {DEBAYER_MONO, DEBAYER_BILINEAR, DEBAYER_PREVIEW};

// The pipeline with the viewer's RAW step: identity tables per channel.
struct TFuzzPipeline {
  TRenderPipeline pipeline;
  TDepthTables<std::uint16_t, 3> rawTables;
  TFuzzPipeline() {
    rawTables.ForEach([](int, int, std::span<std::uint16_t> table) {
      for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(i);
    });
    pipeline.Outlets.rawSteps = [this](const TRenderFrame& frame, std::uint16_t* samples) {
      ApplyRAWChannelTables(
          samples, frame.width, frame.height, rawTables.Table(frame.rawBits, 2).data(),
          rawTables.Table(frame.rawBits, 1).data(), rawTables.Table(frame.rawBits, 0).data());
    };
  }
};

int InputFile() {
  static const int fd = memfd_create("fuzz.raw", 0);
  return fd;
}

bool WriteFile(int fd, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(RAWVideoHeaderSize, 0);
  const std::size_t fields = std::min(size, kHeaderFields);
  std::memcpy(file.data(), data, fields);
  // A file shorter than its header holds only the bytes given.
  if (size < kHeaderFields)
    file.resize(size);
  else
    file.insert(file.end(), data + kHeaderFields, data + size);
  return ftruncate(fd, 0) == 0 &&
         pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size());
}

// What the viewer does with a record: one render through the pipeline,
// with a copy asked for (no outlet: the grey picture is widened only).
void Render(TRenderPipeline& pipeline, const RAWVideoHeader& h, std::uint32_t bytes,
            std::int32_t mode) {
  pipeline.Request(TRenderRequest::Copy);
  const TRenderInput input{static_cast<std::uint32_t>(h.StreamStatus), pipeline.FrameBuffer(),
                           bytes, h.Width, h.Height};
  pipeline.Render(input, mode);
  pipeline.ResetRequests();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFuzzPipeline fuzz;
  TRenderPipeline& pipeline = fuzz.pipeline;
  const int fd = InputFile();
  if (fd < 0 || !WriteFile(fd, data, size)) std::abort();
  TRAWFile file;
  if (!file.Open(QStringLiteral("/proc/self/fd/%1").arg(fd))) std::abort();
  RAWVideoHeader header;
  if (file.Read(&header, sizeof header) != std::int64_t{sizeof header}) return 0;
  if (!HeaderFitsBuffers(header)) return 0;
  for (int i = 0; i < kMaxRecords; ++i) {
    std::uint32_t bytes = 0;
    const TRecordRead read = file.ReadRecord(pipeline.FrameBuffer(), RawBufferSize, bytes);
    if (bytes > RawBufferSize) std::abort();
    if (read == TRecordRead::Done)
      Render(pipeline, header, bytes, kModes[i]);
    else if (read != TRecordRead::TooLong)
      break;
    else if (file.ReadRecord(pipeline.FrameBuffer(), RawBufferSize, bytes) != TRecordRead::TooLong)
      std::abort();  // a record too long stays where it is
  }
  return 0;
}
