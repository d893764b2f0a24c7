// The shared render pipeline alone, through outlets that record what each
// step hands on: a 16 x 4 frame of known samples in grey, colour and half
// size, at 8, 10 and 12 bits; the requests served once, by a frame drawn
// only; and a frame that an outlet supersedes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/RenderPipeline.h"
#include "common/Zoom.h"
#include "common/tests/PackedFrames.h"
#include "imaging.h"

namespace {

constexpr int W = 16;
constexpr int H = 4;
constexpr int N = W * H;

std::uint16_t Sample(int i, int bits) {
  return static_cast<std::uint16_t>((i * 37 + 5) % (1 << bits));
}

struct Frame {
  std::uint32_t format;
  int bits;
  std::vector<std::uint16_t> samples;  // at the stream's depth
  std::vector<std::uint8_t> bytes;
  TRenderInput input() const {
    return {format, bytes.data(), static_cast<std::uint32_t>(bytes.size()), W, H};
  }
};

Frame MakeFrame(std::uint32_t format) {
  Frame f{format, FindStreamFormat(format)->bitsPerSample, {}, {}};
  for (int i = 0; i < N; ++i) f.samples.push_back(Sample(i, f.bits));
  if (f.bits == 10) f.bytes = Pack10(f.samples);
  if (f.bits == 12) f.bytes = Pack12(f.samples);
  if (f.bits == 8) f.bytes.assign(f.samples.begin(), f.samples.end());
  return f;
}

// Display tables unlike a plain shift, one per depth, so a table of the
// wrong depth shows.
void FillMarkedTables(TRenderPipeline& pipeline) {
  pipeline.FillDisplayTables([](int bits, std::span<std::uint8_t> table) {
    for (std::size_t i = 0; i < table.size(); ++i)
      table[i] = static_cast<std::uint8_t>((i >> (bits - 8)) ^ (bits == 10 ? 0x0F : 0xF0));
  });
}

// Every outlet set, each writing its name to the log.
struct Recorder {
  std::vector<std::string> log;
  std::vector<std::uint16_t> rawSeen;
  std::vector<std::uint8_t> measured, presented;
  int drawnWidth = 0, drawnHeight = 0, pictureBits = 0, copyBits = 0;

  void Attach(TRenderPipeline& p) {
    p.Outlets.rawWhiteBalance = [this](const TRenderFrame&, std::uint16_t*) {
      log.push_back("rawWhiteBalance");
    };
    p.Outlets.rawSteps = [this](const TRenderFrame& f, std::uint16_t* samples) {
      log.push_back("rawSteps");
      rawSeen.assign(samples, samples + f.width * f.height);
      samples[0] = 0;  // an edit the display table must see
    };
    p.Outlets.measure = [this](const TRenderFrame& f) {
      log.push_back("measure");
      measured.assign(f.samples, f.samples + f.width * f.height);
    };
    p.Outlets.whiteBalance = [this](const TRenderFrame&) { log.push_back("whiteBalance"); };
    p.Outlets.pictureWhiteBalance = [this](const TRenderFrame&, std::uint8_t*) {
      log.push_back("pictureWhiteBalance");
    };
    p.Outlets.present = [this](const TRenderFrame& f, int w, int h) {
      log.push_back("present");
      presented.assign(f.picture, f.picture + f.width * f.height * f.pictureBits / 8);
      drawnWidth = w;
      drawnHeight = h;
      pictureBits = f.pictureBits;
    };
    p.Outlets.copy = [this](int, int, const std::uint8_t*, const TBitmapInfo& info) {
      log.push_back("copy");
      copyBits = info.bmiHeader.biBitCount;
    };
    p.Outlets.save = [this](int, int, const std::uint8_t*) { log.push_back("save"); };
    p.Outlets.correctionTool = [this](int, int, const std::uint8_t*) {
      log.push_back("correctionTool");
    };
    p.Outlets.drawn = [this](const TRenderFrame&) { log.push_back("drawn"); };
  }
};

using Log = std::vector<std::string>;

// The outlets in a log that serve a request.
Log Served(const Log& log) {
  Log served;
  for (const std::string& step : log)
    if (step != "rawSteps" && step != "measure" && step != "present" && step != "drawn")
      served.push_back(step);
  return served;
}

TEST(RenderPipeline, EachStepHandsOnWhatTheNextReads) {
  struct Case {
    std::uint32_t format;
    std::int32_t mode;
    int pictureW, pictureH, pictureBits;
  };
  const Case cases[] = {
      {STREAM_RAW8, DEBAYER_MONO, W, H, 8},
      {STREAM_RAW8, DEBAYER_BILINEAR, W, H, 24},
      {STREAM_RAW8, DEBAYER_PREVIEW, W / 2, H / 2, 24},
      {STREAM_PACKED10, DEBAYER_MONO, W, H, 8},
      {STREAM_PACKED10, DEBAYER_BILINEAR, W, H, 24},
      {STREAM_PACKED12, DEBAYER_PREVIEW, W / 2, H / 2, 24},
      {STREAM_PACKED12, DEBAYER_MONO, W, H, 8},
  };
  TRenderPipeline pipeline;
  FillMarkedTables(pipeline);
  pipeline.SetZoom(ZoomStepOfPercent(200).code);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", mode " << c.mode);
    const Frame frame = MakeFrame(c.format);
    Recorder r;
    r.Attach(pipeline);
    pipeline.SetMode(c.mode);
    ASSERT_EQ(pipeline.Render(frame.input()), TRenderOutcome::Drawn);

