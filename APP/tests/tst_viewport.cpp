// The region-of-interest dialog against the simulated camera: the edits and
// their apply timer, Enter, the predefined sizes, dragging and centring the
// box, and refusal while a capture runs.
#include <QButtonGroup>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <optional>

#include "APP/forms/fmViewPort.h"
#include "APP/tests/AppTestSupport.h"
#include "APP/tests/other_capture.h"

namespace {

// Counts calls to UpdateExposure so a test can see that applying a region refreshed the exposure
// view; the count is never reset between tests, so checks only ask for more than zero.
class CountingSettingsView : public FakeSettingsView {
 public:
  void UpdateExposure() override { ++exposureUpdates; }
  int exposureUpdates = 0;
};

// Reads back the region the camera now holds into a zero-initialised record, so tests check what
// reached the simulated camera rather than only what the edits show.
ViewPortRecord CameraRegion() {
  ViewPortRecord record{};
  CameraDevice->GetViewPort(record);
  return record;
}

// Orders the fields as StartX, StartY, SizeX, SizeY, the same order as Edits(), so one list
// comparison shows which field differs.
QList<std::uint32_t> Fields(const ViewPortRecord& r) {
  return {r.StartX, r.StartY, r.SizeX, r.SizeY};
}

// The left button counts as held for every event type except release, and moves report no changed
// button; sendEvent delivers at once, so the form's reaction can be checked on the next line.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// The simulated camera and the settings view live for the whole run, while init() builds a fresh
// form for each test.
class TestViewPortForm : public QObject {
  Q_OBJECT

  simcam::SimCamera* sim_ = nullptr;
  CountingSettingsView settings_;
  std::unique_ptr<TViewPortForm> form_;

  // Trimmed display texts of the origin and size edits, in the order OX, OY, SX, SY.
  QStringList Edits() const {
    QStringList texts;
    for (QLineEdit* e : {form_->Edit_OX, form_->Edit_OY, form_->Edit_SX, form_->Edit_SY})
      texts << e->displayText().trimmed();
    return texts;
  }

  // Selecting all first makes the typed keys replace the text; going through key events is what
  // starts the apply timer, unlike SetEdits.
  void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // Sets the texts directly, with no key events, so nothing is applied until Apply or Enter; the
  // list needs at least four entries.
  void SetEdits(const QStringList& texts) {
    const QList<QLineEdit*> edits = {form_->Edit_OX, form_->Edit_OY, form_->Edit_SX,
                                     form_->Edit_SY};
    for (int i = 0; i < 4; ++i) edits[i]->setText(texts[i]);
  }

 private slots:
  void initTestCase() {
    sim_ = &simcam::Install();
    CommandsUnitInit();
    if (CameraDevice == nullptr) CameraDevice = new TCamera();
    AppCommand->SetSettingsView(&settings_);
  }

  // Apply is still disabled before FormCreate; the creation test then finds it enabled by the
  // first filling of the edits.
  void init() {
    sim_->PowerOn();
    sim_->SetTiming(simcam::Timing::Deterministic);
    form_ = std::make_unique<TViewPortForm>();
    QVERIFY(!form_->Button_Apply->isEnabled());
    form_->FormCreate();
  }

