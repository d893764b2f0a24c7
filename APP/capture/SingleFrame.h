// Single frames: the frame files (BMP and JPEG), the clipboard copy and the
// hand-over of a frame to the colour-correction tool, each served with the
// picture (B, G, R bytes, rows packed, top row first) of one rendered frame.
#ifndef APP_SINGLEFRAME_H
#define APP_SINGLEFRAME_H

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "common/BitmapInfo.h"
#include "platform/newfile.h"

// The picture as the next free frame file in folder (a prefix of the name,
// as the user typed it): "FRAME_<counter>.BMP" (format 0) or
// "FRAME_<counter>.jpg" (format 1), counter moved on to the number used.
// Another format writes nothing; a file that cannot be had or written is
// reported in a message.
void SaveFrameToFile(const QString& folder, std::int32_t& counter, std::int32_t format,
                     const std::uint8_t* picture, std::int32_t width, std::int32_t height);
// The picture to the clipboard, where bitmapInfo says it has 24 bits;
// false otherwise or when the clipboard refuses it.
bool CopyFrameToClipboard(std::int32_t width, std::int32_t height, const std::uint8_t* picture,
                          const TBitmapInfo& bitmapInfo);
// The picture saved as the tool's frame file, then the tool started on it;
// a frame file that cannot be written is reported and the tool not started.
void StartCorrectionTool(const std::uint8_t* picture, std::int32_t width, std::int32_t height);

// The picture (B, G, R bytes, rows packed, top row first) as a 24-bit BMP
// file whose resolution is the screen's (96 dpi without a screen), created
// as creation says. False when the file cannot be written whole.
bool SaveBMPFile(const QString& name, const std::uint8_t* picture, std::int32_t width,
                 std::int32_t height, platform::FileCreation creation);
// The picture as a new JPEG file with the encoder's default settings. The
// picture is also saved as "temp.bmp" in the current directory, replacing
// the one before, where it is left. False when the JPEG file cannot be
// written whole.
bool SaveJPEGFile(const QString& name, const std::uint8_t* picture, std::int32_t width,
                  std::int32_t height);

// The colour-correction tool's file and program; the program is looked for in
// the application's folder.
inline constexpr const char* CorrectionToolFrameFile = "FRAME.BMP";
inline constexpr const char* CorrectionToolProgram = "Tintwork.exe";

// Starts a program without waiting for it; the result is not looked at.
using ProgramStarter = std::function<void(const QString& program, const QStringList& arguments)>;
// Replaces how programs are started (tests); an empty starter restores the
// default. Returns the starter it replaced.
ProgramStarter SetProgramStarter(ProgramStarter starter);

#endif