    const bool wide = frame.bits > 8;
    const Log steps =
        wide ? Log{"rawSteps", "measure", "present", "drawn"} : Log{"measure", "present", "drawn"};
    EXPECT_EQ(r.log, steps);
    // The RAW steps see the unpacked samples; their edit reaches the 8-bit
    // samples through the table of the frame's own depth.
    std::vector<std::uint8_t> expected8(frame.samples.begin(), frame.samples.end());
    if (wide) {
      EXPECT_EQ(r.rawSeen, frame.samples);
      std::vector<std::uint16_t> edited = frame.samples;
      edited[0] = 0;
      const std::span<const std::uint8_t> table = pipeline.DisplayTable(frame.bits);
      for (int i = 0; i < N; ++i) expected8[i] = table[edited[i]];
    }
    EXPECT_EQ(r.measured, expected8);
    // The demosaic reads those samples; the preview family draws half size.
    std::vector<std::uint8_t> picture = expected8;
    if (c.pictureBits == 24) {
      picture.assign(std::size_t{3} * N, 0);
      Debayer8Member(c.mode, DEBAYER_8TO24, BAYER_GBRG)(expected8.data(), W, H, picture.data());
      picture.resize(std::size_t{3} * c.pictureW * c.pictureH);
    }
    EXPECT_EQ(r.presented, picture);
    EXPECT_EQ(r.pictureBits, c.pictureBits);
    EXPECT_EQ(r.drawnWidth, 2 * c.pictureW);
    EXPECT_EQ(r.drawnHeight, 2 * c.pictureH);
    EXPECT_EQ(pipeline.BitmapInfo().bmiHeader.biBitCount, c.pictureBits);
    EXPECT_EQ(pipeline.DrawnFrame().width, c.pictureW);
  }
}

