// What a capture works with: the camera, the live render whose buffers it
// reads frames into, the capture settings, and the application around it,
// which it asks for the capture folder, tells its counters and has pause
// live video. The captures know no controller and no form.
#ifndef APP_CAPTUREHOST_H
#define APP_CAPTUREHOST_H

#include <QString>

#include "APP/camera/Camera.h"
#include "APP/capture/CaptureSettings.h"
#include "APP/render/LiveRender.h"

// The application as a capture sees it. Each operation does nothing here:
// a host without windows (a test, a tool) overrides only what it shows.
class ICaptureHost {
 public:
  virtual ~ICaptureHost() = default;
  // Live video paused and the settings dialog disabled while a capture
  // records (true); both back when it ends (false).
  virtual void PauseForCapture(bool paused);
  // The status bar's status panel (a capture's counters), its rate panel
  // ("ESC - STOP"), and a repaint of the status bar at once.
  virtual void ShowCaptureStatus(const QString& text);
  virtual void ShowCaptureRate(const QString& text);
  virtual void RepaintCaptureStatus();
  // The folder capture files go in, as the user typed it (a prefix of the
  // file names; empty: the current directory).
  virtual QString CaptureFolder() const;
};

// Everything one capture uses, for its whole run.
struct TCaptureContext {
  ICaptureHost& host;
  TCaptureSettings& settings;
  TLiveRender& render;
  TCamera& camera;
};

#endif
