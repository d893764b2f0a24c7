// The controller of the camera application.
//
// One TAppCommand, `AppCommand`, created by the unit initialisation
// (CommandsUnitInit) before any form, is what the forms call. It holds the
// parts that own the state and forwards to them: the live render (picture
// settings, requests, colour correction), the trigger control, the register
// sets, the capture settings with the captures that run on them. Itself it
// starts and stops live video, pauses and resumes the worker threads and
// writes the main window's status bar.
//
// The controller never includes a form header. It reaches the forms through
// the narrow interfaces of control/Views.h, which each form registers on
// AppCommand when it is created (and which tests replace with fakes). Every
// pointer may be null; the controller then skips that form.
//
// Everything here runs in the GUI thread; the worker threads only hand steps
// over to it (TThread::Synchronize).
#ifndef APP_COMMANDS_H
#define APP_COMMANDS_H

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "APP/camera/Camera.h"
#include "APP/camera/RegisterSets.h"
#include "APP/capture/CaptureHost.h"
#include "APP/capture/CaptureSettings.h"
#include "APP/control/ProcessorLoad.h"
#include "APP/control/TriggerControl.h"
#include "APP/control/Views.h"
#include "APP/render/LiveRender.h"
#include "common/BitmapInfo.h"
#include "common/FreeName.h"
#include "common/GuiSync.h"

// ---------------------------------------------------------------------------
// Worker threads.

// Paces live video: hands one GrabFrame after another to the GUI thread.
class TFrameThread : public TThread {
 public:
  explicit TFrameThread(bool createSuspended) : TThread(createSuspended) {}

 protected:
  void Execute() override;

 private:
  void FrameThreadSync();
};

// Name of the event that the camera's driver signals when an external input
// changes. The application only opens it, never creates it.
inline constexpr char TriggerEventName[] = "QDV47B5TriggerEvent";

// Watches the external inputs: waits for the trigger event in this thread
// and hands one PollExternalInputs to the GUI thread each time it is
// signalled. While the event does not exist it tries again after a pause.
class TTriggerThread : public TThread {
 public:
  // Longest single wait for the event, and the pause between tries while
  // the event does not exist.
  static constexpr DWORD WaitMs = 2000;
  static constexpr DWORD RetryMs = 500;

  explicit TTriggerThread(bool createSuspended, const char* eventName = TriggerEventName)
      : TThread(createSuspended), eventName_(eventName) {}

 protected:
  void Execute() override;

 private:
  enum class TWaitResult { Signalled, TimedOut, NoEvent };
  TWaitResult WaitForTriggerEvent();
  // Sleeps up to `ms`, returning early when the thread is asked to end.
  void Pause(DWORD ms);

  const char* eventName_;
};

// ---------------------------------------------------------------------------

class TAppCommand : private ICaptureHost {
 public:
  TAppCommand();
  ~TAppCommand() override = default;
  TAppCommand(const TAppCommand&) = delete;
  TAppCommand& operator=(const TAppCommand&) = delete;

  // Lifecycle and live video.
  void Init();
  void Done();
  void StartVideo();
  void StopVideo();
  void SuspendThreads();
  void ResumeThreads();

  // Status bar.
  void ShowStatus(const QString& errorText);
  void ShowFPS(double seconds);
  void ShowCPULoad();
  void ShowStatistics(double seconds);
  void SetStatisticsInterval(std::int32_t seconds);
  void ResetStatistics();

  // Capture files: the next free name (capture/CaptureSteps.h).
  TFreeName NextCaptureFileName(const QString& prefix, const QString& extension,
                                std::int32_t& counter);

  // Forms and help.
  void ShowSettings();
  void ShowAbout();
  void ShowHelp();
  void ShowHistogramRGB(bool on);
  void ShowHistogramRAW(bool on);

  // Settings forwarded to the camera object.
  std::int32_t SetFrameWaitTimeout(std::int32_t& ms);
  void SetFrequency(std::uint32_t code);
  std::uint32_t GetFrequency();
  void SetBufferPool(std::int32_t blockCount, std::int32_t blockSizeMB);
  void SetSDRAM(bool on);
  bool GetSDRAM();
  void SetOutMode(std::int32_t index);
  std::int32_t GetOutMode() const;
  void SetFrameRate(double fps);
  double GetFrameRate();
  void GetExposureInfo(std::uint32_t& minimum, std::uint32_t& maximum, std::uint32_t& exposure,
                       double& ms);
  void SetExposure(std::uint32_t exposure);
  void SetFrames2Capture(std::int32_t frames);
  void SetMedianFilter(std::int32_t selection);
  void SetColorEnhancement(std::int32_t level, double& factor);
  std::int32_t GetColorEnhancement(double& factor);
  void SetInterPacketDelay(std::int32_t delay, double& rate);
  std::int32_t GetInterPacketDelay(double& rate);

  // Live picture: grab, render, demosaicing mode, zoom.
  bool GrabFrame();
  bool RenderFrame(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                   std::int32_t width, std::int32_t height, std::int32_t mode);
  void SetDebayerMode(std::int32_t mode);
  void SetZoomPercent(std::int32_t percent);
  void ZoomIn();
  void ZoomOut();
  std::int32_t GetZoom() const;
  void SetZoom(std::int32_t code);
  void ShowZoom();
  void CenterVideoPanel();

  // Single frames, clipboard, colour-correction tool.
  void SaveFrame();
  void CopyFrame();
  void CalibrateColors();
  void SaveFrameFile(std::int32_t& counter, std::int32_t format, const std::uint8_t* picture,
                     std::int32_t width, std::int32_t height);
  bool CopyBitmapToClipboard(std::int32_t width, std::int32_t height, const std::uint8_t* picture,
                             const TBitmapInfo& bitmapInfo);
  void RunCorrectionTool(const std::uint8_t* picture, std::int32_t width, std::int32_t height);
  // matrix: twelve doubles, four rows (red, green, blue, constant) of three.
  void SetCorrectionMatrix(const double* matrix);

