// JPEG files of rendered pictures, written through libjpeg: the camera
// application saves single frames with it.
#ifndef COMMON_JPEGFILE_H
#define COMMON_JPEGFILE_H

#include <QString>

#include <cstdint>

#include "platform/newfile.h"

// Writes picture (width x height pixels of B, G, R bytes, rows packed end to
// end, top row first) as a baseline JPEG file with libjpeg's default
// settings (quality 75, 4:2:0 sampling, a JFIF header). A new file only
// where no file of that name exists, or with FileCreation::Replace through a
// temporary file renamed over any old one. False when the file cannot be
// created or written whole, the encoder's own failures included; no partial
// file is left.
bool WriteJPEGFile(const QString& fileName, const std::uint8_t* picture, std::int32_t width,
                   std::int32_t height,
                   platform::FileCreation creation = platform::FileCreation::NewOnly);

#endif
