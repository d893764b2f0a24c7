// The live render on its own, without controller or windows: what each
// outlet is handed for a frame with every request pending, and that
// requests without an outlet are only cleared.
#include <gtest/gtest.h>

#include <QSize>
#include <QStringList>

#include <vector>

#include "APP/render/LiveRender.h"
#include "APP/tests/AppTestSupport.h"

namespace {

// Both histogram feeds on and every request pending.
void RequestAll(TLiveRender& render) {
  render.SetRAWHistogramOn(true);
  render.SetRGBHistogramOn(true);
  render.RequestWhiteBalance();
  render.RequestCopy();
  render.RequestSave();
  render.RequestCorrectionTool();
}

TEST(LiveRender, EachOutletGetsItsPartOfTheFrame) {
  TestApplication();
  // 12-bit packed 8 x 4 frame: a grey picture in mode 0, 24-bit in mode 4,
  // half size in mode 7 (preview); zoom -2 halves the drawn size again.
  const std::vector<std::uint8_t> frame(8 * 4 * 3 / 2, 0x9C);
  const struct {
    std::int32_t mode;
    QStringList calls;
  } cases[] = {
      {0, {"raw 8x4/12", "wb 8x4/12", "present 8x4/8 at 4", "copy 8/24", "save 8", "rgb 8"}},
      {4,
       {"raw 8x4/12", "wb 8x4/12", "present 8x4/24 at 4", "copy 8/24", "save 8", "tool 8",
        "rgb 24"}},
      {7,
       {"raw 8x4/12", "wb 8x4/12", "present 4x2/24 at 2", "copy 4/24", "save 4", "tool 4",
        "rgb 24"}},
  };
  for (const auto& c : cases) {
    TLiveRender render;
    render.FillDisplayTables();
    render.SetZoom(-2);
    QStringList calls;
    TRenderOutlets o;
    o.rawHistogram = [&](const TRenderFrame& f) {
      calls << QStringLiteral("raw %1x%2/%3").arg(f.width).arg(f.height).arg(f.rawBits);
    };
    o.whiteBalance = [&](const TRenderFrame& f) {
      calls << QStringLiteral("wb %1x%2/%3").arg(f.width).arg(f.height).arg(f.rawBits);
    };
    o.present = [&](const TRenderFrame& f, int drawnWidth, int) {
      calls << QStringLiteral("present %1x%2/%3 at %4")
                   .arg(f.width)
                   .arg(f.height)
                   .arg(f.pictureBits)
                   .arg(drawnWidth);
    };
    o.copy = [&](int w, int, const std::uint8_t* picture, const TBitmapInfo& info) {
      EXPECT_EQ(picture, render.Image24());
      calls << QStringLiteral("copy %1/%2").arg(w).arg(info.bmiHeader.biBitCount);
    };
    o.save = [&](int w, int, const std::uint8_t*) { calls << QStringLiteral("save %1").arg(w); };
    o.correctionTool = [&](int w, int, const std::uint8_t*) {
      calls << QStringLiteral("tool %1").arg(w);
    };
    o.rgbHistogram = [&](const TRenderFrame& f) {
      calls << QStringLiteral("rgb %1").arg(f.pictureBits);
    };
    render.SetOutlets(o);
    RequestAll(render);
    ASSERT_TRUE(render.RenderFrame(2, frame.data(), static_cast<std::uint32_t>(frame.size()), 8, 4,
                                   c.mode));
    EXPECT_EQ(calls, c.calls) << c.mode;
    EXPECT_FALSE(render.WhiteBalancePending() || render.CopyPending() || render.SavePending() ||
                 render.CorrectionToolPending());
    EXPECT_EQ(render.FrameCount(), 1);

    // Without outlets the requests are still served, that is cleared.
    render.SetOutlets({});
    render.RequestCopy();
    render.RequestSave();
    render.RequestCorrectionTool();
    EXPECT_TRUE(render.RenderFrame(2, frame.data(), static_cast<std::uint32_t>(frame.size()), 8, 4,
                                   c.mode));
    EXPECT_FALSE(render.CopyPending() || render.SavePending() || render.CorrectionToolPending());
    EXPECT_EQ(render.FrameCount(), 2);
  }
}

// A frame the mode's demosaic refuses (odd sizes, or below 4 for the
// interpolating families) is no picture of its own: the requests wait,
// nothing is handed on or counted, and the next frame drawn serves them.
TEST(LiveRender, FramesWithoutAPictureServeNoRequest) {
  TestApplication();
  const std::vector<std::uint8_t> frame(64 * 64, 0x77);
  TLiveRender render;
  render.FillDisplayTables();
  QStringList calls;
  TRenderOutlets o;
  o.copy = [&](int, int, const std::uint8_t*, const TBitmapInfo&) { calls << "copy"; };
  o.save = [&](int, int, const std::uint8_t*) { calls << "save"; };
  o.correctionTool = [&](int, int, const std::uint8_t*) { calls << "tool"; };
  o.rgbHistogram = [&](const TRenderFrame&) { calls << "rgb"; };
  render.SetOutlets(o);
  render.SetRGBHistogramOn(true);
  render.RequestCopy();
  render.RequestSave();
  render.RequestCorrectionTool();
  for (std::int32_t mode = 1; mode <= 7; ++mode)
    for (const QSize size : {QSize(33, 32), QSize(32, 33), QSize(63, 63), QSize(2, 2)}) {
      if (size.width() == 2 && (mode < 4 || mode > 6)) continue;
      EXPECT_FALSE(render.RenderFrame(1, frame.data(), 64 * 64, size.width(), size.height(), mode))
          << mode << " " << size.width() << "x" << size.height();
    }
  EXPECT_EQ(calls, QStringList());
  EXPECT_EQ(render.FrameCount(), 0);
  ASSERT_TRUE(render.RenderFrame(1, frame.data(), 32 * 32, 32, 32, 1));
  EXPECT_EQ(calls, (QStringList{"copy", "save", "tool", "rgb"}));
  EXPECT_EQ(render.FrameCount(), 1);
}

// An outlet may run a modal window's event loop, which renders the next
// frame before the outlet returns: the newer frame serves what is still
// pending, and the older one hands nothing on after that outlet, not even
// requests made again while the window was open (its frame's samples and
// picture are in buffers the newer frame has filled since): those wait.
TEST(LiveRender, AnOutletThatRendersANewerFrameLeavesTheRestToIt) {
  TestApplication();
  const std::vector<std::uint8_t> frame(8 * 4 * 3 / 2, 0x9C);
  const struct {
    const char* nesting;
    QStringList calls;
  } cases[] = {
      {"raw", {"raw1", "raw2", "wb2", "present2", "copy2", "save2", "tool2", "rgb2"}},
      {"wb", {"raw1", "wb1", "raw2", "present2", "copy2", "save2", "tool2", "rgb2"}},
      {"copy", {"raw1", "wb1", "present1", "copy1", "raw2", "present2", "save2", "tool2", "rgb2"}},
      {"save", {"raw1", "wb1", "present1", "copy1", "save1", "raw2", "present2", "tool2", "rgb2"}},
      {"tool", {"raw1", "wb1", "present1", "copy1", "save1", "tool1", "raw2", "present2", "rgb2"}},
  };
  for (const auto& c : cases) {
    TLiveRender render;
    render.FillDisplayTables();
    QStringList calls;
    int depth = 0;
    const auto render24 = [&] {
      ++depth;
      const bool drawn =
          render.RenderFrame(2, frame.data(), static_cast<std::uint32_t>(frame.size()), 8, 4, 4);
      --depth;
      return drawn;
    };
    // Logs the outlet; the outer frame's outlet named by the case renders the next frame.
    const auto outlet = [&](const QString& name) {
      calls << name + QString::number(depth);
      if (name == QLatin1String(c.nesting) && depth == 1) {
        EXPECT_TRUE(render24());
        render.RequestWhiteBalance();
        render.RequestCopy();
        render.RequestSave();
        render.RequestCorrectionTool();
      }
    };
    TRenderOutlets o;
    o.rawHistogram = [&](const TRenderFrame&) { outlet("raw"); };
    o.whiteBalance = [&](const TRenderFrame&) { outlet("wb"); };
    o.present = [&](const TRenderFrame&, int, int) { outlet("present"); };
    o.copy = [&](int, int, const std::uint8_t*, const TBitmapInfo&) { outlet("copy"); };
    o.save = [&](int, int, const std::uint8_t*) { outlet("save"); };
    o.correctionTool = [&](int, int, const std::uint8_t*) { outlet("tool"); };
    o.rgbHistogram = [&](const TRenderFrame&) { outlet("rgb"); };
    render.SetOutlets(o);
    RequestAll(render);
    EXPECT_TRUE(render24()) << c.nesting;
    EXPECT_EQ(calls, c.calls) << c.nesting;
    EXPECT_TRUE(render.WhiteBalancePending() && render.CopyPending() && render.SavePending() &&
                render.CorrectionToolPending())
        << c.nesting;
  }
}

}  // namespace
