#include "viewer/ViewerSession.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "common/BMPFile.h"
#include "common/Clipboard.h"
#include "common/DebayerModes.h"
#include "common/Format.h"
#include "common/RenderCore.h"
#include "common/Zoom.h"
#include "imaging.h"
#include "viewer/CurveTables.h"
#include "viewer/RenderSteps.h"

namespace {

// What the pipeline's outcome means for the viewer's record: a frame it
// refuses has too few bytes for the header's size (the checks of file and
// decoder come first).
TRenderResult ResultOf(TRenderOutcome outcome) {
  switch (outcome) {
    case TRenderOutcome::Refused: return TRenderResult::BadRecord;
    case TRenderOutcome::NoPicture: return TRenderResult::NoPicture;
    case TRenderOutcome::Superseded:  // the newer render drew the same record
    case TRenderOutcome::Drawn: break;
  }
  return TRenderResult::Drawn;
}

}  // namespace

TViewerSession::TViewerSession(IViewerView& view) : view_(view) { ConnectOutlets(); }

TViewerSession::~TViewerSession() {
  // No thread outlives the buffers it reads into.
  StopPlayback();
}

// --- Start and end ---------------------------------------------------------------

void TViewerSession::Create(const QString& workDir) {
  fileName_.clear();
  SetWorkDir(workDir);
  file_.Close();
  frameBytes_ = 0;
  pipeline_.SetMode(DEBAYER_MONO);
  pipeline_.NewCorrection();
  pipeline_.SetCorrectionOn(false);
  pipeline_.SetZoom(ZoomCodeOriginal);
  pipeline_.ResetRequests();
  bmpCounter_ = aviCounter_ = 0;
  videoLoop_ = true;
  rawCorrectionOn_ = false;
  DefaultLookupTables();
  DefaultRGBTables();
  player_ = nullptr;
}

void TViewerSession::Close() {
  if (closed_) return;
  closed_ = true;
  StopPlayback();
  if (file_.IsOpen()) {
    file_.Close();
    fileName_.clear();
  }
  pipeline_.FreeCorrection();
}

void TViewerSession::SetWorkDir(const QString& workDir) {
  workDir_ = workDir;
  if (!workDir_.isEmpty() && !workDir_.endsWith(QLatin1Char('/'))) workDir_ += QLatin1Char('/');
}

void TViewerSession::ReportError(const QString& text) { view_.ShowError(text); }
void TViewerSession::ReportMessage(const QString& text) { view_.ShowMessage(text); }
void TViewerSession::ClearStatus() { view_.ShowStatus(QString()); }

// --- Reading the file ----------------------------------------------------------

void TViewerSession::ClearFrameBuffers() {
  // A new file never shows the picture of the one before (a short first
  // record, or a size the demosaic refuses).
  pipeline_.ClearBuffers();
  frameBytes_ = 0;
}

void TViewerSession::OpenRAWFile(const QString& fileName) {
  fileName_ = fileName;
  file_.Close();
  // Whatever follows, nothing of the file before stays on screen.
  ShowFileChange();
  if (!file_.Open(fileName_)) {
    view_.ShowError(QStringLiteral("Error open file:") + fileName_);
    return;
  }
  ClearFrameBuffers();
  if (!ReadRAWHeader()) return;
  view_.EnableFileCommands(fileName_);
  ShowFileChange();
}

void TViewerSession::ShowFileChange() {
  if (histogramView_ != nullptr) histogramView_->Clear();
  view_.FileChanged(file_.IsOpen());
}

RAWVideoHeader TViewerSession::Header() const {
  const std::lock_guard<std::recursive_mutex> lock(frameLock_);
  return header_;
}

bool TViewerSession::HeaderDecodes() const {
  // The playback thread may be reading the header again.
  const std::lock_guard<std::recursive_mutex> lock(frameLock_);
  return StreamFormatDecodes(static_cast<std::uint32_t>(header_.StreamStatus));
}

bool TViewerSession::FileGivesFrames() {
  if (file_.IsOpen() && HeaderDecodes()) return true;
  view_.ShowError(NoFrameText());
  return false;
}

