// White balance: the application's one-shot balance turns the measured
// ratios green/red and green/blue of one frame into gains of the camera's
// colour lookup table; the gains come from the image library
// (WhiteBalanceGains), the scaling of a table is below.
#ifndef APP_WHITEBALANCE_H
#define APP_WHITEBALANCE_H

#include <cstdint>

#include "APP/camera/Camera.h"

// The one-shot balance of one frame's undemosaiced samples (bits 8: bytes;
// 10: 16-bit samples; 12: no balance): the camera's colour table read back,
// each channel scaled by its gain and written. Nothing is written when a
// channel has no signal or the table cannot be read.
void AutoWhiteBalance(TCamera& camera, const void* raw, std::int32_t width, std::int32_t height,
                      std::int32_t bits);

// Scales `count` table entries by `gain`: each rounded to the nearest
// integer, halves to even, and limited to 0 ... `maximum`.
void ScaleLookupTable(std::uint16_t* table, std::uint32_t count, double gain,
                      std::uint16_t maximum);

#endif
