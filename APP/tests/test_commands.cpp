// The controller: creation, Init and Done, live video start and stop, the
// status-bar texts and the settings it forwards to the camera.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include "APP/tests/AppTestSupport.h"
#include "APP/tests/other_capture.h"

namespace {

// Fixture for the controller tests. SetStream and Stream open a Driver of their own for each call,
// so they read and write the stream state the camera holds, apart from anything the controller
// keeps.
class CommandsTest : public CameraTestBase, public ::testing::Test {
 protected:
  // ASSERT_TRUE in a void helper leaves only this helper on failure. The calling test then goes on
  // with the stream in whatever state it had.
  void SetStream(DWORD status) {
    Driver driver;
    ASSERT_TRUE(SetStreamStatus(driver.handle, status));
  }
  DWORD Stream() {
    Driver driver;
    // 99 is preloaded so that a failed read returns a value no test expects, instead of an
    // uninitialised one.
    DWORD status = 99;
    EXPECT_TRUE(GetStreamStatus(driver.handle, &status));
    return status;
  }
};

// Worker threads for the video tests: created paused as Init creates them,
// never started (only their pause counts matter here).
class VideoTest : public CommandsTest {
 protected:
  VideoTest() {
    FrameThread = new TFrameThread(true);
    TriggerThread = new TTriggerThread(true);
  }
  // Both globals are deleted and set back to null, so the next test never finds a pointer to a
  // freed thread.
  ~VideoTest() override {
    delete FrameThread;
    FrameThread = nullptr;
    delete TriggerThread;
    TriggerThread = nullptr;
  }
};

// Replaces the global AppCommand and restores the previous one at the end, so later tests see the
// controller they had before.
TEST(CommandsUnit, InitialisationBuildsTheGreyPaletteAndTheController) {
  TAppCommand* previous = AppCommand;
  CommandsUnitInit();
  ASSERT_NE(AppCommand, nullptr);
  EXPECT_NE(AppCommand, previous);

  // The bitmap info is checked byte by byte: 40 zero bytes, then 256 four-byte entries of i, i, i,
  // 0. For example, entry 128 starts at byte 40 + 4 * 128 = 552 and holds 128, 128, 128, 0.
  const auto* bytes =
      reinterpret_cast<const std::uint8_t*>(&AppCommand->Render.DisplayBitmapInfo());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* entry = bytes + 40 + 4 * i;
    EXPECT_EQ(entry[0], i);
    EXPECT_EQ(entry[1], i);
    EXPECT_EQ(entry[2], i);
    EXPECT_EQ(entry[3], 0);
  }
  delete AppCommand;
  AppCommand = previous;
}

// A controller that has only been constructed, with no Init. The zoom is 1, the output mode code
// is 1 (the code, not the index), and the buffer pool is 32 blocks of 16 MB. A serial refresh is
// already pending.
TEST(CommandsUnit, CreationDefaults) {
  TAppCommand c;
  EXPECT_FALSE(c.Running());
  EXPECT_EQ(c.Render.FrameCount(), 0);
  EXPECT_EQ(c.LastFrameCount(), 0);
  EXPECT_EQ(c.Render.DebayerMode(), 0);
  EXPECT_EQ(c.Render.Zoom(), 1);
  EXPECT_EQ(c.OutMode(), 1);
  // All nine flags are ORed into one check, so a failure shows that at least one flag is set, not
  // which one.
  EXPECT_FALSE(c.Captures.CaptureRunning() || c.Render.SavePending() || c.Render.CopyPending() ||
               c.Render.RGBHistogramOn() || c.Render.RAWHistogramOn() ||
               c.Render.WhiteBalancePending() || c.Trigger.TriggerMode() ||
               c.Trigger.TriggerShotArmed() || c.Render.CorrectionToolPending());
  EXPECT_TRUE(c.SerialRefreshPending());
  EXPECT_EQ(c.Captures.FrameFileCounter(), 0);
  EXPECT_EQ(c.ProcessorLoad.IdleTime() + c.ProcessorLoad.KernelTime() + c.ProcessorLoad.UserTime(),
            0u);
  EXPECT_EQ(c.Render.ColorCorrectionObject(), nullptr);
  EXPECT_EQ(c.Render.ActiveCorrection(), nullptr);
  EXPECT_EQ(c.Captures.Frames2Capture() + c.Captures.AVICounter() + c.Captures.RAWCounter(), 0);
  EXPECT_EQ(c.RegisterSets(), nullptr);
  EXPECT_EQ(c.Captures.PoolBlockCount(), 32);
  EXPECT_EQ(c.Captures.PoolBlockSizeMB(), 16);
}

// Init, then Done, with the stream off and with it already running.
class InitTest : public CommandsTest {
 protected:
  // CameraDevice is deleted and set to null first, so the ASSERT_NE that follows can only pass if
  // Init created a camera device of its own.
  void InitController() {
    delete CameraDevice;
    CameraDevice = nullptr;
    controller->Init();
  }
  // Threads are shut down before the thread objects are deleted. Done runs only while the colour
  // correction object still exists: Init creates it and Done sets it back to null, so it shows
  // whether the test already called Done.
  void TearDown() override {
    TThread::ShutDownAll();
    RestoreGuiSynchronization();
    delete FrameThread;
    FrameThread = nullptr;
    delete TriggerThread;
    TriggerThread = nullptr;
    if (controller->Render.ColorCorrectionObject() != nullptr) controller->Done();
  }
};

