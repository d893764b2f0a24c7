// Single frames: frame files, the clipboard copy and the colour-correction
// tool, each served with the picture of one rendered frame.
#include "APP/capture/SingleFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "APP/capture/CaptureSteps.h"
#include "common/BMPFile.h"
#include "common/Clipboard.h"
#include "common/JPEGFile.h"
#include "common/Messages.h"

namespace {

ProgramStarter& Starter() {
  static ProgramStarter starter;
  return starter;
}

void StartProgram(const QString& program, const QStringList& arguments) {
  if (Starter())
    Starter()(program, arguments);
  else
    QProcess::startDetached(program, arguments);
}

// The screen's logical resolution in dots per inch, horizontally and
// vertically; 96 where the program has no screen.
void ScreenDotsPerInch(double& x, double& y) {
  x = y = 96.0;
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  const QScreen* screen = application != nullptr ? QGuiApplication::primaryScreen() : nullptr;
  if (screen != nullptr) {
    x = screen->logicalDotsPerInchX();
    y = screen->logicalDotsPerInchY();
  }
}

void ShowWriteError(const QString& name) {
  ShowMessageBox(MessageKind::Information, QStringLiteral("ERROR!"),
                 QStringLiteral("Cannot write file ") + name);
}

}  // namespace

ProgramStarter SetProgramStarter(ProgramStarter starter) {
  ProgramStarter previous = std::move(Starter());
  Starter() = std::move(starter);
  return previous;
}

bool SaveBMPFile(const QString& name, const std::uint8_t* picture, std::int32_t width,
                 std::int32_t height, platform::FileCreation creation) {
  double x = 0, y = 0;
  ScreenDotsPerInch(x, y);
  return WriteBMPFile(name, picture, width, height, PixelsPerMeter(x), PixelsPerMeter(y), creation);
}

bool SaveJPEGFile(const QString& name, const std::uint8_t* picture, std::int32_t width,
                  std::int32_t height) {
  // The bitmap the JPEG is made from, kept as a file; whether it could be
  // written does not matter for the JPEG.
  SaveBMPFile(QStringLiteral("temp.bmp"), picture, width, height, platform::FileCreation::Replace);
  return WriteJPEGFile(name, picture, width, height, platform::FileCreation::NewOnly);
}

// ---------------------------------------------------------------------------
// Serving the requests.

void SaveFrameToFile(const QString& folder, std::int32_t& counter, std::int32_t format,
                     const std::uint8_t* picture, std::int32_t width, std::int32_t height) {
  if (format != 0 && format != 1) return;
  const TFreeName free =
      NextCaptureFileName(folder + QStringLiteral("FRAME_"),
                          format == 0 ? QStringLiteral(".BMP") : QStringLiteral(".jpg"), counter);
  if (!free.Found()) {
    ShowMessageBox(MessageKind::Information, QStringLiteral("ERROR!"), free.why);
    return;
  }
  const QString& name = free.name;
  const bool saved =
      format == 0 ? SaveBMPFile(name, picture, width, height, platform::FileCreation::NewOnly)
                  : SaveJPEGFile(name, picture, width, height);
  // Live video carries on either way.
  if (!saved) ShowWriteError(name);
}

bool CopyFrameToClipboard(std::int32_t width, std::int32_t height, const std::uint8_t* picture,
                          const TBitmapInfo& bitmapInfo) {
  if (bitmapInfo.bmiHeader.biBitCount != 24) return false;
  return CopyPictureToClipboard(width, height, picture);
}

void StartCorrectionTool(const std::uint8_t* picture, std::int32_t width, std::int32_t height) {
  const QString frameFile = QString::fromLatin1(CorrectionToolFrameFile);
  // Without its frame the tool would work on an older file, or none.
  if (!SaveBMPFile(frameFile, picture, width, height, platform::FileCreation::Replace)) {
    ShowWriteError(frameFile);
    return;
  }
  StartProgram(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                   QString::fromLatin1(CorrectionToolProgram),
               {frameFile});
}
