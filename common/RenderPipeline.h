// The render pipeline both programs draw through: it owns the frame buffers
// (one allocation), the display tables (one per stream depth), the display
// mode, the zoom, the colour correction and the requests the next drawn
// frame serves, and runs one frame through the named steps
//
//   decode -> RAW steps -> measure -> demosaic -> correct -> present -> serve
//
// What is a program's own plugs in through the outlets: the viewer's RAW
// steps (per-channel curves, RAW white balance), the camera application's
// histograms, copy, save and correction tool, each program's way to draw.
//
// An outlet may open a modal window whose event loop renders newer frames
// through the same pipeline before the outlet returns. The older frame then
// stops where it was: the newer ones have drawn their pictures and served
// the requests since, and the buffers hold their samples now.
#ifndef COMMON_RENDERPIPELINE_H
#define COMMON_RENDERPIPELINE_H

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>

#include "common/BitmapInfo.h"
#include "common/DepthTables.h"
#include "common/FrameBuffers.h"
#include "common/RenderCore.h"
#include "imaging/colorcorrection_ptr.h"

// The frame buffers, about 35 MB: allocated once with their pipeline, kept
// off the stack, and zeroed as pages the system hands over untouched, so
// that memory is taken only as frames fill them. A guard lies between each
// two buffers: the sanitizer builds mark it out of bounds, so a step that
// runs past its buffer is reported instead of writing into the next one.
struct TRenderStore {
  static constexpr std::size_t GuardBytes = 4096;
  // A frame as the camera delivers it or a RAW file's record holds it.
  std::uint8_t FrameBuffer[FrameBufferSize];
  std::uint8_t Guard1[GuardBytes];
  // Unpacked 10- and 12-bit samples.
  std::uint16_t Pixels16[Pixels16Count];
  std::uint8_t Guard2[GuardBytes];
  // 8-bit samples for demosaicing.
  std::uint8_t Pixels8[FrameBufferSize];
  std::uint8_t Guard3[GuardBytes];
  // The 24-bit picture (B, G, R) that demosaicing writes.
  std::uint8_t Image24[Image24Size];
};
static_assert(std::is_trivial_v<TRenderStore>, "allocated and freed as plain memory");
static_assert(offsetof(TRenderStore, Guard1) == FrameBufferSize &&
                  offsetof(TRenderStore, Pixels8) % 8 == 0 &&
                  offsetof(TRenderStore, Image24) % 8 == 0,
              "no padding hides between a buffer and its guard");

// What waits for the next frame drawn. Each is served once, by the first
// render that reaches its step and is not superseded meanwhile.
enum class TRenderRequest {
  Copy,                 // the picture to the clipboard
  Save,                 // the picture to a frame file
  WhiteBalance,         // gains from the undemosaiced samples
  RAWWhiteBalance,      // gains from a wide frame's unpacked samples
  PictureWhiteBalance,  // gains from the colour picture, before correction
  CorrectionTool,       // the colour picture to the correction tool
  Count
};

// Where a frame goes on its way. Each outlet may be empty; the request it
// would serve is then only cleared.
struct TPipelineOutlets {
  using PictureOutlet = std::function<void(int width, int height, const std::uint8_t* picture)>;
  // RAW steps, on a wide frame's unpacked samples before the display table
  // maps them: a pending RAW white balance, then the steps that rewrite the
  // samples in place.
  std::function<void(const TRenderFrame& frame, std::uint16_t* samples)> rawWhiteBalance;
  std::function<void(const TRenderFrame& frame, std::uint16_t* samples)> rawSteps;
  // Measure, on the undemosaiced samples: every frame, and a pending white
  // balance.
  std::function<void(const TRenderFrame& frame)> measure;
  std::function<void(const TRenderFrame& frame)> whiteBalance;
  // Correct: a pending white balance of the colour picture (Image24), before
  // the correction acts on it.
  std::function<void(const TRenderFrame& frame, std::uint8_t* picture)> pictureWhiteBalance;
  // Present: the picture drawn at drawnWidth x drawnHeight.
  std::function<void(const TRenderFrame& frame, int drawnWidth, int drawnHeight)> present;
  // Serve: the 24-bit picture (grey widened) to the clipboard and to a frame
  // file; a colour picture to the correction tool; then the drawn picture to
  // whatever follows every frame (the RGB histogram).
  std::function<void(int width, int height, const std::uint8_t* picture, const TBitmapInfo& info)>
      copy;
  PictureOutlet save;
  PictureOutlet correctionTool;
  std::function<void(const TRenderFrame& frame)> drawn;
};

