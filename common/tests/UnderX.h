// Support for tests of a real program under a virtual X server with a window
// manager: keys typed as a user types them (xdotool through the X server's
// test extension), the stacking order read from the window manager
// (_NET_CLIENT_LIST_STACKING), and a script of steps driven by a timer, so
// that the script goes on while a modal box runs its own loop. Each step
// prints one line, "<step> ok" or "<step> FAILED <why>".
//
// The test executable runs itself under xvfb-run with --in-x (RunUnderX);
// that run starts the window manager (StartWindowManager) and the program
// with a TScript.
#ifndef COMMON_TESTS_UNDERX_H
#define COMMON_TESTS_UNDERX_H

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace underx {

inline QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) return QString();
  return QString::fromLatin1(process.readAllStandardOutput());
}

inline void Key(const char* keys) {
  Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
}

// Typed quickly, as a user types a path he knows.
inline void Type(const QString& text) {
  Run(QStringLiteral("xdotool"),
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

inline void Activate(QWidget* window) {
  Run(QStringLiteral("xdotool"),
      {QStringLiteral("windowactivate"), QString::number(window->winId())});
}

// The managed windows, bottom first, as the window manager stacks them.
inline std::vector<WId> Stacking() {
  const QString text = Run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  std::vector<WId> windows;
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  if (hash < 0) return windows;
  for (const QString& id : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
    windows.push_back(id.trimmed().toULongLong(nullptr, 16));
  return windows;
}

// The window manager manages the window: it is shown and listed in the
// stacking. Before that, a request to activate it is lost.
inline bool Managed(const QWidget* window) {
  if (window == nullptr || !window->isVisible()) return false;
  const std::vector<WId> windows = Stacking();
  return std::find(windows.begin(), windows.end(), window->winId()) != windows.end();
}

// The window that has the X server's input focus, which the keys typed now
// reach (0: none of the program's windows).
inline WId InputFocus() {
  return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong();
}

// The window holds the keyboard: the program takes it as its active window,
// and the X server sends it the keys typed now.
inline bool HoldsKeys(const QWidget* window) {
  return window != nullptr && QApplication::activeWindow() == window &&
         InputFocus() == window->winId();
}

// Above every other shown window of the program (its pop-up lists and tool
// tips aside) in the window manager's stacking.
inline bool AboveAllOthers(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return false;
  const std::vector<WId> windows = Stacking();
  const auto at = [&](const QWidget* w) {
    return std::find(windows.begin(), windows.end(), w->winId()) - windows.begin();
  };
  const auto top = at(window);
  if (top == static_cast<qsizetype>(windows.size())) return false;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = other->windowType();
    if (other != window && other->isVisible() && !other->isMinimized() &&
        (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) && at(other) > top)
      return false;
  }
  return true;
}

// Where the user sees it, holding the keyboard.
inline bool InSight(QWidget* window) { return HoldsKeys(window) && AboveAllOthers(window); }

// No list of the program is shown (a completion list left behind takes the
// next key).
inline bool NoPopupShown() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->windowType() == Qt::Popup) return false;
  return true;
}

template <class Box>
Box* ModalBox() {
  return qobject_cast<Box*>(QApplication::activeModalWidget());
}

// Counts key releases of Esc and Return anywhere in the program, as they
// reach the program's windows (each key event once, before any widget): once
// a release has come, the press before it has been handled.
class TKeyReleases : public QObject {
 public:
  int escapes = 0;
  int returns = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat() &&
        watched->isWindowType()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) ++escapes;
      if (key == Qt::Key_Return) ++returns;
    }
    return false;
  }
};

struct TStep {
  std::string name;
  std::function<void()> action;           // runs once, once ready
  std::function<bool()> done;             // polled until true
  std::function<bool()> ready = nullptr;  // polled until true before the action (none: at once)
};

// Runs the steps one after another from a timer. A step that is not done
// within its time fails the script. At the end, whatever modal box is still
// open is closed and `finish` ends the program.
class TScript : public QObject {
 public:
  TScript(std::vector<TStep> steps, std::function<void()> finish)
      : steps_(std::move(steps)), finish_(std::move(finish)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start(25);
  }

