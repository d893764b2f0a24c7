// Faults survived end to end on the simulated camera, with the main window
// and live video running: the camera vanishing during live video and during
// RAW and AVI captures, a stalled stream, and a disk that fills during a
// capture (a file-size limit in a child process gives EFBIG on the real
// write path), and a pool larger than a small cgroup allows.
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/resource.h>

#include "APP/tests/AppTestSupport.h"
#include "APP/tests/live_video_environment.h"
#include "APP/tests/raw_records.h"
#include "QDV47B5API.h"
#include "common/Messages.h"
#include "common/RAWVideo.h"
#include "common/tests/ProgramEnding.h"
#include "platform/tests/AVIKills.h"
#include "platform/tests/StrictAVIReader.h"

namespace {

constexpr std::uint32_t Width = 208;
constexpr std::uint32_t Height = 120;

class CaptureSettings : public FakeSettingsView {
 public:
  QString CapturePath() const override { return path; }
  QString path;
};

// Serves events until the condition holds or 10 s have passed.
bool RunUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
  const QDeadlineTimer deadline(milliseconds);
  while (!condition() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return condition();
}

// The frames of an AVI file as a strict reader finds them (-1: refused).
int AVIFrames(const QString& name) {
  const StrictAVI avi = ReadStrictAVI(name.toStdString());
  EXPECT_TRUE(avi.Ok()) << avi.error;
  return avi.Ok() ? static_cast<int>(avi.frames) : -1;
}

enum class Capture { RAW, AVI };

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    settings.path = folder.path() + "/";
    AppCommand->SetSettingsView(&settings);
    AppCommand->Captures.SetPool(4, 1);
    AppCommand->Captures.ResetCounters();
    Sim->PowerOn();
    Sim->SetTiming(simcam::Timing::Deterministic);
    // Live video is stopped here: the mode is only kept for the next start.
    AppCommand->SetOutMode(OutModeIndex(QDV_STREAM_RAW8));
    SetUpCamera();
  }
  void TearDown() override {
    AppCommand->StopVideo();
    AppCommand->SetSettingsView(nullptr);
    AppCommand->Captures.SetFramesToCapture(0);
    Sim->PowerOn();
  }
  // A small region; frames wait at most 200 ms.
  static void SetUpCamera() {
    ViewPortRecord region{};
    CameraDevice->GetViewPort(region);
    region.SizeX = Width;
    region.SizeY = Height;
    CameraDevice->UpdateViewPort(region);
    DeviceHandle handle = OpenCamera(0);
    SetFrameWaitTimeout(handle, 200);
    CloseHandle(handle);
  }
  static QString Status() { return MainForm->Panel(PanelStatus); }
  // Live video shows frames: the count rises (within a second where none
  // are expected).
  static bool FramesFlow(int milliseconds = 10000) {
    const int before = AppCommand->Render.FrameCount();
    return RunUntil([before] { return AppCommand->Render.FrameCount() > before + 2; },
                    milliseconds);
  }
  static void Run(Capture kind) {
    if (kind == Capture::RAW)
      AppCommand->SaveRAWVideo();
    else
      AppCommand->SaveVideo();
  }
  QString File(Capture kind) const {
    return folder.path() + (kind == Capture::RAW ? "/VIDEO_0.RAW" : "/VIDEO_0.AVI");
  }
  int Frames(Capture kind) const {
    if (kind == Capture::AVI) return AVIFrames(File(kind));
    const RAWRecords records(File(kind), Width * Height);
    EXPECT_TRUE(records.endsWhole);
    return records.count;
  }

  QTemporaryDir folder;
  CaptureSettings settings;
  QStringList messages;
  ScopedMessageSink sink{[this](MessageKind, const QString& caption, const QString& text) {
    messages << caption + ": " + text;
  }};
};

