// Stream timing, frame waits, statistics and the trigger, through the driver
// API: real-time pacing by the register frame period, timeouts when no frame
// comes, the transfer counters, the trigger event and external
// synchronisation.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "simcam/tests/support_camera.h"

namespace simcam_test {
namespace {

using Clock = std::chrono::steady_clock;
using StreamTest = CameraTest;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The camera's frames follow its clock at `fps`: the frames it counts since
// the counters were reset are those due in the time they cover, to one frame
// (the schedule's phase). Both come from one reading of the clock, so a
// loaded machine cannot shift them apart.
void ExpectCountFollowsClock(const StatisticsRecord& s, double fps) {
  const double due = static_cast<double>(s.Interval) * 1e-7 * fps;
  EXPECT_NEAR(static_cast<double>(s.FrameCount), due, 1.0)
      << "over " << s.Interval / 10000 << " ms at " << fps << " fps";
}

// `frames` reads back to back are paced by the camera at `fps`: they take at
// least a period for each new frame, every read hands a frame over, and the
// reader misses few: a read that waited a period too many would see at most
// every other frame, while a reader starved now and then by a loaded
// machine misses one here and there.
void ExpectReadsPaced(DeviceHandle h, int frames, double fps) {
  std::vector<std::uint8_t> buffer(kFrameBufferBytes);
  DWORD bytes = 0;
  // In step with the stream: the second read waits for a new frame.
  EXPECT_TRUE(GetFrame(h, buffer.data(), kFrameBufferBytes, &bytes));
  EXPECT_TRUE(GetFrame(h, buffer.data(), kFrameBufferBytes, &bytes));
  ASSERT_TRUE(ResetStatistics(h));
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < frames; ++i)
    EXPECT_TRUE(GetFrame(h, buffer.data(), kFrameBufferBytes, &bytes));
  EXPECT_GE(Seconds(Clock::now() - start), (frames - 1) / fps);
  StatisticsRecord s{};
  ASSERT_TRUE(GetStatistics(h, &s));
  ExpectCountFollowsClock(s, fps);
  EXPECT_EQ(s.FrameUser, static_cast<std::uint32_t>(frames));
  EXPECT_GE(3 * s.FrameUser, 2 * s.FrameCount) << s.FrameCount << " frames at " << fps << " fps";
}

TEST_F(StreamTest, RealTimeRateIsTheRegisterFrameRate) {
  camera_->SetTiming(simcam::Timing::RealTime);
  SetRegion(0, 0, 320, 240);  // frame production stays far below the period
  ASSERT_TRUE(SetStreamStatus(h_, QDV_STREAM_RAW8));
  double fps = 0;
  ASSERT_TRUE(GetFrameRate(h_, &fps));
  ExpectReadsPaced(h_, 15, fps);

  ASSERT_TRUE(SetFrameRate(h_, 50.0));
  ASSERT_TRUE(GetFrameRate(h_, &fps));
  EXPECT_NEAR(fps, 50.0, 0.5);
  ExpectReadsPaced(h_, 20, fps);

  ASSERT_TRUE(SetSDRAMStatus(h_, 1));  // high speed shutter mode: half the rate
  ASSERT_TRUE(GetFrameRate(h_, &fps));
  ExpectReadsPaced(h_, 8, fps);
}

TEST_F(StreamTest, NoFrameFailsAfterTheWaitTimeout) {
  ASSERT_TRUE(SetFrameWaitTimeout(h_, 80));
  std::vector<std::uint8_t> buffer(kFrameBufferBytes);
  DWORD bytes = 0;
  for (auto timing : {simcam::Timing::Deterministic, simcam::Timing::RealTime}) {
    camera_->SetTiming(timing);
    // Stream off.
    ASSERT_TRUE(SetStreamStatus(h_, QDV_STREAM_OFF));
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_GE(Seconds(Clock::now() - start), 0.075);
    // Stalled stream, then running again.
    ASSERT_TRUE(SetStreamStatus(h_, QDV_STREAM_RAW8));
    camera_->SetStalled(true);
    start = Clock::now();
    EXPECT_FALSE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_GE(Seconds(Clock::now() - start), 0.075);
    camera_->SetStalled(false);
    EXPECT_TRUE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
  }
}

TEST_F(StreamTest, AWaitingReadGetsTheFrameOfAStreamStartedMeanwhile) {
  ASSERT_TRUE(SetFrameWaitTimeout(h_, 5000));
  std::thread starter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DeviceHandle other = OpenCamera(0);
    EXPECT_TRUE(SetStreamStatus(other, QDV_STREAM_PACKED12));
    CloseHandle(other);
  });
  const Clock::time_point start = Clock::now();
  const std::vector<std::uint8_t> frame = Grab();
  starter.join();
  EXPECT_EQ(frame.size(), 1920u * 1080u * 3 / 2);
  EXPECT_LT(Seconds(Clock::now() - start), 2.0);
}