 private:
  void Tick() {
    if (busy_) return;
    busy_ = true;
    if (next_ < steps_.size()) RunStep(steps_[next_]);
    busy_ = false;
  }

  void RunStep(const TStep& step) {
    if (!started_) {
      started_ = true;
      acted_ = false;
      deadline_ = QDeadlineTimer(15000);
    }
    if (!acted_ && (step.ready == nullptr || step.ready())) {
      acted_ = true;
      if (step.action) step.action();
    }
    if (acted_ && (step.done == nullptr || step.done())) {
      std::printf("%s ok\n", step.name.c_str());
      ++next_;
      started_ = false;
    } else if (deadline_.hasExpired()) {
      std::printf("%s FAILED %sactive=%s modal=%s focus=%s\n", step.name.c_str(),
                  acted_ ? "" : "not ready ", qPrintable(Name(QApplication::activeWindow())),
                  qPrintable(Name(QApplication::activeModalWidget())), qPrintable(FocusName()));
      next_ = steps_.size();
    } else {
      return;
    }
    std::fflush(stdout);
    if (next_ == steps_.size()) Finish();
  }

  // The program's window with the X input focus, or the focus's window id.
  static QString FocusName() {
    const WId focus = InputFocus();
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->testAttribute(Qt::WA_WState_Created) && window->winId() == focus)
        return Name(window);
    return QString::number(focus, 16);
  }

  static QString Name(const QWidget* w) {
    if (w == nullptr) return QStringLiteral("none");
    const QString name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* box = qobject_cast<const QMessageBox*>(w)) return name + ":" + box->text();
    return name;
  }

  void Finish() {
    timer_.stop();
    while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    finish_();
  }

  std::vector<TStep> steps_;
  std::function<void()> finish_;
  std::size_t next_ = 0;
  bool started_ = false;
  bool acted_ = false;  // the step's action has run
  bool busy_ = false;
  QDeadlineTimer deadline_;
  QTimer timer_;
};

// A window the user opens: from which window, with what (nothing: the
// close of the case before opened it), and how he closes it. A window that
// stays shown while the user goes on (not a modal one) is opened again after
// its close, and so is already shown in the next order of use. A close that
// leads on opens the next case's window instead of giving the keys back.
struct TWindowCase {
  std::string name;
  std::function<QWidget*()> opener;
  std::function<void()> open;
  std::function<QWidget*()> window;
  const char* closeKey;
  bool staysShown = false;
  bool closeLeadsOn = false;
};

// An order of use: the steps that bring the program into it.
struct TOrder {
  std::string name;
  std::vector<TStep> steps;
};

// The window given has the keyboard: activated once the window manager
// manages it.
inline TStep ActiveStep(const std::string& name, const std::function<QWidget*()>& window) {
  return {name, [window] { Activate(window()); }, [window] { return HoldsKeys(window()); },
          [window] { return Managed(window()); }};
}

// The orders of use a window must open in sight in, with the settings
// dialog (opened by Alt+S in the main window) shown: the dialog's first
// showing, the dialog closed by its close box and opened again, and the main
// window minimised and restored.
inline std::vector<TOrder> OrdersOfUse(const std::function<QWidget*()>& main,
                                       const std::function<QWidget*()>& settings) {
  const auto opened = [settings](const std::string& name) {
    return TStep{name, [] { Key("alt+s"); }, [settings] { return HoldsKeys(settings()); }};
  };
  const auto minimise = [main] {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowminimize"), QString::number(main()->winId())});
  };
  return {
      {"first", {ActiveStep("first/main", main), opened("first/settings-opened")}},
      {"reopened",
       {ActiveStep("reopened/settings", settings),
        {"reopened/settings-closed", [] { Key("alt+F4"); },
         [settings] { return !settings()->isVisible(); }},
        ActiveStep("reopened/main", main),
        opened("reopened/settings-opened")}},
      {"restored",
       {{"restored/main-minimised", minimise, [main] { return main()->isMinimized(); }},
        {"restored/main-restored", [main] { Activate(main()); },
         [main] { return !main()->isMinimized() && HoldsKeys(main()); }}}},
  };
}

