/*
 * Connects the views, the camera, the render pipeline, the captures and the trigger control into
 * one application controller. One TAppCommand is made by CommandsUnitInit, and Init then creates
 * the camera, loads the register sets and starts the frame and trigger threads; Done winds them
 * down. View pointers may be null at any time, so each call on a view checks its pointer first.
 * Live video is tracked by running_: StartVideo and StopVideo switch the camera stream and resume
 * or suspend the threads. Rendered frames come back through the outlets set in ConnectRender to
 * the windows and the single-frame functions.
 */
#include "APP/control/Commands.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <cstring>
#include <optional>
#include <utility>

#include "APP/camera/WhiteBalance.h"
#include "APP/capture/AVICapture.h"
#include "APP/capture/CaptureSteps.h"
#include "APP/capture/RAWCapture.h"
#include "APP/capture/SingleFrame.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Zoom.h"
#include "imaging/debayer.h"
#include "imaging/streamformat.h"

// Set by CommandsUnitInit; the camera's status report reads it at each report and drops the report
// while it is null.
TAppCommand* AppCommand = nullptr;
// Created by Init; most camera-facing methods dereference it without a check, so they need Init to
// have run first.
TCamera* CameraDevice = nullptr;
TFrameThread* FrameThread = nullptr;
TTriggerThread* TriggerThread = nullptr;

namespace {
// Every camera object reports to the controller in charge when it reports,
// so that a camera object outlives the controllers that come and go.
[[maybe_unused]] const bool cameraReportsToController = [] {
  // The lambda looks AppCommand up at every report, not once, so a controller made or replaced
  // later still gets the reports.
  TCamera::SetDefaultStatusReport([](const QString& errorText) {
    if (AppCommand != nullptr) AppCommand->ShowStatus(errorText);
  });
  // The value only makes the installation run during static initialization.
  return true;
}();
}  // namespace

// Constructing the controller connects the render outlets, so Render has them before Init runs.
void CommandsUnitInit() { AppCommand = new TAppCommand(); }

// ---------------------------------------------------------------------------
// Lifecycle.

TAppCommand::TAppCommand() { ConnectRender(); }

// A rendered frame goes to the main window, the histogram windows, the
// white balance, the clipboard, the frame file and the correction tool.
void TAppCommand::ConnectRender() {
  // Each outlet tests its view pointer when a frame arrives, not when it is connected, so views
  // attached or detached later are honoured.
  TRenderOutlets outlets;
  outlets.present = [this](const TRenderFrame& frame, int drawnWidth, int drawnHeight) {
    if (mainView_ != nullptr)
      mainView_->ShowPicture(frame.picture, frame.width, frame.height, frame.pictureBits,
                             drawnWidth, drawnHeight);
  };
  outlets.rawHistogram = [this](const TRenderFrame& frame) {
    if (histogramRAWView_ != nullptr)
      histogramRAWView_->UpdateHistogram(frame.raw, frame.width, frame.height, frame.rawBits);
  };
  outlets.rgbHistogram = [this](const TRenderFrame& frame) {
    if (histogramRGBView_ != nullptr)
      histogramRGBView_->UpdateHistogram(frame.picture, frame.width, frame.height,
                                         frame.pictureBits);
  };
  outlets.whiteBalance = [this](const TRenderFrame& frame) {
    AutoWhiteBalance(frame.raw, frame.width, frame.height, frame.rawBits);
  };
  outlets.copy = [this](int width, int height, const std::uint8_t* picture,
                        const TBitmapInfo& info) {
    CopyBitmapToClipboard(width, height, picture, info);
  };
  // The format comes from the settings dialog, or 0 (BMP) without one. The counter is read, moved
  // on by SaveFrameFile to the number used, and stored back, so the next save starts from there.
  outlets.save = [this](int width, int height, const std::uint8_t* picture) {
    const std::int32_t format = settingsView_ != nullptr ? settingsView_->SaveImageMode() : 0;
    std::int32_t number = Captures.FrameFileCounter();
    SaveFrameFile(number, format, picture, width, height);
    Captures.ContinueFrameFilesFrom(number);
  };
  outlets.correctionTool = [this](int width, int height, const std::uint8_t* picture) {
    RunCorrectionTool(picture, width, height);
  };
  // The outlets capture this, so they use the controller for as long as Render keeps them.
  Render.SetOutlets(std::move(outlets));
}

