/*
 * The viewer's settings window, kept on top of other windows, where every control change is sent
 * to appForm_->Session at once. The constructor builds five groups: working folder, 8-bit image
 * correction sliders, lookup-table sliders for 10/12-bit RAW, three colour-channel curve groups
 * and the debayer choice. It then wires their signals to handlers that update value labels and
 * call the session. The main form calls back through SetDebayerSelection and SetGainSliders.
 * reentryGuard_ lets a batch of slider changes end in one ApplyImageCorrection. With a null
 * appForm_ the controls work but nothing is sent.
 */
#include "viewer/TSettingsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include "common/ControlFactories.h"
#include "common/DebayerModes.h"
#include "common/Dialogs.h"
#include "common/FileDialogs.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "viewer/CurveTables.h"

TSettingsForm* SettingsForm = nullptr;

namespace {

// Initial client size, passed to resize().
constexpr int DesignClientWidth = 809;
constexpr int DesignClientHeight = 400;
// A page key moves a slider ten positions (the lookup and correction
// sliders span hundreds).
constexpr int SliderPageStep = 10;

// Object names are built from these, such as "tbRedGamma" or "lbGreenContrastValue". Index k
// selects the same curve in CurveNames and CurveKinds.
const char* const ChannelNames[3] = {"Red", "Green", "Blue"};
const char* const CurveNames[3] = {"Brightness", "Contrast", "Gamma"};
const TCurveKind CurveKinds[3] = {TCurveKind::Brightness, TCurveKind::Contrast, TCurveKind::Gamma};

}  // namespace

TSettingsForm::TSettingsForm(TAppForm* appForm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), appForm_(appForm) {
  setObjectName(QStringLiteral("SettingsForm"));
  setWindowTitle(QStringLiteral("Settings"));
  setModal(false);
  // The folder chooser and explorer are kept as callables that the two folder buttons call.
  chooseFolder_ = [](QWidget* owner, const QString& start) {
    return ChooseFolderOrNew(owner, QString(), start);
  };
  exploreFolder_ = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  // Working directory spans row 0, columns 0 to 1. Debayer fills column 2 across rows 0 and 1. The
  // channel row spans all three columns.
  auto* layout = new QGridLayout(this);
  CreateWorkingDirectoryGroup();
  CreateCorrectionGroup();
  CreateLookupGroup();
  CreateChannelGroups();
  CreateDebayerGroup();
  layout->addWidget(gbWorkingDirectory, 0, 0, 1, 2);
  layout->addWidget(gbImageCorrection, 1, 0);
  layout->addWidget(gbLookupTable, 1, 1);
  layout->addWidget(rgDebayer, 0, 2, 2, 1);
  auto* channels = new QHBoxLayout;
  for (QGroupBox* g : gbChannel) channels->addWidget(g);
  auto* rawButtons = new QVBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{btDefaultRGBTable, btWhiteBalanceRAW, cbRAWColorCorrection})
    rawButtons->addWidget(w);
  channels->addLayout(rawButtons);
  layout->addLayout(channels, 2, 0, 1, 3);
  resize(DesignClientWidth, DesignClientHeight);
  // This must follow the Create calls, which set every control pointer it connects.
  ConnectHandlers();
  // Every change applies at once; Enter presses no button, and the dialog
  // is hidden by its close box (or Exit) only.
  SetDialogKeys(*this, EscapeKey::Ignored);
  // Registers this form so the session can drive SetDebayerSelection and SetGainSliders.
  if (appForm_ != nullptr) appForm_->Session.SetSettings(this);
}

// Every slider on the form gets the same page step.
QSlider* TSettingsForm::Slider(const char* name, int minimum, int maximum, int value) {
  QSlider* slider = MakeTrackBar(this, name, Qt::Horizontal, minimum, maximum, value);
  slider->setPageStep(SliderPageStep);
  return slider;
}

