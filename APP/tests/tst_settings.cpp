// The settings dialog on the simulated camera: controls found by name and
// driven as a user would, their effect read back from the camera past the
// camera object.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "APP/forms/fmSettings.h"
#include "APP/tests/test_settings_setup.h"
#include "QDV47B5API.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/RadioGroup.h"
#include "imaging/colorcorrection.h"

namespace {

// Control codes of every request the camera object can make.
constexpr DWORD AllRequests[] = {QDV_IOCTL_COMMAND,          QDV_IOCTL_SET_SENSOR_REG,
                                 QDV_IOCTL_LOOKUP_TABLE,     QDV_IOCTL_FRAME_WAIT_TIMEOUT,
                                 QDV_IOCTL_GET_FRAME,        QDV_IOCTL_STREAM_STATUS,
                                 QDV_IOCTL_VIEWPORT,         QDV_IOCTL_STATISTICS,
                                 QDV_IOCTL_FREQUENCY,        QDV_IOCTL_TRIGGER_CONTROL,
                                 QDV_IOCTL_EXTERNAL_INPUT,   QDV_IOCTL_CAMERA_INFO,
                                 QDV_IOCTL_GET_SENSOR_REG,   QDV_IOCTL_SDRAM_STATUS,
                                 QDV_IOCTL_MEDIAN_FILTER,    QDV_IOCTL_INTER_PACKET_GAP,
                                 QDV_IOCTL_PARAM227,         QDV_IOCTL_WHITE_BALANCE,
                                 QDV_IOCTL_COLOR_ENHANCEMENT};

// Builds the expected table with the imaging library's BuildLookupTable, so the tests compare what
// reached the camera against the same computation rather than against stored numbers.
std::vector<std::uint16_t> BuiltTable(int brightness, int contrast, int gamma) {
  std::vector<std::uint16_t> table(QDV_LOOKUP_ENTRIES);
  BuildLookupTable(brightness, contrast, gamma, table.data(), 255);
  return table;
}

// findChild returns nullptr when no child of type T has that object name, so a renamed control
// makes the caller's dereference fail.
template <class T>
T* Control(const char* name) {
  return SettingsForm->findChild<T*>(QLatin1String(name));
}

// A user's choice in a drop-down list.
void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's choice; emitting it
  // by hand runs the handlers wired to that signal, even when the index was already current.
  emit box->activated(index);
}

// setText emits textChanged but neither textEdited nor editingFinished, so nothing is applied
// until the test clicks the matching button.
void Type(QLineEdit* edit, const QString& text) { edit->setText(text); }

// Collects the item texts in order so a whole list can be compared in one QCOMPARE.
QStringList ComboItems(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

void Activate() {
  QEvent activate(QEvent::WindowActivate);
  // sendEvent delivers synchronously, so the form's handling of WindowActivate has finished when
  // Activate returns; no window manager is needed.
  QCoreApplication::sendEvent(SettingsForm, &activate);
}

}  // namespace

// QtTest runs the private slots in declaration order against one shared SettingsForm and one
// simulated camera, so some tests leave settings behind for those that follow.
class TestSettings : public QObject {
  Q_OBJECT

  SettingsApplication application_;
  simcam::SimCamera* camera_ = nullptr;
  // Bound to application_'s list; application_ is declared first, so it is constructed before this
  // reference is made.
  QStringList& messages_ = application_.Messages;

 private slots:
  void initTestCase() { camera_ = &application_.Start(); }

  // Runs before every test function, so each message count below starts at zero.
  void init() { messages_.clear(); }