TEST_F(InitTest, StoppedCameraLeavesVideoStopped) {
  InitController();
  ASSERT_NE(CameraDevice, nullptr);
  // Display tables reduce raw values to 8 bits. The 10-bit table divides by 4 (1023 becomes 255)
  // and the 12-bit table shifts right by 4 (4095 becomes 255).
  ASSERT_EQ(controller->Render.DisplayTable(10).size(), 1024u);
  ASSERT_EQ(controller->Render.DisplayTable(12).size(), 4096u);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(controller->Render.DisplayTable(10)[i], i / 4) << i;
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(controller->Render.DisplayTable(12)[i], i >> 4) << i;
  ASSERT_NE(controller->RegisterSets(), nullptr);
  EXPECT_EQ(controller->RegisterSets()->IniFile().FileName(),
            QCoreApplication::applicationDirPath() + "/QDV47B5.INI");
  EXPECT_NE(controller->Render.ColorCorrectionObject(), nullptr);
  EXPECT_EQ(controller->Render.ActiveCorrection(), nullptr);

  EXPECT_FALSE(controller->Running());
  // With the stream off at Init, video stays stopped: the FPS panel reads Stopped, the speed panel
  // is empty and no statistics timer runs.
  EXPECT_EQ(mainView.panels[PanelFPS], "Stopped");
  EXPECT_TRUE(mainView.panels[PanelCPULoad].startsWith("CPU load: "));
  EXPECT_TRUE(mainView.panels[PanelCPULoad].endsWith("%"));
  EXPECT_EQ(mainView.panels[PanelSpeed], "");
  EXPECT_FALSE(mainView.statisticsTimer);
  EXPECT_EQ(Status(), "Status: OK");
  EXPECT_TRUE(Serial().startsWith("SerialNo: "));
  // The serial must have come from the camera, not from the placeholder that is shown when a
  // status message reports a failure.
  EXPECT_NE(Serial(), "SerialNo: ?.?.?.?.?");

  ASSERT_NE(FrameThread, nullptr);
  ASSERT_NE(TriggerThread, nullptr);
  // Init leaves both threads paused once, because the stream was off. The frame thread gets the
  // higher priority.
  EXPECT_EQ(FrameThread->PauseCount(), 1);
  EXPECT_EQ(TriggerThread->PauseCount(), 1);
  EXPECT_EQ(FrameThread->Priority(), TThreadPriority::Highest);
  EXPECT_EQ(TriggerThread->Priority(), TThreadPriority::Normal);

  // The capture stays in scope through Done. Done must still end it: the check after Done expects
  // CaptureRunning to be false.
  const TOtherCapture capture(controller->Captures);
  // Every pending request and flag that Done has to clear is raised here, including an active
  // image correction.
  controller->Render.RequestSave();
  controller->Render.RequestCopy();
  controller->Render.SetRGBHistogramOn(true);
  controller->Render.SetRAWHistogramOn(true);
  controller->Render.RequestWhiteBalance();
  controller->Trigger.SetTrigger(*CameraDevice, true, false, false, false, false, {});
  controller->Trigger.SetTriggerMode(true, nullptr);
  controller->Render.RequestCorrectionTool();
  controller->Render.SetImageCorrection(2);
  ASSERT_NE(controller->Render.ActiveCorrection(), nullptr);
  // Done terminates both threads, clears every flag, and releases the correction object and the
  // register sets.
  controller->Done();
  EXPECT_TRUE(FrameThread->Terminated());
  EXPECT_TRUE(TriggerThread->Terminated());
  EXPECT_FALSE(controller->Captures.CaptureRunning() || controller->Render.SavePending() ||
               controller->Render.CopyPending() || controller->Render.RGBHistogramOn() ||
               controller->Render.RAWHistogramOn() || controller->Render.WhiteBalancePending() ||
               controller->Trigger.TriggerShotArmed() || controller->Trigger.TriggerMode() ||
               controller->SerialRefreshPending() || controller->Render.CorrectionToolPending());
  EXPECT_EQ(controller->Render.ColorCorrectionObject(), nullptr);
  EXPECT_EQ(controller->Render.ActiveCorrection(), nullptr);
  EXPECT_EQ(controller->RegisterSets(), nullptr);
}

// With the stream already running in mode 3, Init starts video and keeps that mode. Only the frame
// thread is resumed, to a count of 0; the trigger thread stays at 1 because trigger mode is off.
TEST_F(InitTest, StreamingCameraStartsVideo) {
  SetStream(3);
  camera.ResetRequestCounts();
  InitController();
  EXPECT_TRUE(controller->Running());
  EXPECT_EQ(Stream(), 3u);  // left in its mode, not switched again
  EXPECT_EQ(FrameThread->PauseCount(), 0);
  EXPECT_EQ(TriggerThread->PauseCount(), 1);
  EXPECT_EQ(mainView.panels[PanelFPS], "0.00 fps");
  EXPECT_TRUE(mainView.fpsTimer);
  EXPECT_FALSE(mainView.videoPanelFill);
  controller->Done();
}

