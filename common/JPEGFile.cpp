#include "common/JPEGFile.h"
#include "common/RegularFile.h"

#include <cassert>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the compressing function.
struct JPEGErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JPEGErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

void JPEGSilentMessage(j_common_ptr) {}

// Compresses the picture into out with libjpeg's default settings. No object
// with a destructor lives in this frame, which a long jump leaves.
bool CompressJPEG(std::FILE* out, const std::uint8_t* picture, std::int32_t width,
                  std::int32_t height) {
  jpeg_compress_struct compressor;
  JPEGErrorManager errors;
  compressor.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JPEGErrorExit;
  errors.manager.output_message = JPEGSilentMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&compressor);
    return false;
  }
  jpeg_create_compress(&compressor);
  jpeg_stdio_dest(&compressor, out);
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = 3;
  compressor.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&compressor);
  jpeg_start_compress(&compressor, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  while (compressor.next_scanline < compressor.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture + compressor.next_scanline * rowBytes);
    jpeg_write_scanlines(&compressor, &row, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  return true;
}

}  // namespace

bool WriteJPEGFile(const QString& fileName, const std::uint8_t* picture, std::int32_t width,
                   std::int32_t height, platform::FileCreation creation) {
  assert(picture != nullptr && width > 0 && height > 0);
  return WriteWholeFile(fileName, creation,
                        [&](std::FILE* out) { return CompressJPEG(out, picture, width, height); });
}
