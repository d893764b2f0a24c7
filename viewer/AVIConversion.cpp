#include "viewer/AVIConversion.h"

#include <QCoreApplication>

#include "common/Format.h"
#include "common/GuiSync.h"
#include "common/RenderCore.h"
#include "common/RenderPipeline.h"
#include "imaging.h"
#include "viewer/ViewerSession.h"

namespace {

// One conversion: the parts it makes and how far it got.
class TAVIConversion {
 public:
  TAVIConversion(TViewerSession& session, std::uint64_t partLimit)
      : Writer(partLimit), s_(session) {}
  enum class TEnd { Done, Failed, Closed };

  bool Begin();
  TEnd ConvertRecords();
  void End(TEnd end);

  // The part being written.
  AVIWriter Writer;

 private:
  // Whether a part is open for the next frame (a failed write closed it).
  bool AVIRecording() const { return Writer.IsOpen(); }
  // Renders the current record; its picture, when one was drawn, is the
  // part's next frame. Whether the frame was written.
  bool RenderAndWrite();
  // The header decodes and gives a picture that the mode's demosaic makes.
  bool HeaderRenders() const;
  bool OpenPart();
  // After a failed write or close: "Error write file:" with the part's name
  // and the frames stored; a part that kept no frame was never made.
  QString WriteErrorText() const;
  // The frames stored, once the part is closed: in the part (a reader finds
  // exactly these) and in the parts before it.
  QString FramesStoredText() const;
  QString EarlierPartsText() const;