TEST_F(FaultTest, LiveVideoReportsAVanishedCameraAndStartStartsItAgainOnItsReturn) {
  AppCommand->StartVideo();
  ASSERT_TRUE(FramesFlow());
  Sim->SetAbsent(true);
  ASSERT_TRUE(RunUntil([] { return Status() == "Status: FAIL"; }));
  EXPECT_FALSE(FramesFlow(1000));
  // The camera comes back powered up again: its stream is off until the
  // user presses Start.
  Sim->PowerOn();
  Sim->SetTiming(simcam::Timing::Deterministic);
  SetUpCamera();
  EXPECT_FALSE(FramesFlow(1000));
  MainForm->mStartVideo->trigger();
  EXPECT_TRUE(FramesFlow());
  EXPECT_EQ(Status(), "Status: OK");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FaultTest, AStalledStreamTimesOutWhileTheGUIServesEvents) {
  AppCommand->StartVideo();
  ASSERT_TRUE(FramesFlow());
  Sim->SetStalled(true);
  ASSERT_TRUE(RunUntil([] { return Status() == "Status: FAIL"; }));
  // Each frame wait ends after 200 ms and the GUI runs its timers between.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(10);
  EXPECT_TRUE(RunUntil([&ticks] { return ticks >= 5; }));
  EXPECT_FALSE(FramesFlow(1000));
  // A capture of a stalled stream stores nothing and still ends on Stop.
  QTimer::singleShot(500, [] { AppCommand->StopVideo(); });
  AppCommand->SaveRAWVideo();
  EXPECT_EQ(RAWRecords(File(Capture::RAW), Width * Height).count, 0);
  Sim->SetStalled(false);
  EXPECT_TRUE(FramesFlow());
  EXPECT_TRUE(RunUntil([] { return Status() == "Status: OK"; }));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FaultTest, ACameraVanishingDuringACaptureLeavesTheFramesSoFar) {
  for (const Capture kind : {Capture::RAW, Capture::AVI}) {
    SCOPED_TRACE(kind == Capture::RAW ? "RAW" : "AVI");
    AppCommand->StartVideo();
    ASSERT_TRUE(FramesFlow());
    // After ten frames the camera is gone: its frame reads fail, and it no
    // longer opens. Every pass counts toward the limit.
    QTimer vanish;
    QObject::connect(&vanish, &QTimer::timeout, [&vanish] {
      if (!Status().startsWith("10")) return;
      Sim->FailRequests(QDV_IOCTL_GET_FRAME);
      Sim->SetAbsent(true);
      vanish.stop();
    });
    vanish.start(0);
    AppCommand->Captures.SetFramesToCapture(40);
    Run(kind);
    EXPECT_FALSE(AppCommand->Captures.CaptureRunning());
    EXPECT_EQ(Frames(kind), 10);
    // Live video goes on after the capture and reports the camera gone.
    EXPECT_TRUE(RunUntil([] { return Status() == "Status: FAIL"; }));
    Sim->ClearFailures();
    Sim->SetAbsent(false);
    EXPECT_TRUE(FramesFlow());
    EXPECT_EQ(Status(), "Status: OK");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    AppCommand->StopVideo();
    QFile::remove(File(kind));
  }
}

// The AVI capture of the test below: runs in a child process until killed.
TEST_F(FaultTest, DISABLED_ChildCapturesAVIUntilKilled) {
  settings.path = qEnvironmentVariable("QDV_FAULT_FOLDER") + "/";
  if (settings.path == "/") GTEST_SKIP();
  // At the camera's own pace: frames without pause would reach the size
  // limit before the header is first brought up to date.
  Sim->SetTiming(simcam::Timing::RealTime);
  AppCommand->StartVideo();
  AppCommand->Captures.SetFramesToCapture(0);
  AppCommand->SaveVideo();
}

TEST_F(FaultTest, AnAVICaptureKilledMidwayLeavesFramesThatReadBack) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "starting a process through Qt misleads ThreadSanitizer";
#endif
  const TChildTemporaryFolder childTemporary;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QDV_FAULT_FOLDER", folder.path());
  childTemporary.AddTo(environment);
  child.setProcessEnvironment(environment);
  child.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
              {"--gtest_filter=FaultTest.DISABLED_ChildCapturesAVIUntilKilled",
               "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForStarted());
  // The header on disk follows the frames while the capture runs (once a
  // second): killed once it counts 20, the file keeps at least those.
  const std::string file = File(Capture::AVI).toStdString();
  ASSERT_TRUE(RunUntil(
      [&] {
        const StrictAVI avi = ReadStrictAVI(file);
        return avi.Ok() && avi.frames >= 20;
      },
      30000));
  child.kill();  // SIGKILL
  ASSERT_TRUE(child.waitForFinished());
  const StrictAVI avi = ReadStrictAVI(file);
  ASSERT_TRUE(avi.Ok()) << avi.error;
  EXPECT_GE(avi.frames, 20u);
  EXPECT_FALSE(avi.indexed);
}