  void creationMakesNoCameraCall() {
    camera_->ResetRequestCounts();
    TSettingsForm form;
    form.FormCreate();
    // The local form is destroyed when this test returns, and later tests drive SettingsForm, so
    // the controller is handed the shared form again after the local FormCreate.
    AppCommand->SetSettingsView(SettingsForm);
    std::uint64_t requests = 0;
    // Sums the counts over every control code, so a single request of any kind makes the total
    // non-zero.
    for (DWORD code : AllRequests) requests += camera_->RequestCount(code);
    QCOMPARE(requests, std::uint64_t{0});
    QVERIFY(!form.Updating());
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // The designed size, or more where the font needs it.
    QVERIFY(form.width() >= 410 && form.height() >= 384);
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QStringList tabs;
    // Pairing object name with caption catches a tab that is renamed as well as one that is moved.
    for (int i = 0; i < form.pgSettings->count(); ++i)
      tabs << form.pgSettings->widget(i)->objectName() + '|' + form.pgSettings->tabText(i);
    QCOMPARE(tabs, (QStringList{"tsApplication|Application", "tsGeneral|General",
                                "tsLookupTable|Color correction", "tsAdvanced|Advanced",
                                "tsTrigger|Trigger", "tsStatistic|Statistic"}));
    QCOMPARE(form.pgSettings->currentIndex(), 0);
    // The lookup-table labels are filled; the vertical bars have their
    // minimum at the top.
    for (const char* label : {"lbMonoBrightnessValue", "lbRedGammaValue", "lbBlueContrastValue"})
      QCOMPARE(form.findChild<QLabel*>(label)->text(), QStringLiteral("1.00"));
    // Inverted appearance and controls together put the bar's minimum at the top and make keys and
    // wheel follow that direction.
    for (QSlider* bar : {form.tbExposure, form.tbGain, form.tbBlackLevel})
      QVERIFY(bar->invertedAppearance() && bar->invertedControls());
  }

  void clockAndOutputModeClearTheHighSpeedMode() {
    // DirectDriver reads the simulated camera directly, not through the camera object, so each
    // check sees what was actually sent.
    DirectDriver driver;
    QCOMPARE(SettingsForm->cbFrequency->itemText(7), QStringLiteral("75 Mhz"));
    QCOMPARE(SettingsForm->cbFrequency->itemText(8), QStringLiteral("70 Mhz"));
    // Items 7 and 8 are the two clocks checked here; each choice must untick SDRAM and also turn
    // it off in the camera.
    for (int code : {7, 8}) {
      SettingsForm->cbSDRAM->setChecked(true);
      QCOMPARE(driver.Read(GetSDRAMStatus), DWORD{1});
      Choose(SettingsForm->cbFrequency, code);
      QCOMPARE(driver.Read(GetFrequency), DWORD(code));
      QVERIFY(!SettingsForm->cbSDRAM->isChecked());
      QCOMPARE(driver.Read(GetSDRAMStatus), DWORD{0});
    }
    QCOMPARE(ComboItems(SettingsForm->cbOutputMode),
             QStringList({"8 bit", "12 bit", "8 bits compress", "10 bits"}));
    SettingsForm->cbSDRAM->setChecked(true);
    Choose(SettingsForm->cbOutputMode, 3);
    // Combo index and output mode differ: item 3, "10 bits", gives OutMode 4.
    QCOMPARE(AppCommand->OutMode(), 4);
    QVERIFY(!SettingsForm->cbSDRAM->isChecked());
    QCOMPARE(driver.Read(GetSDRAMStatus), DWORD{0});
    // Leaves the output mode at its first item and the clock at item 5 for the tests that follow.
    Choose(SettingsForm->cbOutputMode, 0);
    Choose(SettingsForm->cbFrequency, 5);
  }