void TSettingsForm::CreateWorkingDirectoryGroup() {
  gbWorkingDirectory = MakeGroup(this, "gbWorkingDirectory", QStringLiteral(" Working directory "));
  // Starts with the session's folder, or empty without a main form.
  Edit_FramePath = MakeEdit(this, "Edit_FramePath",
                            appForm_ != nullptr ? appForm_->Session.WorkDir() : QString(), true);
  Btn_SetFramePath = MakeButton(this, "Btn_SetFramePath", QStringLiteral("..."));
  Btn_SetFramePath->setToolTip(QStringLiteral("Choose File Store Folder"));
  Btn_Goto = MakeButton(this, "Btn_Goto", QStringLiteral("Explore"));
  Btn_Goto->setToolTip(QStringLiteral("Explore File Store Folder"));
  auto* row = new QHBoxLayout(gbWorkingDirectory);
  row->addWidget(Edit_FramePath, 1);
  row->addWidget(Btn_SetFramePath);
  row->addWidget(Btn_Goto);
}

void TSettingsForm::CreateCorrectionGroup() {
  gbImageCorrection =
      MakeGroup(this, "gbImageCorrection", QStringLiteral(" Software 8bit image correction "));
  cbImgCorrectionSelect = MakeComboBox(this, "cbImgCorrectionSelect",
                                       {QStringLiteral("Disable"), QStringLiteral("Enable")}, 0);
  // Each row fills a slider member and a label member through pointers. Gains show as value/100,
  // so 150 reads "1.50". Hue shows as value/10, so -1800..1800 reads -180.0..180.0. Saturation
  // reaches 4.00.
  struct Row {
    QSlider** slider;
    QLabel** label;
    const char* caption;
    const char* sliderName;
    const char* labelName;
    int minimum, maximum, value;
    const char* text;
  } rows[] = {
      {&tbRed, &lbRed, "Red", "tbRed", "lbRed", 1, 200, 100, "1.00"},
      {&tbGreen, &lbGreen, "Green", "tbGreen", "lbGreen", 1, 200, 100, "1.00"},
      {&tbBlue, &lbBlue, "Blue", "tbBlue", "lbBlue", 1, 200, 100, "1.00"},
      {&tbHue, &lbHue, "Hue", "tbHue", "lbHue", -1800, 1800, 0, "0.0"},
      {&tbLightless, &lbLightless, "Lightless", "tbLightless", "lbLightless", 1, 200, 100, "1.00"},
      {&tbSaturation, &lbSaturation, "Saturation", "tbSaturation", "lbSaturation", 1, 400, 100,
       "1.00"},
  };
  auto* grid = new QGridLayout(gbImageCorrection);
  grid->addWidget(cbImgCorrectionSelect, 0, 0, 1, 3);
  int line = 1;
  for (const Row& r : rows) {
    *r.slider = Slider(r.sliderName, r.minimum, r.maximum, r.value);
    (*r.slider)->setEnabled(false);  // until "Enable"
    *r.label = MakeLabel(this, r.labelName, QString::fromLatin1(r.text));
    (*r.label)->installEventFilter(this);  // double-click resets the slider
    grid->addWidget(new QLabel(QString::fromLatin1(r.caption), this), line, 0);
    grid->addWidget(*r.slider, line, 1);
    grid->addWidget(*r.label, line, 2);
    ++line;
  }
  btImageCorrectionDefault =
      MakeButton(this, "btImageCorrectionDefault", QStringLiteral("Default"));
  btWhiteBalance = MakeButton(this, "btWhiteBalance", QStringLiteral("White balance"));
  btImgCorrectionCalibrate =
      MakeButton(this, "btImgCorrectionCalibrate", QStringLiteral("Calibrate"));
  // The calibrate button is built but kept hidden and disabled.
  btImgCorrectionCalibrate->setVisible(false);
  btImgCorrectionCalibrate->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btImageCorrectionDefault);
  buttons->addWidget(btWhiteBalance);
  buttons->addWidget(btImgCorrectionCalibrate);
  grid->addLayout(buttons, line, 0, 1, 3);
}

