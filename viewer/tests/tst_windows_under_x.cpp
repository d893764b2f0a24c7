// The real viewer under a virtual X server with a window manager, keys typed
// as a user types them. The open dialog, three times in one process: a path
// typed quickly and Return open the file and leave no completion list
// behind, so the next key reaches the main window. Every window a user opens
// (file information, histogram, about box, open dialog, the message box past
// the last frame, the settings dialog's folder dialog), in every order of
// use with the settings dialog shown (it stays on top): it opens above every
// other window of the viewer holding the keys, and once closed the keys are
// back in the window it was opened from.
//
// Called with --in-x, this executable is the program under the X server,
// driven by a script of steps.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <string>

#include "common/tests/UnderX.h"
#include "viewer/MainForm.h"
#include "viewer/Program.h"
#include "viewer/TAboutForm.h"
#include "viewer/TFileInfo.h"
#include "viewer/THistogram.h"
#include "viewer/TSettingsForm.h"

using namespace underx;

namespace {

constexpr int OpenRuns = 3;

QWidget* Main() { return AppForm; }
QWidget* Settings() { return SettingsForm; }

// The sample of an open: each in a folder the dialog has not listed yet,
// which its completer lists, offering the file, while the dialog closes.
QString TypedSample(int run) { return QStringLiteral("typed%1/VIDEO.RAW").arg(run); }

std::vector<TStep> OpenDialogRuns() {
  std::vector<TStep> steps;
  for (int run = 1; run <= OpenRuns; ++run) {
    const std::string name = "open-" + std::to_string(run);
    const QString typed = TypedSample(run);
    const QString path = QDir::current().filePath(typed);
    steps.push_back(ActiveStep(name + "/main", Main));
    steps.push_back({name + "/dialog-shown", [] { Key("ctrl+o"); },
                     [] { return InSight(ModalBox<QFileDialog>()); }});
    steps.push_back({name + "/path-typed-and-opened",
                     [path] {
                       Type(path);
                       Key("Return");
                     },
                     [typed] {
                       return QApplication::activeModalWidget() == nullptr &&
                              AppForm->windowTitle().endsWith(typed);
                     }});
    steps.push_back(
        {name + "/next-key-reaches-main", [] { Key("i"); }, [] { return InSight(FileInfo); }});
    steps.push_back({name + "/file-info-closed", [] { Key("Escape"); },
                     [] { return !FileInfo->isVisible() && NoPopupShown(); }});
  }
  return steps;
}

std::vector<TStep> Steps() {
  const std::vector<TWindowCase> windows = {
      {"file-info", Main, [] { Key("i"); }, [] { return FileInfo; }, "Escape", true},
      // From the first frame: past the last one (the message box's case
      // leaves the file there) the histogram has no picture to show.
      {"histogram", Main,
       [] {
         Key("Home");
         Key("h");
       },
       [] { return Histogram; }, "Escape", true},
      {"about", Main, [] { Key("alt+a"); }, [] { return AboutForm; }, "Escape"},
      {"open-dialog", Main, [] { Key("ctrl+o"); }, ModalBox<QFileDialog>, "Escape"},
      {"message-box", Main,
       [] {
         // At the last frame, so that the next one is past it.
         while (AppForm->Session.ReadNextFrame()) {
         }
         Key("space");
       },
       ModalBox<QMessageBox>, "Return"},
      {"folder-dialog", Settings,
       [] { QTimer::singleShot(0, SettingsForm->Btn_SetFramePath, &QPushButton::click); },
       ModalBox<QFileDialog>, "Escape"},
  };
  std::vector<TStep> steps = OpenDialogRuns();
  const std::vector<TStep> table = WindowTable(OrdersOfUse(Main, Settings), windows);
  steps.insert(steps.end(), table.begin(), table.end());
  return steps;
}

int RunInX(int argc, char** argv) {
  QTemporaryDir folder;
  QDir::setCurrent(folder.path());
  // A sample in a folder of its own for each open.
  for (int run = 1; run <= OpenRuns; ++run) {
    QDir().mkdir(QStringLiteral("typed%1").arg(run));
    QFile::copy(QStringLiteral(QDV_VIEWER_SAMPLES "/VIDEO_1_320x180.RAW"), TypedSample(run));
  }
  const pid_t windowManager = StartWindowManager();
  int result = 0;
  {
    TViewerApplication application(argc, argv);
    CreateForms(QCoreApplication::arguments());
    AppForm->show();
    TScript script(Steps(), [] { AppForm->close(); });
    result = TViewerApplication::exec();
    DestroyForms();
  }
  StopWindowManager(windowManager);
  return result;
}

}  // namespace

class TestViewerWindowsUnderX : public QObject {
  Q_OBJECT

 private slots:
  void windowsOpenInSightInEveryOrderAndGiveTheKeysBack() {
    if (const QString tool = MissingTool(); !tool.isEmpty())
      QSKIP(qPrintable(QStringLiteral("%1 missing").arg(tool)));
    const TRunUnderX run = RunUnderX();
    QVERIFY2(run.output == AllStepsOk(Steps()), qPrintable(ScriptReport(run)));
  }
};

int main(int argc, char** argv) {
  return TestOrRunInX<TestViewerWindowsUnderX>(argc, argv, RunInX);
}

#include "tst_windows_under_x.moc"