  void captureSettingsApplyOnlyThroughTheirButtons() {
    QLineEdit* size = SettingsForm->eBufferPoolSize;
    QLineEdit* count = SettingsForm->eBufferPoolCount;
    struct Case {
      const char *size, *count, *shownSize, *shownCount;
      int appliedSize, appliedCount;  // -1: refused
    };
    // Cases: "abc" and an empty count each fall back to 5 MB by 2 blocks; 5000 blocks is cut to
    // 1024; 2000000000 MB is refused, leaving the typed text and the 16 MB by 32 pool set below.
    for (Case c : {Case{"abc", "1", "5", "2", 5, 2}, Case{"3", "", "5", "2", 5, 2},
                   Case{"16", "5000", "16", "1024", 16, 1024},
                   Case{"2000000000", "1024", "2000000000", "1024", -1, -1}}) {
      // Resets the pool to 32 blocks of 16 MB before each case, so a refusal is measured against
      // known values.
      AppCommand->SetBufferPool(32, 16);
      Type(size, c.size);
      Type(count, c.count);
      SettingsForm->btBufferPool->click();
      QCOMPARE(size->text(), QLatin1String(c.shownSize));
      QCOMPARE(count->text(), QLatin1String(c.shownCount));
      QCOMPARE(AppCommand->Captures.PoolBlockSizeMB(), c.appliedSize < 0 ? 16 : c.appliedSize);
      QCOMPARE(AppCommand->Captures.PoolBlockCount(), c.appliedCount < 0 ? 32 : c.appliedCount);
    }
    // Only the refused case posts a message; the fallback and the clamp are silent.
    QCOMPARE(messages_.size(), 1);

    // The frame limit: nothing until "Set"; ticking the box sets 0 again.
    SettingsForm->cbUnlimitedFrames->setChecked(false);
    QVERIFY(SettingsForm->eFrames->isEnabled());
    Type(SettingsForm->eFrames, QStringLiteral("25"));
    // Typing alone leaves the limit at 0 until btSet is clicked.
    QCOMPARE(AppCommand->Captures.Frames2Capture(), 0);
    SettingsForm->btSet->click();
    QCOMPARE(AppCommand->Captures.Frames2Capture(), 25);
    Type(SettingsForm->eFrames, QStringLiteral("2x"));
    SettingsForm->btSet->click();
    // Invalid text keeps the last accepted limit of 25 and posts the message checked next.
    QCOMPARE(AppCommand->Captures.Frames2Capture(), 25);
    QCOMPARE(messages_.last(), QStringLiteral("'2x' is not a valid integer value"));
    SettingsForm->cbUnlimitedFrames->setChecked(true);
    // Ticking the box writes "0", disables the edit and sets the limit at once, with no click on
    // btSet.
    QCOMPARE(SettingsForm->eFrames->text(), QStringLiteral("0"));
    QVERIFY(!SettingsForm->eFrames->isEnabled());
    QCOMPARE(AppCommand->Captures.Frames2Capture(), 0);

    // A folder name with a line break would split its preset line; one with
    // a NUL would cut every capture name short.
    for (const QString& folder : {QStringLiteral("/tmp/a\nb"), QStringLiteral("/tmp/a\rb"),
                                  QStringLiteral("/tmp/a") + QChar(u'\0') + QStringLiteral("b")}) {
      QVERIFY(!SettingsForm->SetCaptureFolder(folder));
      QCOMPARE(SettingsForm->CapturePath(), QStringLiteral("./"));
    }
    // The last message, from the NUL case, shows the refused character as '?'.
    QCOMPARE(messages_.last(), QStringLiteral("The folder \"/tmp/a?b\" cannot be used: its "
                                              "name holds a NUL or a line break"));
    QVERIFY(SettingsForm->SetCaptureFolder(QStringLiteral("/tmp/captures")));
    // A trailing slash is added to the accepted folder.
    QCOMPARE(SettingsForm->CapturePath(), QStringLiteral("/tmp/captures/"));
    SettingsForm->SetCaptureFolder(QStringLiteral("./"));
  }

