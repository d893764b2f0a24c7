#include "viewer/THistogram.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/HistogramPicture.h"
#include "common/TextWidths.h"
#include "imaging.h"

THistogram* Histogram = nullptr;

namespace {

constexpr int RGBBoxWidth = 256;
constexpr int RAWBoxLeft = 258;
constexpr int DesignClientWidth = 1284;
constexpr int DesignClientHeight = 200;
constexpr int LabelHeight = 16;
const QColor Cream(255, 251, 240);

// avg rounded to 5 significant digits (the exact value rounded, ties to
// even, in any locale), then shown with 2 decimals.
QString AverageText(double average) {
  char digits[32];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, average, std::chars_format::scientific, 4);
  double rounded = average;
  std::from_chars(digits, written.ptr, rounded);
  return FormatFloat("%.2f", rounded);
}

}  // namespace

namespace {

// The widest text of each statistics panel over n bins: one value in the
// last bin, values in the first and the last bin, and, where the histogram
// can be of a frame without samples, no counts at all.
enum class TCounts { Some, MaybeNone };

std::array<QStringList, 4> WidestStatisticsTexts(std::int32_t n, TCounts counts) {
  std::vector<std::uint32_t> bins(static_cast<std::size_t>(n), 0);
  std::array<QStringList, 4> widest;
  auto add = [&] {
    const QStringList texts = HistogramStatisticsTexts(bins.data(), n);
    for (std::size_t i = 0; i < widest.size(); ++i) widest[i] << texts[static_cast<qsizetype>(i)];
  };
  if (counts == TCounts::MaybeNone) add();
  bins.back() = 1;
  add();
  bins.front() = 1;
  add();
  return widest;
}

}  // namespace

QStringList HistogramStatisticsTexts(const std::uint32_t* bins, std::int32_t n) {
  const HistogramStatistics s = MeasureHistogram({bins}, n);
  // Without counts the range is empty: Min past the last bin, Max before the
  // first, and no average.
  const std::int32_t first = s.Empty() ? n : s.Min;
  const std::int32_t last = s.Empty() ? -1 : s.Max;
  const QString average =
      s.Empty() ? QStringLiteral("-")
                : AverageText(static_cast<double>(s.Weighted) / static_cast<double>(s.Total));
  return {FormatText("Min:%d", first), QStringLiteral("Avg:") + average, FormatText("Max:%d", last),
          FormatText("Delta:%d", last - first + 1)};
}

// --- The window --------------------------------------------------------------------

THistogram::THistogram(TAppForm* appForm, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint), appForm_(appForm) {
  setObjectName(QStringLiteral("Histogram"));
  setWindowTitle(QStringLiteral("Histogram"));
  QPalette cream = palette();
  cream.setColor(QPalette::Window, Cream);
  setPalette(cream);
  setAutoFillBackground(true);
  // At 8 bits the window is no wider than its two boxes, which leaves its
  // eight statistics panels no room for a font wider than the designed one.
  setFont(DesignFont());
  FillFlatBins();

  lbRGB = new QLabel(QStringLiteral("Frame histogram:"), this);
  lbRGB->setObjectName(QStringLiteral("lbRGB"));
  lbRAW = new QLabel(QStringLiteral("Raw histogram:"), this);
  lbRAW->setObjectName(QStringLiteral("lbRAW"));
  pbRGB = new TPaintBox([this] { pbRGBPaint(); }, this);
  pbRGB->setObjectName(QStringLiteral("pbRGB"));
  pbRAW = new TPaintBox([this] { pbRAWPaint(); }, this);
  pbRAW->setObjectName(QStringLiteral("pbRAW"));
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < StatusPanelCount; ++i) {
    panels_[i] = new QLabel(StatusBar);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // Framed panels: the texts of neighbours do not run together.
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar->addWidget(panels_[i], i == StatusPanelCount - 1 ? 1 : 0);
  }
  // The render feeds the frame histogram only with a picture it made, of one
  // pixel at least; the RAW histogram gets the frame's samples, which a side
  // of 0 leaves without any.
  const std::array<QStringList, 4> widestRGB = WidestStatisticsTexts(256, TCounts::Some);
  for (int i = 0; i < 4; ++i)
    FitStatusPanel(panels_[RGBStatisticsPanel + i], 0, widestRGB[i], false);
  FitRAWPanels(rawBits_);
  // The last panel shows nothing: it only fills the bar to the window's
  // edge, and may shrink to a line.
  panels_[StatusPanelCount - 1]->setMinimumWidth(1);
  pbRGB->setGeometry(0, LabelHeight, RGBBoxWidth, BoxHeight);
  pbRAW->setGeometry(RAWBoxLeft, LabelHeight, 1024, BoxHeight);
  lbRGB->setGeometry(0, 0, RGBBoxWidth, LabelHeight);
  lbRAW->setGeometry(RAWBoxLeft, 0, 1024, LabelHeight);
  setFixedSize(DesignClientWidth, DesignClientHeight);
  PlaceBoxes();

  pbRGB->installEventFilter(this);
  pbRAW->installEventFilter(this);
  // Esc closes the window like its close box, which stops its updates.
  SetDialogKeys(*this, EscapeKey::Closes);
  if (appForm_ != nullptr) appForm_->Session.SetHistogramView(this);
}

