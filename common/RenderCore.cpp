/*
 * The shared render steps are meant to be called in order: UnpackFrame, then MapFrameTo8Bit for
 * wide frames, then DemosaicFrame, and WidenGreyPicture for copy or save. Each step looks up the
 * stream format and fills a TRenderFrame whose pointers point into the caller's buffers or at the
 * input bytes.
 */
#include "common/RenderCore.h"

#include <cassert>

#include "imaging.h"

bool StreamFormatDecodes(std::uint32_t format) { return FindStreamFormat(format) != nullptr; }

std::uint64_t FrameBytesNeeded(std::uint32_t format, std::int32_t width, std::int32_t height) {
  const StreamFormatInfo* info = FindStreamFormat(format);
  if (info == nullptr) return 0;
  // Compressed line records need only one byte, because the decoder stops at the last complete
  // record. Packed formats need the full StreamFrameBytes.
  return info->lineRecords != 0 ? 1 : StreamFrameBytes(info, width, height);
}

std::int32_t KnownDebayerMode(std::int32_t mode) {
  // Only modes above DEBAYER_MONO and up to DEBAYER_PREVIEW are kept. For example, DEBAYER_PREVIEW
  // + 1 becomes DEBAYER_MONO.
  return (mode > DEBAYER_MONO && mode <= DEBAYER_PREVIEW) ? mode : DEBAYER_MONO;
}

bool UnpackFrame(std::uint32_t format, const std::uint8_t* bytes, std::uint32_t byteCount,
                 std::int32_t width, std::int32_t height, const TRenderBuffers& buffers,
                 TRenderFrame& frame) {
  const StreamFormatInfo* info = FindStreamFormat(format);
  if (info == nullptr || byteCount < FrameBytesNeeded(format, width, height)) return false;
  assert(bytes != nullptr && width >= 0 && height >= 0);
  // Resetting the frame drops the previous call's pointers, rawBits and demosaiced flag.
  frame = TRenderFrame{};
  frame.width = width;
  frame.height = height;
  if (info->unpack != nullptr) {
    // The unpackers write exactly width x height samples, so the lookup
    // never meets a sample left over from an older frame.
    info->unpack(bytes, width, height, buffers.pixels16);
    frame.raw = buffers.pixels16;
    frame.rawBits = info->bitsPerSample;
    return true;
  }
  if (info->lineRecords != 0) {
    DecodeCompressedLines(bytes, byteCount, width, height, buffers.pixels8);
    frame.samples = buffers.pixels8;
  } else {
    // Plain 8-bit frames are used without a copy, so the input bytes must outlive the frame.
    frame.samples = bytes;
  }
  frame.raw = frame.samples;
  frame.picture = frame.samples;
  return true;
}

void MapFrameTo8Bit(TRenderFrame& frame, std::span<const std::uint8_t> table,
                    const TRenderBuffers& buffers) {
  // For 8-bit frames, UnpackFrame has already set samples and picture. A 10-bit frame needs a
  // 1024-entry table.
  if (frame.rawBits == 8) return;
  assert(frame.raw == buffers.pixels16 && table.size() == std::size_t{1} << frame.rawBits);
  ApplyLookupTable16To8(buffers.pixels16, frame.width * frame.height, table.data(),
                        buffers.pixels8);
  frame.samples = buffers.pixels8;
  frame.picture = frame.samples;
}

void DemosaicFrame(TRenderFrame& frame, std::int32_t mode, const TRenderBuffers& buffers) {
  const std::int32_t family = KnownDebayerMode(mode);
  if (family == DEBAYER_MONO) return;
  assert(frame.samples != nullptr);
  // A zero return means the size was refused. The picture still points at image24, which keeps the
  // older contents.
  frame.demosaiced = Debayer8Member(family, DEBAYER_8TO24, BAYER_GBRG)(
                         frame.samples, frame.width, frame.height, buffers.image24) != 0;
  frame.picture = buffers.image24;
  frame.pictureBits = 24;
  // These run after demosaicing, so the preview family halves the size: 640x480 becomes 320x240,
  // and 641 becomes 320.
  frame.width = PictureExtent(family, frame.width);
  frame.height = PictureExtent(family, frame.height);
}

void WidenGreyPicture(const TRenderFrame& frame, const TRenderBuffers& buffers,
                      TBitmapInfoHeader& header) {
  if (frame.pictureBits != 8) return;
  DebayerMono_8to24_GBRG(frame.samples, frame.width, frame.height, buffers.image24);
  header.biBitCount = 24;
}