// ---------------------------------------------------------------------------
// Statistics

TEST_F(StreamTest, StatisticsCountPacketsFramesAndTime) {
  ASSERT_TRUE(SetStreamStatus(h_, QDV_STREAM_RAW8));
  ASSERT_TRUE(ResetStatistics(h_));
  ASSERT_TRUE(SetFrameWaitTimeout(h_, 1000));
  for (int i = 0; i < 10; ++i) Grab();
  StatisticsRecord s{};
  ASSERT_TRUE(GetStatistics(h_, &s));
  EXPECT_EQ(s.ControlSet, 1u);
  EXPECT_EQ(s.ControlGet, 0u);  // this read is counted once it is done
  const std::uint32_t packets = (1920 * 1080 + 1495) / 1496;  // 1,387 per frame
  EXPECT_EQ(s.FrameCount, 10u);
  EXPECT_EQ(s.FrameUser, 10u);
  EXPECT_EQ(s.PacketCount, 10 * packets);
  EXPECT_EQ(s.PacketLost, 0u);
  EXPECT_EQ(s.PacketError, 0u);
  EXPECT_EQ(s.Interval, 3333333);  // ten frame periods of 1/30 s

  camera_->SetPacketLoss(3);
  for (int i = 0; i < 5; ++i) Grab();
  ASSERT_TRUE(GetStatistics(h_, &s));
  EXPECT_EQ(s.FrameCount, 15u);
  EXPECT_EQ(s.PacketLost, 15u);
  EXPECT_EQ(s.PacketCount, 10 * packets + 5 * (packets - 3));
  EXPECT_EQ(s.ControlGet, 1u);
  EXPECT_EQ(s.ControlError, 0u);

  std::uint16_t word = 0x0C10;  // a sensor-register write answers with a word, yet is a set
  ASSERT_TRUE(SetSensorReg(h_, &word));
  ASSERT_TRUE(GetStatistics(h_, &s));
  EXPECT_EQ(s.ControlSet, 2u);
  EXPECT_EQ(s.ControlGet, 2u);

  ASSERT_TRUE(GetStatistics(h_, nullptr));  // resets
  ASSERT_TRUE(GetStatistics(h_, &s));
  EXPECT_EQ(s.FrameCount, 0u);
  EXPECT_EQ(s.FrameUser, 0u);
  EXPECT_EQ(s.PacketCount, 0u);
  EXPECT_EQ(s.PacketLost, 0u);
  EXPECT_EQ(s.Interval, 0);
}