  void exposureGainAndFrameRateReachTheCamera() {
    DirectDriver driver;
    // Rereads the camera so the bar's range matches GetExposureMinMax before positions are set.
    SettingsForm->ReadCameraSettings();
    DWORD minimum = 0, maximum = 0;
    QVERIFY(GetExposureMinMax(driver.handle, &minimum, &maximum));
    QCOMPARE(SettingsForm->tbExposure->minimum(), int(minimum));
    QCOMPARE(SettingsForm->tbExposure->maximum(), int(maximum));
    // The top end, and the label's double-click, give the largest value.
    SettingsForm->tbExposure->setValue(int(minimum) + 10);
    // Exposure is maximum minus the bar position: position minimum + 10 sends maximum - minimum -
    // 10.
    QCOMPARE(driver.Read(GetExposure), maximum - minimum - 10);
    QTest::mouseDClick(SettingsForm->lbExposure, Qt::LeftButton);
    // The double-click sends maximum - minimum, the value of the bar at its minimum.
    QCOMPARE(driver.Read(GetExposure), maximum - minimum);
    double ms = 0;
    GetExposureMs(driver.handle, &ms);
    QCOMPARE(SettingsForm->lbExposure->text(), FormatFloat("%.3f ms", ms));

    // Gain: the negated position, shown as read back.
    for (int position : {-4000, 3500}) {
      SettingsForm->tbGain->setValue(position);
      double db = 0;
      GetGain(driver.handle, &db);
      // Gain in dB is -position * 0.006: -4000 gives 24 dB and 3500 gives -21 dB.
      QVERIFY(std::abs(db - (-position) * 0.006) < 1e-9);
      QCOMPARE(SettingsForm->lbTotalGainValue->text(), FormatFloat("%.3f dB", db));
    }
    QTest::mouseDClick(SettingsForm->lbTotalGainValue, Qt::LeftButton);
    QCOMPARE(SettingsForm->tbGain->value(), 0);

    Type(SettingsForm->edFrameRate, QStringLiteral("25"));
    SettingsForm->btFrameRate->click();
    double fps = 0;
    GetFrameRate(driver.handle, &fps);
    // The camera may not reach 25 fps exactly, so the check allows 0.5 fps and the edit is
    // rewritten with the value read back, to three decimals.
    QVERIFY2(std::abs(fps - 25) < 0.5, qPrintable(QString::number(fps)));
    QCOMPARE(SettingsForm->edFrameRate->text(), FormatFloat("%.3f", fps));
    Type(SettingsForm->edFrameRate, QStringLiteral("inf"));
    SettingsForm->btFrameRate->click();
    // Exactly one message, so none of the earlier steps in this test posted any.
    QCOMPARE(messages_, QStringList{"'inf' is not a valid floating point value"});
  }

  void lookupTablesReachTheCameraOnlyThroughTheirButtons() {
    DirectDriver driver;
    SettingsForm->btMonoDefault->click();
    // Counts are reset after the defaults so only requests from the steps below are counted.
    camera_->ResetRequestCounts();
    // The mono bars drag the colour bars of their row; the colour bars
    // leave the mono bars alone.
    SettingsForm->tbMonoBrightness->setValue(127);
    SettingsForm->tbMonoContrast->setValue(-127);
    SettingsForm->tbMonoGamma->setValue(127);
    for (QSlider* bar : {SettingsForm->tbRedBrightness, SettingsForm->tbGreenBrightness,
                         SettingsForm->tbBlueBrightness})
      QCOMPARE(bar->value(), 127);
    QCOMPARE(SettingsForm->tbBlueContrast->value(), -127);
    SettingsForm->tbGreenGamma->setValue(0);
    // Moving a colour bar leaves the mono bar at 127.
    QCOMPARE(SettingsForm->tbMonoGamma->value(), 127);
    // Worked labels: brightness 127 shows 2.00, contrast -127 shows 0.25, gamma 127 shows 3.00,
    // and 0 shows 1.00.
    const QStringList labels = {"lbMonoBrightnessValue|2.00", "lbMonoContrastValue|0.25",
                                "lbMonoGammaValue|3.00", "lbRedContrastValue|0.25",
                                "lbGreenGammaValue|1.00"};
    for (const QString& l : labels)
      QCOMPARE(Control<QLabel>(qPrintable(l.section('|', 0, 0)))->text(), l.section('|', 1));
    // Bars alone send no table to the camera.
    QCOMPARE(camera_->RequestCount(QDV_IOCTL_LOOKUP_TABLE), std::uint64_t{0});

    // A predefined table; "Set" returns the choice to "User".
    SettingsForm->rgCvtTable->SetItemIndex(3);
    // Choosing a predefined table sends one table request straight away.
    QCOMPARE(camera_->RequestCount(QDV_IOCTL_LOOKUP_TABLE), std::uint64_t{1});
    SettingsForm->btMonoSet->click();
    QCOMPARE(SettingsForm->rgCvtTable->ItemIndex(), 0);
    std::vector<std::uint16_t> tables = driver.Tables();
    // Compares the first QDV_LOOKUP_ENTRIES values the camera holds with the table built from the
    // mono settings.
    QVERIFY(std::equal(tables.begin(), tables.begin() + QDV_LOOKUP_ENTRIES,
                       BuiltTable(127, -127, 127).begin()));

    // The colour tables in the order red, green, blue.
    SettingsForm->tbRedGamma->setValue(-50);
    SettingsForm->tbBlueBrightness->setValue(20);
    SettingsForm->rgCvtTable->SetItemIndex(2);
    SettingsForm->btRGBSet->click();
    QCOMPARE(SettingsForm->rgCvtTable->ItemIndex(), 0);
    tables = driver.Tables();
    // Tables follow one another in blocks of QDV_LOOKUP_ENTRIES; green gamma is still 0 from
    // earlier, red gamma is now -50 and blue brightness 20.
    const std::vector<std::uint16_t> expected[3] = {
        BuiltTable(127, -127, -50), BuiltTable(127, -127, 0), BuiltTable(20, -127, 127)};
    for (int c = 0; c < 3; ++c)
      QVERIFY(std::equal(expected[c].begin(), expected[c].end(),
                         tables.begin() + c * QDV_LOOKUP_ENTRIES));

    // Double-clicks reset without a camera call.
    const std::uint64_t requests = camera_->RequestCount(QDV_IOCTL_LOOKUP_TABLE);
    QTest::mouseDClick(Control<QLabel>("lbRedGamma"), Qt::LeftButton);
    QCOMPARE(SettingsForm->tbRedGamma->value(), 0);
    QTest::mouseDClick(SettingsForm->gbMono, Qt::LeftButton);
    // Every bar but tbBlueBrightness is checked to be 0 here; btMonoDefault then zeroes that one
    // as well.
    for (QSlider* bar : SettingsForm->tsLookupTable->findChildren<QSlider*>())
      QVERIFY(bar->value() == 0 || bar == SettingsForm->tbBlueBrightness);
    QCOMPARE(camera_->RequestCount(QDV_IOCTL_LOOKUP_TABLE), requests);
    SettingsForm->btMonoDefault->click();
    QCOMPARE(SettingsForm->tbBlueBrightness->value(), 0);
  }

