// The live picture: the buffers a frame is decoded, demosaiced and drawn
// from, the picture settings (display tables, demosaicing mode, zoom, colour
// correction) and the requests that the next rendered frame serves.
//
// One TLiveRender belongs to the controller. Live video, the AVI capture loop
// and the RAW preview all render through it, in the GUI thread. What a frame
// hands on (the drawn picture, the histograms, the white balance, the copy,
// the saved file, the correction tool) goes out through the outlets its
// owner sets, so the render knows no form and no controller.
//
// An outlet may open a modal window whose event loop renders the next frames
// before the outlet returns; the older frame then stops where it was.
#ifndef APP_LIVERENDER_H
#define APP_LIVERENDER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "APP/camera/Camera.h"
#include "common/BitmapInfo.h"
#include "common/FrameBuffers.h"
#include "common/RenderCore.h"
#include "imaging/colorcorrection_ptr.h"

// The frame buffers, about 35 MB: allocated once with their render, kept off
// the stack, and zeroed as pages the system hands over untouched, so that
// memory is taken only as frames fill them.
struct TLiveBuffers {
  // Live frames as the camera delivers them.
  std::uint8_t FrameBuffer[FrameBufferSize];
  // Unpacked 10- and 12-bit samples.
  std::uint16_t Pixels16[Pixels16Count];
  // 8-bit samples for demosaicing.
  std::uint8_t Pixels8[FrameBufferSize];
  // The 24-bit picture (B, G, R) that demosaicing writes.
  std::uint8_t Image24[Image24Size];
};
static_assert(std::is_trivial_v<TLiveBuffers>, "allocated and freed as plain memory");

// Where a rendered frame goes besides the screen. Each outlet may be empty;
// the request it would serve is then only cleared.
struct TRenderOutlets {
  // The picture drawn at drawnWidth x drawnHeight.
  std::function<void(const TRenderFrame& frame, int drawnWidth, int drawnHeight)> present;
  // The undemosaiced samples (RAW histogram) and the drawn picture (RGB
  // histogram), while their window is on.
  std::function<void(const TRenderFrame& frame)> rawHistogram;
  std::function<void(const TRenderFrame& frame)> rgbHistogram;
  // The one-shot white balance on the undemosaiced samples.
  std::function<void(const TRenderFrame& frame)> whiteBalance;
  // The 24-bit picture (Image24) to the clipboard, to a frame file, and to
  // the colour-correction tool.
  std::function<void(int width, int height, const std::uint8_t* picture, const TBitmapInfo& info)>
      copy;
  std::function<void(int width, int height, const std::uint8_t* picture)> save;
  std::function<void(int width, int height, const std::uint8_t* picture)> correctionTool;
};

// What one grab came to.
enum class TGrabResult { StreamOff, NoFrame, NotDrawn, Drawn };

class TLiveRender {
 public:
  // Allocates the buffers and writes the grey display palette.
  TLiveRender();
  TLiveRender(const TLiveRender&) = delete;
  TLiveRender& operator=(const TLiveRender&) = delete;

  // Fills the display tables: 10-bit i -> i / 4, 12-bit i -> i >> 4.
  void FillDisplayTables();

  // One live frame from the camera into FrameBuffer, rendered in DebayerMode.
  TGrabResult GrabFrame(TCamera& camera);
  // The frame (as the camera delivered it) decoded by its stream code,
  // demosaiced by mode, corrected, drawn and handed to the waiting
  // requests; false when it is not drawn (unknown code, a size outside the
  // sensor, too few bytes, a size the mode's demosaic refuses).
  bool RenderFrame(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                   std::int32_t width, std::int32_t height, std::int32_t mode);

  // Where rendered frames go, set by the render's owner.
  void SetOutlets(TRenderOutlets outlets) { outlets_ = std::move(outlets); }
  const TRenderOutlets& Outlets() const { return outlets_; }

  // --- Requests the next rendered frame serves ------------------------------
  void RequestCopy() { copyPending_ = true; }
  void RequestSave() { savePending_ = true; }
  void RequestWhiteBalance() { whiteBalancePending_ = true; }
  void RequestCorrectionTool() { correctionToolPending_ = true; }
  // Drops every waiting request and switches both histogram feeds off.
  void ResetRequests();
  bool CopyPending() const { return copyPending_; }
  bool SavePending() const { return savePending_; }
  bool WhiteBalancePending() const { return whiteBalancePending_; }
  bool CorrectionToolPending() const { return correctionToolPending_; }