// OutModeIndex(4) turns code 4 into its index, so StartVideo writes stream status 4. Starting
// twice and stopping twice each leave the same state as doing it once.
TEST_F(VideoTest, StartAndStopAreIdempotent) {
  camera.ResetRequestCounts();
  controller->SetOutMode(OutModeIndex(4));
  controller->StartVideo();
  EXPECT_TRUE(controller->Running());
  EXPECT_EQ(Stream(), 4u);
  EXPECT_EQ(FrameThread->PauseCount(), 0);
  EXPECT_EQ(mainView.panels[PanelFPS], "0.00 fps");
  EXPECT_TRUE(mainView.fpsTimer);
  EXPECT_FALSE(mainView.videoPanelFill);

  // The frame count of 17 must survive a second StartVideo, so a repeated start does not reset the
  // render counters.
  const auto requests = camera.RequestCount(QDV_IOCTL_STREAM_STATUS);
  RenderUntilFrameCount(controller->Render, 17);
  controller->StartVideo();
  // One read, no write: only a stream found off is switched on again.
  EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STREAM_STATUS), requests + 1);
  EXPECT_EQ(Stream(), 4u);
  EXPECT_EQ(FrameThread->PauseCount(), 0);
  EXPECT_EQ(controller->Render.FrameCount(), 17);

  // Stopping writes stream status 0, pauses the frame thread once, shows Stopped, stops the FPS
  // timer and fills the video panel.
  controller->StopVideo();
  EXPECT_FALSE(controller->Running());
  EXPECT_EQ(Stream(), 0u);
  EXPECT_EQ(FrameThread->PauseCount(), 1);
  EXPECT_EQ(mainView.panels[PanelFPS], "Stopped");
  EXPECT_FALSE(mainView.fpsTimer);
  EXPECT_TRUE(mainView.videoPanelFill);

  // A second stop sends no stream request and the pause count stays at 1, so stops do not nest
  // pauses.
  const auto afterStop = camera.RequestCount(QDV_IOCTL_STREAM_STATUS);
  controller->StopVideo();
  EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STREAM_STATUS), afterStop);
  EXPECT_EQ(FrameThread->PauseCount(), 1);
}

// The selected output code is 1 (index 0), yet a stream already in mode 2 stays in mode 2. The
// frame counters still start from 0.
TEST_F(VideoTest, StartKeepsARunningStreamInItsMode) {
  SetStream(2);
  controller->SetOutMode(OutModeIndex(1));
  controller->StartVideo();
  EXPECT_EQ(Stream(), 2u);
  EXPECT_EQ(controller->Render.FrameCount(), 0);
  EXPECT_EQ(controller->LastFrameCount(), 0);
}

// One capture owns the camera from its claim to its release; its loop runs
// from its start until a stop or its end, and a stop ends only a running
// loop, never the ownership.
TEST(CaptureSettings, OneCaptureOwnsTheCameraAndAStopEndsOnlyItsLoop) {
  // Each row gives an action, the result it must return and the CaptureRunning state after it. The
  // rows run in order and depend on the state the rows before them left.
  TCaptureSettings s;
  // Wraps an action that returns nothing so that it fits the table's bool column, always yielding
  // true.
  const auto done = [](const std::function<void()>& step) {
    return [step] {
      step();
      return true;
    };
  };
  const struct {
    const char* step;
    std::function<bool()> run;
    bool result;
    bool running;
  } steps[] = {
      {"stop with none", [&] { return s.StopCapture(); }, false, false},
      {"claim", [&] { return s.Claim(); }, true, false},
      {"second claim", [&] { return s.Claim(); }, false, false},
      {"stop before the loop", [&] { return s.StopCapture(); }, false, false},
      {"loop", done([&] { s.BeginLoop(); }), true, true},
      {"claim in the loop", [&] { return s.Claim(); }, false, true},
      {"stop", [&] { return s.StopCapture(); }, true, false},
      {"stop again", [&] { return s.StopCapture(); }, false, false},
      {"claim while stopping", [&] { return s.Claim(); }, false, false},
      {"loop ends", done([&] { s.EndLoop(); }), true, false},
      {"claim after the loop", [&] { return s.Claim(); }, false, false},
      {"release", done([&] { s.Release(); }), true, false},
      {"claim again", [&] { return s.Claim(); }, true, false},
  };
  // Note that a claim still fails after the loop ends. Only Release makes the camera claimable
  // again.
  for (const auto& st : steps) {
    EXPECT_EQ(st.run(), st.result) << st.step;
    EXPECT_EQ(s.CaptureRunning(), st.running) << st.step;
  }
}

