/*
 * Counts each displayed picture into 256 bins and paints them either as one grey distribution or
 * as three channel distributions. UpdateRGB chooses the counting from bits and MonoView and
 * records that choice in greyDrawing_. DrawPicture reads greyDrawing_ later, so a paint always
 * matches the last update's counting. The draw methods fill the statistics panels before drawing.
 */
#include "APP/forms/fmHistogramRGB.h"

#include <cstring>

#include "common/HistogramPicture.h"
#include "imaging.h"

THistogramFormRGB* HistogramFormRGB = nullptr;

namespace {
const THistogramForm::Design RGBDesign = {"HistogramFormRGB",
                                          "Histogram",
                                          QSize(258, 137),
                                          QRect(1, 1, 256, 115),
                                          117,
                                          &TAppCommand::ShowHistogramRGB,
                                          256};
}  // namespace

THistogramFormRGB::THistogramFormRGB(QWidget* parent) : THistogramForm(RGBDesign, parent) {}

void THistogramFormRGB::FormCreate() {
  SetMonoView(0);
  greyDrawing_ = 1;
  // Every count starts with the same value (every byte 1), so a paint
  // before the first frame shows a flat histogram over the whole range.
  std::memset(binsR_, 1, sizeof binsR_);
  std::memset(binsG_, 1, sizeof binsG_);
  std::memset(binsB_, 1, sizeof binsB_);
  AppCommand->SetHistogramRGBView(this);
}

void THistogramFormRGB::UpdateRGB(const void* data, int width, int height, int bits) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Bits 8 means one byte per sample, counted straight into the grey bins; for any other depth
  // each pixel holds three bytes.
  if (bits == 8) {
    Histogram8Bit(bytes, SampleCount(width, height, 1), binsR_);
    greyDrawing_ = 1;
  } else if (MonoView() != 0) {
    // Every byte of the picture, all three channels, as one grey value.
    Histogram8Bit(bytes, SampleCount(width, height, 3), binsR_);
    greyDrawing_ = 1;
  } else {
    // Counts width*height pixels of three bytes each, one bin array per channel; greyDrawing_ 0
    // then makes DrawPicture use DrawColor.
    HistogramRGB24(bytes, SampleCount(width, height, 1), binsR_, binsG_, binsB_);
    greyDrawing_ = 0;
  }
  Paint();
}

QImage THistogramFormRGB::DrawPicture() { return greyDrawing_ != 0 ? DrawMono() : DrawColor(); }

QImage THistogramFormRGB::DrawMono() {
  // The panels are measured over the grey bins alone, so they are refreshed on every paint.
  SetPanels(HistogramPanelTexts(MeasureHistogram({binsR_}, BinCount)));
  return DrawHistogramMono(PaintBox->size(), binsR_, BinCount);
}

QImage THistogramFormRGB::DrawColor() {
  SetPanels(HistogramPanelTexts(MeasureHistogram({binsR_, binsG_, binsB_}, BinCount)));
  return DrawHistogramColor(PaintBox->size(), binsR_, binsG_, binsB_, BinCount);
}