QString TViewerSession::NoFrameText() const {
  if (!file_.IsOpen()) return QStringLiteral("File not open!");
  if (!HeaderDecodes() || lastRender_ == TRenderResult::NoPicture)
    return QStringLiteral("Error RAW header:") + fileName_;
  return QStringLiteral("Error read file:") + fileName_;
}

bool TViewerSession::LoadRAWHeader() {
  RAWVideoHeader header;
  const bool whole = file_.Read(&header, sizeof header) == std::int64_t{sizeof header};
  // A header whose frames do not fit the buffers is unreadable like a short
  // one: nothing may be decoded past the buffers' ends.
  if (!whole || !HeaderFitsBuffers(header)) return false;
  header_ = header;
  frameCounter_ = 0;
  return true;
}

bool TViewerSession::ReadRAWHeader() {
  if (!file_.IsOpen()) return false;
  if (LoadRAWHeader()) return true;
  file_.Close();
  ShowFileChange();
  view_.ShowError(QStringLiteral("Error read file:") + fileName_);
  return false;
}

bool TViewerSession::ReadNextFrame() {
  if (!file_.IsOpen()) {
    lastRecordRead_ = TRecordRead::Failed;
    return false;
  }
  lastRecordRead_ = file_.ReadRecord(RawBuffer(), RawBufferSize, frameBytes_);
  if (lastRecordRead_ != TRecordRead::Done) return false;
  ++frameCounter_;
  // A record shorter than the frame its header describes (a header of
  // another depth or size) would be drawn sheared: it is read, and refused.
  // A longer one gives its first frame's bytes.
  const std::uint64_t needed = FrameBytesNeeded(static_cast<std::uint32_t>(header_.StreamStatus),
                                                header_.Width, header_.Height);
  if (frameBytes_ >= needed) return true;
  lastRecordRead_ = TRecordRead::Short;
  return false;
}

bool TViewerSession::RewindRAWFile() {
  if (!file_.IsOpen()) return false;
  if (!file_.Seek(0)) return false;
  if (!ReadRAWHeader()) return false;
  return ReadNextFrame();
}

// --- Commands --------------------------------------------------------------------

void TViewerSession::NextFrame() {
  if (converting_) return;
  if (!FileGivesFrames()) return;
  if (PlaybackRunning()) {
    RenderFrame();
    return;
  }
  if (ReadNextFrame())
    RenderFrame();
  else
    view_.ShowError(QStringLiteral("Error read file:") + fileName_);
}

void TViewerSession::GotoBegin() {
  if (converting_) return;
  if (!FileGivesFrames()) return;
  StopPlayback();
  if (RewindRAWFile())
    RepaintForm();
  else
    view_.ShowError(QStringLiteral("Error read file:") + fileName_);
}

// Copy and save are served by the render they start. A render that draws
// no picture of the record has none for them: the request is said to fail
// rather than kept for a frame of some later file.
void TViewerSession::RequestExport(TRenderRequest request) {
  pipeline_.Request(request);
  if (RenderFrame()) return;
  pipeline_.Withdraw(request);
  view_.ShowError(NoFrameText());
}

void TViewerSession::CopyFrame() { RequestExport(TRenderRequest::Copy); }

void TViewerSession::SaveFrame() { RequestExport(TRenderRequest::Save); }

bool TViewerSession::ToggleVideoLoop() {
  // The playback thread looks at it when its read reaches the end.
  const std::lock_guard<std::recursive_mutex> lock(frameLock_);
  videoLoop_ = !videoLoop_;
  return videoLoop_;
}

void TViewerSession::SetVideoLoop(bool on) {
  const std::lock_guard<std::recursive_mutex> lock(frameLock_);
  videoLoop_ = on;
}

bool TViewerSession::VideoLoop() const {
  const std::lock_guard<std::recursive_mutex> lock(frameLock_);
  return videoLoop_;
}