  void createdOnTheFullSensorWithoutACameraCall() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("ViewPort"));
    QCOMPARE(Edits(), (QStringList{"0", "0", "1920", "1080"}));
    QCOMPARE(form_->WhiteBox->geometry(), form_->FullView->geometry());
    QVERIFY(form_->Button_Apply->isEnabled());  // the first filling enabled it
    QCOMPARE(sim_->RequestCount(QDV_IOCTL_VIEWPORT), 0u);
  }

  void typedSizeIsAppliedASecondAfterTheLastKey() {
    Type(form_->Edit_SX, QStringLiteral("1000"));
    QVERIFY(form_->TimerApply->isActive());
    // 1000 comes back as 992, the nearest multiple of 16 below it (62 × 16); the five-second wait
    // covers the apply timer.
    QTRY_COMPARE_WITH_TIMEOUT(form_->Edit_SX->displayText().trimmed(), QStringLiteral("992"), 5000);
    QVERIFY(!form_->TimerApply->isActive());
    QCOMPARE(Fields(CameraRegion()), (QList<std::uint32_t>{0, 0, 992, 1080}));
    QVERIFY(settings_.exposureUpdates > 0);
  }

  void enterAppliesWithTheRegionKeptOnTheSensor() {
    SetEdits({"100", "100", "1920", "1080"});
    QTest::keyClick(form_->Edit_OX, Qt::Key_Return);
    // An origin of 100,100 with the full sensor size would run past the sensor, so the origin is
    // put back to 0,0.
    QCOMPARE(Edits(), (QStringList{"0", "0", "1920", "1080"}));
    QCOMPARE(form_->Edit_OX->selectedText(), form_->Edit_OX->displayText());
    QCOMPARE(Fields(CameraRegion()), (QList<std::uint32_t>{0, 0, 1920, 1080}));

    // "10" is below one step: size 0 is sent and the camera's answer kept.
    SetEdits({"0", "0", "10", "1080"});
    form_->Button_Apply->click();
    QCOMPARE(Edits(), (QStringList{"0", "0", "0", "1080"}));
    QCOMPARE(form_->WhiteBox->width(), 0);
    QCOMPARE(form_->Region().SizeX, static_cast<std::int32_t>(CameraRegion().SizeX));

    // Blanks between digits, or an empty edit: nothing happens.
    const auto requests = sim_->RequestCount(QDV_IOCTL_VIEWPORT);
    // An inner blank and an empty edit both fail to parse, so the request count stays the same.
    form_->Edit_SX->setText(QStringLiteral("1 2"));
    form_->Button_Apply->click();
    form_->Edit_SX->clear();
    form_->Button_Apply->click();
    QCOMPARE(sim_->RequestCount(QDV_IOCTL_VIEWPORT), requests);
  }

  void regionFromTexts() {
    struct Case {
      QStringList texts;
      std::optional<TRegion> region;
    };
    // Offsets round down to steps of 16 and 18 (17→16, 19→18). Oversized values clamp to
    // 1920x1080. An origin that runs the region past the sensor is pulled back (1920−400=1520,
    // 1080−360=720). Sizes below one step become 0 and take the offset with them. Blank text gives
    // no region.
    const Case cases[] = {
        {{"17", "19", "33", "37"}, TRegion{16, 18, 32, 36}},
        {{"9999", "9999", "9999", "9999"}, TRegion{0, 0, 1920, 1080}},
        {{"1900", "1070", "400", "360"}, TRegion{1520, 720, 400, 360}},
        {{" 8  ", "0", "10", "17"}, TRegion{0, 0, 0, 0}},
        {{"0", "0", "    ", "1080"}, std::nullopt},
        {{"0", "1 2", "16", "18"}, std::nullopt},
    };
    for (const Case& c : cases) {
      QCOMPARE(RegionFromTexts(c.texts[0], c.texts[1], c.texts[2], c.texts[3]), c.region);
    }
  }

  void predefinedSizeIsCentredAndDraggedToTheEdges() {
    form_->PredefinedButtons->button(1)->click();  // "400x360"
    // The region is centred: (1920−400)/2=760 and (1080−360)/2=360.
    QCOMPARE(Fields(CameraRegion()), (QList<std::uint32_t>{760, 360, 400, 360}));
    QCOMPARE(Edits(), (QStringList{"760", "360", "400", "360"}));
    const QRect map = form_->FullView->geometry();
    // The box shows the region at one fifth of camera pixels: 760/5=152, 360/5=72, 400/5=80.
    QCOMPARE(form_->WhiteBox->geometry(), QRect(map.x() + 152, map.y() + 72, 80, 72));

    // Past the right and bottom edges: the box stops on them.
    QWidget* box = form_->WhiteBox;
    SendMouse(box, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    SendMouse(box, QEvent::MouseMove, QPoint(1010, 1010), Qt::LeftButton);
    QCOMPARE(box->geometry().right(), map.right());
    QCOMPARE(box->geometry().bottom(), map.bottom());
    QCOMPARE(Fields(CameraRegion()), (QList<std::uint32_t>{1520, 720, 400, 360}));
    // Past the left and top edges, the mouse now 1000 pixels off its grab
    // point.
    SendMouse(box, QEvent::MouseMove, QPoint(-2000, -2000), Qt::LeftButton);
    QCOMPARE(box->pos(), map.topLeft());
    QCOMPARE(Fields(CameraRegion()), (QList<std::uint32_t>{0, 0, 400, 360}));
    // A small step: offset rounded down to the steps of 16 and 18.
    SendMouse(box, QEvent::MouseMove, QPoint(10 + 7, 10 + 7), Qt::LeftButton);
    // A 7-pixel move is 35 camera pixels, which rounds down to 32 (2×16) across and 18 (1×18)
    // down.
    QCOMPARE(Edits(), (QStringList{"32", "18", "400", "360"}));
    SendMouse(box, QEvent::MouseButtonRelease, QPoint(17, 17), Qt::LeftButton);
    SendMouse(box, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton);
    // After the release, a move no longer drags the box.
    QCOMPARE(Edits(), (QStringList{"32", "18", "400", "360"}));
  }

  void doubleClickCentresWithoutMovingOnTheNextMove() {
    // A width of 1904 leaves 16 pixels spare, so centring puts StartX at 8.
    SetEdits({"0", "0", "1904", "1080"});
    form_->Button_Apply->click();
    QWidget* box = form_->WhiteBox;
    SendMouse(box, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton);
    QCOMPARE(Edits(), (QStringList{"8", "0", "1904", "1080"}));
    QCOMPARE(CameraRegion().StartX, 8u);
    const QPoint placed = box->pos();
    SendMouse(box, QEvent::MouseMove, QPoint(0, 5), Qt::LeftButton);
    QCOMPARE(box->pos(), placed);
  }

  void noRegionChangeWhileACaptureRuns() {
    // While this other capture exists, none of the inputs below reach the camera, the form's
    // region stays empty and the box keeps covering the whole view.
    const TOtherCapture other(AppCommand->Captures);
    const auto requests = sim_->RequestCount(QDV_IOCTL_VIEWPORT);
    form_->PredefinedButtons->button(0)->click();
    SetEdits({"0", "0", "640", "540"});
    form_->Button_Apply->click();
    QTest::keyClick(form_->Edit_SY, Qt::Key_Enter);
    SendMouse(form_->WhiteBox, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    SendMouse(form_->WhiteBox, QEvent::MouseMove, QPoint(-50, -50), Qt::LeftButton);
    SendMouse(form_->WhiteBox, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton);
    QCOMPARE(sim_->RequestCount(QDV_IOCTL_VIEWPORT), requests);
    QCOMPARE(form_->Region(), TRegion{});
    QCOMPARE(form_->WhiteBox->geometry(), form_->FullView->geometry());
  }
};

QTEST_MAIN(TestViewPortForm)
#include "tst_viewport.moc"
