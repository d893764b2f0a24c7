// The live picture: the camera application's face of the render pipeline
// (common/RenderPipeline.h), which owns the buffers a frame is decoded,
// demosaiced and drawn from, the picture settings (display tables,
// demosaicing mode, zoom, colour correction) and the requests that the next
// rendered frame serves. The live render adds what is the application's
// own: which frames it accepts, the histogram feeds, the frame count, and
// the GUI's messages processed after each frame drawn.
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
#include <span>
#include <utility>

#include "APP/camera/Camera.h"
#include "common/BitmapInfo.h"
#include "common/RenderPipeline.h"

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
  // The pipeline with its buffers, default display tables and the grey
  // display palette; no correction object yet.
  TLiveRender();
  TLiveRender(const TLiveRender&) = delete;
  TLiveRender& operator=(const TLiveRender&) = delete;

  // The display tables that show a sample's top 8 bits.
  void FillDisplayTables() { pipeline_.DefaultDisplayTables(); }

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
  void RequestCopy() { pipeline_.Request(TRenderRequest::Copy); }
  void RequestSave() { pipeline_.Request(TRenderRequest::Save); }
  void RequestWhiteBalance() { pipeline_.Request(TRenderRequest::WhiteBalance); }
  void RequestCorrectionTool() { pipeline_.Request(TRenderRequest::CorrectionTool); }
  // Drops every waiting request and switches both histogram feeds off.
  void ResetRequests();
  bool CopyPending() const { return pipeline_.Pending(TRenderRequest::Copy); }
  bool SavePending() const { return pipeline_.Pending(TRenderRequest::Save); }
  bool WhiteBalancePending() const { return pipeline_.Pending(TRenderRequest::WhiteBalance); }
  bool CorrectionToolPending() const { return pipeline_.Pending(TRenderRequest::CorrectionTool); }

  // The histogram feeds: every rendered frame goes to the window while on.
  void SetRGBHistogramOn(bool on) { rgbHistogramOn_ = on; }
  void SetRAWHistogramOn(bool on) { rawHistogramOn_ = on; }
  bool RGBHistogramOn() const { return rgbHistogramOn_; }
  bool RAWHistogramOn() const { return rawHistogramOn_; }

  // --- Picture settings -------------------------------------------------------
  // A mode outside the demosaic families shows the samples themselves.
  void SetDebayerMode(std::int32_t mode);
  std::int32_t DebayerMode() const { return pipeline_.Mode(); }
  // A zoom code outside the zoom steps draws the picture at its own size.
  void SetZoom(std::int32_t code);
  std::int32_t Zoom() const { return pipeline_.Zoom(); }
  // The display table of frames of `bits`: DisplayTable(10) and
  // DisplayTable(12) are the 10- and 12-bit lookups (LUT10, LUT12), keyed
  // by the stream format's depth; empty for 8 bits.
  std::span<const std::uint8_t> DisplayTable(int bits) { return pipeline_.DisplayTable(bits); }

  // --- Colour correction ------------------------------------------------------
  // A new correction object, switched off; FreeCorrection frees it.
  void NewCorrection() { pipeline_.NewCorrection(); }
  void FreeCorrection() { pipeline_.FreeCorrection(); }
  ColorCorrection* ColorCorrectionObject() const { return pipeline_.Correction(); }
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
  ColorCorrection* ActiveCorrection() const { return pipeline_.ActiveCorrection(); }

  // --- Frames -------------------------------------------------------------------
  // Frames rendered since the count was last reset (live video's start).
  std::int32_t FrameCount() const { return frameCount_; }
  void ResetFrameCount() { frameCount_ = 0; }

  // The buffers, by their names (fixed for the render's life). Captures
  // read frames into FrameBuffer and store the picture in Image24.
  std::uint8_t* FrameBuffer() const { return pipeline_.FrameBuffer(); }
  std::uint16_t* Pixels16() const { return pipeline_.Pixels16(); }
  std::uint8_t* Pixels8() const { return pipeline_.Pixels8(); }
  std::uint8_t* Image24() const { return pipeline_.Image24(); }
  // Header of the picture presented last; the grey palette is written once,
  // when the render is created.
  const TBitmapInfo& DisplayBitmapInfo() const { return pipeline_.BitmapInfo(); }

 private:
  void ConnectPipeline();

  TRenderPipeline pipeline_;
  TRenderOutlets outlets_;
  std::int32_t frameCount_ = 0;
  bool rgbHistogramOn_ = false;
  bool rawHistogramOn_ = false;
};

#endif
