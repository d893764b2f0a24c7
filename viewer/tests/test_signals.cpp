// The viewer ended from outside during a conversion: SIGTERM, SIGINT and
// SIGHUP close it as its Exit command does, and its X server killed under
// it ends it through exit(); either way the part being written is
// complete: indexed, its header counting exactly the frames a strict
// reader and ffprobe find.
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/types.h>

#include "common/tests/ProgramEnding.h"
#include "platform/tests/AVIKills.h"
#include "viewer/Program.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace {

// The RAW file of the test: many small grey frames, so that a conversion
// runs a good while.
constexpr int Width = 32;
constexpr int Height = 16;
constexpr int Records = 10000;

// The viewer of the test below, in a child process: the file
// QDV_ENDING_RAW opened, its conversion started in its folder, each pass
// of the message loop slowed by 2 ms; it runs until ended from outside.
TEST(ViewerEnding, DISABLED_ChildConvertsUntilEnded) {
  const QString raw = qEnvironmentVariable("QDV_ENDING_RAW");
  if (raw.isEmpty()) GTEST_SKIP();
  static QByteArray program("QDVView");
  static QByteArray file = QFile::encodeName(raw);
  static char* argv[] = {program.data(), file.data(), nullptr};
  RunViewer(2, argv, [raw] {
    AppForm->Session.SetWorkDir(QFileInfo(raw).absolutePath());
    auto* slow = new QTimer(AppForm);
    QObject::connect(slow, &QTimer::timeout, [] { QThread::msleep(2); });
    slow->start(0);
    QTimer::singleShot(0, AppForm, [] { AppForm->mSaveAVIClick(); });
  });
}

// How the viewer is ended: a signal, or 0 for its display going away.
class ViewerEndingTest : public ::testing::TestWithParam<int> {};

TEST_P(ViewerEndingTest, DuringAConversionThePartIsCompleted) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "starting a process through Qt misleads ThreadSanitizer";
#endif
  const int signal = GetParam();
  QProcess server;
  TVariables variables;
  if (signal == 0) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb missing";
    ASSERT_TRUE(StartXServer(server)) << server.readAllStandardError().toStdString();
    variables = {{"DISPLAY", ":" + QString::fromLatin1(server.readLine()).trimmed()},
                 {"QT_QPA_PLATFORM", "xcb"},
                 // The process ends through exit() with everything still allocated.
                 {"ASAN_OPTIONS", "detect_leaks=0"}};
  }
  QTemporaryDir folder;
  const QString raw = folder.filePath("ending.raw");
  std::vector<TRecordSpec> records;
  for (int r = 0; r < Records; ++r)
    records.push_back(Record(std::vector<std::uint8_t>(Width * Height, std::uint8_t(r))));
  WriteRAWFile(raw, MakeHeader(STREAM_RAW8, Width, Height), records);
  variables += {{"QDV_ENDING_RAW", raw}};

  QProcess child;
  StartInFolder(child, folder.path(), ThisTestProgram(),
                ChildTestArguments("ViewerEnding.DISABLED_ChildConvertsUntilEnded"), variables);
  ASSERT_TRUE(child.waitForStarted());
  // Ended once the part holds 20 frames (grey frames: 8-bit, a palette).
  const QString part = folder.filePath("VIDEO_0000-PART-0000.AVI");
  const QDeadlineTimer deadline(60000);
  while (QFileInfo(part).size() < 1300 + 20 * (8 + Width * Height) && !deadline.hasExpired() &&
         child.state() == QProcess::Running)
    QThread::msleep(10);
  ASSERT_EQ(child.state(), QProcess::Running) << "the viewer ended by itself";
  if (signal == 0)
    server.kill();
  else
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), signal), 0);
  ASSERT_TRUE(child.waitForFinished(20000)) << "the viewer did not end";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  if (signal != 0) {
    EXPECT_EQ(child.exitCode(), 0);
  }
  server.waitForFinished(10000);

  const StrictAVI avi = ReadStrictAVI(part.toStdString());
  ASSERT_TRUE(avi.Ok()) << avi.error;
  EXPECT_TRUE(avi.indexed);
  EXPECT_EQ(avi.trailingBytes, 0u);
  EXPECT_GE(avi.frames, 20u);
  EXPECT_LT(avi.frames, static_cast<std::uint32_t>(Records));
  EXPECT_EQ(ProbedFramesFault(part.toStdString(), avi.frames), "");
}

INSTANTIATE_TEST_SUITE_P(SignalsAndTheDisplay, ViewerEndingTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, 0));

}  // namespace
