// The real program under a virtual X server with a window manager, keys
// typed as a user types them. A path typed quickly in the preset save dialog
// and Return leave no completion list behind: the keys after it close the
// message box and reach the main window. Every window a user opens (both
// histogram windows, the region dialog, the about box, the preset open
// dialog and the message box after it), in every order of use with the
// settings dialog shown (it stays on top): it opens above every other window
// of the program holding the keys, and once closed the keys are back in the
// window it was opened from. Esc leaves the settings and region dialogs
// shown; Enter in the buffer-pool edit applies neither the typed frame limit
// nor the pool; Esc on the RGB histogram window closes it through its close
// handler, which stops its feed.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include "APP/Program.h"
#include "APP/control/Commands.h"
#include "APP/forms/fmAbout.h"
#include "APP/forms/fmHistogramRAW.h"
#include "APP/forms/fmHistogramRGB.h"
#include "APP/forms/fmMain.h"
#include "APP/forms/fmSettings.h"
#include "APP/forms/fmViewPort.h"
#include "common/tests/UnderX.h"

using namespace underx;

namespace {

QWidget* Main() { return MainForm; }
QWidget* Settings() { return SettingsForm; }

// A message box holding the keys.
bool BoxSays(const QString& text) {
  const QMessageBox* box = ModalBox<QMessageBox>();
  return box != nullptr && HoldsKeys(box) && box->text().contains(text);
}

std::vector<TStep> PresetSaved(const QString& typed) {
  return {
      ActiveStep("main-active", Main),
      {"save-dialog-shown", [] { Key("ctrl+m"); }, [] { return InSight(ModalBox<QFileDialog>()); }},
      {"path-typed-replace-asked",
       [typed] {
         // A file in a folder the dialog has not listed yet: its completer
         // lists the folder, and offers the file, while the dialog closes.
         Type(typed);
         Key("Return");
       },
       [] { return BoxSays(QStringLiteral("already exists")); }},
      {"replace-confirmed", [] { Key("alt+y"); },
       [typed] { return BoxSays(QStringLiteral("Stored OK")) && QFileInfo(typed).size() > 0; }},
      {"stored-message-closed", [] { Key("Return"); },
       [] { return HoldsKeys(MainForm) && NoPopupShown(); }},
      {"next-key-reaches-main", [] { Key("h"); }, [] { return InSight(HistogramFormRGB); }},
      {"histogram-closed", [] { Key("Escape"); },
       [] { return !HistogramFormRGB->isVisible() && HoldsKeys(MainForm); }},
  };
}

std::vector<TStep> WindowsInSight() {
  const auto openRegion = [] {
    QTimer::singleShot(0, SettingsForm->btViewport, &QPushButton::click);
  };
  const std::vector<TWindowCase> windows = {
      {"histogram", Main, [] { Key("h"); }, [] { return HistogramFormRGB; }, "Escape", true},
      {"raw-histogram", Main, [] { Key("ctrl+h"); }, [] { return HistogramFormRAW; }, "Escape",
       true},
      {"region", Settings, openRegion, [] { return ViewPortForm; }, "alt+F4", true},
      {"about", Main, [] { Key("alt+a"); }, [] { return AboutForm; }, "Escape"},
      {"load-dialog", Main, [] { Key("ctrl+l"); }, ModalBox<QFileDialog>, "Escape", false, true},
      {"cancelled-message", Main, nullptr, ModalBox<QMessageBox>, "Return"},
  };
  std::vector<TStep> steps = WindowTable(OrdersOfUse(Main, Settings), windows);
  // Both histogram windows stay shown after the table, where the window
  // manager placed them.
  steps.push_back({"histograms-side-by-side", nullptr, [] {
                     return Managed(HistogramFormRAW) && Managed(HistogramFormRGB) &&
                            !HistogramFormRGB->frameGeometry().intersects(
                                HistogramFormRAW->frameGeometry());
                   }});
  return steps;
}

std::vector<TStep> DialogKeys(TKeyReleases& keys) {
  static int mark = 0;
  return {
      ActiveStep("region-active", [] { return ViewPortForm; }),
      {"region-stays-on-esc",
       [&keys] {
         mark = keys.escapes;
         Key("Escape");
       },
       [&keys] { return keys.escapes > mark && ViewPortForm->isVisible(); }},
      {"settings-active",
       [] {
         Activate(SettingsForm);
         SettingsForm->cbUnlimitedFrames->setChecked(false);
         SettingsForm->eFrames->setFocus();
         SettingsForm->eFrames->selectAll();
       },
       [] { return HoldsKeys(SettingsForm); }},
      {"settings-stays-on-esc",
       [&keys] {
         mark = keys.escapes;
         Key("Escape");
       },
       [&keys] { return keys.escapes > mark && SettingsForm->isVisible(); }},
      {"frame-limit-typed", [] { Type("77"); },
       [] { return SettingsForm->eFrames->text() == QStringLiteral("77"); }},
      {"pool-size-typed",
       [] {
         SettingsForm->eBufferPoolSize->setFocus();
         SettingsForm->eBufferPoolSize->selectAll();
         Type("8");
       },
       [] { return SettingsForm->eBufferPoolSize->text() == QStringLiteral("8"); }},
      {"enter-applies-nothing",
       [&keys] {
         mark = keys.returns;
         Key("Return");
       },
       [&keys] {
         return keys.returns > mark && AppCommand->Captures.Frames2Capture() == 0 &&
                AppCommand->Captures.PoolBlockSizeMB() != 8 && SettingsForm->isVisible();
       }},
      ActiveStep("main-active-for-feed", Main),
      {"histogram-fed",
       [] {
         AppCommand->StartVideo();
         Key("h");
       },
       [] { return InSight(HistogramFormRGB) && AppCommand->Render.RGBHistogramOn(); }},
      {"histogram-closed-on-esc", [] { Key("Escape"); },
       [] { return !HistogramFormRGB->isVisible() && !AppCommand->Render.RGBHistogramOn(); }},
  };
}

std::vector<TStep> Steps(TKeyReleases& keys) {
  std::vector<TStep> steps =
      PresetSaved(QDir::current().filePath(QStringLiteral("typed/typed.pre")));
  for (const std::vector<TStep>& part : {WindowsInSight(), DialogKeys(keys)})
    steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

int RunInX(int argc, char** argv) {
  QTemporaryDir folder;  // preset files land there
  QDir::setCurrent(folder.path());
  // An empty preset, which the save replaces once the user says so.
  QDir().mkdir(QStringLiteral("typed"));
  QFile(QStringLiteral("typed/typed.pre")).open(QIODevice::WriteOnly);
  TKeyReleases keys;
  std::unique_ptr<TScript> script;
  return WithWindowManager([&] {
    const int result = RunProgram(argc, argv, [&] {
      qApp->installEventFilter(&keys);
      script = std::make_unique<TScript>(Steps(keys), [] { MainForm->close(); });
    });
    script.reset();
    return result;
  });
}

}  // namespace

class TestWindowsUnderX : public QObject {
  Q_OBJECT

 private slots:
  void stackingEnterAndEscAsAUserMeetsThem() {
    if (const QString tool = MissingTool(); !tool.isEmpty())
      QSKIP(qPrintable(QStringLiteral("%1 missing").arg(tool)));
    TKeyReleases keys;
    const TRunUnderX run = RunUnderX();
    QVERIFY2(run.output == AllStepsOk(Steps(keys)), qPrintable(ScriptReport(run)));
  }
};

int main(int argc, char** argv) { return TestOrRunInX<TestWindowsUnderX>(argc, argv, RunInX); }

#include "tst_windows_under_x.moc"