  // The histogram feeds: every rendered frame goes to the window while on.
  void SetRGBHistogramOn(bool on) { rgbHistogramOn_ = on; }
  void SetRAWHistogramOn(bool on) { rawHistogramOn_ = on; }
  bool RGBHistogramOn() const { return rgbHistogramOn_; }
  bool RAWHistogramOn() const { return rawHistogramOn_; }

  // --- Picture settings -------------------------------------------------------
  // A mode outside the demosaic families shows the samples themselves.
  void SetDebayerMode(std::int32_t mode);
  std::int32_t DebayerMode() const { return debayerMode_; }
  // A zoom code outside the zoom steps draws the picture at its own size.
  void SetZoom(std::int32_t code);
  std::int32_t Zoom() const { return zoom_; }
  const std::uint8_t* LUT10() const { return lut10_; }
  const std::uint8_t* LUT12() const { return lut12_; }

  // --- Colour correction ------------------------------------------------------
  // The correction object (none: nothing is ever corrected), switched off.
  void SetCorrectionObject(ColorCorrectionPtr correction);
  ColorCorrection* ColorCorrectionObject() const { return correction_.get(); }
  // The correction of the picture: 0 none, 1 gains and HSL, 2 the colour
  // matrix; any other kind switches it off as 0 does.
  void SetImageCorrection(std::int32_t kind);
  void SetHSLCorrection(double hue, double saturation, double lightness);
  // matrix: twelve doubles, four rows (red, green, blue, constant) of
  // three. Switches the matrix correction on; without an object nothing
  // changes.
  void SetCorrectionMatrix(const double* matrix);
  // The correction rendering applies: the object while the correction is
  // on, null while off.
  ColorCorrection* ActiveCorrection() const { return correctionOn_ ? correction_.get() : nullptr; }

  // --- Frames -------------------------------------------------------------------
  // Frames rendered since the count was last reset (live video's start).
  std::int32_t FrameCount() const { return frameCount_; }
  void ResetFrameCount() { frameCount_ = 0; }

  // The buffers, by their names (fixed for the render's life). Captures
  // read frames into FrameBuffer and store the picture in Image24.
  std::uint8_t* FrameBuffer() const { return buffers_->FrameBuffer; }
  std::uint16_t* Pixels16() const { return buffers_->Pixels16; }
  std::uint8_t* Pixels8() const { return buffers_->Pixels8; }
  std::uint8_t* Image24() const { return buffers_->Image24; }
  // Header rewritten by every rendered frame; the grey palette is written
  // once, when the render is created.
  const TBitmapInfo& DisplayBitmapInfo() const { return displayBitmapInfo_; }

 private:
  struct TFreeBuffers {
    void operator()(TLiveBuffers* buffers) const;
  };

  TRenderBuffers Buffers() const { return {Pixels16(), Pixels8(), Image24()}; }
  TRenderFrame Decode(std::uint32_t code, const std::uint8_t* raw, std::uint32_t bytes,
                      std::int32_t width, std::int32_t height);
  void Measure(const TRenderFrame& frame, std::uint64_t render);
  void Correct(const TRenderFrame& frame);
  void Present(const TRenderFrame& frame);
  void ServeRequests(const TRenderFrame& frame, std::uint64_t render);
  // Whether frames were rendered since the render numbered `render` began
  // (inside one of its outlets).
  bool Superseded(std::uint64_t render) const { return renders_ != render; }
  // Whether the render numbered `render` serves a pending request: it is
  // pending and no newer frame rendered meanwhile. A served one is no longer
  // pending.
  bool TakeRequest(bool& pending, std::uint64_t render) {
    if (!pending || Superseded(render)) return false;
    pending = false;
    return true;
  }

  std::unique_ptr<TLiveBuffers, TFreeBuffers> buffers_;
  TBitmapInfo displayBitmapInfo_{};
  TRenderOutlets outlets_;
  // Renders begun so far: each render's number.
  std::uint64_t renders_ = 0;
  std::int32_t frameCount_ = 0;

  std::uint8_t lut10_[1024] = {};
  std::uint8_t lut12_[4096] = {};
  std::int32_t debayerMode_ = 0;
  std::int32_t zoom_ = 1;
  ColorCorrectionPtr correction_;
  bool correctionOn_ = false;

  bool savePending_ = false;
  bool copyPending_ = false;
  bool whiteBalancePending_ = false;
  bool correctionToolPending_ = false;
  bool rgbHistogramOn_ = false;
  bool rawHistogramOn_ = false;
};

#endif
