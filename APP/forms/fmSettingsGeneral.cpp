// The settings dialog's General tab: the camera's clock, output mode, frame
// rate, high-speed shutter, region, exposure, gain, register sets and
// inter-packet delay.
#include "APP/forms/fmSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "APP/forms/fmViewPort.h"
#include "common/ControlFactories.h"
#include "common/Dialogs.h"
#include "common/DoubleClick.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Parse.h"
#include "common/TrackBarBounds.h"
#include "imaging/streamformat.h"

namespace {

// Items of the clock list: the index is the camera's clock code (the 75 MHz
// entry stands before the 70 MHz entry).
const QStringList FrequencyItems = {"10 Mhz", "18 Mhz", "20 Mhz", "25 Mhz", "36 Mhz",
                                    "50 Mhz", "65 Mhz", "75 Mhz", "70 Mhz"};

// Items of the output-mode list: the stream formats in table order.
QStringList OutputModeItems() {
  // One item for each StreamFormats entry, in table order, so the list index is the table index
  // that cbOutputModeChange sends to SetOutMode.
  QStringList items;
  for (const StreamFormatInfo& format : StreamFormats)
    items << QString::fromLatin1(format.outputModeName);
  return items;
}

// A camera value as a track-bar position.
int ToPosition(std::int64_t value) {
  // Narrows a 64-bit value to the int range by clamping, so a value out of range lands at an end
  // instead of wrapping; for example, 3,000,000,000 becomes 2,147,483,647 and -5,000,000,000
  // becomes the int minimum.
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

// Lays the tab out as a grid: the stacked groups in the left column, the exposure and gain columns
// beside them, and the inter-packet group across the bottom row. Texts such as "999.999 ms" stay
// only until UpdateExposure or ShowGain replaces them.
void TSettingsForm::CreateGeneralTab() {
  auto* page = new QGridLayout(tsGeneral);

  QGroupBox* frequency = MakeGroup(tsGeneral, "gbFrequency", QStringLiteral(" Frequency "));
  // The selected index goes to SetFrequency as the clock code, so the items have to keep
  // FrequencyItems' order.
  cbFrequency = MakeComboBox(frequency, "cbFrequency", FrequencyItems, 0);
  (new QVBoxLayout(frequency))->addWidget(cbFrequency);

  QGroupBox* output = MakeGroup(tsGeneral, "gbOutputMode", QStringLiteral(" Output Mode "));
  // Starts on index 2, the third stream format.
  cbOutputMode = MakeComboBox(output, "cbOutputMode", OutputModeItems(), 2);
  (new QVBoxLayout(output))->addWidget(cbOutputMode);

  QGroupBox* rate = MakeGroup(tsGeneral, "gbFrameRate", QStringLiteral(" Frame Rate "));
  edFrameRate = MakeEdit(rate, "edFrameRate", QStringLiteral("0000.00"), false);
  btFrameRate = MakeButton(rate, "btFrameRate", QStringLiteral("Set"));
  auto* rateRow = new QHBoxLayout(rate);
  rateRow->addWidget(edFrameRate);
  rateRow->addWidget(MakeLabel(rate, "lbFps", QStringLiteral("fps")));
  rateRow->addWidget(btFrameRate);

  cbSDRAM = MakeCheckBox(tsGeneral, "cbSDRAM", QStringLiteral("High speed shutter mode"), false);

  QGroupBox* viewport = MakeGroup(tsGeneral, "gbViewport", QStringLiteral(" Viewport "));
  QLabel* viewportCaption = MakeLabel(viewport, "lbViewPort", QStringLiteral("Viewport"));
  QFont bold = viewportCaption->font();
  bold.setBold(true);
  viewportCaption->setFont(bold);
  lbViewPortValue = MakeLabel(viewport, "lbViewPortValue", QStringLiteral("0x0 at 0x0"));
  btViewport = MakeButton(viewport, "btViewport", QStringLiteral("Settings..."));
  auto* viewportGrid = new QGridLayout(viewport);
  viewportGrid->addWidget(viewportCaption, 0, 0);
  viewportGrid->addWidget(lbViewPortValue, 1, 0);
  viewportGrid->addWidget(btViewport, 0, 1, 2, 1);

  QGroupBox* exposure = MakeGroup(tsGeneral, "gbExposure", QStringLiteral(" Exposure "));
  // The bar holds the maximum minus the exposure. With 1920 as the maximum, position 1900 stands
  // for exposure 20, and the starting position 1920 stands for 0. UpdateExposure replaces this
  // range with the camera's own.
  tbExposure = MakeTrackBar(exposure, "tbExposure", Qt::Vertical, 0, 1920, 1920);
  lbExposure = MakeLabel(exposure, "lbExposure", QStringLiteral("999.999 ms"));
  auto* exposureColumn = new QVBoxLayout(exposure);
  exposureColumn->addWidget(tbExposure, 1, Qt::AlignHCenter);
  exposureColumn->addWidget(lbExposure, 0, Qt::AlignHCenter);

  QGroupBox* gain = MakeGroup(tsGeneral, "gbGain", QStringLiteral(" Gain "));
  // tbGainChange sends the negated position, so the camera receives values from -3500 to 4000; for
  // example, position 1200 sends -1200.
  tbGain = MakeTrackBar(gain, "tbGain", Qt::Vertical, -4000, 3500, 0);
  lbTotalGainValue = MakeLabel(gain, "lbTotalGainValue", QStringLiteral("-99.999 dB"));
  auto* gainColumn = new QVBoxLayout(gain);
  gainColumn->addWidget(tbGain, 1, Qt::AlignHCenter);
  gainColumn->addWidget(lbTotalGainValue, 0, Qt::AlignHCenter);

  QGroupBox* presets = MakeGroup(tsGeneral, "gbPresets", QStringLiteral(" Presets "));
  // cbPresetsChange passes the chosen item's text, not its index, to LoadRegisterSet.
  cbPresets = MakeComboBox(presets, "cbPresets", {QStringLiteral("[default]")}, 0);
  (new QVBoxLayout(presets))->addWidget(cbPresets);

  gbInterPacketDelay =
      MakeGroup(tsGeneral, "gbInterPacketDelay", QStringLiteral(" InterPacket Delay "));
  tbInterPacketDelay =
      MakeTrackBar(gbInterPacketDelay, "tbInterPacketDelay", Qt::Horizontal, 0, 65535, 0);
  edOutputDataBandwith =
      MakeEdit(gbInterPacketDelay, "edOutputDataBandwith", QStringLiteral("0000.00"), true);
  auto* delayGrid = new QGridLayout(gbInterPacketDelay);
  delayGrid->addWidget(tbInterPacketDelay, 0, 0, 1, 3);
  delayGrid->addWidget(MakeLabel(gbInterPacketDelay, "lbOutputDataBandwith",
                                 QStringLiteral("Output data bandwith:")),
                       1, 0);
  delayGrid->addWidget(edOutputDataBandwith, 1, 1);
  delayGrid->addWidget(MakeLabel(gbInterPacketDelay, "lbMBytePerSec", QStringLiteral("MByte/sec")),
                       1, 2);

  auto* left = new QGridLayout;
  left->addWidget(frequency, 0, 0);
  left->addWidget(output, 0, 1);
  left->addWidget(rate, 1, 0, 1, 2);
  left->addWidget(cbSDRAM, 2, 0, 1, 2);
  left->addWidget(viewport, 3, 0, 1, 2);
  left->addWidget(presets, 4, 0, 1, 2);
  // The stretch in row 5 keeps the left groups packed at the top.
  left->setRowStretch(5, 1);
  page->addLayout(left, 0, 0);
  page->addWidget(exposure, 0, 1);
  page->addWidget(gain, 0, 2);
  page->addWidget(gbInterPacketDelay, 1, 0, 1, 3);
}

// --- Read-outs ---------------------------------------------------------------------

void TSettingsForm::UpdateExposure() {
  // updating_ stays set while this runs. The refresh that tbExposureChange starts from inside it
  // therefore returns at once, so the two calls go only one level deep.
  if (updating_) return;
  TFlagScope updating(updating_);
  std::uint32_t minimum = 0, maximum = 0, exposure = 0;
  double ms = 0.0;
  AppCommand->GetExposureInfo(minimum, maximum, exposure, ms);
  // The range and the position are set with the handler blocked: a bound
  // that moves past the old position would otherwise send a value nobody
  // chose (0, from the design range, on the first refresh). When the
  // position has then moved, the handler sends the exposure once; its own
  // refresh returns at once.
  const int before = tbExposure->value();
  {
    const QSignalBlocker quiet(tbExposure);
    SetTrackBarMin(tbExposure, ToPosition(minimum));
    SetTrackBarMax(tbExposure, ToPosition(maximum));
    // The position is worked out from the bar's maximum after SetTrackBarMax. With a maximum of
    // 2000 and an exposure of 500, the bar is set to 1500.
    tbExposure->setValue(ToPosition(static_cast<std::int64_t>(tbExposure->maximum()) - exposure));
  }
  // before was read ahead of the blocked block, so the handler runs only when the position really
  // moved.
  if (tbExposure->value() != before) tbExposureChange();
  lbExposure->setText(FormatFloat("%.3f ms", ms));

  // The region is read directly from CameraDevice and shown as "W x H at X x Y".
  ViewPortRecord viewPort{};
  CameraDevice->GetViewPort(viewPort);
  lbViewPortValue->setText(FormatText(
      "%dx%d at %dx%d", static_cast<int>(viewPort.Width), static_cast<int>(viewPort.Height),
      static_cast<int>(viewPort.StartX), static_cast<int>(viewPort.StartY)));
  edFrameRate->setText(FormatFloat("%.3f", AppCommand->GetFrameRate()));
}

void TSettingsForm::ShowGain() {
  // Shows the gain CameraDevice reports, not the bar's position, to three decimals.
  lbTotalGainValue->setText(FormatFloat("%.3f dB", CameraDevice->GetGain()));
}

void TSettingsForm::ConnectGeneralHandlers() {
  // activated fires only on a user's choice, not on setCurrentIndex. valueChanged and toggled also
  // fire on changes made from code, so the double-click resets below go through the slider
  // handlers.
  connect(cbFrequency, &QComboBox::activated, this, &TSettingsForm::cbFrequencyChange);
  connect(cbOutputMode, &QComboBox::activated, this, &TSettingsForm::cbOutputModeChange);
  connect(btFrameRate, &QPushButton::clicked, this, &TSettingsForm::btFrameRateClick);
  connect(cbSDRAM, &QCheckBox::toggled, this, &TSettingsForm::cbSDRAMClick);
  connect(btViewport, &QPushButton::clicked, this, &TSettingsForm::btViewportClick);
  connect(tbExposure, &QSlider::valueChanged, this, &TSettingsForm::tbExposureChange);
  OnDoubleClick(lbExposure, [this] { lbExposureDblClick(); });
  connect(tbGain, &QSlider::valueChanged, this, &TSettingsForm::tbGainChange);
  OnDoubleClick(lbTotalGainValue, [this] { lbTotalGainValueDblClick(); });
  connect(cbPresets, &QComboBox::activated, this, &TSettingsForm::cbPresetsChange);
  connect(tbInterPacketDelay, &QSlider::valueChanged, this,
          &TSettingsForm::tbInterPacketDelayChange);
  OnDoubleClick(gbInterPacketDelay, [this] { gbInterPacketDelayDblClick(); });
}

// --- Handlers ------------------------------------------------------------------

void TSettingsForm::cbFrequencyChange() {
  // Clearing the box fires toggled only if it was ticked, and then cbSDRAMClick turns the mode off
  // on the controller. The exposure range and value are then read again after the clock change.
  AppCommand->SetFrequency(static_cast<std::uint32_t>(cbFrequency->currentIndex()));
  cbSDRAM->setChecked(false);
  UpdateExposure();
}

void TSettingsForm::cbOutputModeChange() {
  AppCommand->SetOutMode(cbOutputMode->currentIndex());
  // Unlike the clock change, this one does not refresh the exposure.
  cbSDRAM->setChecked(false);
}

void TSettingsForm::btFrameRateClick() {
  double fps = 0.0;
  // Text that does not parse leaves the controller's rate as it was.
  if (!ParseReal(edFrameRate->text(), fps)) {
    ShowErrorMessage(NotARealText(edFrameRate->text()));
    return;
  }
  AppCommand->SetFrameRate(fps);
  // The controller's rate is read back, so a rate it changed is what the field shows; for example,
  // "25" shows as "25.000" if it is taken unchanged.
  edFrameRate->setText(FormatFloat("%.3f", AppCommand->GetFrameRate()));
}

void TSettingsForm::cbSDRAMClick() {
  // If ticking is refused, GetSDRAM gives false and the box is cleared. That toggle runs this
  // handler again, which sends false and reads false; the box is then already clear, so no further
  // toggle fires.
  AppCommand->SetSDRAM(cbSDRAM->isChecked());
  // A mode the camera refused clears the box again.
  cbSDRAM->setChecked(AppCommand->GetSDRAM());
}

void TSettingsForm::btViewportClick() {
  // Without a viewport form the button does nothing.
  if (ViewPortForm == nullptr) return;
  // Above this dialog, which stays on top.
  ShowInSight(*ViewPortForm);
}

void TSettingsForm::tbExposureChange() {
  // The inverse of the mapping in UpdateExposure: with a maximum of 1920 and position 1900, the
  // camera gets 20.
  AppCommand->SetExposure(static_cast<std::uint32_t>(tbExposure->maximum() - tbExposure->value()));
  UpdateExposure();
}

// setValue keeps the value inside the bar's range, so when the minimum is above 0 the bar stops at
// the minimum. Either way the low end gives the largest exposure.
void TSettingsForm::lbExposureDblClick() { tbExposure->setValue(0); }

void TSettingsForm::tbGainChange() {
  // The bar's sign is flipped on the way to the camera, and the label is refreshed from the
  // camera's answer.
  CameraDevice->SetGain(-tbGain->value());
  ShowGain();
}

// Going through valueChanged, this sends a gain of 0 to the camera.
void TSettingsForm::lbTotalGainValueDblClick() { tbGain->setValue(0); }

void TSettingsForm::cbPresetsChange() { AppCommand->LoadRegisterSet(cbPresets->currentText()); }

void TSettingsForm::tbInterPacketDelayChange() {
  double rate = 0.0;
  // SetInterPacketDelay gives back through rate the resulting output bandwidth, which is shown in
  // MByte/sec.
  AppCommand->SetInterPacketDelay(tbInterPacketDelay->value(), rate);
  edOutputDataBandwith->setText(FormatFloat("%.3f", rate));
}

// Through valueChanged, this sends a delay of 0 and shows the bandwidth that results.
void TSettingsForm::gbInterPacketDelayDblClick() { tbInterPacketDelay->setValue(0); }
