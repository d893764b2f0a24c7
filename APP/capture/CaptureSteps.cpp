#include "APP/capture/CaptureSteps.h"

#include <QCoreApplication>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cassert>
#include <cstring>
#include <thread>

#include "APP/capture/CaptureMessages.h"
#include "common/FrameBuffers.h"
#include "common/GuiSync.h"

TFreeName NextCaptureFileName(const QString& prefix, const QString& extension,
                              std::int32_t& counter) {
  // Any entry of that name, a dangling link or a folder too, is taken. The
  // number has no leading zeros (one digit at least).
  return NextFreeNumberedName(prefix, 1, extension, counter);
}

bool ChooseVideoFileName(const ICaptureHost& host, const QString& extension, std::int32_t& counter,
                         QString& fileName) {
  const TFreeName free =
      NextCaptureFileName(host.CaptureFolder() + QStringLiteral("VIDEO_"), extension, counter);
  if (!free.Found()) {
    ShowCaptureError(free.why);
    return false;
  }
  fileName = free.name;
  return true;
}

TCapturePause::TCapturePause(const TCaptureContext& capture) : capture_(capture) {
  capture_.settings.BeginLoop();
  capture_.host.PauseForCapture(true);
}

TCapturePause::~TCapturePause() {
  capture_.settings.EndLoop();
  capture_.host.PauseForCapture(false);
}

bool ReadCaptureStream(const platform::UniqueHandle& device, ViewPortRecord& viewPort,
                       DWORD& streamStatus) {
  if (!device) {
    ShowCaptureError(QStringLiteral("Camera open fail."));
    return false;
  }
  if (!::GetViewPort(device.get(), &viewPort) || !::GetStreamStatus(device.get(), &streamStatus)) {
    ShowCaptureError(QStringLiteral("Cannot get viewport setting."));
    return false;
  }
  return true;
}

void RunCaptureLoop(const TCaptureContext& capture, const std::function<bool()>& pass) {
  capture.host.ShowCaptureRate(QStringLiteral("ESC - STOP"));
  TFrameLimit limit(capture.settings.Frames2Capture());
  while (capture.settings.CaptureRunning() && limit.NextPass()) {
    if (!pass()) break;
    QCoreApplication::processEvents();
  }
}

void ServeEventsUntil(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags flags) {
  if (done()) return;
  // A nested event loop, not a loop of processEvents calls: it sleeps until
  // something is due and serves the window system and the timers as the main
  // loop does.
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  while (!done()) {
    loop.exec(flags);
    // A loop started while the program quits returns at once: the events
    // are then served by hand until done.
    if (!done()) {
      QCoreApplication::processEvents(flags);
      std::this_thread::yield();
    }
  }
}

void RunServingEvents(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done.store(true);
  });
  // The process may end through exit() while the events are served (the
  // display was lost): the work ends before the exit actions older than it
  // (a capture completing its file) and the static objects it uses go.
  const TExitAction finishAtExit([&worker] {
    if (worker.joinable()) worker.join();
  });
  ServeEventsUntil([&] { return done.load(); });
  worker.join();
}

bool TFrameReader::ReadInto(void* frame, DWORD room, DWORD& bytes) {
  BOOL read = 0;
  RunServingEvents([&] { read = ::GetFrame(device_, frame, room, &bytes); });
  return read != 0;
}

bool TFrameReader::ReadVia(void* shared, DWORD room, DWORD& bytes) {
  assert(room <= FrameBufferSize);
  if (!own_) own_ = std::make_unique_for_overwrite<std::uint8_t[]>(FrameBufferSize);
  if (!ReadInto(own_.get(), room, bytes) || bytes > room) return false;
  std::memcpy(shared, own_.get(), bytes);
  return true;
}