  // Captures.
  void SaveVideo();
  void SaveRAWVideo();

  // Trigger, register sets, white balance, correction selection.
  void SetTrigger(bool extSync, bool out1High, bool out2High, bool out1Enabled, bool out2Enabled);
  void SetTriggerMode(bool on);
  // The device read and the input boxes, run in the GUI thread after the
  // trigger thread saw its event signalled.
  void PollExternalInputs();
  void GetRegisterSets(QStringList& list);
  void LoadRegisterSet(const QString& name);
  void WhiteBalance();
  void AutoWhiteBalance(const void* raw, std::int32_t width, std::int32_t height,
                        std::int32_t bits);
  void WhiteBalanceAuto();
  void WhiteBalanceLock();
  void WhiteBalanceDisable();
  void SetImageCorrection(std::int32_t kind);
  void SetHSLCorrection(double hue, double saturation, double lightness);

  // --- Forms ---------------------------------------------------------------
  // Each form registers itself when it is created; the program detaches them
  // all before it frees them. The controller skips a form that is not set.
  void SetMainView(IMainView* view) { mainView_ = view; }
  void SetSettingsView(ISettingsView* view) { settingsView_ = view; }
  void SetAboutView(IModalView* view) { aboutView_ = view; }
  void SetHistogramRGBView(IHistogramView* view) { histogramRGBView_ = view; }
  void SetHistogramRAWView(IHistogramView* view) { histogramRAWView_ = view; }
  void DetachViews();
  IMainView* MainView() const { return mainView_; }
  ISettingsView* SettingsView() const { return settingsView_; }
  IModalView* AboutView() const { return aboutView_; }
  IHistogramView* HistogramRGBView() const { return histogramRGBView_; }
  IHistogramView* HistogramRAWView() const { return histogramRAWView_; }

  // --- State ---------------------------------------------------------------
  // Live video runs: from StartVideo until StopVideo or the end of a
  // triggered run.
  bool Running() const { return running_; }
  // Set by Done: the register sets and the colour-correction object are
  // gone, and the forms read nothing more from the camera.
  bool ShutDown() const { return shutDown_; }
  // The frame count at the previous frame-rate text.
  std::int32_t LastFrameCount() const { return lastFrameCount_; }
  // The stream format code the camera is set to when video starts (SetOutMode).
  std::int32_t OutMode() const { return outMode_; }
  // The serial-number panel is read again at the next good status.
  bool SerialRefreshPending() const { return serialRefreshPending_; }

  // Marks live video running or stopped and does nothing else: no stream
  // switch, no worker thread, no form. For a caller that hands frames to
  // RenderFrame or GrabFrame itself, where the frame thread must not render
  // frames of its own in between (the tests of the render path).
  void MarkRunning(bool running) { running_ = running; }
  // Marks the controller shut down as Done does, releasing nothing, so that
  // a caller can see the forms stop reading the camera while the program's
  // controller stays usable (Done cannot be undone).
  void MarkShutDown(bool shutDown) { shutDown_ = shutDown; }

  // --- Parts ---------------------------------------------------------------
  // The live picture: its buffers, display tables, demosaicing mode, zoom,
  // colour correction, the requests the next frame serves, the frame count.
  TLiveRender Render;
  // The trigger lines, the triggered run and the external-input display.
  TTriggerControl Trigger;
  // The processor times of the previous load sample, and their source.
  TProcessorLoad ProcessorLoad;
  // The register sets of the INI file (its IniFile()), sent to the camera;
  // none before Init and after Done.
  const TRegisterSets* RegisterSets() const { return registerSets_.get(); }
  // The sets are read from another file from now on; returns the ones read
  // before.
  std::unique_ptr<TRegisterSets> UseRegisterSets(std::unique_ptr<TRegisterSets> sets);
  // The captures' frame limit, file counters and pool size, and which one
  // owns the camera.
  TCaptureSettings Captures;

 private:
  void SetPanel(int index, const QString& text);
  void ConnectRender();
  // What a capture run from here works with.
  TCaptureContext CaptureContext();

  // The captures' view of the application.
  void PauseForCapture(bool paused) override;
  void ShowCaptureStatus(const QString& text) override;
  void ShowCaptureRate(const QString& text) override;
  void RepaintCaptureStatus() override;
  QString CaptureFolder() const override;

  std::unique_ptr<TRegisterSets> registerSets_;
  bool running_ = false;
  bool shutDown_ = false;
  std::int32_t lastFrameCount_ = 0;
  std::int32_t outMode_ = static_cast<std::int32_t>(QDV_STREAM_RAW8);
  bool serialRefreshPending_ = true;

  IMainView* mainView_ = nullptr;
  ISettingsView* settingsView_ = nullptr;
  IModalView* aboutView_ = nullptr;
  IHistogramView* histogramRGBView_ = nullptr;
  IHistogramView* histogramRAWView_ = nullptr;
};

// ---------------------------------------------------------------------------
// The index in the output-mode list (the order of the stream format table)
// of a stream format code; 0, the 8-bit mode, for a code no format has.
std::int32_t OutModeIndex(std::uint32_t code);

// ---------------------------------------------------------------------------
// Program-wide objects; none is freed before the process ends.
extern TAppCommand* AppCommand;
extern TCamera* CameraDevice;
extern TFrameThread* FrameThread;
extern TTriggerThread* TriggerThread;

// Unit initialisation: the grey display palette, then AppCommand. Runs once,
// before any form is created.
void CommandsUnitInit();

#endif