  TViewerSession& s_;
  RAWVideoHeader header_{};  // the file's, as the conversion began
  QString prefix_;           // WorkDir + "VIDEO_"
  std::int32_t number_ = 0;
  std::int32_t part_ = 0;
  QString first_;    // part 0's name, which the completion message names
  QString current_;  // the part being written
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t bits_ = 24;
  double frameRate_ = 0;
  std::uint64_t framesInEarlierParts_ = 0;
  QString error_;           // the box that ends a failed conversion (empty: reported already)
  bool badRecord_ = false;  // it stopped at a record it could not read
};

bool TAVIConversion::Begin() {
  prefix_ = s_.WorkDir() + QStringLiteral("VIDEO_");
  // A number none of whose parts exists: no part of an earlier file is replaced.
  const TFreeName free = s_.FreeAVIName(prefix_);
  if (!free.Found()) {
    error_ = free.why;
    return false;
  }
  first_ = free.name;
  number_ = s_.AVICounter();
  if (!s_.RewindRAWFile()) {
    // A lost header has been reported by its read (and the file closed).
    if (s_.FileOpen()) error_ = QStringLiteral("Error read file:") + s_.FileName();
    return false;
  }
  header_ = s_.Header();
  const std::int32_t mode = s_.CurrentDebayerMode();
  bits_ = mode == DEBAYER_MONO ? 8 : 24;
  width_ = PictureExtent(mode, header_.Width);
  height_ = PictureExtent(mode, header_.Height);
  frameRate_ = header_.FrameRate;
  // A header that renders nothing makes no file: the fault is in the RAW
  // file, and the text names it rather than a part never tried.
  if (!HeaderRenders()) {
    error_ = QStringLiteral("Error RAW header:") + s_.FileName();
    return false;
  }
  return OpenPart();
}

bool TAVIConversion::HeaderRenders() const {
  const std::int32_t mode = s_.CurrentDebayerMode();
  if (!StreamFormatDecodes(header_.StreamStatus) || width_ <= 0 || height_ <= 0) return false;
  if (mode == DEBAYER_MONO) return true;
  // The demosaic member alone knows the sizes it refuses; asked with the
  // render's own buffers (the header fits them), whose image the first
  // render replaces.
  return Debayer8Member(mode, DEBAYER_8TO24, BAYER_GBRG)(s_.Pixels8(), header_.Width,
                                                         header_.Height, s_.Image24()) != 0;
}

bool TAVIConversion::OpenPart() {
  current_ = AVIPartFileName(prefix_, number_, part_, QStringLiteral(".AVI"));
  if (!Writer.Open(current_, width_, height_, bits_, frameRate_, 0)) {
    error_ = QStringLiteral("Error make AVI file:") + current_;
    return false;
  }
  return true;
}

// Only the conversion's own renders write a frame: a paint, a setting
// change or a copy meanwhile draws the same record and writes nothing.
bool TAVIConversion::RenderAndWrite() {
  if (!s_.RenderFrame()) return false;
  const TRenderPipeline& pipeline = s_.Pipeline();
  return Writer.WriteFrame(pipeline.DrawnFrame().picture,
                           pipeline.BitmapInfo().bmiHeader.biSizeImage);
}

TAVIConversion::TEnd TAVIConversion::ConvertRecords() {
  for (;;) {
    if (!RenderAndWrite()) {
      // A failed write closed the part; a render that drew nothing new left it open.
      error_ =
          AVIRecording() ? QStringLiteral("Error make AVI file:") + current_ : WriteErrorText();
      return TEnd::Failed;
    }
    QCoreApplication::processEvents();
    if (s_.Closed()) return TEnd::Closed;
    if (!s_.ReadNextFrame()) {
      // A truncated last record is where a killed capture stopped; a record
      // that does not fit the header is an error.
      if (s_.ReadReachedEnd()) return TEnd::Done;
      badRecord_ = true;  // told once the part is closed, with the frames it keeps
      return TEnd::Failed;
    }
    if (!Writer.NextFrameFits()) {
      if (!Writer.Close()) {
        error_ = WriteErrorText();
        return TEnd::Failed;
      }
      framesInEarlierParts_ += Writer.KeptFrames();
      ++part_;
      if (!OpenPart()) return TEnd::Failed;
    }
  }
}

QString TAVIConversion::WriteErrorText() const {
  if (Writer.KeptFrames() == 0)
    return QStringLiteral("Error make AVI file:") + current_ + EarlierPartsText();
  return QStringLiteral("Error write file:") + current_ + FramesStoredText();
}

QString TAVIConversion::FramesStoredText() const {
  return FormatText("\n%u frames stored.", static_cast<unsigned>(Writer.KeptFrames())) +
         EarlierPartsText();
}

QString TAVIConversion::EarlierPartsText() const {
  if (part_ == 0) return QString();
  return FormatText("\n%llu frames stored in the %d parts before it.",
                    static_cast<unsigned long long>(framesInEarlierParts_), part_);
}

void TAVIConversion::End(TEnd end) {
  const bool closed = Writer.Close();
  if (badRecord_) {
    error_ = QStringLiteral("Error read file:") + s_.FileName() + FramesStoredText();
  } else if (!closed && end != TEnd::Failed) {
    end = TEnd::Failed;
    error_ = WriteErrorText();
  }
  if (end == TEnd::Closed) return;  // the window is gone; the part is complete
  if (end == TEnd::Done)
    s_.ReportMessage(QStringLiteral("Convert from '") + s_.FileName() + QStringLiteral("' to '") +
                     first_ + QStringLiteral("' done."));
  else if (!error_.isEmpty())
    s_.ReportError(error_);
  s_.ClearStatus();
  s_.RewindRAWFile();
}

}  // namespace

void ConvertToAVI(TViewerSession& session, std::uint64_t partLimit) {
  if (session.Converting() || !session.FileGivesFrames()) return;
  session.StopPlayback();
  if (!session.FileOpen()) return;  // the playback thread lost the header
  session.SetConverting(true);
  TAVIConversion conversion(session, partLimit);
  // The process may end through exit() from inside the conversion (the
  // display was lost): the stack never unwinds, so the part is completed
  // there, as closing the window completes it.
  const TExitAction completeAtExit([&conversion] { conversion.Writer.Close(); });
  const TAVIConversion::TEnd end =
      conversion.Begin() ? conversion.ConvertRecords() : TAVIConversion::TEnd::Failed;
  conversion.End(end);
  session.SetConverting(false);
}