// The first StopVideo ends only the capture. It sends no stream request, leaves the stream in mode
// 1 and leaves the frame thread and the FPS timer running.
TEST_F(VideoTest, StopDuringACaptureOnlyEndsTheCapture) {
  controller->StartVideo();
  const TOtherCapture other(controller->Captures);
  camera.ResetRequestCounts();
  controller->StopVideo();
  EXPECT_FALSE(controller->Captures.CaptureRunning());
  EXPECT_TRUE(controller->Running());
  EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STREAM_STATUS), 0u);
  EXPECT_EQ(Stream(), 1u);
  EXPECT_EQ(FrameThread->PauseCount(), 0);
  EXPECT_TRUE(mainView.fpsTimer);
  // The next stop stops live video.
  controller->StopVideo();
  EXPECT_FALSE(controller->Running());
}

// The frame thread starts with a pause count of 1. Two resumes give 0 and then still 0, because
// the count is clamped. Two suspends give 2 and one resume gives 1. The trigger thread stays at 1
// until trigger mode is on; after that it follows each resume and suspend as well.
TEST_F(VideoTest, PauseCountsNestAndIncludeTheTriggerThreadOnlyInTriggerMode) {
  controller->ResumeThreads();
  EXPECT_EQ(FrameThread->PauseCount(), 0);
  controller->ResumeThreads();
  EXPECT_EQ(FrameThread->PauseCount(), 0);  // never below zero
  controller->SuspendThreads();
  controller->SuspendThreads();
  EXPECT_EQ(FrameThread->PauseCount(), 2);
  controller->ResumeThreads();
  EXPECT_EQ(FrameThread->PauseCount(), 1);
  EXPECT_EQ(TriggerThread->PauseCount(), 1);

  controller->Trigger.SetTriggerMode(true, nullptr);
  controller->ResumeThreads();
  EXPECT_EQ(TriggerThread->PauseCount(), 0);
  EXPECT_EQ(FrameThread->PauseCount(), 0);
  controller->SuspendThreads();
  EXPECT_EQ(TriggerThread->PauseCount(), 1);
  EXPECT_EQ(FrameThread->PauseCount(), 1);
}

// Any non-empty message shows FAIL, resets the serial to the placeholder and marks a serial
// refresh pending. An empty message shows OK and reads the serial from the camera again.
TEST_F(CommandsTest, StatusTexts) {
  controller->ShowStatus(QStringLiteral("GetGain FAIL!"));
  EXPECT_EQ(Status(), "Status: FAIL");
  EXPECT_EQ(Serial(), "SerialNo: ?.?.?.?.?");
  EXPECT_TRUE(controller->SerialRefreshPending());
  controller->ShowStatus(QString());
  EXPECT_EQ(Status(), "Status: OK");
  EXPECT_FALSE(controller->SerialRefreshPending());
  QString serial;
  CameraDevice->GetSerialNumber(serial);
  EXPECT_EQ(Serial(), "SerialNo: " + serial);
  // The wording never matters, only whether there is one.
  controller->ShowStatus(QStringLiteral(" "));
  EXPECT_EQ(Status(), "Status: FAIL");
}

// While stopped, the panel reads Stopped whatever the interval. When running, 250 frames in 10 s
// give 25.00 fps and LastFrameCount becomes 250. The next rate counts from there: 1 frame in 3 s
// gives 0.33.
TEST_F(CommandsTest, FrameRateText) {
  controller->ShowFPS(10.0);
  EXPECT_EQ(mainView.panels[PanelFPS], "Stopped");

  controller->StartVideo();
  RenderUntilFrameCount(controller->Render, 250);
  controller->ShowFPS(10.0);
  EXPECT_EQ(mainView.panels[PanelFPS], "25.00 fps");
  EXPECT_EQ(controller->LastFrameCount(), 250);
  RenderUntilFrameCount(controller->Render, 251);
  controller->ShowFPS(3.0);
  EXPECT_EQ(mainView.panels[PanelFPS], "0.33 fps");
  // No time elapsed gives a defined value.
  RenderUntilFrameCount(controller->Render, 260);
  // 9 new frames over 0 s would divide by zero; the panel shows 0.00 fps instead.
  controller->ShowFPS(0.0);
  EXPECT_EQ(mainView.panels[PanelFPS], "0.00 fps");
}

