// The steps the RAW and AVI captures share: one capture at a time, live
// video paused while one runs, and the loop that reads frames until Esc,
// "Stop Video" or the frame limit ends it.
#ifndef APP_CAPTURESTEPS_H
#define APP_CAPTURESTEPS_H

#include <QEventLoop>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "APP/capture/CaptureHost.h"
#include "QDV47B5API.h"
#include "common/FreeName.h"
#include "platform/handle.h"

// The first steps of a capture: the device opened for it, its region of
// interest and its stream status. A failure is reported ("Camera open fail."
// or "Cannot get viewport setting.") and false returned.
bool ReadCaptureStream(const platform::UniqueHandle& device, ViewPortRecord& viewPort,
                       DWORD& streamStatus);

// Capture files: prefix + counter + extension for the first counter value,
// from the current one upward, whose file does not exist; the counter is
// left at that value. The search is bounded (NextFreeName): where it finds
// no name, the result says why and the caller writes nothing.
TFreeName NextCaptureFileName(const QString& prefix, const QString& extension,
                              std::int32_t& counter);

// The name of a capture's file in the capture folder: "VIDEO_", the next
// free number of counter, extension. Where none can be had, the reason is
// reported and false returned.
bool ChooseVideoFileName(const ICaptureHost& host, const QString& extension, std::int32_t& counter,
                         QString& fileName);

// The one capture slot, held for the object's life when it could be taken: a
// capture started while another runs (also while the other still shows a
// message before or after its loop) would share the frame buffer, the status
// counters and the live-video pause with it.
class TCaptureClaim {
 public:
  explicit TCaptureClaim(TCaptureSettings& settings)
      : settings_(settings), held_(settings.Claim()) {}
  ~TCaptureClaim() {
    if (held_) settings_.Release();
  }
  TCaptureClaim(const TCaptureClaim&) = delete;
  TCaptureClaim& operator=(const TCaptureClaim&) = delete;

  explicit operator bool() const { return held_; }

 private:
  TCaptureSettings& settings_;
  bool held_;
};

// For the object's life: the capture loop running (Esc and "Stop Video" end
// it), live video paused and the settings dialog disabled.
class TCapturePause {
 public:
  explicit TCapturePause(const TCaptureContext& capture);
  ~TCapturePause();
  TCapturePause(const TCapturePause&) = delete;
  TCapturePause& operator=(const TCapturePause&) = delete;

 private:
  const TCaptureContext& capture_;
};

// Counts the passes of a capture loop against Frames2Capture: above 0 it is
// the number of passes, failed frame reads included; otherwise no limit.
class TFrameLimit {
 public:
  explicit TFrameLimit(std::int32_t frames) : limited_(frames > 0), remaining_(frames) {}
  // Counts one more pass; false when the limit has been reached.
  bool NextPass() {
    if (!limited_) return true;
    if (remaining_ == 0) return false;
    --remaining_;
    return true;
  }

 private:
  bool limited_;
  std::int32_t remaining_;
};

// Serves the GUI's events (those flags allows) until done() is true, which
// is asked every millisecond.
void ServeEventsUntil(const std::function<bool()>& done,
                      QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Runs work on a thread of its own while the GUI thread serves its events,
// and returns when work has ended: a long step (writing what is pending,
// closing a file, freeing a large pool) never holds the window up.
void RunServingEvents(const std::function<void()>& work);

// Shows "ESC - STOP", then runs `pass` (one frame read and what follows it)
// while the capture loop runs and the frame limit allows, letting the GUI
// process its messages after each pass. A pass returning false ends the loop
// at once.
void RunCaptureLoop(const TCaptureContext& capture, const std::function<bool()>& pass);

// Reads a capture's frames on a thread of their own while the GUI thread
// serves its events: the camera hands a frame over only at its rate, every
// 589 ms at the slowest a user can set, and the window goes on answering
// meanwhile.
class TFrameReader {
 public:
  explicit TFrameReader(DeviceHandle device) : device_(device) {}

  // Reads a frame into `frame` (room bytes), memory nothing else touches
  // until this returns: a pool block reserved for it.
  bool ReadInto(void* frame, DWORD room, DWORD& bytes);
  // Reads a frame into `shared` (room bytes, at most FrameBufferSize), which
  // the GUI thread may read meanwhile (the render's frame buffer): through a
  // buffer of the reader's own, copied over once whole.
  bool ReadVia(void* shared, DWORD room, DWORD& bytes);

 private:
  DeviceHandle device_;
  std::unique_ptr<std::uint8_t[]> own_;  // FrameBufferSize bytes, made on first use
};

#endif
