// Live video under the camera application's modal windows. Each frame comes
// to the GUI thread as a message, which a modal window's event loop serves
// as well as the main one: the frame count goes on rising while the about
// box, a message box or a file dialog is open, also when the window was
// opened by a command that a frame's render let through, or by the render
// itself (a frame file that cannot be written). Closing the program from
// under a modal window ends the frame thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "APP/forms/fmAbout.h"
#include "APP/tests/AppTestSupport.h"
#include "APP/tests/live_video_environment.h"
#include "common/FileDialogs.h"
#include "common/Messages.h"

namespace {

// Frames that must be rendered while one window is open, and how long they
// may take (a loaded machine, a sanitizer build).
constexpr int FramesUnderWindow = 5;
constexpr int WindowDeadlineMs = 10000;

std::int32_t Frames() { return AppCommand->Render.FrameCount; }

// Watches, from inside the modal windows' own event loops, every modal
// window that comes up: notes its class and whether the frame count rose by
// FramesUnderWindow while it was open, then closes it (at the deadline at
// the latest). onWindow, when set, runs instead of the close.
class TModalWatch : public QObject {
 public:
  struct TSeen {
    std::string window;
    bool framesRose;
  };

  TModalWatch() {
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &TModalWatch::Poll);
    poll_.start();
  }

  std::vector<TSeen> seen;
  std::function<void(QWidget* window)> onWindow;

  bool FramesStopped() const {
    return std::any_of(seen.begin(), seen.end(), [](const TSeen& s) { return !s.framesRose; });
  }

 private:
  void Poll() {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr || !window->isVisible()) return;
    if (window != current_) {
      current_ = window;
      start_ = Frames();
      deadline_ = QDeadlineTimer(WindowDeadlineMs);
    }
    const bool rose = Frames() >= start_ + FramesUnderWindow;
    if (!rose && !deadline_.hasExpired()) return;
    seen.push_back({window->metaObject()->className(), rose});
    current_ = nullptr;
    if (onWindow)
      onWindow(window);
    else
      window->close();
  }

  QTimer poll_;
  QWidget* current_ = nullptr;
  std::int32_t start_ = 0;
  QDeadlineTimer deadline_;
};

bool RunUntil(const std::function<bool()>& condition, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!condition() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

// Runs command as the user's key would: while live video runs, a key is
// served by the message processing at the end of a frame's render, so the
// command is queued from inside a render and runs there.
class TCommandInsideAFrame {
 public:
  explicit TCommandInsideAFrame(std::function<void()> command)
      : present_(AppCommand->Render.Outlets.present) {
    AppCommand->Render.Outlets.present = [this, command = std::move(command)](
                                             const TRenderFrame& frame, int width, int height) {
      present_(frame, width, height);
      if (!std::exchange(queued_, true)) QTimer::singleShot(0, qApp, command);
    };
  }
  ~TCommandInsideAFrame() { AppCommand->Render.Outlets.present = present_; }
  TCommandInsideAFrame(const TCommandInsideAFrame&) = delete;
  TCommandInsideAFrame& operator=(const TCommandInsideAFrame&) = delete;

 private:
  decltype(TRenderOutlets::present) present_;
  bool queued_ = false;
};

class Settings : public FakeSettingsView {
 public:
  QString CapturePath() const override { return path; }
  QString path;
};

class ModalVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(folder_.path());
    // The frame files of the save command go to a folder that does not exist.
    settings_.path = folder_.path() + QStringLiteral("/missing/");
    AppCommand->SettingsView = &settings_;
    about_.FormCreate();
    Sim->PowerOn();
    Sim->SetTiming(simcam::Timing::Deterministic);
    // A small region: frames come quickly in a sanitizer build too.
    ViewPortRecord region{};
    CameraDevice->GetViewPort(region);
    region.SizeX = 208;
    region.SizeY = 120;
    CameraDevice->UpdateViewPort(region);
    AppCommand->OutMode = QDV_STREAM_COMPRESSED8;
    AppCommand->StartVideo();
    ASSERT_TRUE(RunUntil([] { return Frames() >= FramesUnderWindow; }, WindowDeadlineMs));
  }
  void TearDown() override {
    AppCommand->StopVideo();
    AppCommand->SettingsView = nullptr;
    AppCommand->AboutView = nullptr;
    QDir::setCurrent(previousFolder_);
  }

  QTemporaryDir folder_;
  QString previousFolder_;
  Settings settings_;
  TAboutForm about_;
  // The real boxes, which the watch closes.
  ScopedMessageSink boxes_{MessageSink()};
};

TEST_F(ModalVideoTest, FramesGoOnUnderEveryModalWindow) {
  struct Case {
    const char* name;
    std::function<void()> command;
    std::vector<std::string> windows;  // the modal windows it opens, in order
  };
  const auto menu = [](QAction* item) { return [item] { item->trigger(); }; };
  const Case cases[] = {
      {"about box", menu(MainForm->mAbout), {"TAboutForm"}},
      // The file dialog, then the box that says it was cancelled.
      {"load preset", menu(MainForm->LoadPreset1), {"QFileDialog", "QMessageBox"}},
      {"save preset", menu(MainForm->SavePreset1), {"QFileDialog", "QMessageBox"}},
      // The settings dialog's capture folder.
      {"capture folder",
       [this] { ChooseFolderOrNew(MainForm, QStringLiteral("Folder"), folder_.path()); },
       {"QFileDialog"}},
      // The next frame's render opens the box: the file cannot be written.
      {"save frame", menu(MainForm->mSaveFrame), {"QMessageBox"}},
      // The AVI capture refuses a stream that is not 8-bit, in a box.
      {"save AVI video", menu(MainForm->mSaveVideo), {"QMessageBox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModalWatch watch;
    {
      const TCommandInsideAFrame command(c.command);
      // Until every window has been seen, or one without frames.
      ASSERT_TRUE(
          RunUntil([&] { return watch.seen.size() >= c.windows.size() || watch.FramesStopped(); },
                   WindowDeadlineMs * static_cast<int>(c.windows.size() + 1)));
    }
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_EQ(watch.seen[i].window, c.windows[i]);
      ASSERT_TRUE(watch.seen[i].framesRose) << c.windows[i];
    }
    // Live video goes on after the windows have closed.
    const std::int32_t after = Frames();
    EXPECT_TRUE(
        RunUntil([after] { return Frames() >= after + FramesUnderWindow; }, WindowDeadlineMs));
  }
  EXPECT_FALSE(QFile::exists(settings_.path));
}

// Last in the program: the program's close ends its message loop and every
// loop in it, which no test after it could use. The close comes as a
// termination signal brings it, while the about box is open over live
// video, in the program's message loop.
TEST_F(ModalVideoTest, ClosingFromUnderAModalWindowEndsTheProgram) {
  TModalWatch watch;
  watch.onWindow = [](QWidget*) { MainForm->close(); };
  const TCommandInsideAFrame command([] { MainForm->mAbout->trigger(); });
  // Ends a loop that the close did not end (the test then fails).
  QTimer::singleShot(3 * WindowDeadlineMs, qApp, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0);
  ASSERT_EQ(watch.seen.size(), 1u);
  EXPECT_TRUE(watch.seen.front().framesRose);
  // As the program goes on after its message loop: the hand-overs that will
  // never be served are cancelled, and the frame thread ends.
  CancelGuiSynchronization();
  EXPECT_TRUE(FrameThread->WaitForEnd(WindowDeadlineMs));
}

}  // namespace
