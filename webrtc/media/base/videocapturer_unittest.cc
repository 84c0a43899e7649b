/*
 * Checks VideoCapturer through FakeVideoCapturer, whose start result, formats, preferred FourCCs
 * and profile switch the tests set as they need. Tests of format choice look at the winner and the
 * logged distances, tests of sizing call AdaptFrame or KeepScreencastFrameRate directly, and tests
 * of delivery push frames with DeliverFrame and read what a RecordingFrameSink recorded. Frame
 * times are made-up numbers, not clock readings. The last test alone changes sinks from a second
 * thread.
 */
#include "webrtc/media/base/videocapturer.h"

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recording_frame_sink.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/media/base/fakevideocapturer.h"

namespace cricket {
namespace {

// Nanoseconds per frame, rounded down, so the rates come out slightly above 30 and 15. The
// distance cuts their difference to a whole number, which gives exactly 15.
constexpr int64_t kInterval30 = 33333333;
constexpr int64_t kInterval15 = 66666666;
const uint32_t kI420 = MakeFourCC('I', '4', '2', '0');
const uint32_t kYuy2 = MakeFourCC('Y', 'U', 'Y', '2');
const uint32_t kYv12 = MakeFourCC('Y', 'V', '1', '2');

// Sets only the pixel cap; the other wants keep their defaults, and a test adds a target or a
// frame rate on top.
rtc::VideoSinkWants MaxPixels(int max_pixels) {
  rtc::VideoSinkWants wants;
  wants.max_pixel_count = max_pixels;
  return wants;
}

// I420, because that is the one buffer type OnFrame rotates. The black fill gives the rotation
// initialised pixels to read.
webrtc::VideoFrame Picture(int width, int height, webrtc::VideoRotation rotation,
                           int64_t timestamp_us) {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(width, height);
  webrtc::I420Buffer::SetBlack(buffer.get());
  return webrtc::VideoFrame(buffer, rotation, timestamp_us);
}

// A starting device leaves the state at CS_STOPPED, because BeginCapturing stores a state only for
// CS_RUNNING.
TEST(VideoCapturerTest, BeginCapturingSucceedsForStartingAndRunning) {
  struct Case {
    CaptureState start_result;
    bool success;
    CaptureState state_after;
  };
  for (const Case& c : {Case{CS_STARTING, true, CS_STOPPED}, Case{CS_RUNNING, true, CS_RUNNING},
                        Case{CS_FAILED, false, CS_STOPPED}}) {
    // A new capturer for each case, so that no state carries over from the one before.
    FakeVideoCapturer capturer;
    capturer.start_result = c.start_result;
    EXPECT_EQ(c.success, capturer.BeginCapturing(VideoFormat(640, 480, kInterval30, kI420)))
        << c.start_result;
    EXPECT_EQ(c.state_after, capturer.capture_state()) << c.start_result;
  }
}

TEST(VideoCapturerTest, BestFormatIsTheNearestAndSlowFramesAreNearlyUnusable) {
  kiv_test::CapturingLogSink log;
  // The 1280x720 format scores 640 << 28 plus a height term. That is far below bit 62, so a larger
  // format at full rate would still beat the right size at half the rate.
  FakeVideoCapturer capturer(false, {VideoFormat(1280, 720, kInterval30, kI420),
                                     VideoFormat(640, 480, kInterval15, kI420),
                                     VideoFormat(640, 480, kInterval30, kI420)});
  VideoFormat best;
  ASSERT_TRUE(capturer.GetBestCaptureFormat(VideoFormat(640, 480, kInterval30, kI420), &best));
  EXPECT_EQ(VideoFormat(640, 480, kInterval30, kI420), best);
  EXPECT_TRUE(log.Contains(" Supported I420 640x480x30 distance 0"));
  // Bit 62 (half the rate is below 23/30 of it) and the 15 fps difference.
  EXPECT_TRUE(log.Contains(" Supported I420 640x480x15 distance " +
                           std::to_string((int64_t{1} << 62) | (15 << 8))));
  EXPECT_TRUE(log.Contains(" Best I420 640x480x30 Interval 33333333 distance 0"));
}

// Where two formats share size and rate, the size and rate terms are equal and the FourCC position
// in the lowest bits decides.
TEST(VideoCapturerTest, AnyFourccFollowsThePreferenceListAndOtherCodesMustMatch) {
  struct Case {
    const char* what;
    uint32_t desired_fourcc;
    std::vector<VideoFormat> supported;
    bool found;
    uint32_t best_fourcc;
  };
  // Preference positions are I420 0, YV12 1 and YUY2 2. In the first case I420 wins with 0 against
  // 2 although it is listed second; at 720 lines YV12 scores 17 and loses to 2. The alias case
  // matches because both codes reduce to YUY2, and the caller gets the device's own YUYV back. The
  // largest int as a width, shifted by 28, stays below bit 62, so nothing overflows and 320x240 is
  // nearer.
  const Case cases[] = {
      {"first preferred", FOURCC_ANY,
       {VideoFormat(640, 480, kInterval30, kYuy2), VideoFormat(640, 480, kInterval30, kI420)},
       true, kI420},
      {"planar at 720 lines loses to packed", FOURCC_ANY,
       {VideoFormat(1280, 720, kInterval30, kYv12), VideoFormat(1280, 720, kInterval30, kYuy2)},
       true, kYuy2},
      {"alias of the wanted code", kYuy2, {VideoFormat(640, 480, kInterval30, MakeFourCC('Y', 'U', 'Y', 'V'))},
       true, MakeFourCC('Y', 'U', 'Y', 'V')},
      {"no code matches", MakeFourCC('N', 'V', '1', '2'), {VideoFormat(640, 480, kInterval30, kI420)},
       false, 0},
      {"absurd sizes stay ordered", kI420,
       {VideoFormat(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1, kI420),
        VideoFormat(320, 240, kInterval30, kI420)},
       true, kI420},
  };
  for (const Case& c : cases) {
    FakeVideoCapturer capturer(false, c.supported);
    // Consulted only when FOURCC_ANY is wanted; a specific code is compared directly.
    capturer.preferred_fourccs = {kI420, kYv12, kYuy2};
    VideoFormat best;
    EXPECT_EQ(c.found, capturer.GetBestCaptureFormat(VideoFormat(640, 480, kInterval30, c.desired_fourcc), &best))
        << c.what;
    // Without a match GetBestCaptureFormat does not write to best, so there is no code to compare.
    if (c.found) EXPECT_EQ(c.best_fourcc, best.fourcc) << c.what;
  }
}

// The limit and the switch work together: either one alone hides nothing.
TEST(VideoCapturerTest, CameraListHidesLargerFormatsUnlessNothingIsLeft) {
  const VideoFormat full_hd(1920, 1080, kInterval30, kI420);
  const VideoFormat vga(640, 480, kInterval30, kI420);
  // Its single format exceeds the limit, so the filter would empty the list and the full list
  // comes back instead.
  FakeVideoCapturer only_large(false, {full_hd});
  only_large.set_enable_camera_list(true);
  only_large.ConstrainSupportedFormats(VideoFormat(1280, 720, kInterval30, kI420));
  EXPECT_EQ(std::vector<VideoFormat>{full_hd}, only_large.GetSupportedFormats());

  FakeVideoCapturer mixed(false, {full_hd, vga});
  // The limit is stored even while the switch is off, and takes effect when the switch goes on
  // below, without a second call.
  mixed.ConstrainSupportedFormats(VideoFormat(1280, 720, kInterval30, kI420));
  EXPECT_EQ((std::vector<VideoFormat>{full_hd, vga}), mixed.GetSupportedFormats())
      << "without the camera list";
  mixed.set_enable_camera_list(true);
  EXPECT_EQ(std::vector<VideoFormat>{vga}, mixed.GetSupportedFormats());
}

// Both capturers hold a pointer to the same profile switch, so a store to it changes their next
// AdaptFrame call.
TEST(VideoCapturerTest, AdaptFrameNeedsASinkAndLeavesScreencastsWholeUnlessTheProfileIsSet) {
  std::atomic<int> profile{0};
  FakeVideoCapturer camera(false, {}, &profile);
  FakeVideoCapturer screencast(true, {}, &profile);
  int out_w, out_h, crop_w, crop_h, crop_x, crop_y;
  // No sink is registered yet, so frame_wanted() is false and the size and crop outputs stay
  // unwritten.
  EXPECT_FALSE(camera.AdaptFrame(1366, 768, 0, 0, &out_w, &out_h, &crop_w, &crop_h, &crop_x,
                                 &crop_y, nullptr));
  kiv_test::RecordingFrameSink sink;
  camera.AddOrUpdateSink(&sink, MaxPixels(307200));
  screencast.AddOrUpdateSink(&sink, MaxPixels(307200));

  ASSERT_TRUE(camera.AdaptFrame(1366, 768, 0, 0, &out_w, &out_h, &crop_w, &crop_h, &crop_x,
                                &crop_y, nullptr));
  // 688x384 is 264192 pixels, within the cap of 307200; the whole 1366x768 frame has 1049088.
  EXPECT_EQ(688, out_w);
  EXPECT_EQ(384, out_h);
  ASSERT_TRUE(screencast.AdaptFrame(1366, 768, 0, 0, &out_w, &out_h, &crop_w, &crop_h, &crop_x,
                                    &crop_y, nullptr));
  EXPECT_EQ(1366, out_w) << "a screencast goes whole";
  // AdaptFrame tests only for a value other than 0, which sends the screencast through the adapter
  // like a camera.
  profile = 3;
  ASSERT_TRUE(screencast.AdaptFrame(1366, 768, 1000000, 0, &out_w, &out_h, &crop_w, &crop_h,
                                    &crop_x, &crop_y, nullptr));
  EXPECT_EQ(688, out_w) << "adapted while the profile is set";

  // This was the camera's one sink, so its frames are unwanted again.
  camera.RemoveSink(&sink);
  EXPECT_FALSE(camera.AdaptFrame(1366, 768, 2000000, 0, &out_w, &out_h, &crop_w, &crop_h,
                                 &crop_x, &crop_y, nullptr));
}

// A screencast that AdaptFrame passes whole keeps to the frame rate its
// sinks ask for: 15 of 30 frames a second go on. Frames the adapter saw
// already (the profile switch set), camera frames and frames with the
// adapter switch off are never gated a second time.
TEST(VideoCapturerTest, ScreencastsPassedWholeKeepToTheWantedFrameRate) {
  std::atomic<int> profile{0};
  FakeVideoCapturer camera(false, {}, &profile);
  FakeVideoCapturer screencast(true, {}, &profile);
  kiv_test::RecordingFrameSink sink;
  rtc::VideoSinkWants wants;
  wants.max_framerate_fps = 15;
  camera.AddOrUpdateSink(&sink, wants);
  screencast.AddOrUpdateSink(&sink, wants);
  struct Case {
    const char* name;
    FakeVideoCapturer* capturer;
    int profile;
    bool adapter;
    int kept;
  };
  // Only the first case reaches the adapter's gate: thirty frames 33333 us apart cover about one
  // second, and 15 of them go on. The other three get true before the gate is asked.
  const Case cases[] = {{"screencast", &screencast, 0, true, 15},
                        {"screencast, profile switch set", &screencast, 3, true, 30},
                        {"screencast, adapter switch off", &screencast, 0, false, 30},
                        {"camera", &camera, 0, true, 30}};
  // Runs on across the cases instead of starting again, because several share one capturer and its
  // adapter should see rising times.
  int64_t time_us = 0;
  for (const Case& c : cases) {
    profile = c.profile;
    c.capturer->set_enable_video_adapter(c.adapter);
    int kept = 0;
    for (int i = 0; i < 30; ++i, time_us += 33333)
      kept += c.capturer->KeepScreencastFrameRate(time_us);
    EXPECT_EQ(c.kept, kept) << c.name;
  }
  // Asking for more than the push keeps every frame.
  profile = 0;
  screencast.set_enable_video_adapter(true);
  // The frames come at about 30 a second, below this limit, so none is dropped. Adding the same
  // sink again updates its wants.
  wants.max_framerate_fps = 60;
  screencast.AddOrUpdateSink(&sink, wants);
  int kept = 0;
  for (int i = 0; i < 30; ++i, time_us += 33333)
    kept += screencast.KeepScreencastFrameRate(time_us);
  EXPECT_EQ(30, kept);
}

TEST(VideoCapturerTest, FramesGoOutAtTheirOwnSizeWhateverTheSinksWant) {
  // Sizing is the subclass's (AdaptFrame, before it hands a frame on): the
  // base broadcasts what it is given, every frame, pictures and access units.
  FakeVideoCapturer capturer;
  kiv_test::RecordingFrameSink sink;
  // 1280x720 is 921600 pixels, three times this cap, and the frames come twice as fast as wanted,
  // so sizing or dropping in OnFrame would show in the records.
  rtc::VideoSinkWants wants = MaxPixels(307200);
  wants.max_framerate_fps = 15;
  capturer.AddOrUpdateSink(&sink, wants);
  for (int i = 0; i < 10; ++i)
    capturer.DeliverFrame(Picture(1280, 720, webrtc::kVideoRotation_0, i * 33333));
  // Only the address matters: the sink has to receive the same pointer. The frame carries no
  // pixels and still passes, because OnFrame looks at the buffer only when it has to rotate.
  int access_unit = 0;
  capturer.DeliverFrame(webrtc::VideoFrame(&access_unit, 0, 0, webrtc::kVideoRotation_0, 1280, 720));
  const std::vector<kiv_test::RecordingFrameSink::Record> records = sink.records();
  ASSERT_EQ(11u, records.size());
  for (const auto& record : records) {
    EXPECT_EQ(1280, record.width);
    EXPECT_EQ(720, record.height);
  }
  EXPECT_EQ(&access_unit, records.back().encoded_data);
  int width = 0, height = 0;
  ASSERT_TRUE(capturer.GetInputSize(&width, &height));
  EXPECT_EQ(1280, width);
  EXPECT_EQ(720, height);
}

TEST(VideoCapturerTest, AdaptFrameCropIsCentredAndTheSwitchTurnsItOff) {
  FakeVideoCapturer capturer;
  kiv_test::RecordingFrameSink sink;
  rtc::VideoSinkWants wants = MaxPixels(307200);
  // The target lies below the cap and drives the result: 512x288 is 147456 pixels, under 172800,
  // while the cap alone would allow 688x384.
  wants.target_pixel_count = 172800;
  capturer.AddOrUpdateSink(&sink, wants);
  // 3/8 of the 1360 columns kept of 1366 is 510, stretched to 512; the
  // kept columns start at column 3.
  int out_w, out_h, crop_w, crop_h, crop_x, crop_y;
  ASSERT_TRUE(capturer.AdaptFrame(1366, 768, 0, 0, &out_w, &out_h, &crop_w, &crop_h, &crop_x,
                                  &crop_y, nullptr));
  EXPECT_EQ(512, out_w);
  EXPECT_EQ(288, out_h);
  EXPECT_EQ(1360, crop_w);
  EXPECT_EQ(3, crop_x);
  // The sink's wants are unchanged; with the switch off AdaptFrame does not ask the adapter and
  // sets the crop to the whole frame.
  capturer.set_enable_video_adapter(false);
  ASSERT_TRUE(capturer.AdaptFrame(1366, 768, 100000, 0, &out_w, &out_h, &crop_w, &crop_h,
                                  &crop_x, &crop_y, nullptr));
  EXPECT_EQ(1366, out_w);
  EXPECT_EQ(768, out_h);
  EXPECT_EQ(0, crop_x);
}

TEST(VideoCapturerTest, RotationIsAppliedForI420AndRefusedForFramesWithoutPixels) {
  kiv_test::CapturingLogSink log;
  FakeVideoCapturer capturer;
  kiv_test::RecordingFrameSink sink;
  rtc::VideoSinkWants wants;
  wants.rotation_applied = true;
  capturer.AddOrUpdateSink(&sink, wants);
  EXPECT_TRUE(capturer.apply_rotation());
  // The buffer is 640x480 with a quarter turn pending, so the sink gets 480x640 marked as rotation
  // 0.
  capturer.DeliverFrame(Picture(640, 480, webrtc::kVideoRotation_90, 0));
  int access_unit = 0;
  // The 90 degrees are what gets this frame dropped; at rotation 0 it would go out untouched.
  capturer.DeliverFrame(webrtc::VideoFrame(&access_unit, 0, 1, webrtc::kVideoRotation_90, 640, 480));
  // An ASSERT, because the next line reads the first record.
  ASSERT_EQ(1u, sink.count());
  const auto record = sink.records()[0];
  EXPECT_EQ(480, record.width);
  EXPECT_EQ(640, record.height);
  EXPECT_EQ(webrtc::kVideoRotation_0, record.rotation);
  EXPECT_EQ(1, log.Count("Non-I420 frame requiring rotation. Discarding."));
}

// Sinks come and go with changing wants while frames flow; ThreadSanitizer
// checks the sink list, the adapter requests and the rotation flag.
TEST(VideoCapturerTest, SinkChangesRaceFramesSafely) {
  FakeVideoCapturer capturer;
  kiv_test::RecordingFrameSink steady, changing;
  // Stays registered throughout, so frames have a receiver while the other sink comes and goes.
  capturer.AddOrUpdateSink(&steady, rtc::VideoSinkWants());
  std::atomic<bool> done{false};
  std::thread sinks([&] {
    for (int i = 0; !done; ++i) {
      // Remainders by 2, 3 and 5 repeat together only every 30 rounds, which mixes caps, rotation
      // and removal. The caps of 19200 and 307200 pixels lie on either side of a frame's 76800.
      rtc::VideoSinkWants wants = MaxPixels(i % 2 ? 160 * 120 : 640 * 480);
      wants.rotation_applied = i % 3 == 0;
      if (i % 5 == 4)
        capturer.RemoveSink(&changing);
      else
        capturer.AddOrUpdateSink(&changing, wants);
    }
  });
  for (int i = 0; i < 200; ++i)
    capturer.DeliverFrame(Picture(320, 240, i % 2 ? webrtc::kVideoRotation_90 : webrtc::kVideoRotation_0, i * 40000));
  // Must come before the join, or the loop in the other thread would never end.
  done = true;
  sinks.join();
  // A frame that needs turning is dropped when the pool has no buffer, so the exact count is not
  // fixed.
  EXPECT_GT(steady.count(), 0u);
  // Compared by pixel count, because a turned frame arrives as 240x320.
  for (const auto& record : changing.records()) EXPECT_LE(record.width * record.height, 320 * 240);
}

}  // namespace
}  // namespace cricket
