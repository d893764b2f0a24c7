#include "APP/render/LiveRender.h"

#include <QCoreApplication>

#include "common/Zoom.h"
#include "imaging.h"

namespace {

// The largest picture: the sensor's full frame.
constexpr std::int32_t MaxPictureWidth = 1920;
constexpr std::int32_t MaxPictureHeight = 1080;

// Whether a frame can be rendered. The region of interest comes from the
// driver and from preset files: a size outside the sensor, or a frame too
// short for its size, would make the decoders read or write beyond their
// buffers.
bool AcceptFrame(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                 std::int32_t width, std::int32_t height) {
  if (!StreamFormatDecodes(code)) return false;
  if (raw == nullptr || width <= 0 || height <= 0 || width > MaxPictureWidth ||
      height > MaxPictureHeight)
    return false;
  return bytes >= FrameBytesNeeded(code, width, height);
}

// Calls an outlet when it is set.
template <class Outlet, class... Args>
void Hand(const Outlet& outlet, Args&&... args) {
  if (outlet) outlet(std::forward<Args>(args)...);
}
}  // namespace

TLiveRender::TLiveRender() { ConnectPipeline(); }

// The pipeline's outlets hand on to the render's own; the histograms only
// while their feed is on.
void TLiveRender::ConnectPipeline() {
  TPipelineOutlets& outlets = pipeline_.Outlets;
  outlets.measure = [this](const TRenderFrame& frame) {
    if (rawHistogramOn_) Hand(outlets_.rawHistogram, frame);
  };
  outlets.whiteBalance = [this](const TRenderFrame& frame) { Hand(outlets_.whiteBalance, frame); };
  outlets.present = [this](const TRenderFrame& frame, int drawnWidth, int drawnHeight) {
    Hand(outlets_.present, frame, drawnWidth, drawnHeight);
  };
  outlets.copy = [this](int width, int height, const std::uint8_t* picture,
                        const TBitmapInfo& info) {
    Hand(outlets_.copy, width, height, picture, info);
  };
  outlets.save = [this](int width, int height, const std::uint8_t* picture) {
    Hand(outlets_.save, width, height, picture);
  };
  outlets.correctionTool = [this](int width, int height, const std::uint8_t* picture) {
    Hand(outlets_.correctionTool, width, height, picture);
  };
  outlets.drawn = [this](const TRenderFrame& frame) {
    if (rgbHistogramOn_) Hand(outlets_.rgbHistogram, frame);
  };
}

void TLiveRender::ResetRequests() {
  pipeline_.ResetRequests();
  rgbHistogramOn_ = rawHistogramOn_ = false;
}

void TLiveRender::SetDebayerMode(std::int32_t mode) { pipeline_.SetMode(KnownDebayerMode(mode)); }

void TLiveRender::SetZoom(std::int32_t code) {
  pipeline_.SetZoom((code >= ZoomCodeSmallest && code <= ZoomCodeLargest) ? code
                                                                          : ZoomCodeOriginal);
}

void TLiveRender::SetImageCorrection(std::int32_t kind) {
  switch (kind) {
    case 1: SetColorCorrectionMode(ColorCorrectionObject(), CorrectionGainHSL); break;
    case 2: SetColorCorrectionMode(ColorCorrectionObject(), CorrectionMatrix); break;
    default: break;
  }
  pipeline_.SetCorrectionOn(kind == 1 || kind == 2);
}

void TLiveRender::SetHSLCorrection(double hue, double saturation, double lightness) {
  SetColorCorrectionHSL(ColorCorrectionObject(), hue, saturation, lightness, 0.0);
}

void TLiveRender::SetCorrectionMatrix(const double* matrix) {
  if (ColorCorrectionObject() == nullptr) return;
  SetColorCorrectionMatrix(ColorCorrectionObject(), matrix);
  SetImageCorrection(2);
}

TGrabResult TLiveRender::GrabFrame(TCamera& camera) {
  const std::uint32_t code = camera.GetStreamStatus();
  if (code == QDV_STREAM_OFF) return TGrabResult::StreamOff;
  // Zeroed first: when the region cannot be read the size is 0 x 0 and
  // RenderFrame refuses the frame.
  ViewPortRecord viewPort{};
  camera.GetViewPort(viewPort);
  std::uint32_t bytes = 0;
  camera.GetFrame(FrameBuffer(), FrameBufferSize, bytes);
  if (bytes == 0) return TGrabResult::NoFrame;
  // Sizes beyond the signed range become negative and are refused.
  return RenderFrame(code, FrameBuffer(), bytes, static_cast<std::int32_t>(viewPort.SizeX),
                     static_cast<std::int32_t>(viewPort.SizeY), DebayerMode())
             ? TGrabResult::Drawn
             : TGrabResult::NotDrawn;
}

// A frame whose measuring outlets let a newer frame render (a modal window's
// event loop) stops there and is not counted: the newer one was drawn and
// counted instead. A frame drawn is counted, and the GUI's messages are
// processed after it.
bool TLiveRender::RenderFrame(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                              std::int32_t width, std::int32_t height, std::int32_t mode) {
  if (!AcceptFrame(code, raw, bytes, width, height)) return false;
  const TRenderOutcome outcome = pipeline_.Render({code, raw, bytes, width, height}, mode);
  if (outcome == TRenderOutcome::Superseded) return true;
  if (outcome != TRenderOutcome::Drawn) return false;
  ++frameCount_;
  QCoreApplication::processEvents();
  return true;
}