// After this, every view call in the controller does nothing, because each one checks its pointer.
void TAppCommand::DetachViews() {
  mainView_ = nullptr;
  settingsView_ = nullptr;
  aboutView_ = nullptr;
  histogramRGBView_ = nullptr;
  histogramRAWView_ = nullptr;
}

// Text for a missing main window is dropped.
void TAppCommand::SetPanel(int index, const QString& text) {
  if (mainView_ != nullptr) mainView_->SetPanel(index, text);
}

void TAppCommand::Init() {
  // The camera comes first: the register sets, the statistics and the stream check below all use
  // it.
  CameraDevice = new TCamera();

  Render.FillDisplayTables();

  // The INI file of register sets: the one command-line argument, or
  // "QDV47B5.INI" in the program's folder.
  const QStringList arguments = QCoreApplication::arguments();
  // Two arguments are the program name plus one path. Any other count, none or several, falls back
  // to the INI file in the program's folder.
  const QString iniPath = arguments.size() == 2
                              ? arguments.at(1)
                              : QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                    QStringLiteral("QDV47B5.INI");
  registerSets_ = std::make_unique<TRegisterSets>(iniPath, *CameraDevice);

  Render.NewCorrection();
  Captures.ResetCounters();
  Captures.SetFramesToCapture(0);

  // With 0 seconds this clears the speed panels, resets the camera statistics and leaves the
  // statistics timer off, because seconds > 0 is false.
  SetStatisticsInterval(0);
  // running_ is still false here, so the FPS panel shows "Stopped".
  ShowFPS(0.0);
  ShowZoom();
  ShowCPULoad();

  TriggerThread = new TTriggerThread(true);
  TriggerThread->Start();
  FrameThread = new TFrameThread(true);
  // The frame thread gets the highest priority and the trigger thread keeps its default.
  FrameThread->SetPriority(TThreadPriority::Highest);
  FrameThread->Start();

  // Live video starts at once only when the camera's stream is already on.
  if (CameraDevice->GetStreamStatus() != QDV_STREAM_OFF) StartVideo();
}

void TAppCommand::Done() {
  // Set before anything else is torn down. The threads are only asked to terminate here, not
  // waited for.
  shutDown_ = true;
  if (TriggerThread != nullptr) TriggerThread->Terminate();
  if (FrameThread != nullptr) FrameThread->Terminate();

  // Ends a running capture loop at its next pass; the outlets' pending requests and the trigger
  // state are cleared after it.
  Captures.StopCapture();
  Render.ResetRequests();
  Trigger.Reset();
  serialRefreshPending_ = false;

  Render.FreeCorrection();
  registerSets_.reset();
}

void TAppCommand::StartVideo() {
  if (running_) {
    // A camera that went away and came back powered up again has its stream
    // off while live video still runs: Start switches it on again.
    if (CameraDevice->GetStreamStatus() == 0) CameraDevice->SetStreamStatus(outMode_);
    return;
  }
  // running_ is set before the threads resume. The frame count and lastFrameCount_ are reset
  // together so that the first ShowFPS counts only frames since this start.
  running_ = true;
  if (CameraDevice->GetStreamStatus() == QDV_STREAM_OFF) CameraDevice->SetStreamStatus(outMode_);
  if (mainView_ != nullptr) mainView_->SetVideoPanelFill(false);
  Render.ResetFrameCount();
  lastFrameCount_ = 0;
  ResumeThreads();
  // Shows the frames counted since the reset over one second.
  ShowFPS(1.0);
  if (mainView_ != nullptr) mainView_->SetFPSTimerEnabled(true);
}

void TAppCommand::StopVideo() {
  // A running capture loop ends at its next pass; live video goes on.
  if (Captures.StopCapture()) return;
  // StopVideo again while stopped does nothing.
  if (!running_) return;
  running_ = false;
  SuspendThreads();
  if (mainView_ != nullptr) mainView_->SetFPSTimerEnabled(false);
  ShowFPS(0);
  if (mainView_ != nullptr) mainView_->SetVideoPanelFill(true);
  // The stream is switched off only after the threads are suspended and the panels updated.
  CameraDevice->SetStreamStatus(QDV_STREAM_OFF);
}