// One frame's bytes as they reach the pipeline.
struct TRenderInput {
  std::uint32_t format = 0;  // its stream format
  const std::uint8_t* bytes = nullptr;
  std::uint32_t byteCount = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A picture side of `extent` pixels as drawn at a zoom code (a code without
// a step draws at 100 %); never beyond Qt's largest widget.
int DrawnExtent(std::int64_t extent, std::int32_t zoom);

// What a render came to.
enum class TRenderOutcome {
  Refused,     // no decoder, too few bytes, or a size beyond the buffers
  NoPicture,   // the mode makes no picture of that size: the old one was drawn again
  Superseded,  // left before it was drawn to a newer frame that an outlet let render
  Drawn,       // drawn (its later outlets may have left the rest to a newer frame)
};

class TRenderPipeline {
 public:
  // Allocates the buffers, fills the default display tables and the grey
  // palette; no correction object yet.
  TRenderPipeline();
  TRenderPipeline(const TRenderPipeline&) = delete;
  TRenderPipeline& operator=(const TRenderPipeline&) = delete;

  // Runs one frame through the steps in the pipeline's mode, or in `mode`.
  TRenderOutcome Render(const TRenderInput& input);
  TRenderOutcome Render(const TRenderInput& input, std::int32_t mode);

  TPipelineOutlets Outlets;

  // --- Buffers (fixed for the pipeline's life) ------------------------------
  std::uint8_t* FrameBuffer() const { return store_->FrameBuffer; }
  std::uint16_t* Pixels16() const { return store_->Pixels16; }
  std::uint8_t* Pixels8() const { return store_->Pixels8; }
  std::uint8_t* Image24() const { return store_->Image24; }
  // Every buffer zeroed: nothing of an earlier frame can be drawn again.
  void ClearBuffers();
  // Whether a width x height frame of a format fits the buffers in every
  // step: wide samples are unpacked into Pixels16, which holds half as
  // many as the 8-bit buffers. A format without a decoder fits nothing.
  static bool FitsBuffers(std::uint32_t format, std::int32_t width, std::int32_t height);
  // The header of the picture presented last (the grey palette behind it).
  const TBitmapInfo& BitmapInfo() const { return bitmapInfo_; }
  // The frame drawn last, as it was handed to the outlets: its picture
  // stays in the buffers until the next render.
  const TRenderFrame& DrawnFrame() const { return drawn_; }

  // --- Display tables: an 8-bit value for each sample of a wide depth -------
  std::span<std::uint8_t> DisplayTable(int bits) { return display_.Table(bits); }
  // fill(bits, table) for each depth's table.
  template <class Fill>
  void FillDisplayTables(Fill fill) {
    display_.ForEach([&](int bits, int, std::span<std::uint8_t> table) { fill(bits, table); });
  }
  // The tables that show a sample's top 8 bits (i >> (bits - 8)).
  void DefaultDisplayTables();

  // --- Mode and zoom ------------------------------------------------------------
  // The display mode as set (one outside the demosaic families draws grey).
  std::int32_t Mode() const { return mode_; }
  void SetMode(std::int32_t mode) { mode_ = mode; }
  // The zoom code pictures are drawn at (a code without a step draws at 100 %).
  std::int32_t Zoom() const { return zoom_; }
  void SetZoom(std::int32_t code) { zoom_ = code; }

  // --- Colour correction --------------------------------------------------------
  // The correction object, whose settings its owner sets; null before
  // NewCorrection and after FreeCorrection.
  ColorCorrection* Correction() const { return correction_.get(); }
  void NewCorrection();
  void FreeCorrection();
  bool CorrectionOn() const { return correctionOn_; }
  void SetCorrectionOn(bool on) { correctionOn_ = on; }
  // What corrects the colour pictures: the object while the correction is
  // on, otherwise null.
  ColorCorrection* ActiveCorrection() const { return correctionOn_ ? correction_.get() : nullptr; }

  // --- Requests ------------------------------------------------------------------
  void Request(TRenderRequest request) { pending_.set(Index(request)); }
  // A request taken back before a frame served it.
  void Withdraw(TRenderRequest request) { pending_.reset(Index(request)); }
  bool Pending(TRenderRequest request) const { return pending_.test(Index(request)); }
  void ResetRequests() { pending_.reset(); }

 private:
  struct TFreeStore {
    void operator()(TRenderStore* store) const;
  };
  static std::size_t Index(TRenderRequest request) { return static_cast<std::size_t>(request); }
  TRenderBuffers Buffers() const { return {Pixels16(), Pixels8(), Image24()}; }

  // The steps.
  bool Decode(const TRenderInput& input, TRenderFrame& frame, std::uint64_t render);
  void RAWSteps(const TRenderFrame& frame, std::uint64_t render);
  void Measure(const TRenderFrame& frame, std::uint64_t render);
  void Correct(const TRenderFrame& frame, std::uint64_t render);
  void Present(const TRenderFrame& frame);
  void ServeRequests(const TRenderFrame& frame, std::uint64_t render);

  // Whether frames were rendered since the render numbered `render` began
  // (inside one of its outlets).
  bool Superseded(std::uint64_t render) const { return renders_ != render; }
  // Whether the render numbered `render` serves a request: it is pending and
  // no newer frame rendered meanwhile. A served one is no longer pending.
  bool TakeRequest(TRenderRequest request, std::uint64_t render);

  std::unique_ptr<TRenderStore, TFreeStore> store_;
  TDepthTables<std::uint8_t> display_;
  TBitmapInfo bitmapInfo_{};
  std::int32_t mode_ = 0;
  std::int32_t zoom_ = 1;
  ColorCorrectionPtr correction_;
  bool correctionOn_ = false;
  TRenderFrame drawn_;
  std::bitset<static_cast<std::size_t>(TRenderRequest::Count)> pending_;
  // Renders begun so far: each render's number.
  std::uint64_t renders_ = 0;
};

#endif
