// Live video under the camera application's modal windows: each frame comes
// to the GUI thread as a message, which a modal window's event loop serves
// as well as the main one. The frame count goes on rising while the about
// box, a message box or a file dialog is open, opened as a key would open
// it (by the message processing at the end of a frame's render) or by the
// render itself (a frame file that cannot be written); the program closes
// from under a modal window.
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

// Frames rendered while each window is open, within a deadline that holds
// on a loaded machine and in a sanitizer build.
constexpr int FramesUnderWindow = 5;
constexpr int DeadlineMs = 10000;

std::int32_t Frames() { return AppCommand->Render.FrameCount(); }

bool RunUntil(const std::function<bool()>& condition) {
  const QDeadlineTimer deadline(DeadlineMs);
  while (!condition() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

// From inside the modal windows' own event loops: for each modal window that
// comes up, its class and whether FramesUnderWindow frames were rendered
// before the deadline; then `close` runs on it.
class TModalWatch : public QObject {
 public:
  explicit TModalWatch(std::function<void(QWidget*)> close) : close_(std::move(close)) {
    connect(&poll_, &QTimer::timeout, this, &TModalWatch::Poll);
    poll_.start(5);
  }
  std::vector<std::pair<std::string, bool>> seen;  // class, frames rendered
  bool FramesStopped() const {
    return std::any_of(seen.begin(), seen.end(), [](const auto& s) { return !s.second; });
  }

 private:
  void Poll() {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr || !window->isVisible()) return;
    if (std::exchange(current_, window) != window) {
      start_ = Frames();
      deadline_ = QDeadlineTimer(DeadlineMs);
    }
    const bool rendered = Frames() >= start_ + FramesUnderWindow;
    if (!rendered && !deadline_.hasExpired()) return;
    seen.emplace_back(window->metaObject()->className(), rendered);
    current_ = nullptr;
    close_(window);
  }
  std::function<void(QWidget*)> close_;
  QTimer poll_;
  QWidget* current_ = nullptr;
  std::int32_t start_ = 0;
  QDeadlineTimer deadline_;
};

class TCaptureFolder : public FakeSettingsView {
 public:
  QString CapturePath() const override { return path; }
  QString path;
};

class ModalVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    QDir::setCurrent(folder_.path());
    // Frame files go to a folder that does not exist.
    capture_.path = folder_.path() + QStringLiteral("/missing/");
    AppCommand->SetSettingsView(&capture_);
    about_.FormCreate();
    Sim->PowerOn();
    Sim->SetTiming(simcam::Timing::Deterministic);
    ViewPortRecord region{};  // small frames: quick in a sanitizer build too
    CameraDevice->GetViewPort(region);
    region.SizeX = 208;
    region.SizeY = 120;
    CameraDevice->UpdateViewPort(region);
    AppCommand->SetOutMode(OutModeIndex(QDV_STREAM_COMPRESSED8));
    AppCommand->StartVideo();
    ASSERT_TRUE(RunUntil([] { return Frames() >= FramesUnderWindow; }));
  }
  void TearDown() override {
    AppCommand->StopVideo();
    AppCommand->SetSettingsView(nullptr);
    AppCommand->SetAboutView(nullptr);
    QDir::setCurrent(previousFolder_);
  }

  // The next frame's render queues command, which runs in that render's
  // message processing, as a key pressed during live video does; `run`
  // serves the program's messages meanwhile.
  static void QueueInsideAFrame(std::function<void()> command, const std::function<void()>& run) {
    const TRenderOutlets saved = AppCommand->Render.Outlets();
    const auto& original = saved.present;
    bool queued = false;
    TRenderOutlets outlets = saved;
    outlets.present = [&, command = std::move(command)](const TRenderFrame& f, int w, int h) {
      original(f, w, h);
      if (!std::exchange(queued, true)) QTimer::singleShot(0, qApp, command);
    };
    AppCommand->Render.SetOutlets(std::move(outlets));
    run();
    AppCommand->Render.SetOutlets(saved);
  }

  QTemporaryDir folder_;
  const QString previousFolder_ = QDir::currentPath();
  TCaptureFolder capture_;
  TAboutForm about_;
  const ScopedMessageSink boxes_{MessageSink()};  // the real boxes
};

TEST_F(ModalVideoTest, FramesGoOnUnderEveryModalWindow) {
  const auto menu = [](QAction* item) { return [item] { item->trigger(); }; };
  struct Case {
    const char* name;
    std::function<void()> command;
    std::vector<std::string> windows;  // the modal windows it opens, in order
  };
  const Case cases[] = {
      {"about box", menu(MainForm->mAbout), {"TAboutForm"}},
      // The file dialog, then the box that says it was cancelled.
      {"load preset", menu(MainForm->LoadPreset1), {"QFileDialog", "QMessageBox"}},
      {"save preset", menu(MainForm->SavePreset1), {"QFileDialog", "QMessageBox"}},
      {"capture folder",
       [this] { ChooseFolderOrNew(MainForm, QStringLiteral("Folder"), folder_.path()); },
       {"QFileDialog"}},
      // The render of the next frame opens the box: the file cannot be written.
      {"save frame", menu(MainForm->mSaveFrame), {"QMessageBox"}},
      // The AVI capture refuses a stream that is not 8-bit.
      {"save AVI video", menu(MainForm->mSaveVideo), {"QMessageBox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModalWatch watch([](QWidget* window) { window->close(); });
    QueueInsideAFrame(c.command, [&] {
      RunUntil([&] { return watch.seen.size() >= c.windows.size() || watch.FramesStopped(); });
    });
    ASSERT_EQ(watch.seen.size(), c.windows.size());
    for (std::size_t i = 0; i < c.windows.size(); ++i)
      ASSERT_EQ(watch.seen[i], std::make_pair(c.windows[i], true));
    const std::int32_t after = Frames();  // and after the windows have closed
    EXPECT_TRUE(RunUntil([after] { return Frames() >= after + FramesUnderWindow; }));
  }
  EXPECT_FALSE(QFile::exists(capture_.path));
}

// Last in the program: the program's close ends its message loop and every
// loop in it. The close comes as a termination signal brings it, while the
// about box is open over live video.
TEST_F(ModalVideoTest, ClosingFromUnderAModalWindowEndsTheProgram) {
  TModalWatch watch([](QWidget*) { MainForm->close(); });
  QueueInsideAFrame([] { MainForm->mAbout->trigger(); },
                    [] {
                      // Ends a loop that the close did not end (the test then fails).
                      QTimer::singleShot(3 * DeadlineMs, qApp, [] { QCoreApplication::exit(1); });
                      EXPECT_EQ(QApplication::exec(), 0);
                    });
  ASSERT_EQ(watch.seen.size(), 1u);
  EXPECT_TRUE(watch.seen.front().second);
  // As the program goes on after its message loop: the hand-overs never to
  // be served are cancelled, and the frame thread ends.
  CancelGuiSynchronization();
  EXPECT_TRUE(FrameThread->WaitForEnd(DeadlineMs));
}

}  // namespace
