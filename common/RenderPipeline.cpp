#include "common/RenderPipeline.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/Zoom.h"

#if defined(__SANITIZE_ADDRESS__)
#define QDV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDV_ASAN 1
#endif
#endif
#if QDV_ASAN
#include <sanitizer/asan_interface.h>
#endif
#include "imaging.h"

namespace {

// Marks the guards between the buffers out of bounds for the address
// sanitizer, or in bounds again before the store is freed; nothing in other
// builds.
void GuardStore([[maybe_unused]] TRenderStore* store, [[maybe_unused]] bool on) {
#if QDV_ASAN
  for (std::uint8_t* guard : {store->Guard1, store->Guard2, store->Guard3}) {
    if (on)
      ASAN_POISON_MEMORY_REGION(guard, TRenderStore::GuardBytes);
    else
      ASAN_UNPOISON_MEMORY_REGION(guard, TRenderStore::GuardBytes);
  }
#endif
}

// The store zeroed: calloc takes fresh pages, which the system zeroes when
// they are first touched, instead of writing 35 MB of zeros.
TRenderStore* AllocateStore() {
  void* memory = std::calloc(1, sizeof(TRenderStore));
  if (memory == nullptr) throw std::bad_alloc();
  auto* store = static_cast<TRenderStore*>(memory);
  GuardStore(store, true);
  return store;
}

// Calls an outlet when it is set.
template <class Outlet, class... Args>
void Hand(const Outlet& outlet, Args&&... args) {
  if (outlet) outlet(std::forward<Args>(args)...);
}
}  // namespace

int DrawnExtent(std::int64_t extent, std::int32_t zoom) {
  const std::int64_t drawn = ZoomStepOfCode(zoom).Extent(extent);
  return static_cast<int>(std::clamp<std::int64_t>(drawn, 0, QWIDGETSIZE_MAX));
}

void TRenderPipeline::TFreeStore::operator()(TRenderStore* store) const {
  GuardStore(store, false);
  std::free(store);
}

TRenderPipeline::TRenderPipeline() : store_(AllocateStore()) {
  DefaultDisplayTables();
  FillGreyPalette(bitmapInfo_);
}

// Buffer by buffer: the guards between them are not to be touched.
void TRenderPipeline::ClearBuffers() {
  std::memset(FrameBuffer(), 0, sizeof store_->FrameBuffer);
  std::memset(Pixels16(), 0, sizeof store_->Pixels16);
  std::memset(Pixels8(), 0, sizeof store_->Pixels8);
  std::memset(Image24(), 0, sizeof store_->Image24);
}

bool TRenderPipeline::FitsBuffers(std::uint32_t format, std::int32_t width, std::int32_t height) {
  const StreamFormatInfo* info = FindStreamFormat(format);
  if (info == nullptr || width < 0 || height < 0) return false;
  const std::uint64_t limit = info->unpack != nullptr ? Pixels16Count : FrameBufferSize;
  return std::uint64_t(width) * std::uint64_t(height) <= limit;
}

void TRenderPipeline::DefaultDisplayTables() {
  FillDisplayTables([](int bits, std::span<std::uint8_t> table) {
    for (std::size_t i = 0; i < table.size(); ++i)
      table[i] = static_cast<std::uint8_t>(i >> (bits - 8));
  });
}

void TRenderPipeline::NewCorrection() { correction_ = MakeColorCorrection(); }

void TRenderPipeline::FreeCorrection() {
  correction_.reset();
  correctionOn_ = false;
}

bool TRenderPipeline::TakeRequest(TRenderRequest request, std::uint64_t render) {
  if (!Pending(request) || Superseded(render)) return false;
  Withdraw(request);
  return true;
}

TRenderOutcome TRenderPipeline::Render(const TRenderInput& input) { return Render(input, mode_); }