void TAppCommand::SuspendThreads() {
  // The trigger thread is suspended and resumed only in trigger mode; the frame thread always is.
  if (Trigger.TriggerMode() && TriggerThread != nullptr) TriggerThread->Suspend();
  if (FrameThread != nullptr) FrameThread->Suspend();
}

void TAppCommand::ResumeThreads() {
  if (Trigger.TriggerMode() && TriggerThread != nullptr) TriggerThread->Resume();
  if (FrameThread != nullptr) FrameThread->Resume();
}

// ---------------------------------------------------------------------------
// Status bar.

void TAppCommand::ShowStatus(const QString& errorText) {
  // An error shows FAIL, marks the serial unknown and flags it to be read again. The next empty
  // report then shows OK and reads the serial number once; later OK reports leave the serial panel
  // alone.
  if (!errorText.isEmpty()) {
    serialRefreshPending_ = true;
    SetPanel(PanelStatus, QStringLiteral("Status: FAIL"));
    SetPanel(PanelSerial, QStringLiteral("SerialNo: ?.?.?.?.?"));
    return;
  }
  SetPanel(PanelStatus, QStringLiteral("Status: OK"));
  if (serialRefreshPending_) {
    serialRefreshPending_ = false;
    QString serial = QStringLiteral("?.?.?.?.?");
    if (CameraDevice != nullptr) CameraDevice->GetSerialNumber(serial);
    SetPanel(PanelSerial, QStringLiteral("SerialNo: ") + serial);
  }
}

void TAppCommand::ShowFPS(double seconds) {
  if (!running_) {
    SetPanel(PanelFPS, QStringLiteral("Stopped"));
    return;
  }
  // The rate is frames since the previous call divided by the seconds given: 50 frames over 2.0 s
  // show 25.00 fps. lastFrameCount_ moves on even when no rate is shown.
  const std::int32_t frames = Render.FrameCount() - lastFrameCount_;
  lastFrameCount_ = Render.FrameCount();
  // No time elapsed: no rate can be measured.
  const double rate = seconds > 0.0 ? frames / seconds : 0.0;
  SetPanel(PanelFPS, FormatFloat("%.2f fps", rate));
}

void TAppCommand::ShowCPULoad() {
  // An empty sample, when no load can be measured, shows as "?".
  const std::optional<long long> percent = ProcessorLoad.Sample();
  SetPanel(PanelCPULoad, QStringLiteral("CPU load: ") +
                             (percent ? FormatText("%lld%%", *percent) : QStringLiteral("?")));
}