void TViewerSession::ShowHistogram() {
  if (!file_.IsOpen()) {
    view_.ShowError(QStringLiteral("File not open!"));
    return;
  }
  if (histogramView_ != nullptr) histogramView_->ShowNonModal();
  // The render fills the window at once; one that draws nothing says why.
  const bool drawn = RenderFrame();
  view_.UpdateWindow();
  if (!drawn) view_.ShowError(NoFrameText());
}

// --- Rendering ---------------------------------------------------------------------

// The viewer's own steps in the pipeline: the RAW white balance and tables
// on the wide samples, the status text and RAW histogram of every decoded
// frame, the white balance read into the settings dialog, the picture drawn
// into the view, copy and save, and the RGB histogram of a drawn picture.
void TViewerSession::ConnectOutlets() {
  TPipelineOutlets& o = pipeline_.Outlets;
  o.rawWhiteBalance = [this](const TRenderFrame& frame, std::uint16_t* samples) {
    WhiteBalanceRAW(samples, frame.width, frame.height, frame.rawBits);
  };
  o.rawSteps = [this](const TRenderFrame& frame, std::uint16_t* samples) {
    ApplyRAWTables(frame, samples);
  };
  o.measure = [this](const TRenderFrame& frame) { ShowMeasuredFrame(frame); };
  o.pictureWhiteBalance = [this](const TRenderFrame& frame, std::uint8_t* picture) {
    WhiteBalance8(picture, frame.width * frame.height);
  };
  o.present = [this](const TRenderFrame& frame, int drawnWidth, int drawnHeight) {
    view_.ShowPicture(frame.picture, frame.width, frame.height, frame.pictureBits, drawnWidth,
                      drawnHeight);
  };
  o.copy = [this](int width, int height, const std::uint8_t* picture, const TBitmapInfo& info) {
    CopyFrameToClipboard(width, height, picture, info);
  };
  o.save = [this](int width, int height, const std::uint8_t* picture) {
    SaveFrameBMP(picture, width, height);
  };
  o.drawn = [this](const TRenderFrame& frame) { ShowDrawnFrame(frame); };
}

bool TViewerSession::HistogramShown() const {
  return histogramView_ != nullptr && histogramView_->IsShown();
}

void TViewerSession::ApplyRAWTables(const TRenderFrame& frame, std::uint16_t* samples) {
  if (!rawCorrectionOn_) return;
  const int bits = frame.rawBits;
  assert(rawTables_.Has(bits));
  ApplyRAWChannelTables(samples, frame.width, frame.height, RAWTable(bits, RAWBlue).data(),
                        RAWTable(bits, RAWGreen).data(), RAWTable(bits, RAWRed).data());
}

QString TViewerSession::FrameCounterText(std::int32_t counter) {
  return FormatText("Frame:%d", counter);
}

void TViewerSession::ShowMeasuredFrame(const TRenderFrame& frame) {
  view_.ShowStatus(FrameCounterText(frameCounter_));
  if (HistogramShown())
    histogramView_->UpdateRAW(frame.raw, frame.width, CurrentDebayerMode() == DEBAYER_MONO,
                              frame.rawBits, frame.height);
}

void TViewerSession::ShowDrawnFrame(const TRenderFrame& frame) {
  if (HistogramShown())
    histogramView_->UpdateRGB(frame.picture, frame.width, frame.pictureBits == 8, frame.height);
}

bool TViewerSession::RenderFrame() {
  TRenderResult result = TRenderResult::NoFile;
  {
    // Never while the playback thread reads into RawBuffer or Header.
    const std::lock_guard<std::recursive_mutex> lock(frameLock_);
    result = RenderLocked();
    lastRender_ = result;
  }
  // The box of an export error lets other renders run meanwhile.
  ShowExportError();
  return result == TRenderResult::Drawn;
}

// Every way a render can fail to draw the record's picture ends here with
// its reason, before any request is served: nothing the exports write or
// copy can be a picture that was not drawn.
TRenderResult TViewerSession::RenderLocked() {
  if (!file_.IsOpen()) return TRenderResult::NoFile;
  if (!HeaderDecodes()) return TRenderResult::NoDecoder;
  // The size is within the buffers (HeaderFitsBuffers).
  const TRenderInput input{static_cast<std::uint32_t>(header_.StreamStatus), RawBuffer(),
                           frameBytes_, header_.Width, header_.Height};
  return ResultOf(pipeline_.Render(input));
}

