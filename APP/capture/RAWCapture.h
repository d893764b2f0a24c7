// RAW video capture: CaptureRAWVideo stores every frame the camera
// delivers, untouched, in a RAW video file, while an idle-priority preview
// thread shows the latest frame at half size through the live render
// pipeline.
#ifndef APP_RAWCAPTURE_H
#define APP_RAWCAPTURE_H

#include <atomic>
#include <cstdint>

#include "APP/capture/CaptureHost.h"
#include "APP/capture/FramePool.h"
#include "QDV47B5API.h"
#include "common/GuiSync.h"

// The preview thread of one capture: hands one RAWPreviewSync after another
// to the GUI thread, which renders the frame last handed over.
class TRAWThread : public TThread {
 public:
  // Created paused; Start and Resume let it run. Renders through `render`.
  explicit TRAWThread(TLiveRender& render);

  // The stream the frames come in: its format code and region.
  void SetStream(std::uint32_t code, const ViewPortRecord& viewPort) {
    streamCode_ = code;
    viewPort_ = viewPort;
  }
  std::uint32_t StreamCode() const { return streamCode_; }
  const ViewPortRecord& ViewPort() const { return viewPort_; }
  // Hands a frame over for the next preview render. Both this and the
  // render run in the GUI thread, so the byte count always belongs to the
  // frame pointed to. Returns the frame handed over before.
  const std::uint8_t* ShowFrame(const std::uint8_t* frame, std::uint32_t bytes);
  // The frame handed over last, and its bytes.
  const std::uint8_t* FramePtr() const { return framePtr_.load(); }
  std::uint32_t FrameBytes() const { return frameBytes_; }
  // Renders the last frame handed over, if not drawn yet (nothing when there
  // is none), in Preview mode, then yields the processor. Runs in the GUI
  // thread.
  void RAWPreviewSync();

 protected:
  void Execute() override;

 private:
  TLiveRender& render_;
  std::uint32_t streamCode_ = 0;
  ViewPortRecord viewPort_{};
  std::atomic<const std::uint8_t*> framePtr_{nullptr};
  std::uint32_t frameBytes_ = 0;
  // Frames handed over, and the count when the last preview was drawn; both
  // change in the GUI thread only.
  std::uint64_t framesShown_ = 0;
  std::uint64_t framesDrawn_ = 0;
};

// Runs one RAW capture; refused while another capture owns the camera.
// Every failure is shown in a message.
void CaptureRAWVideo(const TCaptureContext& capture);

// Replaces how RAW capture files are written (header and pool blocks; null:
// WriteRAWVideoData again) and returns the writer it replaced. Tests slow the
// disk down or make it fail with this.
TFileWriter SetRAWCaptureWriter(TFileWriter writer);

#endif