// The capture of the tests below, in a child process: QDV_FAULT_CAPTURE
// ("RAW" or "AVI") into QDV_FAULT_FOLDER, killed where the AVI writer
// reaches the step QDV_FAULT_KILL_STEP, with files of at most
// QDV_FAULT_LIMIT bytes, QDV_FAULT_BLOCKS pool blocks of 16 MiB and
// QDV_FAULT_FRAMES passes (1000 by default) where these are set. The
// messages go to "messages.txt".
TEST_F(FaultTest, DISABLED_ChildCaptures) {
  const QString kind = qEnvironmentVariable("QDV_FAULT_CAPTURE");
  if (kind.isEmpty()) GTEST_SKIP();
  settings.path = qEnvironmentVariable("QDV_FAULT_FOLDER") + "/";
  if (qEnvironmentVariableIsSet("QDV_FAULT_LIMIT")) {
    const rlim_t limit = qEnvironmentVariable("QDV_FAULT_LIMIT").toULongLong();
    const rlimit size{limit, limit};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &size), 0);
    std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG
  }
  if (qEnvironmentVariableIsSet("QDV_FAULT_KILL_STEP"))
    KillAtStep(
        static_cast<platform::AVIWriterStep>(qEnvironmentVariableIntValue("QDV_FAULT_KILL_STEP")));
  if (qEnvironmentVariableIsSet("QDV_FAULT_BLOCKS")) {
    AppCommand->Captures.SetPool(qEnvironmentVariableIntValue("QDV_FAULT_BLOCKS"), 16);
  }
  AppCommand->StartVideo();
  AppCommand->Captures.SetFramesToCapture(qEnvironmentVariableIsSet("QDV_FAULT_FRAMES")
                                              ? qEnvironmentVariableIntValue("QDV_FAULT_FRAMES")
                                              : 1000);
  Run(kind == "RAW" ? Capture::RAW : Capture::AVI);
  QFile file(settings.path + "messages.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(messages.join('|').toUtf8());
}