void THistogram::PlaceBoxes() {
  StatusBar->setGeometry(0, height() - (DesignClientHeight - LabelHeight - BoxHeight), width(),
                         DesignClientHeight - LabelHeight - BoxHeight);
}

QString THistogram::Panel(int index) const {
  return index >= 0 && index < StatusPanelCount ? panels_[index]->text() : QString();
}

void THistogram::ShowNonModal() {
  // Above the settings dialog too, which stays on top while it is shown.
  ShowInSight(*this);
  FormActivate();
}

bool THistogram::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void THistogram::FormActivate() { SetRAWBits(rawBits_); }

std::int32_t THistogram::BinsOfBits(std::int32_t bits) {
  return bits == 8 ? 256 : bits == 10 ? 1024 : Bins12Bit;
}

void THistogram::FitRAWPanels(std::int32_t bits) {
  // Each panel as wide as the widest statistics text at those bits: at
  // their designed 64 pixels, with the bar's spacing between them, the
  // panels would make the window wider than its boxes.
  const std::array<QStringList, 4> widest =
      WidestStatisticsTexts(BinsOfBits(bits), TCounts::MaybeNone);
  for (int i = 0; i < 4; ++i) FitStatusPanel(panels_[RAWStatisticsPanel + i], 0, widest[i], false);
}

void THistogram::SetRAWBits(std::int32_t bits) {
  rawWidth_ = bits == 8 ? 256 : 1024;
  pbRAW->resize(rawWidth_, BoxHeight);
  lbRAW->resize(rawWidth_, LabelHeight);
  FitRAWPanels(bits);
  // Wider only where a font wider than the designed one leaves the panels
  // no room.
  setFixedSize(std::max(pbRGB->width() + pbRAW->width() + 3, StatusBarMinimumWidth(StatusBar)),
               height());
  PlaceBoxes();
  rawBits_ = bits;
}

void THistogram::ToggleMono() {
  monoView_ = monoImage_ ? true : !monoView_;
  RefreshBox(pbRGB);
  RefreshBox(pbRAW);
}

void THistogram::pbRGBClick() { ToggleMono(); }
void THistogram::pbRAWClick() { ToggleMono(); }

bool THistogram::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (watched == pbRGB) pbRGBClick();
    if (watched == pbRAW) pbRAWClick();
  }
  return QDialog::eventFilter(watched, e);
}

// --- Updates -------------------------------------------------------------------

void THistogram::ShowStatistics(const std::uint32_t* bins, std::int32_t n, int firstPanel) {
  const QStringList texts = HistogramStatisticsTexts(bins, n);
  for (int i = 0; i < 4; ++i) panels_[firstPanel + i]->setText(texts.at(i));
}

void THistogram::UpdateRGB(const std::uint8_t* image, std::int32_t width, bool mono,
                           std::int32_t height) {
  monoImage_ = mono;
  const std::int32_t count = width * height;
  if (mono) {
    monoView_ = true;
    Histogram8Bit(image, count, rgbBins_[0]);
  } else {
    HistogramRGB24(image, count, rgbBins_[1], rgbBins_[2], rgbBins_[3]);
    for (int i = 0; i < 256; ++i) rgbBins_[0][i] = rgbBins_[1][i] + rgbBins_[2][i] + rgbBins_[3][i];
  }
  ShowStatistics(rgbBins_[0], 256, RGBStatisticsPanel);
  RefreshBox(pbRGB);
}