// Every window in every order of use: it opens in sight and takes the
// keyboard; once closed, the keyboard is back in the window it was opened
// from.
inline std::vector<TStep> WindowTable(const std::vector<TOrder>& orders,
                                      const std::vector<TWindowCase>& cases) {
  std::vector<TStep> steps;
  for (const TOrder& order : orders) {
    steps.insert(steps.end(), order.steps.begin(), order.steps.end());
    for (const TWindowCase& c : cases) {
      const std::string name = order.name + "/" + c.name;
      const TStep opened{name + "-in-sight", c.open, [c] { return InSight(c.window()); }};
      if (c.open) steps.push_back(ActiveStep(name + "-from", c.opener));
      steps.push_back(opened);
      steps.push_back({name + "-closed-keys-back", [c] { Key(c.closeKey); },
                       [c] {
                         const QWidget* window = c.window();
                         return (window == nullptr || !window->isVisible()) && NoPopupShown() &&
                                (c.closeLeadsOn || HoldsKeys(c.opener()));
                       }});
      if (c.staysShown) steps.push_back({name + "-shown-again", c.open, opened.done});
    }
  }
  return steps;
}

// Starts the window manager and waits until it manages the screen: it
// announces itself before it has set up the desktop it places windows on
// (the work area), and only then takes the windows shown.
inline pid_t StartWindowManager() {
  const pid_t pid = fork();
  if (pid == 0) {
    // Its messages would mix with the script's lines.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execlp("openbox", "openbox", static_cast<char*>(nullptr));
    _exit(127);
  }
  // No application object exists yet: the check runs through the shell.
  for (int i = 0; i < 400; ++i) {
    if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && "
                    "xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='") == 0)
      break;
    usleep(50000);
  }
  return pid;
}

inline void StopWindowManager(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Runs `program` with the window manager managing the screen, and ends the
// window manager again; returns what the program returned.
inline int WithWindowManager(const std::function<int()>& program) {
  const pid_t windowManager = StartWindowManager();
  const int result = program();
  StopWindowManager(windowManager);
  return result;
}

// The tools a run under X needs; empty when all are there, else the first
// one missing.
inline QString MissingTool() {
  for (const char* tool : {"xvfb-run", "openbox", "xdotool", "xprop"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return QString::fromLatin1(tool);
  return QString();
}

struct TRunUnderX {
  QString output;  // the script's lines
  QString errors;
};

// Runs this executable with --in-x under a virtual X server; `timeoutMs`
// bounds the whole run.
inline TRunUnderX RunUnderX(int timeoutMs = 300000) {
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  run.setProcessEnvironment(env);
  // The free display search starts at a number of this process's own, so
  // that virtual X servers started at the same moment do not race.
  const QString firstDisplay = QString::number(100 + QCoreApplication::applicationPid() % 400);
  run.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
            {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay,
             QCoreApplication::applicationFilePath(), QStringLiteral("--in-x")});
  if (!run.waitForFinished(timeoutMs)) return {QString(), QStringLiteral("timed out")};
  return {QString::fromLocal8Bit(run.readAllStandardOutput()),
          QString::fromLocal8Bit(run.readAllStandardError())};
}

// The lines a script of these steps prints when every step succeeds.
inline QString AllStepsOk(const std::vector<TStep>& steps) {
  QString lines;
  for (const TStep& step : steps) lines += QString::fromStdString(step.name) + " ok\n";
  return lines;
}

// What a run that did not go through every step says: its last lines (the
// step that failed, or the last one done before the program stopped) and
// the program's errors.
inline QString ScriptReport(const TRunUnderX& run) {
  const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QLatin1Char('\n')) +
         QLatin1Char('\n') + run.errors;
}

// The test's main: with --in-x the program under the X server (runInX),
// else the test, which starts that run.
template <class Test>
int TestOrRunInX(int argc, char** argv, int (*runInX)(int argc, char** argv)) {
  if (argc == 2 && std::strcmp(argv[1], "--in-x") == 0) {
    char* programArgs[] = {argv[0], nullptr};
    return runInX(1, programArgs);
  }
  QCoreApplication application(argc, argv);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace underx

#endif