// The time source is replaced by one that returns the test's variables, so each load can be worked
// out by hand. Busy time is kernel plus user minus idle, out of kernel plus user.
TEST_F(CommandsTest, ProcessorLoad) {
  std::uint64_t idle = 0, kernel = 0, user = 0;
  bool available = true;
  controller->ProcessorLoad.SetTimeSource(
      [&](std::uint64_t& i, std::uint64_t& k, std::uint64_t& u) {
        i = idle;
        k = kernel;
        u = user;
        return available;
      });
  auto sample = [&](std::uint64_t i, std::uint64_t k, std::uint64_t u) {
    idle = i;
    kernel = k;
    user = u;
    controller->ShowCPULoad();
    return mainView.panels[PanelCPULoad];
  };
  // The first sample measures from zero times.
  EXPECT_EQ(sample(600, 800, 200), "CPU load: 40%");
  EXPECT_EQ(controller->ProcessorLoad.IdleTime(), 600u);
  EXPECT_EQ(controller->ProcessorLoad.KernelTime(), 800u);
  EXPECT_EQ(controller->ProcessorLoad.UserTime(), 200u);
  // Halves go to the even neighbour: 62.5 -> 62, 87.5 -> 88.
  EXPECT_EQ(sample(603, 806, 202), "CPU load: 62%");
  EXPECT_EQ(sample(604, 812, 204), "CPU load: 88%");
  EXPECT_EQ(sample(604, 812, 214), "CPU load: 100%");
  // No time elapsed: no load.
  EXPECT_EQ(sample(604, 812, 214), "CPU load: ?");
  // Inconsistent times giving a negative load.
  EXPECT_EQ(sample(700, 822, 214), "CPU load: ?");
  available = false;
  // When no times are available, the stored times stay as they were.
  EXPECT_EQ(sample(800, 900, 300), "CPU load: ?");
  EXPECT_EQ(controller->ProcessorLoad.IdleTime(), 700u);

  // The system's own times.
  std::uint64_t i1, k1, u1, i2, k2, u2;
  ASSERT_TRUE(ReadSystemTimes(i1, k1, u1));
  // Kernel time is at least idle time, which fits the formula above, where idle is part of kernel
  // time.
  EXPECT_GE(k1, i1);
  volatile double spin = 0;
  // The volatile sum keeps the loop from being optimised away, so real CPU time passes between the
  // two reads.
  for (int n = 0; n < 20000000; ++n) spin = spin + n;
  ASSERT_TRUE(ReadSystemTimes(i2, k2, u2));
  EXPECT_GE(i2, i1);
  EXPECT_GE(k2 + u2, k1 + u1);
}

TEST_F(CommandsTest, StatisticsTexts) {
  FakeSettingsView settings;
  controller->SetSettingsView(&settings);

  // Not running: the panels are cleared and the camera is not asked.
  mainView.panels[PanelSpeed] = "x";
  mainView.panels[PanelPacketLost] = "y";
  camera.ResetRequestCounts();
  controller->ShowStatistics(5.0);
  EXPECT_EQ(mainView.panels[PanelSpeed], "");
  EXPECT_EQ(mainView.panels[PanelPacketLost], "");
  EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STATISTICS), 0u);
  EXPECT_TRUE(settings.texts.isEmpty());

  // Running with no interval and no packets yet: defined zeros.
  controller->StartVideo();
  // The stream is set on directly so the frame reads below are served.
  SetStream(1);
  {
    Driver driver;
    // Zeroing the driver counters leaves no interval and no packets, so every rate must come out
    // as a defined zero instead of a division by zero.
    ASSERT_TRUE(ResetStatistics(driver.handle));
  }
  controller->ShowStatistics(5.0);
  EXPECT_EQ(mainView.panels[PanelSpeed], "Speed: 0.00 MB/s");
  EXPECT_EQ(mainView.panels[PanelPacketLost], "Packet lost: 0.00%");
  EXPECT_EQ(settings.texts["eFPS"], "0.000");
  EXPECT_EQ(settings.texts["eSpeedMbits"], "0.000");

  // Frames with lost packets.
  camera.SetPacketLoss(3);
  {
    Driver driver;
    DWORD bytes = 0;
    // Frames are read through a separate Driver, so the packet and frame counters advance without
    // the controller.
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(
          GetFrame(driver.handle, AppCommand->Render.FrameBuffer(), FrameBufferSize, &bytes));
  }
  StatisticsRecord record{};
  {
    Driver driver;
    ASSERT_TRUE(GetStatistics(driver.handle, &record));
  }
  ASSERT_GT(record.PacketCount, 0u);
  ASSERT_GT(record.Interval, 0);
  controller->ShowStatistics(5.0);

  // The interval is in units of 100 ns. For example, 20,000,000 units are 2 s; 1000 packets of
  // 1496 bytes then give 0.71 MB/s (base 1024 * 1024) and 5.984 Mbit/s (base 10^6). 30 lost
  // packets out of 1000 give 3.00%.
  const double seconds = static_cast<double>(record.Interval) / 10000000;
  const double megabytes = static_cast<double>(record.PacketCount) * 1496 / (seconds * 1024 * 1024);
  const double megabits =
      static_cast<double>(record.PacketCount) * 1496 * 8 / (seconds * 1000 * 1000);
  const double lost = static_cast<double>(record.PacketLost) * 100 / record.PacketCount;
  EXPECT_EQ(mainView.panels[PanelSpeed], QString::asprintf("Speed: %.2f MB/s", megabytes));
  EXPECT_EQ(mainView.panels[PanelPacketLost], QString::asprintf("Packet lost: %.2f%%", lost));
  // eControlGet also counts the controller's own statistics read.
  const std::pair<const char*, std::uint32_t> counters[] = {
      {"ePacketCount", record.PacketCount},   {"ePacketLost", record.PacketLost},
      {"ePacketError", record.PacketError},   {"eControlSet", record.ControlSet},
      {"eControlGet", record.ControlGet + 1}, {"eControlError", record.ControlError},
      {"eFrameCount", record.FrameCount},     {"eFrameResync", record.FrameResync},
      {"eFrameUser", record.FrameUser}};
  for (const auto& [edit, value] : counters)
    EXPECT_EQ(settings.texts[edit], QString::number(value)) << edit;
  EXPECT_EQ(settings.texts["eFPS"], QString::asprintf("%.3f", record.FrameCount / seconds));
  EXPECT_EQ(settings.texts["eFPSUser"], QString::asprintf("%.3f", record.FrameUser / seconds));
  EXPECT_EQ(settings.texts["eInterval"], QString::asprintf("%.3f", seconds));
  EXPECT_EQ(settings.texts["eSpeedMbytes"], QString::asprintf("%.3f", megabytes));
  EXPECT_EQ(settings.texts["eSpeedMbits"], QString::asprintf("%.3f", megabits));
  EXPECT_EQ(settings.texts["eFPSCalc"], QString::asprintf("%.3f", controller->GetFrameRate()));
  // Fifteen fields: the nine counters plus the six rates and times.
  EXPECT_EQ(settings.texts.size(), 15);
  // Confirms that packets were really lost, so the percentage above was not checked only at zero.
  EXPECT_NE(mainView.panels[PanelPacketLost], "Packet lost: 0.00%");
}