// Runs the child capture above with the given settings, started through
// launcher where one is given; the messages it left.
QString RunChildCapture(const QString& folder, const QList<QPair<QString, QString>>& variables,
                        const QStringList& launcher = {},
                        QProcess::ExitStatus ending = QProcess::NormalExit) {
  const TChildTemporaryFolder childTemporary;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QDV_FAULT_FOLDER", folder);
  childTemporary.AddTo(environment);
  for (const auto& [name, value] : variables) environment.insert(name, value);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  const QStringList command =
      launcher + QStringList{QFileInfo("/proc/self/exe").canonicalFilePath(),
                             "--gtest_filter=FaultTest.DISABLED_ChildCaptures",
                             "--gtest_also_run_disabled_tests"};
  child.start(command.front(), command.mid(1));
  EXPECT_TRUE(child.waitForFinished(120000));
  // Ended by itself, not killed, unless it was to be.
  EXPECT_EQ(child.exitStatus(), ending);
  if (ending == QProcess::NormalExit) {
    EXPECT_EQ(child.exitCode(), 0);
  }
  QFile file(folder + "/messages.txt");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(FaultTest, AFullDiskEndsTheCaptureWithTheFramesStoredSoFar) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "starting a process through Qt misleads ThreadSanitizer";
#endif
  struct Case {
    Capture kind;
    const char* name;
    int limit;
    int passes;
    int frames;    // stored (-1: any, some); 0: no file stays
    bool indexed;  // the AVI has its index
  };
  // RAW: half the header, which leaves no file; the header and 2 of the
  // 1 MiB blocks. AVI (a 224-byte header, frame chunks of 8 + 74,880 bytes,
  // the index 8 + 16 per frame): not even the header, which makes no file;
  // the header but not the first frame, which leaves no file either; 2.5
  // frames (the index of 2 fits); then captures of 3 frames that all fit
  // but whose index does not, the file ending at the third frame or in the
  // index. Every AVI is strictly readable with the frames the message
  // counts; where no file stays, the message names none.
  constexpr int header = 224;
  constexpr int chunk = 8 + Width * Height * 3;
  for (const Case& c :
       {Case{Capture::RAW, "RAW", static_cast<int>(RAWVideoHeaderSize / 2), 1000, 0, false},
        Case{Capture::RAW, "RAW", RAWVideoHeaderSize + (5 << 19), 1000, -1, false},
        Case{Capture::AVI, "AVI", header / 2, 1000, 0, false},
        Case{Capture::AVI, "AVI", header + chunk / 2, 1000, 0, false},
        Case{Capture::AVI, "AVI", header + 8 + 5 * Width * Height * 3 / 2, 1000, 2, true},
        Case{Capture::AVI, "AVI", header + 3 * chunk, 3, 3, false},
        Case{Capture::AVI, "AVI", header + 3 * chunk + 8 + 16 + 3, 3, 3, false}}) {
    SCOPED_TRACE(c.limit);
    for (const Capture kind : {Capture::RAW, Capture::AVI}) QFile::remove(File(kind));
    const QString messages =
        RunChildCapture(folder.path(), {{"QDV_FAULT_CAPTURE", c.name},
                                        {"QDV_FAULT_LIMIT", QString::number(c.limit)},
                                        {"QDV_FAULT_FRAMES", QString::number(c.passes)}});
    EXPECT_EQ(QDir(folder.path()).entryList({"VIDEO_*"}, QDir::Files),
              c.frames == 0 ? QStringList() : QStringList{QFileInfo(File(c.kind)).fileName()});
    const int stored = c.frames == 0 ? 0 : Frames(c.kind);
    EXPECT_GT(stored, c.frames == 0 ? -1 : 0);
    if (c.frames > 0) {
      EXPECT_EQ(stored, c.frames);
    }
    if (c.kind == Capture::AVI && c.frames != 0) {
      const StrictAVI avi = ReadStrictAVI(File(c.kind).toStdString());
      EXPECT_EQ(avi.indexed, c.indexed);
      EXPECT_EQ(avi.trailingBytes, 0u);
    }
    if (c.frames != 0) {
      EXPECT_EQ(messages, "ERROR!: Cannot write file : " + File(c.kind) + "\n" +
                              QString::number(stored) + " frames stored.");
    } else if (c.limit < header) {
      EXPECT_EQ(messages, "ERROR!: Cannot create AVI file " + File(c.kind));
    } else {
      EXPECT_EQ(messages, "ERROR!: Cannot write file in : " + folder.path() + "\n0 frames stored.");
    }
  }
}

// The capture killed at each step of making its AVI file: the name holds
// no file, or one of the first frame that every reader takes.
TEST_F(FaultTest, AnAVICaptureKilledAtAnyStepOfItsFileLeavesNoFileOrAWholeOne) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "starting a process through Qt misleads ThreadSanitizer";
#endif
  for (const platform::AVIWriterStep step : AVIKillSteps) {
    SCOPED_TRACE(AVIStepName(step));
    QFile::remove(File(Capture::AVI));
    RunChildCapture(folder.path(),
                    {{"QDV_FAULT_CAPTURE", "AVI"},
                     {"QDV_FAULT_KILL_STEP", QString::number(static_cast<int>(step))}},
                    {}, QProcess::CrashExit);
    EXPECT_EQ(KilledFileFault(File(Capture::AVI).toStdString(), step, 1), "");
  }
}

TEST_F(FaultTest, APoolLargerThanTheCgroupAllowsIsReportedNotKilled) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit a small cgroup";
#endif
  // A transient scope of the user's service manager is the one cgroup a test
  // may make; where there is none, the memory check is covered by its tables.
  const QStringList scope{"systemd-run", "--user",         "--scope", "--quiet",
                          "-p",          "MemoryMax=400M", "-p",      "MemorySwapMax=0"};
  if (QProcess::execute(scope.front(), scope.mid(1) + QStringList{"true"}) != 0)
    GTEST_SKIP() << "no memory-limited cgroup can be made here (systemd-run --user --scope "
                    "fails)";
  // The default pool: 32 blocks of 16 MiB.
  const QString messages = RunChildCapture(
      folder.path(), {{"QDV_FAULT_CAPTURE", "RAW"}, {"QDV_FAULT_BLOCKS", "32"}}, scope);
  EXPECT_EQ(messages, "ERROR!: Out of memory");
  EXPECT_FALSE(QFileInfo::exists(File(Capture::RAW)));
}

}  // namespace
