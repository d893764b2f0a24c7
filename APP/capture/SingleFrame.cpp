// Single frames: the save-frame, copy-frame and calibrate requests, frame
// files, the clipboard, the colour-correction tool and its matrix.
#include "APP/capture/SingleFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "APP/control/Commands.h"
#include "common/BMPFile.h"
#include "common/Clipboard.h"
#include "common/JPEGFile.h"
#include "common/Messages.h"
#include "imaging/debayer.h"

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
// Requests, served by the next rendered frame.

void TAppCommand::SaveFrame() {
  if (Running) Render.SavePending = true;
}

void TAppCommand::CopyFrame() {
  if (Running) Render.CopyPending = true;
}

void TAppCommand::CalibrateColors() {
  const QString caption = QStringLiteral("Error");
  if (!Running) {
    ShowMessageBox(MessageKind::Information, caption, QStringLiteral("Camera is stopped!"));
    return;
  }
  if (Render.DebayerMode == DEBAYER_MONO) {
    ShowMessageBox(MessageKind::Information, caption,
                   QStringLiteral("Used monochrome convertion!"));
    return;
  }
  Render.CorrectionToolPending = true;
}

// ---------------------------------------------------------------------------
// Serving the requests.

void TAppCommand::SaveFrameFile(std::int32_t& counter, std::int32_t format,
                                const std::uint8_t* picture, std::int32_t width,
                                std::int32_t height) {
  if (format != 0 && format != 1) return;
  const QString folder = SettingsView != nullptr ? SettingsView->CapturePath() : QString();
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

bool TAppCommand::CopyBitmapToClipboard(std::int32_t width, std::int32_t height,
                                        const std::uint8_t* picture,
                                        const TBitmapInfo& bitmapInfo) {
  if (bitmapInfo.bmiHeader.biBitCount != 24) return false;
  return CopyPictureToClipboard(width, height, picture);
}

void TAppCommand::RunCorrectionTool(const std::uint8_t* picture, std::int32_t width,
                                    std::int32_t height) {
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

void TAppCommand::SetCorrectionMatrix(const double* matrix) {
  if (Render.ColorCorrectionObject == nullptr) return;
  SetColorCorrectionMatrix(Render.ColorCorrectionObject.get(), matrix);
  SetImageCorrection(2);  // matrix correction on
}