// Seconds are turned into milliseconds (5 becomes 5000) and the panels are cleared. A value of 0
// or less stops the timer. The later calls add three more statistics requests, for four in all.
TEST_F(CommandsTest, StatisticsInterval) {
  mainView.panels[PanelSpeed] = "x";
  mainView.panels[PanelPacketLost] = "y";
  camera.ResetRequestCounts();
  controller->SetStatisticsInterval(5);
  EXPECT_EQ(mainView.panels[PanelSpeed], "");
  EXPECT_EQ(mainView.panels[PanelPacketLost], "");
  EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STATISTICS), 1u);
  EXPECT_EQ(mainView.statisticsInterval, 5000);
  EXPECT_TRUE(mainView.statisticsTimer);
  controller->SetStatisticsInterval(0);
  EXPECT_FALSE(mainView.statisticsTimer);
  controller->SetStatisticsInterval(-2);
  EXPECT_FALSE(mainView.statisticsTimer);
  controller->ResetStatistics();
  EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STATISTICS), 4u);
}

// Files 0, 1, 2 and 4 exist, so the first free number is 3, and the counter is moved to it.
TEST_F(CommandsTest, NextCaptureFileNameSkipsExistingFiles) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString prefix = folder.path() + "/VIDEO_";
  for (int i : {0, 1, 2, 4}) {
    QFile file(prefix + QString::number(i) + ".RAW");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  std::int32_t counter = 0;
  EXPECT_EQ(controller->NextCaptureFileName(prefix, ".RAW", counter).name, prefix + "3.RAW");
  EXPECT_EQ(counter, 3);
  // The counter stays at the free number until that file exists.
  EXPECT_EQ(controller->NextCaptureFileName(prefix, ".RAW", counter).name, prefix + "3.RAW");
  QFile(prefix + "3.RAW").open(QIODevice::WriteOnly);
  // Once 3 exists, 3 and 4 are skipped and 5 is returned.
  EXPECT_EQ(controller->NextCaptureFileName(prefix, ".RAW", counter).name, prefix + "5.RAW");
  EXPECT_EQ(counter, 5);
  // Other extensions are counted on their own.
  counter = 0;
  EXPECT_EQ(controller->NextCaptureFileName(prefix, ".AVI", counter).name, prefix + "0.AVI");
  EXPECT_EQ(counter, 0);
}

TEST_F(CommandsTest, OutputModeMapping) {
  // Indexes 0 to 3 map to codes 1 to 4, and any other index maps to code 1. GetOutMode maps code 1
  // back to 0 and any other code to code - 1.
  const std::pair<int, int> mapping[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 1}, {-1, 1}};
  for (const auto& [index, code] : mapping) {
    camera.ResetRequestCounts();
    controller->SetOutMode(index);
    EXPECT_EQ(controller->OutMode(), code) << index;
    EXPECT_EQ(controller->GetOutMode(), code == 1 ? 0 : code - 1) << index;
    // Stopped: the stream is not touched; the lookup table is reset.
    EXPECT_EQ(camera.RequestCount(QDV_IOCTL_STREAM_STATUS), 0u);
    EXPECT_EQ(camera.RequestCount(QDV_IOCTL_LOOKUP_TABLE), 1u);
  }
  EXPECT_EQ(Stream(), 0u);
  // A code no stream format has reads as the first output mode.
  EXPECT_EQ(OutModeIndex(7), 0);

  // While running, a change of output mode rewrites the stream status: index 3 writes 4 and index
  // 0 writes 1.
  controller->StartVideo();
  SetStream(1);
  controller->SetOutMode(3);
  EXPECT_EQ(Stream(), 4u);
  controller->SetOutMode(0);
  EXPECT_EQ(Stream(), 1u);
}