void TSettingsForm::CreateLookupGroup() {
  gbLookupTable =
      MakeGroup(this, "gbLookupTable", QStringLiteral(" Lookup table for 10/12 bit raw video "));
  // Brightness, contrast and gamma all start at 0. Their labels keep the design texts until
  // ApplyMonoCurve rewrites them through CurveLabelValue.
  QSlider** sliders[3] = {&tbMonoBrightness, &tbMonoContrast, &tbMonoGamma};
  QLabel** labels[3] = {&lbMonoBrightnessValue, &lbMonoContrastValue, &lbMonoGammaValue};
  const char* designTexts[3] = {"0", "0", "1.00"};
  auto* grid = new QGridLayout(gbLookupTable);
  for (int k = 0; k < 3; ++k) {
    const QByteArray name = QByteArray("tbMono") + CurveNames[k];
    *sliders[k] = Slider(name.constData(), CurveMin, CurveMax, 0);
    const QByteArray label = QByteArray("lbMono") + CurveNames[k] + "Value";
    *labels[k] = MakeLabel(this, label.constData(), QString::fromLatin1(designTexts[k]));
    grid->addWidget(new QLabel(QString::fromLatin1(CurveNames[k]), this), k, 0);
    grid->addWidget(*sliders[k], k, 1);
    grid->addWidget(*labels[k], k, 2);
  }
  btDefaultLookupTable = MakeButton(this, "btDefaultLookupTable", QStringLiteral("Default"));
  grid->addWidget(btDefaultLookupTable, 3, 0, 1, 3);
}

void TSettingsForm::CreateChannelGroups() {
  const char* designTexts[3] = {"0", "0", "1.00"};
  // One group per channel, titled " Red " and so on. tbChannel[c][k] is channel c and curve k, in
  // CurveNames order.
  for (int c = 0; c < 3; ++c) {
    const QByteArray group = QByteArray("gb") + ChannelNames[c];
    gbChannel[c] = MakeGroup(this, group.constData(),
                             QStringLiteral(" %1 ").arg(QLatin1String(ChannelNames[c])));
    auto* grid = new QGridLayout(gbChannel[c]);
    for (int k = 0; k < 3; ++k) {
      const QByteArray name = QByteArray("tb") + ChannelNames[c] + CurveNames[k];
      tbChannel[c][k] = Slider(name.constData(), CurveMin, CurveMax, 0);
      const QByteArray label = QByteArray("lb") + ChannelNames[c] + CurveNames[k] + "Value";
      lbChannelValue[c][k] =
          MakeLabel(this, label.constData(), QString::fromLatin1(designTexts[k]));
      grid->addWidget(new QLabel(QString::fromLatin1(CurveNames[k]), this), k, 0);
      grid->addWidget(tbChannel[c][k], k, 1);
      grid->addWidget(lbChannelValue[c][k], k, 2);
    }
  }
  btDefaultRGBTable = MakeButton(this, "btDefaultRGBTable", QStringLiteral("Default"));
  btWhiteBalanceRAW = MakeButton(this, "btWhiteBalanceRAW", QStringLiteral("White Balance"));
  cbRAWColorCorrection =
      MakeCheckBox(this, "cbRAWColorCorrection", QStringLiteral("RAW Color correction"), false);
}

void TSettingsForm::CreateDebayerGroup() {
  rgDebayer = MakeGroup(this, "rgDebayer", QStringLiteral(" Debayer algorithm "));
  rgDebayerButtons = new QButtonGroup(this);
  auto* column = new QVBoxLayout(rgDebayer);
  for (const TDebayerModeItem& item : DebayerModeItems) {
    // Each button's id is its mode, so checkedId() and button(mode) speak in modes.
    const QByteArray name = "rgDebayerItem" + QByteArray::number(item.mode);
    QRadioButton* b =
        MakeRadioButton(rgDebayer, name.constData(), QString::fromLatin1(item.setting));
    rgDebayerButtons->addButton(b, item.mode);
    column->addWidget(b);
  }
  // The button whose id is mode 0 starts checked.
  rgDebayerButtons->button(0)->setChecked(true);
}