// A size the demosaic refuses leaves the older picture in Image24: it is
// drawn again as it stands (not corrected twice), and it is not this
// frame's, so no request is served with it; they wait for a frame drawn.
TRenderOutcome TRenderPipeline::Render(const TRenderInput& input, std::int32_t mode) {
  if (!FitsBuffers(input.format, input.width, input.height)) return TRenderOutcome::Refused;
  const std::uint64_t render = ++renders_;
  TRenderFrame frame;
  if (!Decode(input, frame, render)) return TRenderOutcome::Refused;
  Measure(frame, render);
  if (Superseded(render)) return TRenderOutcome::Superseded;
  DemosaicFrame(frame, mode, Buffers());
  const bool made = PictureMade(frame);
  if (made) Correct(frame, render);
  FillTopDownHeader(bitmapInfo_.bmiHeader, frame.width, frame.height, frame.pictureBits);
  Present(frame);
  if (!made) return TRenderOutcome::NoPicture;
  drawn_ = frame;
  ServeRequests(frame, render);
  return TRenderOutcome::Drawn;
}

// The stream's bytes as 8-bit samples (Pixels8) and, for the wide formats,
// as unpacked samples (Pixels16) that the RAW steps see before the display
// table of their depth maps them.
bool TRenderPipeline::Decode(const TRenderInput& input, TRenderFrame& frame, std::uint64_t render) {
  if (!UnpackFrame(input.format, input.bytes, input.byteCount, input.width, input.height, Buffers(),
                   frame))
    return false;
  if (display_.Has(frame.rawBits)) {
    RAWSteps(frame, render);
    MapFrameTo8Bit(frame, display_.Table(frame.rawBits), Buffers());
  }
  return true;
}

void TRenderPipeline::RAWSteps(const TRenderFrame& frame, std::uint64_t render) {
  if (TakeRequest(TRenderRequest::RAWWhiteBalance, render))
    Hand(Outlets.rawWhiteBalance, frame, Pixels16());
  Hand(Outlets.rawSteps, frame, Pixels16());
}

// What reads the undemosaiced samples: the RAW histogram, a white balance.
void TRenderPipeline::Measure(const TRenderFrame& frame, std::uint64_t render) {
  Hand(Outlets.measure, frame);
  if (TakeRequest(TRenderRequest::WhiteBalance, render)) Hand(Outlets.whiteBalance, frame);
}

// A white balance of the picture asked for a grey one is dropped.
void TRenderPipeline::Correct(const TRenderFrame& frame, std::uint64_t render) {
  if (frame.pictureBits != 24) {
    TakeRequest(TRenderRequest::PictureWhiteBalance, render);
    return;
  }
  if (TakeRequest(TRenderRequest::PictureWhiteBalance, render))
    Hand(Outlets.pictureWhiteBalance, frame, Image24());
  if (ActiveCorrection() != nullptr)
    ApplyColorCorrection(ActiveCorrection(), Image24(), frame.width, frame.height);
}

void TRenderPipeline::Present(const TRenderFrame& frame) {
  Hand(Outlets.present, frame, DrawnExtent(frame.width, zoom_), DrawnExtent(frame.height, zoom_));
}

// The requests that wait for a picture, then what follows every frame. One
// whose outlet let newer frames render leaves the rest to them.
void TRenderPipeline::ServeRequests(const TRenderFrame& frame, std::uint64_t render) {
  if (TakeRequest(TRenderRequest::Copy, render)) {
    WidenGreyPicture(frame, Buffers(), bitmapInfo_.bmiHeader);
    Hand(Outlets.copy, frame.width, frame.height, Image24(), bitmapInfo_);
  }
  if (TakeRequest(TRenderRequest::Save, render)) {
    WidenGreyPicture(frame, Buffers(), bitmapInfo_.bmiHeader);
    Hand(Outlets.save, frame.width, frame.height, Image24());
  }
  // A grey picture is not handed to the tool: the request is dropped.
  if (TakeRequest(TRenderRequest::CorrectionTool, render) && frame.pictureBits == 24)
    Hand(Outlets.correctionTool, frame.width, frame.height, Image24());
  if (!Superseded(render)) Hand(Outlets.drawn, frame);
}