TEST_F(CommandsTest, ForwardedSettings) {
  // Reads a driver value, preloaded with 12345 so that a read that leaves it unchanged shows up.
  auto read = [](BOOL (*get)(DeviceHandle, DWORD*)) {
    Driver driver;
    DWORD value = 12345;
    EXPECT_TRUE(get(driver.handle, &value));
    return value;
  };

  double rate = 0;
  // Rate is 1496000 / ((1550 + delay) * 10.66). A delay of 0 gives 1496000 / 16523 ≈ 90.54, and
  // 450 gives 1496000 / 21320 ≈ 70.17.
  controller->SetInterPacketDelay(0, rate);
  EXPECT_NEAR(rate, 90.54, 0.005);
  EXPECT_DOUBLE_EQ(rate, 1496000 / (1550 * 10.66));
  controller->SetInterPacketDelay(450, rate);
  EXPECT_EQ(read(GetInterPacketGapDelay), 450u);
  EXPECT_DOUBLE_EQ(rate, 1496000 / (2000 * 10.66));
  rate = 0;
  EXPECT_EQ(controller->GetInterPacketDelay(rate), 450);
  EXPECT_DOUBLE_EQ(rate, 1496000 / (2000 * 10.66));

  double factor = 0;
  // The factor is the value over 64: 96 gives 1.5. The value 300 gives 44 / 64, the same as 300 -
  // 256 = 44.
  controller->SetColorEnhancement(96, factor);
  EXPECT_EQ(factor, 1.5);
  EXPECT_EQ(read(GetColorEnhancement), 96u);
  EXPECT_EQ(controller->GetColorEnhancement(factor), 96);
  EXPECT_EQ(factor, 1.5);
  controller->SetColorEnhancement(300, factor);
  EXPECT_EQ(factor, 44 / 64.0);

  std::int32_t ms = 1234;
  EXPECT_EQ(controller->SetFrameWaitTimeout(ms), 1234);
  EXPECT_EQ(read(GetFrameWaitTimeout), 1234u);

  // Only selections 1 and 2 reach the driver as themselves; 3, 0 and -1 all read back as 0.
  for (int selection : {1, 2, 3, 0, -1}) {
    controller->SetMedianFilter(selection);
    EXPECT_EQ(read(GetMedianFilterType), selection == 1 || selection == 2 ? DWORD(selection) : 0u);
  }

  controller->SetSDRAM(true);
  EXPECT_EQ(read(GetSDRAMStatus), 1u);
  EXPECT_TRUE(controller->GetSDRAM());
  controller->SetSDRAM(false);
  EXPECT_FALSE(controller->GetSDRAM());

  controller->SetFrequency(4);
  EXPECT_EQ(controller->GetFrequency(), 4u);

  // The camera may round the requested rate, so only a nearness within 0.5 is checked.
  controller->SetFrameRate(20.0);
  EXPECT_NEAR(controller->GetFrameRate(), 20.0, 0.5);

  std::uint32_t minimum = 9, maximum = 9, exposure = 9;
  double exposureMs = 9;
  // After exposure 100, the range must start at 0 and reach above 100, and the time in
  // milliseconds must be positive.
  controller->SetExposure(100);
  controller->GetExposureInfo(minimum, maximum, exposure, exposureMs);
  EXPECT_EQ(minimum, 0u);
  EXPECT_GT(maximum, 100u);
  EXPECT_EQ(exposure, 100u);
  EXPECT_GT(exposureMs, 0.0);

  controller->SetBufferPool(4, 8);
  EXPECT_EQ(controller->Captures.PoolBlockCount(), 4);
  EXPECT_EQ(controller->Captures.PoolBlockSizeMB(), 8);
  controller->SetFrames2Capture(100);
  EXPECT_EQ(controller->Captures.Frames2Capture(), 100);
  // No forwarded call reported a failure.
  EXPECT_EQ(Status(), "Status: OK");
}

// With no camera, each read falls back to a default: timeout 5000 (also written back to ms), rate
// and exposure 0, enhancement 64 (factor 1.0), delay 0 (rate 90.54), SDRAM off and frequency 0.
// The status shows FAIL.
TEST_F(CommandsTest, ForwardedReadsWithoutACamera) {
  camera.SetAbsent(true);
  std::int32_t ms = 1234;
  EXPECT_EQ(controller->SetFrameWaitTimeout(ms), 5000);
  EXPECT_EQ(ms, 5000);
  EXPECT_EQ(controller->GetFrameRate(), 0.0);
  std::uint32_t minimum = 9, maximum = 9, exposure = 9;
  double exposureMs = 9;
  controller->GetExposureInfo(minimum, maximum, exposure, exposureMs);
  EXPECT_EQ(minimum + maximum + exposure, 0u);
  EXPECT_EQ(exposureMs, 0.0);
  double factor = 0;
  EXPECT_EQ(controller->GetColorEnhancement(factor), 64);
  EXPECT_EQ(factor, 1.0);
  double rate = 0;
  EXPECT_EQ(controller->GetInterPacketDelay(rate), 0);
  EXPECT_NEAR(rate, 90.54, 0.005);
  EXPECT_FALSE(controller->GetSDRAM());
  EXPECT_EQ(controller->GetFrequency(), 0u);
  EXPECT_EQ(Status(), "Status: FAIL");
  EXPECT_EQ(Serial(), "SerialNo: ?.?.?.?.?");
}