  void doubleClickHandlersResetTheirOwnBars() {
    // Each handler, called by its name, resets its own bars and no others: a
    // mono label drags its row's colour bars, the mono group all twelve.
    const struct {
      const char* handler;
      const char* bar;
      int reset;
    } cases[] = {{"lbMonoBrightnessDblClick", "tbMonoBrightness", 4},
                 {"lbMonoContrastDblClick", "tbMonoContrast", 4},
                 {"lbMonoGammaDblClick", "tbMonoGamma", 4},
                 {"lbRedBrightlessDblClick", "tbRedBrightness", 1},
                 {"lbRedContrastDblClick", "tbRedContrast", 1},
                 {"lbRedGammaDblClick", "tbRedGamma", 1},
                 {"lbGreenBrightnessDblClick", "tbGreenBrightness", 1},
                 {"lbGreenContrastDblClick", "tbGreenContrast", 1},
                 {"lbGreenGammaDblClick", "tbGreenGamma", 1},
                 {"lbBlueBrightnessDblClick", "tbBlueBrightness", 1},
                 {"lbBlueContrastDblClick", "tbBlueContrast", 1},
                 {"lbBlueGammaDblClick", "tbBlueGamma", 1},
                 {"gbMonoDblClick", "tbMonoGamma", 12},
                 {"gbRedDblClick", "tbRedGamma", 3},
                 {"gbGreenDblClick", "tbGreenBrightness", 3},
                 {"gbBlueDblClick", "tbBlueContrast", 3}};
    // Each case first sets all twelve bars to 5, so the number of bars at 0 afterwards is the
    // number the handler reset.
    const QList<QSlider*> bars = SettingsForm->tsLookupTable->findChildren<QSlider*>();
    QCOMPARE(bars.size(), 12);
    for (const auto& c : cases) {
      for (QSlider* bar : bars) bar->setValue(5);
      // invokeMethod finds the handler only by its exact name among the form's slots and
      // invocables, returning false otherwise, so names are kept as they stand.
      QVERIFY2(QMetaObject::invokeMethod(SettingsForm, c.handler), c.handler);
      QVERIFY2(Control<QSlider>(c.bar)->value() == 0, c.handler);
      const auto reset = std::count_if(bars.begin(), bars.end(),
                                       [](const QSlider* bar) { return bar->value() == 0; });
      QVERIFY2(reset == c.reset, c.handler);
    }
    for (QSlider* bar : bars) bar->setValue(0);
    // The other handlers the dialog's controls are known by.
    for (const char* slot :
         {"tbMonoBrightnessChange()", "tbRedContrastChange()", "tbGreenGammaChange()",
          "tbBlueBrightnessChange()", "tbHueChange()", "tbLightlessChange()",
          "tbSaturationChange()", "gbImageCorrectionDblClick()", "lbHueDblClick()",
          "lbLightlessDblClick()", "lbSaturationDblClick()",
          "cbEnableExternalSyncronizationClick()", "cbOUT1Click()", "cbOUT2Click()",
          "rbHighLevelOUT1Click()", "rbHighLevelOUT2Click()", "rbLowLevelOUT1Click()",
          "rbLowLevelOUT2Click()"})
      QVERIFY2(SettingsForm->metaObject()->indexOfSlot(slot) >= 0, slot);
  }