// A repaint renders at once rather than at Qt's next paint, so the caller's
// frame is drawn before it goes on; the window's own paint then only draws
// the picture it was given.
void TViewerSession::RepaintForm() {
  if (file_.IsOpen()) RenderFrame();
  view_.UpdateWindow();
}

void TViewerSession::SetDebayerMode(std::int32_t mode) {
  if (converting_) {
    // The conversion's frame size and depth stay: the dialog shows the mode
    // in force again.
    if (settings_ != nullptr) settings_->SetDebayerSelection(CurrentDebayerMode());
    return;
  }
  pipeline_.SetMode(KnownDebayerMode(mode));
  if (settings_ != nullptr) settings_->SetDebayerSelection(CurrentDebayerMode());
  RepaintForm();
}

void TViewerSession::SetZoom(std::int32_t code) {
  pipeline_.SetZoom(ValidZoom(code));
  if (file_.IsOpen()) RepaintForm();
}

void TViewerSession::WhiteBalance8(std::uint8_t* image, std::int32_t pixels) {
  double gOverR = 0, gOverB = 0;
  WhiteBalanceRGB24(image, pixels, &gOverR, &gOverB);
  double gains[3];  // red, green, blue
  if (!WhiteBalanceGains(gOverR, gOverB, gains)) return;
  auto slider = [](double gain) {
    return static_cast<std::int32_t>(std::min(gain, 2.0) * 100 + 0.5);
  };
  if (settings_ != nullptr)
    settings_->SetGainSliders(slider(gains[0]), slider(gains[1]), slider(gains[2]));
}

// The tables of every depth are rebuilt, whatever the frame's own.
void TViewerSession::WhiteBalanceRAW(const std::uint16_t* frame, std::int32_t width,
                                     std::int32_t height, std::int32_t bits) {
  if (!rawTables_.Has(bits)) return;
  double gOverR = 0, gOverB = 0;
  WhiteBalanceBayer16Bit_GBRG(frame, width, height, &gOverR, &gOverB);
  double gains[RAWChannels];
  if (!WhiteBalanceGains(gOverR, gOverB, gains)) return;
  rawTables_.ForEach([&](int, int channel, std::span<std::uint16_t> table) {
    BuildGainTable(table.data(), static_cast<std::int32_t>(table.size()) - 1, gains[channel]);
  });
}

// --- Settings handed over by the settings dialog ---------------------------------------

void TViewerSession::SetImageCorrection(bool on, double gainR, double offsetR, double gainG,
                                        double offsetG, double gainB, double offsetB,
                                        double hueShift, double saturationGain,
                                        double lightnessGain, double lightnessOffset) {
  pipeline_.SetCorrectionOn(on);
  if (on)
    SetColorCorrectionParams(pipeline_.Correction(), gainR, offsetR, gainG, offsetG, gainB, offsetB,
                             hueShift, saturationGain, lightnessGain, lightnessOffset);
  RepaintForm();
}

void TViewerSession::SetMonoCurve(std::int32_t brightness, std::int32_t contrast,
                                  std::int32_t gamma) {
  pipeline_.FillDisplayTables([&](int, std::span<std::uint8_t> table) {
    BuildCurveTable8(brightness, contrast, gamma, table.data(),
                     static_cast<std::int32_t>(table.size()));
  });
  RepaintForm();
}

void TViewerSession::SetRGBCurves(std::int32_t redBrightness, std::int32_t redContrast,
                                  std::int32_t redGamma, std::int32_t greenBrightness,
                                  std::int32_t greenContrast, std::int32_t greenGamma,
                                  std::int32_t blueBrightness, std::int32_t blueContrast,
                                  std::int32_t blueGamma) {
  const std::int32_t curves[RAWChannels][3] = {{redBrightness, redContrast, redGamma},
                                               {greenBrightness, greenContrast, greenGamma},
                                               {blueBrightness, blueContrast, blueGamma}};
  rawTables_.ForEach([&](int, int channel, std::span<std::uint16_t> table) {
    const std::int32_t* curve = curves[channel];
    BuildCurveTable16(curve[0], curve[1], curve[2], table.data(),
                      static_cast<std::int32_t>(table.size()));
  });
  RepaintForm();
}