// Each Show call sets the window's visibility and the render flag together. The two histograms
// switch independently of each other.
TEST_F(CommandsTest, HistogramWindows) {
  FakeHistogramView rgb, raw;
  controller->SetHistogramRGBView(&rgb);
  controller->SetHistogramRAWView(&raw);
  controller->ShowHistogramRGB(true);
  EXPECT_TRUE(rgb.visible);
  EXPECT_TRUE(controller->Render.RGBHistogramOn());
  EXPECT_FALSE(raw.visible);
  controller->ShowHistogramRAW(true);
  EXPECT_TRUE(raw.visible);
  EXPECT_TRUE(controller->Render.RAWHistogramOn());
  controller->ShowHistogramRGB(false);
  EXPECT_FALSE(rgb.visible);
  EXPECT_FALSE(controller->Render.RGBHistogramOn());
  EXPECT_TRUE(controller->Render.RAWHistogramOn());
  controller->ShowHistogramRAW(false);
  EXPECT_FALSE(controller->Render.RAWHistogramOn());

  // Without the windows the flags still follow.
  controller->SetHistogramRGBView(nullptr);
  controller->ShowHistogramRGB(true);
  EXPECT_TRUE(controller->Render.RGBHistogramOn());

  FakeSettingsView settings;
  controller->SetSettingsView(&settings);
  controller->ShowSettings();
  EXPECT_TRUE(settings.shown);
}

// Each form the controller reaches is the one registered last; once the
// program detaches them, no command reaches any of them.
TEST_F(CommandsTest, RegisteredFormsAreReachedUntilDetached) {
  // Counts its ShowModal calls and returns the new count.
  struct FakeAboutView : IModalView {
    int ShowModal() override { return ++shows; }
    int shows = 0;
  };
  FakeSettingsView settings;
  FakeAboutView about;
  FakeHistogramView rgb, raw;
  controller->SetSettingsView(&settings);
  controller->SetAboutView(&about);
  controller->SetHistogramRGBView(&rgb);
  controller->SetHistogramRAWView(&raw);
  // Each row gives a command, a check that it reached its form, and a reset of what it changed.
  const struct {
    const char* name;
    std::function<void()> command;
    std::function<bool()> reached;
    std::function<void()> reset;
  } forms[] = {
      {"main", [&] { controller->ShowZoom(); },
       [&] { return !mainView.panels[PanelZoom].isEmpty(); },
       [&] { mainView.panels[PanelZoom].clear(); }},
      {"settings", [&] { controller->ShowSettings(); }, [&] { return settings.shown; },
       [&] { settings.shown = false; }},
      {"about", [&] { controller->ShowAbout(); }, [&] { return about.shows > 0; },
       [&] { about.shows = 0; }},
      {"RGB histogram", [&] { controller->ShowHistogramRGB(true); }, [&] { return rgb.visible; },
       [&] { rgb.visible = false; }},
      {"RAW histogram", [&] { controller->ShowHistogramRAW(true); }, [&] { return raw.visible; },
       [&] { raw.visible = false; }},
  };
  // The reset after each row clears the marks, so the second loop can only see marks made after
  // DetachViews.
  for (const auto& f : forms) {
    f.command();
    EXPECT_TRUE(f.reached()) << f.name;
    f.reset();
  }
  // DetachViews sets all five view pointers to null.
  controller->DetachViews();
  EXPECT_TRUE(controller->MainView() == nullptr && controller->SettingsView() == nullptr &&
              controller->AboutView() == nullptr && controller->HistogramRGBView() == nullptr &&
              controller->HistogramRAWView() == nullptr);
  for (const auto& f : forms) {
    f.command();
    EXPECT_FALSE(f.reached()) << f.name;
  }
}

// Section and key lookups ignore case. Spaces around keys and values are trimmed, quotes around a
// value are dropped and the comment line is skipped. Section names keep the case and order they
// have in the file.
TEST(IniFile, SectionsAndKeysIgnoreCase) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/QDV47B5.INI";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("; register sets\n[Night]\n Regs = 3A01, 3B02 \n[day]\nregs=\"FF\"\n[Empty]\n");
  file.close();
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadSections(), QStringList({"Night", "day", "Empty"}));
  EXPECT_TRUE(ini.SectionExists("NIGHT"));
  EXPECT_EQ(ini.ReadString("night", "REGS", ""), "3A01, 3B02");
  EXPECT_EQ(ini.ReadString("Day", "Regs", ""), "FF");
  EXPECT_FALSE(ini.ValueExists("Empty", "Regs"));
  // A section with no keys returns the default value given, not an empty one.
  EXPECT_EQ(ini.ReadString("Empty", "Regs", "x"), "x");
  // A file that does not exist reads as having no sections.
  EXPECT_TRUE(TIniFile(folder.path() + "/none.ini").ReadSections().isEmpty());
}

}  // namespace