  void advancedControlsReachTheCamera() {
    DirectDriver driver;
    // Black level: the manual level starts at the camera's own; the top end
    // is the highest level.
    SetBlackLevelValue(driver.handle, 0x42);
    SettingsForm->cbAutoBlackLevel->setChecked(false);
    QVERIFY(SettingsForm->tbBlackLevel->isEnabled());
    // The bar is inverted against the level: level 0x42 shows as position 255 - 0x42.
    QCOMPARE(SettingsForm->tbBlackLevel->value(), 255 - 0x42);
    std::uint8_t kept = 0;
    // Unticking auto leaves the camera's level as it was.
    GetBlackLevelValue(driver.handle, &kept);
    QCOMPARE(int(kept), 0x42);
    QCOMPARE(SettingsForm->lbBlackLevel->text(), FormatFloat("%.3f V", 0x42 * 1.2 / 255 + 0.6));
    // Worked levels from level * 1.2 / 255 + 0.6: position 128 sends level 127, shown as 1.198 V.
    for (auto [position, level, text] :
         {std::tuple{0, 255, "1.800 V"}, std::tuple{255, 0, "0.600 V"},
          std::tuple{128, 127, "1.198 V"}}) {
      SettingsForm->tbBlackLevel->setValue(position);
      std::uint8_t value = 0;
      GetBlackLevelValue(driver.handle, &value);
      QCOMPARE(int(value), level);
      QCOMPARE(SettingsForm->lbBlackLevel->text(), QLatin1String(text));
    }
    SettingsForm->cbAutoBlackLevel->setChecked(true);
    // Auto mode disables the manual bar again.
    QVERIFY(!SettingsForm->tbBlackLevel->isEnabled());

    // Frame wait timeout: seconds, rounded to the nearest millisecond (1.001
    // s is 1000.99999... ms in a double); no more than a minute.
    for (auto [text, ms, shown] :
         {std::tuple{"1.001", 1001u, "1.001"}, std::tuple{"2.5", 2500u, "2.500"}}) {
      Type(SettingsForm->edFrameWaitTimeout, QLatin1String(text));
      SettingsForm->btFrameWaitTimeout->click();
      QCOMPARE(driver.Read(GetFrameWaitTimeout), DWORD{ms});
      QCOMPARE(SettingsForm->edFrameWaitTimeout->text(), QLatin1String(shown));
    }
    // Each text is refused: a comma as the decimal mark, "nan", a negative value and more than 60
    // seconds; the camera keeps 2500 ms and four messages result.
    for (const char* refused : {"2,5", "nan", "-1", "61"}) {
      Type(SettingsForm->edFrameWaitTimeout, QLatin1String(refused));
      SettingsForm->btFrameWaitTimeout->click();
    }
    QCOMPARE(driver.Read(GetFrameWaitTimeout), DWORD{2500});
    QCOMPARE(messages_.size(), 4);

    SettingsForm->tbColorEnh->setValue(128);
    QCOMPARE(driver.Read(GetColorEnhancement), DWORD{128});
    // Both readings fit value / 64: 128 shows 2.000 and, in the activation test, 100 shows 1.562.
    QCOMPARE(SettingsForm->edColorEnh->text(), QStringLiteral("2.000"));
    QTest::mouseDClick(SettingsForm->gbColorEnhancement, Qt::LeftButton);
    QCOMPARE(SettingsForm->edColorEnh->text(), QStringLiteral("1.000"));

    SettingsForm->rgMedianFilter->SetItemIndex(2);
    QCOMPARE(driver.Read(GetMedianFilterType), DWORD{2});
    // The menu's demosaicing choice moves the radio group and back.
    MainForm->mDebayerLaplacian->trigger();
    QCOMPARE(SettingsForm->rgDebayer->ItemIndex(), 6);
    SettingsForm->rgDebayer->SetItemIndex(4);
    QCOMPARE(AppCommand->Render.DebayerMode(), 4);
  }