TEST_F(StreamTest, RealTimeStatisticsFollowTheClock) {
  camera_->SetTiming(simcam::Timing::RealTime);
  ASSERT_TRUE(SetStreamStatus(h_, QDV_STREAM_PACKED10));
  ASSERT_TRUE(ResetStatistics(h_));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  StatisticsRecord s{};
  ASSERT_TRUE(GetStatistics(h_, &s));
  // About 12 frames in 0.4 s at 30 fps (more where the sleep ran late),
  // none read.
  double fps = 0;
  ASSERT_TRUE(GetFrameRate(h_, &fps));
  EXPECT_GE(s.Interval, 4000000);
  ExpectCountFollowsClock(s, fps);
  EXPECT_EQ(s.FrameUser, 0u);
  EXPECT_EQ(s.PacketCount, s.FrameCount * ((1920u * 1080 * 10 / 8 + 1495) / 1496));
}

// ---------------------------------------------------------------------------
// Trigger

TEST_F(StreamTest, InputChangesSignalTheTriggerEvent) {
  HANDLE event = OpenEventA(SYNCHRONIZE, 0, simcam::kTriggerEventName);
  ASSERT_NE(event, nullptr);
  DWORD status = 0;
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  ASSERT_TRUE(camera_->SetExternalInput(1, true));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // auto-reset
  ASSERT_TRUE(GetExternalInputStatus(h_, &status));
  EXPECT_EQ(status, QDV_EXTERNAL_INPUT1_ACTIVE);

  camera_->SetExternalInput(2, true);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExternalInputStatus(h_, &status));
  EXPECT_EQ(status, QDV_EXTERNAL_INPUT1_ACTIVE | QDV_EXTERNAL_INPUT2_ACTIVE);

  camera_->SetExternalInput(2, true);  // no change, no signal
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  camera_->SetExternalInput(1, false);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExternalInputStatus(h_, &status));
  EXPECT_EQ(status, QDV_EXTERNAL_INPUT2_ACTIVE);

  camera_->PulseTrigger();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(camera_->SetExternalInput(3, true));

  // A waiter in another thread is released by a change.
  std::thread waiter([event] { EXPECT_EQ(WaitForSingleObject(event, 2000), WAIT_OBJECT_0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  camera_->SetExternalInput(2, false);
  waiter.join();
  CloseHandle(event);
}

TEST_F(StreamTest, ExternalSynchronisationDeliversOneFramePerPulse) {
  ASSERT_TRUE(SetFrameWaitTimeout(h_, 60));
  ASSERT_TRUE(SetStreamStatus(h_, QDV_STREAM_RAW8));
  ASSERT_TRUE(SetTriggerControl(h_, QDV_TRIGGER_EXTERNAL_SYNC));
  ASSERT_TRUE(ResetStatistics(h_));
  std::vector<std::uint8_t> buffer(kFrameBufferBytes);
  DWORD bytes = 0;
  for (auto timing : {simcam::Timing::Deterministic, simcam::Timing::RealTime}) {
    camera_->SetTiming(timing);
    EXPECT_FALSE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));  // no pulse, no frame
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    camera_->PulseTrigger();
    EXPECT_TRUE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
    EXPECT_FALSE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
  }
  // A pulse while a read waits releases it.
  ASSERT_TRUE(SetFrameWaitTimeout(h_, 5000));
  std::thread pulser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    camera_->PulseTrigger();
  });
  EXPECT_TRUE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
  pulser.join();
  StatisticsRecord s{};
  ASSERT_TRUE(GetStatistics(h_, &s));
  EXPECT_EQ(s.FrameCount, 3u);
  EXPECT_EQ(s.FrameUser, 3u);

  // A stalled camera ignores the pulse.
  ASSERT_TRUE(SetFrameWaitTimeout(h_, 60));
  camera_->SetStalled(true);
  camera_->PulseTrigger();
  EXPECT_FALSE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
  camera_->SetStalled(false);

  // Free running again without synchronisation.
  ASSERT_TRUE(SetTriggerControl(h_, 0));
  EXPECT_TRUE(GetFrame(h_, buffer.data(), kFrameBufferBytes, &bytes));
}

}  // namespace
}  // namespace simcam_test
