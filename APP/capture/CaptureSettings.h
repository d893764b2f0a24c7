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
  std::int32_t Frames2Capture() const { return frames2Capture_; }
  void SetFramesToCapture(std::int32_t frames) { frames2Capture_ = frames; }

  // First numbers tried for frame, AVI and RAW files. A search for a free
  // file name starts at its counter and leaves it at the number it ended on.
  std::int32_t FrameFileCounter() const { return frameFileCounter_; }
  std::int32_t AVICounter() const { return aviCounter_; }
  std::int32_t RAWCounter() const { return rawCounter_; }
  void ContinueFrameFilesFrom(std::int32_t number) { frameFileCounter_ = number; }
  void ContinueAVIFilesFrom(std::int32_t number) { aviCounter_ = number; }
  void ContinueRAWFilesFrom(std::int32_t number) { rawCounter_ = number; }
  // Every file number is searched from 0 again.
  void ResetCounters();

  // The RAW frame pool: its blocks and their size in MiB.
  std::int32_t PoolBlockCount() const { return poolBlockCount_; }
  std::int32_t PoolBlockSizeMB() const { return poolBlockSizeMB_; }
  void SetPool(std::int32_t blocks, std::int32_t sizeMB);

 private:
  // Free; owned by a capture outside its loop (its first steps and
  // messages); in its loop; in its loop that was asked to end.
  enum class TPhase { Free, Owned, Looping, Stopping };
  TPhase phase_ = TPhase::Free;
  std::int32_t frames2Capture_ = 0;
  std::int32_t frameFileCounter_ = 0;
  std::int32_t aviCounter_ = 0;
  std::int32_t rawCounter_ = 0;
  std::int32_t poolBlockCount_ = 32;
  std::int32_t poolBlockSizeMB_ = 16;
};

#endif