void TAppCommand::ShowStatistics(double /*seconds*/) {
  if (!running_) {
    SetPanel(PanelSpeed, QString());
    SetPanel(PanelPacketLost, QString());
    return;
  }
  StatisticsRecord record;
  // Zeroed first, so any field the camera does not fill reads 0.
  std::memset(&record, 0, sizeof record);
  CameraDevice->GetStatistics(record);

  // Dividing by 10,000,000 turns the interval into seconds.
  const double seconds = static_cast<double>(record.Interval) / 10000000;
  const std::uint32_t packets = record.PacketCount;
  const std::uint32_t lost = record.PacketLost;
  // A zero interval or no packets give no rate or share: they show as 0.
  const double megabytes =
      seconds != 0 ? static_cast<double>(packets) * 1496 / (seconds * 1024 * 1024) : 0.0;
  const double megabits =
      seconds != 0 ? static_cast<double>(packets) * 1496 * 8 / (seconds * 1000 * 1000) : 0.0;
  // Lost packets as a percentage of packets: 5 lost of 1000 show 0.50%.
  const double lostShare = packets > 0 ? static_cast<double>(lost) * 100 / packets : 0.0;
  auto perSecond = [seconds](std::uint32_t count) { return seconds != 0 ? count / seconds : 0.0; };

  if (settingsView_ != nullptr) {
    // Each raw counter goes to the dialog field of its name, written as an unsigned number.
    const std::pair<const char*, std::uint32_t> counters[] = {
        {"ePacketCount", record.PacketCount}, {"ePacketLost", record.PacketLost},
        {"ePacketError", record.PacketError}, {"eControlSet", record.ControlSet},
        {"eControlGet", record.ControlGet},   {"eControlError", record.ControlError},
        {"eFrameCount", record.FrameCount},   {"eFrameResync", record.FrameResync},
        {"eFrameUser", record.FrameUser}};
    for (const auto& [edit, value] : counters) {
      settingsView_->SetStatisticsText(QLatin1String(edit), FormatText("%u", value));
    }
    settingsView_->SetStatisticsText(QStringLiteral("eFPS"),
                                     FormatFloat("%.3f", perSecond(record.FrameCount)));
    settingsView_->SetStatisticsText(QStringLiteral("eFPSCalc"),
                                     FormatFloat("%.3f", GetFrameRate()));
    settingsView_->SetStatisticsText(QStringLiteral("eFPSUser"),
                                     FormatFloat("%.3f", perSecond(record.FrameUser)));
    settingsView_->SetStatisticsText(QStringLiteral("eInterval"), FormatFloat("%.3f", seconds));
    settingsView_->SetStatisticsText(QStringLiteral("eSpeedMbytes"),
                                     FormatFloat("%.3f", megabytes));
    settingsView_->SetStatisticsText(QStringLiteral("eSpeedMbits"), FormatFloat("%.3f", megabits));
  }
  SetPanel(PanelSpeed, FormatFloat("Speed: %.2f MB/s", megabytes));
  SetPanel(PanelPacketLost, FormatFloat("Packet lost: %.2f%%", lostShare));
}

void TAppCommand::SetStatisticsInterval(std::int32_t seconds) {
  SetPanel(PanelSpeed, QString());
  SetPanel(PanelPacketLost, QString());
  CameraDevice->ResetStatistics();
  // The timer period is in milliseconds, and the timer runs only for a positive interval.
  if (mainView_ != nullptr) mainView_->SetStatisticsTimer(seconds * 1000, seconds > 0);
}

void TAppCommand::ResetStatistics() { CameraDevice->ResetStatistics(); }

TFreeName TAppCommand::NextCaptureFileName(const QString& prefix, const QString& extension,
                                           std::int32_t& counter) {
  // The scope prefix calls the free function of the same name, not this member.
  return ::NextCaptureFileName(prefix, extension, counter);
}

// ---------------------------------------------------------------------------
// Forms and help.

void TAppCommand::ShowSettings() {
  if (settingsView_ != nullptr) settingsView_->ShowNonModal();
}

void TAppCommand::ShowAbout() {
  if (aboutView_ != nullptr) aboutView_->ShowModal();
}

void TAppCommand::ShowHelp() {
  const QString path =
      QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral("help.pdf");
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
// Shows a histogram window and then switches its feed on, or switches the
// feed off and then hides the window.
void ShowHistogram(bool on, const std::function<void(bool)>& feed, IHistogramView* view) {
  // Showing before feeding and stopping the feed before hiding keep updates away from a hidden
  // histogram window.
  if (on) {
    if (view != nullptr) view->ShowWindow();
    feed(true);
  } else {
    feed(false);
    if (view != nullptr) view->HideWindow();
  }
}
}  // namespace

void TAppCommand::ShowHistogramRGB(bool on) {
  ShowHistogram(
      on, [this](bool feed) { Render.SetRGBHistogramOn(feed); }, histogramRGBView_);
}

void TAppCommand::ShowHistogramRAW(bool on) {
  ShowHistogram(
      on, [this](bool feed) { Render.SetRAWHistogramOn(feed); }, histogramRAWView_);
}

// ---------------------------------------------------------------------------
// Settings forwarded to the camera.

std::int32_t TAppCommand::SetFrameWaitTimeout(std::int32_t& ms) {
  CameraDevice->SetFrameWaitTimeout(static_cast<std::uint32_t>(ms));
  // The caller's value is replaced with what the camera now holds, which may differ from the
  // request.
  ms = static_cast<std::int32_t>(CameraDevice->GetFrameWaitTimeout());
  return ms;
}