// Each request is served once, by the first frame drawn; what a grey
// picture cannot serve (the tool, the picture's white balance) is dropped;
// a frame refused or without a picture serves nothing and keeps them.
TEST(RenderPipeline, RequestsAreServedOnceByAFrameDrawn) {
  const TRenderRequest all[] = {TRenderRequest::Copy,
                                TRenderRequest::Save,
                                TRenderRequest::WhiteBalance,
                                TRenderRequest::RAWWhiteBalance,
                                TRenderRequest::PictureWhiteBalance,
                                TRenderRequest::CorrectionTool};
  const std::string names[] = {
      "copy", "save", "whiteBalance", "rawWhiteBalance", "pictureWhiteBalance", "correctionTool"};
  struct Case {
    const char* name;
    std::uint32_t format;
    std::int32_t mode;
    int width;  // of the frame given; 5 is odd, which the demosaic refuses
    std::uint32_t bytesShort;
    TRenderOutcome outcome;
    Log served;
    bool copyWide;
  };
  const Case cases[] = {
      {"colour 12-bit",
       STREAM_PACKED12,
       DEBAYER_BILINEAR,
       W,
       0,
       TRenderOutcome::Drawn,
       {"rawWhiteBalance", "whiteBalance", "pictureWhiteBalance", "copy", "save", "correctionTool"},
       true},
      {"grey 8-bit",
       STREAM_RAW8,
       DEBAYER_MONO,
       W,
       0,
       TRenderOutcome::Drawn,
       {"whiteBalance", "copy", "save"},
       true},
      {"too few bytes",
       STREAM_PACKED10,
       DEBAYER_BILINEAR,
       W,
       1,
       TRenderOutcome::Refused,
       {},
       false},
      {"odd width",
       STREAM_RAW8,
       DEBAYER_BILINEAR,
       5,
       0,
       TRenderOutcome::NoPicture,
       {"whiteBalance"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRenderPipeline pipeline;
    Recorder r;
    r.Attach(pipeline);
    for (TRenderRequest request : all) pipeline.Request(request);
    pipeline.SetMode(c.mode);
    const Frame frame = MakeFrame(c.format);
    TRenderInput input = frame.input();
    input.width = c.width;
    input.byteCount -= c.bytesShort;
    ASSERT_EQ(pipeline.Render(input), c.outcome);
    EXPECT_EQ(Served(r.log), c.served);
    if (c.copyWide) {
      EXPECT_EQ(r.copyBits, 24);
    }
    // What was served or dropped is no longer pending; the rest waits (a
    // RAW white balance for a wide frame).
    const bool greyDrawn = c.outcome == TRenderOutcome::Drawn && c.mode == DEBAYER_MONO;
    for (std::size_t i = 0; i < std::size(all); ++i) {
      const bool served = std::find(c.served.begin(), c.served.end(), names[i]) != c.served.end();
      const bool dropped = greyDrawn && (all[i] == TRenderRequest::CorrectionTool ||
                                         all[i] == TRenderRequest::PictureWhiteBalance);
      EXPECT_EQ(pipeline.Pending(all[i]), !served && !dropped) << names[i];
    }
    r.log.clear();
    if (c.outcome == TRenderOutcome::Drawn) {
      ASSERT_EQ(pipeline.Render(frame.input()), TRenderOutcome::Drawn);
      EXPECT_EQ(Served(r.log), Log{}) << "served twice";
    }
  }
}

// A copy outlet whose modal box lets the next frame render: the older
// frame stops there, and the newer one serves what was left.
TEST(RenderPipeline, AnOutletThatRendersANewerFrameLeavesTheRestToIt) {
  TRenderPipeline pipeline;
  Recorder r;
  r.Attach(pipeline);
  const Frame frame = MakeFrame(STREAM_RAW8);
  bool inner = false;
  pipeline.Outlets.copy = [&](int, int, const std::uint8_t*, const TBitmapInfo&) {
    r.log.push_back("copy");
    if (inner) return;
    inner = true;
    EXPECT_EQ(pipeline.Render(frame.input()), TRenderOutcome::Drawn);
  };
  pipeline.Request(TRenderRequest::Copy);
  pipeline.Request(TRenderRequest::Save);
  ASSERT_EQ(pipeline.Render(frame.input()), TRenderOutcome::Drawn);
  EXPECT_EQ(r.log, (Log{"measure", "present", "copy", "measure", "present", "save", "drawn"}));
  EXPECT_FALSE(pipeline.Pending(TRenderRequest::Save));

  // Superseded while it measures, the older frame is not drawn at all.
  r.Attach(pipeline);
  r.log.clear();
  inner = false;
  pipeline.Outlets.measure = [&](const TRenderFrame&) {
    r.log.push_back("measure");
    if (inner) return;
    inner = true;
    EXPECT_EQ(pipeline.Render(frame.input()), TRenderOutcome::Drawn);
  };
  pipeline.Request(TRenderRequest::Copy);
  ASSERT_EQ(pipeline.Render(frame.input()), TRenderOutcome::Superseded);
  EXPECT_EQ(r.log, (Log{"measure", "measure", "present", "copy", "drawn"}));
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define QDV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDV_TEST_ASAN 1
#endif
#endif

// A step that runs one byte past any buffer is reported by the sanitizer
// builds, although the next buffer lies in the same allocation.
TEST(RenderPipelineDeathTest, AStepPastABufferIsReported) {
#if QDV_TEST_ASAN
  TRenderPipeline pipeline;
  volatile std::uint8_t* pastFrame = pipeline.FrameBuffer() + FrameBufferSize;
  volatile std::uint16_t* pastPixels16 = pipeline.Pixels16() + Pixels16Count;
  volatile std::uint8_t* pastPixels8 = pipeline.Pixels8() + FrameBufferSize;
  EXPECT_DEATH(*pastFrame = 1, "use-after-poison");
  EXPECT_DEATH(*pastPixels16 = 1, "use-after-poison");
  EXPECT_DEATH(*pastPixels8 = 1, "use-after-poison");
  pipeline.ClearBuffers();  // touches no guard
#else
  GTEST_SKIP() << "only the address sanitizer sees the guards";
#endif
}

// The buffers bound a frame by what its samples unpack to: an 8-bit frame
// may hold twice the samples of a wide one.
TEST(RenderPipeline, AFrameFitsTheBuffersOfItsOwnDepth) {
  const std::int32_t width = 2048, largest8 = FrameBufferSize / width;
  const std::int32_t largest16 = Pixels16Count / width;
  struct Case {
    std::uint32_t format;
    std::int32_t height;
    bool fits;
  } const cases[] = {
      {STREAM_RAW8, largest8, true},
      {STREAM_RAW8, largest8 + 1, false},
      {STREAM_COMPRESSED8, largest8, true},
      {STREAM_PACKED12, largest16, true},
      {STREAM_PACKED12, largest16 + 1, false},
      {STREAM_PACKED10, largest16 + 1, false},
      {0, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TRenderPipeline::FitsBuffers(c.format, width, c.height), c.fits)
        << c.format << " " << c.height;
  // The largest 8-bit frame is drawn whole.
  TRenderPipeline pipeline;
  std::vector<std::uint8_t> bytes(std::size_t{width} * largest8, 7);
  EXPECT_EQ(pipeline.Render({STREAM_RAW8, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                             width, largest8}),
            TRenderOutcome::Drawn);
}