void TViewerSession::DefaultLookupTables() { pipeline_.DefaultDisplayTables(); }

void TViewerSession::DefaultRGBTables() {
  rawTables_.ForEach([](int, int, std::span<std::uint16_t> table) {
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(i);
  });
}

// --- Playback ------------------------------------------------------------------------

TPlaybackRead TViewerSession::ReadForPlayback() {
  const std::lock_guard<std::recursive_mutex> lock(frameLock_);
  if (ReadNextFrame()) return TPlaybackRead::Frame;
  // A record that is there but unusable is no end: playback stops at it.
  if (!ReadReachedEnd()) return TPlaybackRead::BadRecord;
  if (!videoLoop_ || !file_.Seek(0)) return TPlaybackRead::End;
  if (!LoadRAWHeader()) return TPlaybackRead::HeaderLost;
  // A file without a complete record ends playback instead of looping.
  if (ReadNextFrame()) return TPlaybackRead::Frame;
  return ReadReachedEnd() ? TPlaybackRead::End : TPlaybackRead::BadRecord;
}

void TViewerSession::ForgetPlayer() {
  if (!player_) return;
  player_->StopAndWait();
  const bool headerLost = player_->HeaderLost();
  const bool badRecord = player_->BadRecord();
  player_.reset();
  if (headerLost) {
    // What a failed header read does, done in the GUI thread for the thread.
    file_.Close();
    ShowFileChange();
  }
  // The file stays open at the record, as after Next Frame.
  if (headerLost || badRecord) view_.ShowError(QStringLiteral("Error read file:") + fileName_);
}

void TViewerSession::StartPlayback() {
  if (converting_) return;
  if (!FileGivesFrames()) return;
  StopPlayback();
  player_ = std::make_unique<VideoThread>(
      &guiReceiver_,
      VideoThread::TSteps{[this] { return ReadForPlayback(); }, [this] { RepaintForm(); },
                          [this] {
                            if (player_ && player_->Ended()) ForgetPlayer();
                          }});
}

void TViewerSession::StopPlayback() {
  // The box of a lost header lets commands run; one of them may have started
  // playback again.
  while (player_) ForgetPlayer();
}

bool TViewerSession::PlaybackRunning() {
  if (player_ && player_->Ended()) ForgetPlayer();
  return player_ != nullptr;
}

// --- Single frames ------------------------------------------------------------------

bool TViewerSession::CopyFrameToClipboard(std::int32_t width, std::int32_t height,
                                          const std::uint8_t* image,
                                          [[maybe_unused]] const TBitmapInfo& info) {
  assert(info.bmiHeader.biBitCount == 24);
  return CopyPictureToClipboard(width, height, image);
}

bool TViewerSession::SaveFrameBMP(const std::uint8_t* image, std::int32_t width,
                                  std::int32_t height) {
  if (width <= 0 || height <= 0) return false;
  const TFreeName free =
      NextFreeFileName(workDir_ + QStringLiteral("FRAME_"), QStringLiteral(".BMP"), bmpCounter_);
  if (!free.Found()) {
    exportError_ = free.why;
    return false;
  }
  const QString& name = free.name;
  // A new file only: a file of that name made meanwhile is not overwritten.
  if (WriteBMPFile(name, image, width, height, 0, 0, platform::FileCreation::NewOnly)) return true;
  exportError_ = QStringLiteral("Error write file:") + name;
  return false;
}

TFreeName TViewerSession::FreeAVIName(const QString& prefix) {
  return NextFreeAVIFileName(prefix, aviCounter_);
}

void TViewerSession::ShowExportError() {
  // Shown once the render has let go of the frame: the box runs an event
  // loop, and the playback thread must be able to read meanwhile.
  if (exportError_.isEmpty()) return;
  const QString text = std::exchange(exportError_, QString());
  view_.ShowError(text);
}