void THistogram::UpdateRAW(const void* data, std::int32_t width, bool mono, std::int32_t bits,
                           std::int32_t height) {
  monoImage_ = mono;
  if (bits != rawBits_) SetRAWBits(bits);
  if (mono) monoView_ = true;
  const std::int32_t count = width * height;
  if (bits == 8 || bits == 10) {
    const std::int32_t n = bits == 8 ? 256 : 1024;
    if (mono) {
      if (bits == 8)
        Histogram8Bit(static_cast<const std::uint8_t*>(data), count, rawBins_[0]);
      else
        Histogram10Bit(static_cast<const std::uint16_t*>(data), count, rawBins_[0]);
    } else {
      if (bits == 8)
        HistogramBayer8Bit_GBRG(static_cast<const std::uint8_t*>(data), width, height, rawBins_[1],
                                rawBins_[2], rawBins_[3]);
      else
        HistogramBayer10Bit_GBRG(static_cast<const std::uint16_t*>(data), width, height,
                                 rawBins_[1], rawBins_[2], rawBins_[3]);
      for (std::int32_t i = 0; i < n; ++i)
        rawBins_[0][i] = rawBins_[1][i] + rawBins_[2][i] + rawBins_[3][i];
    }
    ShowStatistics(rawBins_[0], n, RAWStatisticsPanel);
  } else if (bits == 12) {
    const auto* samples = static_cast<const std::uint16_t*>(data);
    if (mono) {
      Histogram12Bit(samples, count, wide_[0]);
    } else {
      HistogramBayer12Bit_GBRG(samples, width, height, wide_[1], wide_[2], wide_[3]);
      for (int i = 0; i < 4096; ++i) wide_[0][i] = wide_[1][i] + wide_[2][i] + wide_[3][i];
    }
    ShowStatistics(wide_[0], Bins12Bit, RAWStatisticsPanel);
    // Four 12-bit bins make one drawn bin.
    for (int c = 0; c < (mono ? 1 : 4); ++c) {
      FoldHistogramBins(wide_[c]);
      std::memcpy(rawBins_[c], wide_[c], sizeof rawBins_[c]);
    }
  } else {
    return;
  }
  RefreshBox(pbRAW);
}

void THistogram::FillFlatBins() {
  // Every byte 1: before the first frame every bin holds the same count and
  // the boxes show flat, full-height histograms.
  std::memset(rgbBins_, 1, sizeof rgbBins_);
  std::memset(rawBins_, 1, sizeof rawBins_);
}

void THistogram::Clear() {
  FillFlatBins();
  for (QLabel* panel : panels_) panel->clear();
  RefreshBox(pbRGB);
  RefreshBox(pbRAW);
}

// --- Painting --------------------------------------------------------------------

void THistogram::RefreshBox(TPaintBox* box) {
  // The picture is drawn now, whether or not the box can be painted yet;
  // the box's paint event shows it.
  if (box == pbRGB)
    DrawRGB();
  else
    DrawRAW();
  if (box->isVisible()) box->repaint();
}

QImage THistogram::DrawBins(TPaintBox* box, const std::uint32_t* const bins[4],
                            std::int32_t n) const {
  // Bar heights trunc(H x count / peak + 0.5): exact halves go up.
  if (monoView_) return DrawHistogramMono(box->size(), bins[0], n, HistogramRounding::HalfUp);
  return DrawHistogramColor(box->size(), bins[1], bins[2], bins[3], n, HistogramRounding::HalfUp);
}

void THistogram::DrawRGB() {
  const std::uint32_t* const bins[4] = {rgbBins_[0], rgbBins_[1], rgbBins_[2], rgbBins_[3]};
  rgbPicture_ = DrawBins(pbRGB, bins, 256);
}

void THistogram::DrawRAW() {
  const std::uint32_t* const bins[4] = {rawBins_[0], rawBins_[1], rawBins_[2], rawBins_[3]};
  rawPicture_ = DrawBins(pbRAW, bins, rawWidth_);
}

void THistogram::pbRGBPaint() {
  ShowPicture(pbRGB, paintingRGB_, rgbPicture_, [this] { DrawRGB(); });
}
void THistogram::pbRAWPaint() {
  ShowPicture(pbRAW, paintingRAW_, rawPicture_, [this] { DrawRAW(); });
}

void THistogram::ShowPicture(TPaintBox* box, bool& painting, const QImage& picture,
                             const std::function<void()>& draw) {
  if (picture.isNull() || picture.size() != box->size()) draw();
  if (painting) return;
  painting = true;
  QPainter painter(box);
  painter.drawImage(0, 0, picture);
  painting = false;
}