void TSettingsForm::ConnectHandlers() {
  // idToggled fires for the button turned off as well as the one turned on. Filtering on checked
  // makes one choice call rgDebayerClick once.
  connect(rgDebayerButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) rgDebayerClick();
  });
  // Any of the six correction sliders reapplies the whole correction.
  for (QSlider* s : {tbRed, tbGreen, tbBlue, tbHue, tbLightless, tbSaturation})
    connect(s, &QSlider::valueChanged, this, &TSettingsForm::CorrectionChange);
  // The user's choice only: the program selects "Enable" itself where needed.
  connect(cbImgCorrectionSelect, &QComboBox::activated, this, &TSettingsForm::CorrectionChange);
  for (QSlider* s : {tbMonoBrightness, tbMonoContrast, tbMonoGamma})
    connect(s, &QSlider::valueChanged, this, &TSettingsForm::ApplyMonoCurve);
  for (auto& channel : tbChannel)
    for (QSlider* s : channel)
      connect(s, &QSlider::valueChanged, this, &TSettingsForm::ApplyRGBCurves);
  connect(btImageCorrectionDefault, &QPushButton::clicked, this,
          &TSettingsForm::btImageCorrectionDefaultClick);
  connect(btWhiteBalance, &QPushButton::clicked, this, &TSettingsForm::btWhiteBalanceClick);
  connect(btDefaultLookupTable, &QPushButton::clicked, this,
          &TSettingsForm::btDefaultLookupTableClick);
  connect(btDefaultRGBTable, &QPushButton::clicked, this, &TSettingsForm::btDefaultRGBTableClick);
  connect(btWhiteBalanceRAW, &QPushButton::clicked, this, &TSettingsForm::btWhiteBalanceRAWClick);
  connect(cbRAWColorCorrection, &QCheckBox::toggled, this,
          &TSettingsForm::cbRAWColorCorrectionClick);
  connect(Btn_SetFramePath, &QPushButton::clicked, this, &TSettingsForm::Btn_SetFramePathClick);
  connect(Btn_Goto, &QPushButton::clicked, this, &TSettingsForm::Btn_GotoClick);
}

// --- Lifecycle -----------------------------------------------------------------

void TSettingsForm::FormCreate() {
  // Clears the guard and resets the lookup sliders and the session's tables. Sliders already at 0
  // emit no valueChanged, so ApplyMonoCurve need not run.
  reentryGuard_ = false;
  btDefaultLookupTableClick();
}

void TSettingsForm::FormActivate() {
  // The edit is refreshed from the session, since the folder may have changed elsewhere.
  if (appForm_ != nullptr) Edit_FramePath->setText(appForm_->Session.WorkDir());
  raise();
}

bool TSettingsForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TSettingsForm::ShowNonModal() {
  ShowInSight(*this);
  FormActivate();
}

// Only hidden: the controls keep their positions for the next show.
void TSettingsForm::CloseWindow() { hide(); }

// --- The main form's side ------------------------------------------------------

void TSettingsForm::SetDebayerSelection(std::int32_t mode) {
  // The main form has set the mode already: the selection follows quietly.
  const QSignalBlocker blocker(rgDebayerButtons);
  // An unknown mode has no button and is ignored. The blocker stops idToggled, so the change is
  // not echoed back to the session.
  if (QAbstractButton* b = rgDebayerButtons->button(mode)) b->setChecked(true);
}

// Each changed value emits valueChanged and so calls CorrectionChange. While reentryGuard_ is set,
// those calls return at once.
void TSettingsForm::SetGainSliders(std::int32_t red, std::int32_t green, std::int32_t blue) {
  tbRed->setValue(red);
  tbGreen->setValue(green);
  tbBlue->setValue(blue);
}

// --- Handlers --------------------------------------------------------------------

void TSettingsForm::rgDebayerClick() {
  // The checked id is the mode itself (see CreateDebayerGroup).
  if (appForm_ != nullptr) appForm_->Session.SetDebayerMode(rgDebayerButtons->checkedId());
}

