#include "viewer/Export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>

namespace {

// File and part numbers are written with at least four digits.
constexpr int NumberDigits = 4;

// A failing call's result as the system's error code, on the debugging
// output: the failure itself is not shown to the user.
void ReportResult(int error) {
  const std::uint32_t result =
      error > 0 ? 0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu) : 0x80004005u;
  std::fprintf(stderr, "hr=%08Xh \n", result);
}

}  // namespace

TFreeName NextFreeFileName(const QString& prefix, const QString& suffix, std::int32_t& counter) {
  return NextFreeNumberedName(prefix, NumberDigits, suffix, counter);
}

QString AVIPartFileName(const QString& prefix, std::int32_t fileNumber, std::int32_t partNumber,
                        const QString& suffix) {
  return NumberedFileName(
      NumberedFileName(prefix, fileNumber, NumberDigits, QStringLiteral("-PART-")), partNumber,
      NumberDigits, suffix);
}

TFreeName NextFreeAVIFileName(const QString& prefix, std::int32_t& counter) {
  // The numbers of the parts that exist, from one look at the folder: any
  // entry counts, a folder or a dangling link too.
  const QFileInfo stem(prefix);
  const QString partMark = QStringLiteral("-PART-");
  QSet<std::int32_t> taken;
  for (const QString& part : stem.dir().entryList(
           {stem.fileName() + QStringLiteral("*") + partMark + QStringLiteral("*.AVI")},
           QDir::AllEntries | QDir::System | QDir::Hidden)) {
    const QString number = part.mid(stem.fileName().size()).section(partMark, 0, 0);
    bool ok = false;
    const std::int32_t value = number.toInt(&ok);
    if (ok) taken.insert(value);
  }
  // The name of part 0 of each file number.
  const QString firstPart =
      NumberedFileName(QStringLiteral("-PART-"), 0, NumberDigits, QStringLiteral(".AVI"));
  return NextFreeNumberedName(prefix, NumberDigits, firstPart, counter,
                              [&](std::int32_t number) { return taken.contains(number); });
}

AVIWriter::~AVIWriter() { Close(); }

bool AVIWriter::Open(const QString& fileName, std::int32_t width, std::int32_t height,
                     std::int32_t bitsPerPixel, double frameRate, std::uint32_t /*handler*/) {
  Close();
  platform::AVIStreamFormat format;
  format.width = width;
  format.height = height;
  format.bitsPerPixel = bitsPerPixel;
  format.scale = Scale;
  format.rate = platform::AVIStreamRate(frameRate, Scale, platform::AVIRateRounding::HalvesUp);
  format.pixelsPerMeter = PixelsPerMeter;
  format.streamName = StreamName;
  format.sizeLimit = sizeLimit_;
  errno = 0;
  if (file_.Open(QFile::encodeName(fileName).toStdString(), format)) return true;
  ReportResult(errno);
  return false;
}

bool AVIWriter::WriteFrame(const void* image, std::uint32_t bytes) {
  if (!file_.IsOpen() || bytes != file_.FrameBytes()) return false;
  errno = 0;
  if (file_.WriteFrame(image) == platform::AVIWriteResult::Written) return true;
  ReportResult(errno);
  Close();
  return false;
}

bool AVIWriter::Close() {
  if (!file_.IsOpen()) return true;
  errno = 0;
  if (file_.Close()) return true;
  ReportResult(errno);
  return false;
}