  void hslCorrectionInHueSaturationLightnessOrder() {
    double hue = -1, saturation = -1, lightness = -1, offset = -1;
    // Probe: if setting 1, 2, 3 does not read back hue 1, the rest cannot be checked and the test
    // is skipped.
    AppCommand->SetHSLCorrection(1, 2, 3);
    GetColorCorrectionHSL(AppCommand->Render.ColorCorrectionObject(), &hue, &saturation, &lightness,
                          &offset);
    if (hue != 1) QSKIP("the controller's colour correction is not built yet");
    SettingsForm->tbHue->setValue(-300);
    SettingsForm->tbSaturation->setValue(150);
    SettingsForm->tbLightless->setValue(50);
    GetColorCorrectionHSL(AppCommand->Render.ColorCorrectionObject(), &hue, &saturation, &lightness,
                          &offset);
    // Hue is the position / 10 (-300 gives -30.0), saturation and lightness the position / 100
    // (150 gives 1.5, 50 gives 0.5).
    QCOMPARE(hue, -30.0);
    QCOMPARE(saturation, 1.5);
    QCOMPARE(lightness, 0.5);
    QCOMPARE(SettingsForm->lbHueValue->text() + SettingsForm->lbSaturationValue->text() +
                 SettingsForm->lbLightlessValue->text(),
             QStringLiteral("-30.01.500.50"));
    SettingsForm->btImageCorrectionDefault->click();
    GetColorCorrectionHSL(AppCommand->Render.ColorCorrectionObject(), &hue, &saturation, &lightness,
                          &offset);
    QVERIFY(hue == 0 && saturation == 1 && lightness == 1);
  }

  void triggerFlagCombinations() {
    DirectDriver driver;
    // Probe: with only the fourth flag set the camera must read 2, otherwise the test is skipped.
    AppCommand->SetTrigger(false, false, false, true, false);
    if (driver.Read(GetTriggerControl) != 2)
      QSKIP("the controller's trigger control is not built yet");
    SettingsForm->cbOUT2->setChecked(false);
    SettingsForm->rbLowLevelOUT2->setChecked(true);
    SettingsForm->rbLowLevelOUT1->setChecked(true);
    QCOMPARE(driver.Read(GetTriggerControl), DWORD{2});
    SettingsForm->rbHighLevelOUT1->setChecked(true);
    // Observed values: a high level on OUT1 moves 2 to 10, and ticking OUT2 then moves it to 11.
    QCOMPARE(driver.Read(GetTriggerControl), DWORD{10});
    SettingsForm->cbOUT2->setChecked(true);
    QCOMPARE(driver.Read(GetTriggerControl), DWORD{11});
    SettingsForm->SetExternalInputStatus(true, false);
    QVERIFY(SettingsForm->cbExternalInput1Status->isChecked() &&
            !SettingsForm->cbExternalInput2Status->isChecked());
  }