void TSettingsForm::CorrectionChange() {
  // Skips applying while a batch of changes is in progress; the batch applies once at its end.
  if (reentryGuard_) return;
  reentryGuard_ = true;
  ApplyImageCorrection();
  reentryGuard_ = false;
}

void TSettingsForm::ApplyImageCorrection() {
  // Index 1 is "Enable".
  const bool on = cbImgCorrectionSelect->currentIndex() == 1;
  for (QSlider* s : {tbRed, tbGreen, tbBlue, tbHue, tbLightless, tbSaturation}) s->setEnabled(on);
  if (!on) {
    if (appForm_ != nullptr)
      appForm_->Session.SetImageCorrection(false, 1.0, 0, 1.0, 0, 1.0, 0, 0, 1.0, 1.0, 0);
    return;
  }
  if (appForm_ != nullptr)
    appForm_->Session.SetImageCorrection(
        true, tbRed->value() / 100.0, 0, tbGreen->value() / 100.0, 0, tbBlue->value() / 100.0, 0,
        tbHue->value() / 10.0, tbSaturation->value() / 100.0, tbLightless->value() / 100.0, 0);
  // Labels are rewritten only while enabled. When off, they keep their last text.
  for (const TValueLabel& v : CorrectionLabels())
    v.label->setText(FormatFloat(v.format, v.slider->value() / v.scale));
}

std::array<TSettingsForm::TValueLabel, 6> TSettingsForm::CorrectionLabels() const {
  // Each entry holds label, slider, display scale, format and the neutral position used by a
  // double-click reset: 100 for gains, 0 for hue.
  return {{{lbRed, tbRed, 100.0, "%.2f", 100},
           {lbGreen, tbGreen, 100.0, "%.2f", 100},
           {lbBlue, tbBlue, 100.0, "%.2f", 100},
           {lbHue, tbHue, 10.0, "%.1f", 0},
           {lbLightless, tbLightless, 100.0, "%.2f", 100},
           {lbSaturation, tbSaturation, 100.0, "%.2f", 100}}};
}

void TSettingsForm::btImageCorrectionDefaultClick() {
  // Without the guard, each of these six setValue calls would apply the correction separately.
  // Here it is applied once at the end.
  reentryGuard_ = true;
  for (QSlider* s : {tbRed, tbGreen, tbBlue, tbSaturation, tbLightless}) s->setValue(100);
  tbHue->setValue(0);
  reentryGuard_ = false;
  ApplyImageCorrection();
}

void TSettingsForm::btWhiteBalanceClick() {
  // The guard covers the session's white-balance request and the combo change.
  reentryGuard_ = true;
  if (appForm_ != nullptr) {
    appForm_->Session.RequestWhiteBalance8();
    appForm_->Session.RepaintForm();
  }
  // Selecting "Enable" this way emits no activated signal; the ApplyImageCorrection below enables
  // the sliders.
  cbImgCorrectionSelect->setCurrentIndex(1);
  reentryGuard_ = false;
  ApplyImageCorrection();
}

void TSettingsForm::SetCurveLabels(QSlider* const* sliders, QLabel* const* labels) {
  for (int k = 0; k < 3; ++k)
    labels[k]->setText(FormatFloat("%.2f", CurveLabelValue(CurveKinds[k], sliders[k]->value())));
}

void TSettingsForm::ApplyMonoCurve() {
  QSlider* const sliders[3] = {tbMonoBrightness, tbMonoContrast, tbMonoGamma};
  QLabel* const labels[3] = {lbMonoBrightnessValue, lbMonoContrastValue, lbMonoGammaValue};
  SetCurveLabels(sliders, labels);
  // The session receives raw slider positions, not the label values.
  if (appForm_ != nullptr)
    appForm_->Session.SetMonoCurve(tbMonoBrightness->value(), tbMonoContrast->value(),
                                   tbMonoGamma->value());
}

