// What the captures keep between runs: the frame limit, the file counters,
// the RAW frame pool's size, and which capture owns the camera now.
#ifndef APP_CAPTURESETTINGS_H
#define APP_CAPTURESETTINGS_H

#include <cstdint>

class TCaptureSettings {
 public:
  // One capture at a time owns the camera, the picture buffers and the file
  // counters, from its first message to its last. True when it was free and
  // is now taken; Release gives it back.
  bool Claim();
  void Release();
  // The owner's capture loop begins and ends: CaptureRunning in between,
  // until StopCapture.
  void BeginLoop();
  void EndLoop();
  // Ends a running capture loop at its next pass; false when no loop runs.
  bool StopCapture();
  // A capture loop is running (and has not been asked to end).
  bool CaptureRunning() const { return phase_ == TPhase::Looping; }

  // Passes of a capture loop, 0 = unlimited.
  std::int32_t Frames2Capture = 0;
  // First numbers tried for frame, AVI and RAW files.
  std::int32_t FrameFileCounter = 0;
  std::int32_t AVICounter = 0;
  std::int32_t RAWCounter = 0;
  // The RAW frame pool: its blocks and their size in MiB.
  std::int32_t PoolBlockCount = 32;
  std::int32_t PoolBlockSizeMB = 16;

 private:
  // Free; owned by a capture outside its loop (its first steps and
  // messages); in its loop; in its loop that was asked to end.
  enum class TPhase { Free, Owned, Looping, Stopping };
  TPhase phase_ = TPhase::Free;
};

#endif