void TAppCommand::SetFrequency(std::uint32_t code) { CameraDevice->SetFrequency(code); }

std::uint32_t TAppCommand::GetFrequency() { return CameraDevice->GetFrequency(); }

void TAppCommand::SetBufferPool(std::int32_t blockCount, std::int32_t blockSizeMB) {
  Captures.SetPool(blockCount, blockSizeMB);
}

void TAppCommand::SetSDRAM(bool on) { CameraDevice->SetSDRAMStatus(on ? 1 : 0); }

bool TAppCommand::GetSDRAM() { return CameraDevice->GetSDRAMStatus() != 0; }

void TAppCommand::SetOutMode(std::int32_t index) {
  // The settings dialog lists the output modes in the order of the stream
  // format table.
  const bool known = index >= 0 && index < STREAM_FORMAT_COUNT;
  // An index outside the table falls back to RAW8. The stream is switched at once only while live
  // video runs, and the default lookup table is set again either way.
  outMode_ = static_cast<std::int32_t>(known ? StreamFormats[index].code : QDV_STREAM_RAW8);
  if (running_) CameraDevice->SetStreamStatus(static_cast<std::uint32_t>(outMode_));
  CameraDevice->SetDefaultLookupTable();
}

std::int32_t OutModeIndex(std::uint32_t code) {
  const StreamFormatInfo* format = FindStreamFormat(code);
  // The index is the format's position in StreamFormats; an unknown code gives 0.
  return format != nullptr ? static_cast<std::int32_t>(format - StreamFormats) : 0;
}

std::int32_t TAppCommand::GetOutMode() const {
  return OutModeIndex(static_cast<std::uint32_t>(outMode_));
}

void TAppCommand::SetFrameRate(double fps) { CameraDevice->SetFrameRate(fps); }

double TAppCommand::GetFrameRate() {
  double fps = 0.0;
  CameraDevice->GetFrameRate(fps);
  return fps;
}

void TAppCommand::GetExposureInfo(std::uint32_t& minimum, std::uint32_t& maximum,
                                  std::uint32_t& exposure, double& ms) {
  // Values the camera cannot deliver read as 0.
  minimum = 0;
  maximum = 0;
  exposure = 0;
  ms = 0.0;
  CameraDevice->GetExposureMinMax(minimum, maximum);
  CameraDevice->GetExposure(exposure);
  CameraDevice->GetExposureMs(ms);
}

void TAppCommand::SetExposure(std::uint32_t exposure) { CameraDevice->SetExposure(exposure); }

void TAppCommand::SetFrames2Capture(std::int32_t frames) { Captures.SetFramesToCapture(frames); }

void TAppCommand::SetMedianFilter(std::int32_t selection) {
  // Only selections 1 and 2 pass through; every other value turns the filter off (0).
  CameraDevice->SetMedianFilterType(selection == 1 ? 1 : selection == 2 ? 2 : 0);
}

void TAppCommand::SetColorEnhancement(std::int32_t level, double& factor) {
  CameraDevice->SetColorEnhancement(static_cast<std::uint32_t>(level));
  // The factor uses only the low byte of the level, divided by 64: level 96 gives 1.5, and level
  // 0x180 (low byte 128) gives 2.0.
  factor = (level & 255) / 64.0;
}

std::int32_t TAppCommand::GetColorEnhancement(double& factor) {
  const auto level = static_cast<std::int32_t>(CameraDevice->GetColorEnhancement());
  factor = (level & 255) / 64.0;
  return level;
}

namespace {
// Output data rate in MB/s that an inter-packet delay leaves.
double InterPacketRate(std::int32_t delay) {
  // With delay 0 the divisor is 1550 × 10.66 = 16,523, so the rate is about 90.54 MB/s. Larger
  // delays lower it, and the divisor is zero only at delay −1550.
  const double divisor = (static_cast<std::int64_t>(delay) + 1550) * 10.66;
  return divisor != 0 ? 1496000 / divisor : 0.0;
}
}  // namespace

void TAppCommand::SetInterPacketDelay(std::int32_t delay, double& rate) {
  CameraDevice->SetInterPacketGapDelay(static_cast<std::uint32_t>(delay));
  rate = InterPacketRate(delay);
}

