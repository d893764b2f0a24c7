#include "APP/render/LiveRender.h"

#include <QCoreApplication>

#include <cstdlib>
#include <new>
#include <utility>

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

// The buffers zeroed: calloc takes fresh pages, which the system zeroes
// when they are first touched, instead of writing 35 MB of zeros.
TLiveBuffers* AllocateBuffers() {
  void* memory = std::calloc(1, sizeof(TLiveBuffers));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<TLiveBuffers*>(memory);
}
}  // namespace

void TLiveRender::TFreeBuffers::operator()(TLiveBuffers* buffers) const { std::free(buffers); }

TLiveRender::TLiveRender() : buffers_(AllocateBuffers()) { FillGreyPalette(displayBitmapInfo_); }

void TLiveRender::FillDisplayTables() { FillDefaultDisplayLookup(lut10_, lut12_); }

void TLiveRender::ResetRequests() {
  savePending_ = copyPending_ = whiteBalancePending_ = correctionToolPending_ = false;
  rgbHistogramOn_ = rawHistogramOn_ = false;
}

void TLiveRender::SetDebayerMode(std::int32_t mode) { debayerMode_ = KnownDebayerMode(mode); }

void TLiveRender::SetZoom(std::int32_t code) {
  zoom_ = (code >= ZoomCodeSmallest && code <= ZoomCodeLargest) ? code : ZoomCodeOriginal;
}

void TLiveRender::SetCorrectionObject(ColorCorrectionPtr correction) {
  correction_ = std::move(correction);
  correctionOn_ = false;
}

void TLiveRender::SetImageCorrection(std::int32_t kind) {
  switch (kind) {
    case 1: SetColorCorrectionMode(correction_.get(), CorrectionGainHSL); break;
    case 2: SetColorCorrectionMode(correction_.get(), CorrectionMatrix); break;
    default: break;
  }
  correctionOn_ = kind == 1 || kind == 2;
}

void TLiveRender::SetHSLCorrection(double hue, double saturation, double lightness) {
  SetColorCorrectionHSL(correction_.get(), hue, saturation, lightness, 0.0);
}

void TLiveRender::SetCorrectionMatrix(const double* matrix) {
  if (correction_ == nullptr) return;
  SetColorCorrectionMatrix(correction_.get(), matrix);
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
                     static_cast<std::int32_t>(viewPort.SizeY), debayerMode_)
             ? TGrabResult::Drawn
             : TGrabResult::NotDrawn;
}

// An outlet may open a modal window (a message that a frame file could not
// be written), whose event loop renders the next live frames into the same
// buffers before the outlet returns. This frame's remaining steps are then
// left to those newer frames: they have drawn their own pictures and served
// the requests and histograms since.
bool TLiveRender::RenderFrame(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                              std::int32_t width, std::int32_t height, std::int32_t mode) {
  if (!AcceptFrame(code, raw, bytes, width, height)) return false;
  const std::uint64_t render = ++renders_;
  TRenderFrame frame = Decode(code, raw, bytes, width, height);
  Measure(frame, render);
  if (Superseded(render)) return true;
  DemosaicFrame(frame, mode, Buffers());
  // A size the demosaic refuses leaves the older picture in Image24: it is
  // drawn again as it stands (not corrected twice), and it is not this
  // frame's, so no request is served with it; they wait for a frame drawn.
  const bool made = PictureMade(frame);
  if (made) Correct(frame);
  FillTopDownHeader(displayBitmapInfo_.bmiHeader, frame.width, frame.height, frame.pictureBits);
  Present(frame);
  if (!made) return false;
  ServeRequests(frame, render);
  ++frameCount_;
  QCoreApplication::processEvents();
  return true;
}

// The stream's bytes as 8-bit samples (Pixels8) and, for the packed
// formats, as 16-bit samples (Pixels16) mapped through the display lookup.
TRenderFrame TLiveRender::Decode(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                                 std::int32_t width, std::int32_t height) {
  TRenderFrame frame;
  UnpackFrame(code, raw, bytes, width, height, Buffers(), frame);
  MapFrameTo8Bit(frame, {lut10_, lut12_}, Buffers());
  return frame;
}

// The RAW histogram and a pending white balance read the undemosaiced samples.
void TLiveRender::Measure(const TRenderFrame& frame, std::uint64_t render) {
  if (rawHistogramOn_) Hand(outlets_.rawHistogram, frame);
  if (TakeRequest(whiteBalancePending_, render)) Hand(outlets_.whiteBalance, frame);
}

void TLiveRender::Correct(const TRenderFrame& frame) {
  if (frame.pictureBits == 24 && ActiveCorrection() != nullptr)
    ApplyColorCorrection(ActiveCorrection(), Image24(), frame.width, frame.height);
}

// Hands the picture on, sized for the zoom.
void TLiveRender::Present(const TRenderFrame& frame) {
  const TZoomStep& zoom = ZoomStepOfCode(zoom_);
  Hand(outlets_.present, frame, zoom.Extent(frame.width), zoom.Extent(frame.height));
}

// The user's requests that wait for a frame: copy, save, the correction
// tool, and the RGB histogram. One whose outlet let newer frames render
// leaves the rest to them.
void TLiveRender::ServeRequests(const TRenderFrame& frame, std::uint64_t render) {
  if (TakeRequest(copyPending_, render)) {
    WidenGreyPicture(frame, Buffers(), displayBitmapInfo_.bmiHeader);
    Hand(outlets_.copy, frame.width, frame.height, Image24(), displayBitmapInfo_);
  }
  if (TakeRequest(savePending_, render)) {
    WidenGreyPicture(frame, Buffers(), displayBitmapInfo_.bmiHeader);
    Hand(outlets_.save, frame.width, frame.height, Image24());
  }
  // A grey picture is not handed to the tool: the request is dropped.
  if (TakeRequest(correctionToolPending_, render) && frame.pictureBits == 24)
    Hand(outlets_.correctionTool, frame.width, frame.height, Image24());
  if (rgbHistogramOn_ && !Superseded(render)) Hand(outlets_.rgbHistogram, frame);
}