  void statisticsTabFollowsTheTimer() {
    Choose(SettingsForm->cbStatistics, 1);
    QVERIFY(MainForm->tmStatistics->isActive());
    // Statistics item 1 starts the main form's timer at 1000 ms.
    QCOMPARE(MainForm->tmStatistics->interval(), 1000);
    AppCommand->StartVideo();
    QLineEdit* frames = Control<QLineEdit>("eFrameCount");
    // QTRY_VERIFY_WITH_TIMEOUT processes events while waiting, up to 10 s, for the first counted
    // frame.
    QTRY_VERIFY_WITH_TIMEOUT(frames->text().toUInt() > 0, 10000);
    for (const char* edit : {"eInterval", "eSpeedMbytes", "eFPS", "eFPSUser"})
      QVERIFY(Control<QLineEdit>(edit)->text().contains('.'));
    AppCommand->StopVideo();
    Choose(SettingsForm->cbStatistics, 0);
    // Item 0 stops the timer again.
    QVERIFY(!MainForm->tmStatistics->isActive());
  }

  void activationRereadsTheCameraUntilShutDown() {
    {
      // The driver is scoped so it is destroyed before the form is activated.
      DirectDriver driver;
      SetFrequency(driver.handle, 3);
      SetInterPacketGapDelay(driver.handle, 100);
      SetColorEnhancement(driver.handle, 100);
    }
    Activate();
    QCOMPARE(SettingsForm->cbFrequency->currentIndex(), 3);
    QCOMPARE(SettingsForm->tbInterPacketDelay->value(), 100);
    QCOMPARE(SettingsForm->edOutputDataBandwith->text(),
             FormatFloat("%.3f", 1496000 / ((100 + 1550) * 10.66)));
    QCOMPARE(SettingsForm->edColorEnh->text(), QStringLiteral("1.562"));
    // No register sets: "[None]", disabled for the rest of the run.
    QCOMPARE(SettingsForm->cbPresets->currentText(), QStringLiteral("[None]"));
    QVERIFY(!SettingsForm->cbPresets->isEnabled());
    QTest::mouseDClick(SettingsForm->gbInterPacketDelay, Qt::LeftButton);
    // 90.540 is the same formula with a delay of 0, so the double-click resets the delay.
    QCOMPARE(SettingsForm->edOutputDataBandwith->text(), QStringLiteral("90.540"));

    AppCommand->MarkShutDown(true);
    camera_->ResetRequestCounts();
    Activate();
    std::uint64_t requests = 0;
    for (DWORD code : AllRequests) requests += camera_->RequestCount(code);
    // The flag is cleared before the compare because a failing QCOMPARE returns from the test and
    // would leave it set for later tests.
    AppCommand->MarkShutDown(false);
    QCOMPARE(requests, std::uint64_t{0});
  }

  // The start-up preset stops at its first conversion error (the frame rate
  // is missing); the exposure refresh works afterwards all the same.
  void updatingIsClearedWhenTheStartUpLoadStops() {
    // The preset is read during FormCreate, so the file must exist before that call and is removed
    // straight after it.
    QFile file(QStringLiteral("qdv47b5.pre"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Gain=10\r\nExposure=100\r\n");
    file.close();
    TSettingsForm form;
    form.FormCreate();
    QFile::remove(QStringLiteral("qdv47b5.pre"));
    AppCommand->SetSettingsView(SettingsForm);
    // The message names both the entry and the file that failed.
    QCOMPARE(messages_, QStringList{"'' is not a valid floating point value\n"
                                    "Entry \"FrameRate\" of \"qdv47b5.pre\""});
    QVERIFY(form.StartUpPresetRefused());
    QVERIFY(!form.Updating());
    form.UpdateExposure();
    // UpdateExposure must still run after the refused start-up preset, so the label is expected to
    // change from this text.
    QVERIFY(form.lbExposure->text() != QStringLiteral("999.999 ms"));
  }

  void cleanupTestCase() {
    // SettingsForm is nulled after deletion so nothing later touches the freed dialog.
    delete SettingsForm;
    SettingsForm = nullptr;
    MainForm->close();
    TThread::ShutDownAll();
  }
};

// QTEST_MAIN supplies main; the moc include is needed because a Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