std::int32_t TAppCommand::GetInterPacketDelay(double& rate) {
  const auto delay = static_cast<std::int32_t>(CameraDevice->GetInterPacketGapDelay());
  rate = InterPacketRate(delay);
  return delay;
}

// ---------------------------------------------------------------------------
// Live picture: grab, render, demosaicing mode and zoom.

bool TAppCommand::GrabFrame() {
  // Only a drawn frame counts as success; any other result returns false.
  const TGrabResult result = Render.GrabFrame(*CameraDevice);
  // The first externally triggered frame that did not come in time ends the
  // triggered run, and live video with it.
  if (result == TGrabResult::NoFrame && Trigger.EndTriggeredRun(*CameraDevice)) StopVideo();
  return result == TGrabResult::Drawn;
}

bool TAppCommand::RenderFrame(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                              std::int32_t width, std::int32_t height, std::int32_t mode) {
  return Render.RenderFrame(code, raw, bytes, width, height, mode);
}

void TAppCommand::SetDebayerMode(std::int32_t mode) {
  Render.SetDebayerMode(mode);
  if (settingsView_ != nullptr) settingsView_->SetDebayerSelection(Render.DebayerMode());
}

void TAppCommand::SetZoomPercent(std::int32_t percent) {
  Render.SetZoom(ZoomStepOfPercent(percent).code);
  ShowZoom();
}

void TAppCommand::ZoomIn() {
  Render.SetZoom(ZoomCodeIn(Render.Zoom(), ZoomCodeLargest));
  ShowZoom();
}

void TAppCommand::ZoomOut() {
  Render.SetZoom(ZoomCodeOut(Render.Zoom()));
  ShowZoom();
}

std::int32_t TAppCommand::GetZoom() const { return Render.Zoom(); }

void TAppCommand::SetZoom(std::int32_t code) { Render.SetZoom(code); }

void TAppCommand::ShowZoom() {
  SetPanel(PanelZoom, FormatText("Zoom: %d%%", ZoomStepOfCode(Render.Zoom()).percent));
}

void TAppCommand::CenterVideoPanel() {
  if (mainView_ != nullptr) mainView_->CenterVideoPanel();
}

// ---------------------------------------------------------------------------
// Single frames: requests the next rendered frame serves, and serving them.

void TAppCommand::SaveFrame() {
  // Only a request is recorded here. The next rendered frame serves it through the save or copy
  // outlet, and nothing is requested while video is stopped.
  if (running_) Render.RequestSave();
}

void TAppCommand::CopyFrame() {
  if (running_) Render.RequestCopy();
}

void TAppCommand::CalibrateColors() {
  const QString caption = QStringLiteral("Error");
  if (!running_) {
    ShowMessageBox(MessageKind::Information, caption, QStringLiteral("Camera is stopped!"));
    return;
  }
  // The correction tool needs a colour picture, so monochrome demosaicing refuses it.
  if (Render.DebayerMode() == DEBAYER_MONO) {
    ShowMessageBox(MessageKind::Information, caption,
                   QStringLiteral("Used monochrome convertion!"));
    return;
  }
  Render.RequestCorrectionTool();
}

void TAppCommand::SaveFrameFile(std::int32_t& counter, std::int32_t format,
                                const std::uint8_t* picture, std::int32_t width,
                                std::int32_t height) {
  // An empty folder, when there is no settings dialog, leaves the name with only its FRAME_
  // prefix.
  SaveFrameToFile(CaptureFolder(), counter, format, picture, width, height);
}

bool TAppCommand::CopyBitmapToClipboard(std::int32_t width, std::int32_t height,
                                        const std::uint8_t* picture,
                                        const TBitmapInfo& bitmapInfo) {
  return CopyFrameToClipboard(width, height, picture, bitmapInfo);
}

void TAppCommand::RunCorrectionTool(const std::uint8_t* picture, std::int32_t width,
                                    std::int32_t height) {
  StartCorrectionTool(picture, width, height);
}

void TAppCommand::SetCorrectionMatrix(const double* matrix) { Render.SetCorrectionMatrix(matrix); }