void TSettingsForm::ApplyRGBCurves() {
  for (int c = 0; c < 3; ++c) SetCurveLabels(tbChannel[c], lbChannelValue[c]);
  if (appForm_ == nullptr) return;
  auto v = [this](int c, int k) { return tbChannel[c][k]->value(); };
  // Any one of the nine sliders resends all nine positions, channel by channel.
  appForm_->Session.SetRGBCurves(v(0, 0), v(0, 1), v(0, 2), v(1, 0), v(1, 1), v(1, 2), v(2, 0),
                                 v(2, 1), v(2, 2));
}

void TSettingsForm::btDefaultLookupTableClick() {
  // Each slider that actually changes sends a zero curve through ApplyMonoCurve before the
  // session's default tables are set.
  for (QSlider* s : {tbMonoBrightness, tbMonoContrast, tbMonoGamma}) s->setValue(0);
  if (appForm_ != nullptr) appForm_->Session.DefaultLookupTables();
}

void TSettingsForm::SetRGBSlidersToZero() {
  for (auto& channel : tbChannel)
    for (QSlider* s : channel) s->setValue(0);
}

// Only the sliders move. The session hears of it through ApplyRGBCurves for each slider that
// changes; if all are already at 0, nothing is sent.
void TSettingsForm::btDefaultRGBTableClick() { SetRGBSlidersToZero(); }

// Also runs on programmatic setChecked, because toggled fires on any state change.
void TSettingsForm::cbRAWColorCorrectionClick() {
  if (appForm_ == nullptr) return;
  appForm_->Session.SetRAWCorrection(cbRAWColorCorrection->isChecked());
  appForm_->Session.RepaintForm();
}

void TSettingsForm::btWhiteBalanceRAWClick() {
  // Zeroing first sends neutral curves before the RAW white balance is requested.
  SetRGBSlidersToZero();
  if (appForm_ == nullptr) return;
  appForm_->Session.RequestWhiteBalanceRAW();
  appForm_->Session.RepaintForm();
  appForm_->Session.SetRAWCorrection(true);
  // If the box was unchecked, this calls cbRAWColorCorrectionClick again, setting correction and
  // repainting a second time.
  cbRAWColorCorrection->setChecked(true);
  appForm_->Session.RepaintForm();
}

void TSettingsForm::Btn_SetFramePathClick() {
  if (appForm_ == nullptr) return;
  const QString chosen = chooseFolder_(this, appForm_->Session.WorkDir());
  // An empty result means the dialog was cancelled, and the folder stays unchanged.
  if (chosen.isEmpty()) return;
  QDir().mkpath(chosen);  // a typed folder that does not exist yet is made
  appForm_->Session.SetWorkDir(chosen);
  // Shows the folder the session kept, which can differ from the text chosen.
  Edit_FramePath->setText(appForm_->Session.WorkDir());
}

void TSettingsForm::Btn_GotoClick() {
  if (appForm_ == nullptr) return;
  // A missing folder is reported, then replaced by the application's folder, which is the one
  // explored.
  if (!QDir(appForm_->Session.WorkDir()).exists()) {
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                   QStringLiteral("Directory does not exist : '") + appForm_->Session.WorkDir() +
                       QStringLiteral("' !"));
    appForm_->Session.SetWorkDir(QCoreApplication::applicationDirPath());
    Edit_FramePath->setText(appForm_->Session.WorkDir());
  }
  if (exploreFolder_) exploreFolder_(appForm_->Session.WorkDir());
}

// Double-click on a value label puts its slider back to the neutral position.
bool TSettingsForm::eventFilter(QObject* watched, QEvent* e) {
  // Only the six correction labels have this filter installed. The reset's valueChanged runs
  // CorrectionChange, so the neutral value is applied.
  if (e->type() == QEvent::MouseButtonDblClick) {
    for (const TValueLabel& v : CorrectionLabels()) {
      if (watched == v.label) {
        v.slider->setValue(v.neutral);
        // The double-click is consumed and goes no further.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, e);
}
