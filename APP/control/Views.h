// What the controller needs of the forms: the main window, the settings
// dialog, the histogram windows and the about box, each through a narrow
// interface that the form implements and sets on the controller when it is
// created:
//   IMainView        - TMainForm: status panels, the frame-rate and
//                      statistics timers, the video panel's fill mode, the
//                      picture it shows and its centring.
//                      TMainForm registers itself (SetMainView) before calling Init.
//   ISettingsView    - TSettingsForm: the few controls the controller sets or
//                      reads.
//   IHistogramView   - THistogramFormRGB, THistogramFormRAW.
//   IModalView       - TAboutForm.
// Each operation does nothing here (Views.cpp) and reads as empty, false or
// 0: a form overrides what it shows, a fake in a test what it checks.
#ifndef APP_VIEWS_H
#define APP_VIEWS_H

#include <QString>

#include <cstdint>

// Status-bar panels of the main window.
enum StatusPanel {
  PanelStatus = 0,      // "Status: OK" / "Status: FAIL", capture counters
  PanelSerial = 1,      // "SerialNo: ..."
  PanelFPS = 2,         // "%.2f fps" / "Stopped" / "ESC - STOP"
  PanelZoom = 3,        // "Zoom: ...%"
  PanelCPULoad = 4,     // "CPU load: ...%"
  PanelSpeed = 5,       // "Speed: %.2f MB/s"
  PanelPacketLost = 6,  // "Packet lost: %.2f%%"
  StatusPanelCount = 7
};

class IMainView {
 public:
  virtual ~IMainView() = default;
  virtual void SetPanel(int index, const QString& text);
  virtual QString Panel(int index) const;
  // Repaints the status bar at once (a capture loop's final counters).
  virtual void RepaintStatusBar();
  // The frame-rate timer (10,000 ms), on only while live video runs.
  virtual void SetFPSTimerEnabled(bool enabled);
  // The statistics timer: its interval in milliseconds, and on or off.
  virtual void SetStatisticsTimer(int intervalMs, bool enabled);
  // true: the video panel fills its scroll box (video stopped); false: the
  // render pipeline sizes it to the picture.
  virtual void SetVideoPanelFill(bool fill);
  // A rendered picture (width x height pixels of `bits` bits, copied) drawn
  // at drawnWidth x drawnHeight; a change of the drawn size also centres the
  // panel.
  virtual void ShowPicture(const std::uint8_t* picture, int width, int height, int bits,
                           int drawnWidth, int drawnHeight);
  // The video panel centred in its scroll box where it is smaller, at the
  // scroll position where it is larger.
  virtual void CenterVideoPanel();
};

class ISettingsView {
 public:
  virtual ~ISettingsView() = default;
  // Shows the dialog without blocking and brings it to the front.
  virtual void ShowNonModal();
  virtual bool IsShown() const;
  // The whole dialog enabled or disabled (capture loops).
  virtual void SetDialogEnabled(bool enabled);
  // Selection of the demosaicing radio group (rgDebayer).
  virtual void SetDebayerSelection(int mode);
  // Image-format radio group (rgSaveImageMode): 0 BMP, 1 JPEG.
  virtual int SaveImageMode() const;
  // The capture folder text (edPath).
  virtual QString CapturePath() const;
  // One of the statistics read-outs, by its control name ("ePacketCount",
  // "ePacketLost", ..., "eSpeedMbits").
  virtual void SetStatisticsText(const QString& editName, const QString& text);
  // The two external-input status boxes of the trigger tab.
  virtual void SetExternalInputStatus(bool input1, bool input2);
  // Refreshes the exposure and region read-outs after the region changed
  // (the region-of-interest dialog).
  virtual void UpdateExposure();
};

class IHistogramView {
 public:
  virtual ~IHistogramView() = default;
  // Makes the window visible and brings it to the front.
  virtual void ShowWindow();
  virtual void HideWindow();
  // One rendered frame: RAW window - the decoded samples (8-bit, or
  // unpacked 16-bit for 10 and 12 bits), bits 8, 10 or 12; RGB window - the
  // displayed picture, bits 24 (B, G, R) or 8 (grey samples).
  virtual void UpdateHistogram(const void* data, int width, int height, int bits);
};

class IModalView {
 public:
  virtual ~IModalView() = default;
  virtual int ShowModal();
};

#endif