// ---------------------------------------------------------------------------
// Captures.

TCaptureContext TAppCommand::CaptureContext() { return {*this, Captures, Render, *CameraDevice}; }

void TAppCommand::SaveVideo() { CaptureAVIVideo(CaptureContext()); }

void TAppCommand::SaveRAWVideo() { CaptureRAWVideo(CaptureContext()); }

// Only the worker threads and the dialog are touched: running_ and the camera stream stay as they
// are, so live video resumes where it paused.
void TAppCommand::PauseForCapture(bool paused) {
  if (paused) {
    SuspendThreads();
  } else {
    ResumeThreads();
  }
  if (settingsView_ != nullptr) settingsView_->SetDialogEnabled(!paused);
}

void TAppCommand::ShowCaptureStatus(const QString& text) { SetPanel(PanelStatus, text); }

void TAppCommand::ShowCaptureRate(const QString& text) { SetPanel(PanelFPS, text); }

void TAppCommand::RepaintCaptureStatus() {
  if (mainView_ != nullptr) mainView_->RepaintStatusBar();
}

QString TAppCommand::CaptureFolder() const {
  return settingsView_ != nullptr ? settingsView_->CapturePath() : QString();
}

// ---------------------------------------------------------------------------
// Trigger lines.

void TAppCommand::SetTrigger(bool extSync, bool out1High, bool out2High, bool out1Enabled,
                             bool out2Enabled) {
  // The callback handed to the trigger control starts live video only when it is not already
  // running.
  Trigger.SetTrigger(*CameraDevice, extSync, out1High, out2High, out1Enabled, out2Enabled, [this] {
    if (!running_) StartVideo();
  });
}

void TAppCommand::SetTriggerMode(bool on) { Trigger.SetTriggerMode(on, TriggerThread); }

void TAppCommand::PollExternalInputs() {
  const std::optional<TExternalInputs> inputs = TTriggerControl::ReadExternalInputs();
  // Inputs are shown only when they could be read and the settings dialog is visible.
  if (inputs && settingsView_ != nullptr && settingsView_->IsShown())
    settingsView_->SetExternalInputStatus(inputs->input1, inputs->input2);
}

// ---------------------------------------------------------------------------
// Register sets.

void TAppCommand::GetRegisterSets(QStringList& list) {
  list.clear();
  if (registerSets_ != nullptr) list = registerSets_->Names();
}

void TAppCommand::LoadRegisterSet(const QString& name) {
  if (registerSets_ != nullptr) registerSets_->Load(name);
}

std::unique_ptr<TRegisterSets> TAppCommand::UseRegisterSets(std::unique_ptr<TRegisterSets> sets) {
  // The previous sets go back to the caller, who owns them. Null is allowed: GetRegisterSets then
  // gives an empty list and LoadRegisterSet does nothing.
  registerSets_.swap(sets);
  return sets;
}

// ---------------------------------------------------------------------------
// White balance and colour correction.

void TAppCommand::WhiteBalance() {
  // Like saving and copying, the white balance is applied by the next rendered frame, through the
  // whiteBalance outlet.
  if (running_) Render.RequestWhiteBalance();
}

void TAppCommand::AutoWhiteBalance(const void* raw, std::int32_t width, std::int32_t height,
                                   std::int32_t bits) {
  ::AutoWhiteBalance(*CameraDevice, raw, width, height, bits);
}

// These three write a fixed flag to the camera, whether or not video runs.
void TAppCommand::WhiteBalanceAuto() { CameraDevice->SetWhiteBalanceFlags(QDV_WHITE_BALANCE_AUTO); }

void TAppCommand::WhiteBalanceLock() {
  CameraDevice->SetWhiteBalanceFlags(QDV_WHITE_BALANCE_LOCKED);
}

void TAppCommand::WhiteBalanceDisable() {
  CameraDevice->SetWhiteBalanceFlags(QDV_WHITE_BALANCE_OFF);
}

void TAppCommand::SetImageCorrection(std::int32_t kind) { Render.SetImageCorrection(kind); }

void TAppCommand::SetHSLCorrection(double hue, double saturation, double lightness) {
  Render.SetHSLCorrection(hue, saturation, lightness);
}
