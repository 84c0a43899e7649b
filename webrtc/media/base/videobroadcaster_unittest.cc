/*
 * Checks how VideoBroadcaster combines wants and what each sink receives. The Wants helper
 * defaults to no frame-rate limit, no rotation and no black frames, so a test names little beyond
 * what it varies. Delivery is seen through sinks that record the frames they get, and a skipped
 * frame also through the log.
 */
#include "webrtc/media/base/videobroadcaster.h"

#include <limits>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recording_frame_sink.h"
#include "webrtc/api/video/i420_buffer.h"

namespace rtc {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();

VideoSinkWants Wants(std::optional<int> max_pixels, std::optional<int> target = std::nullopt,
                     int fps = kNoLimit, bool rotation = false, bool black = false) {
  VideoSinkWants wants;
  wants.max_pixel_count = max_pixels;
  wants.target_pixel_count = target;
  wants.max_framerate_fps = fps;
  wants.rotation_applied = rotation;
  wants.black_frames = black;
  return wants;
}

TEST(VideoBroadcasterTest, CombinesTheWantsOfAllSinks) {
  struct Case {
    const char* what;
    std::vector<VideoSinkWants> sinks;
    int max_pixels;
    std::optional<int> target;
    int fps;
    bool rotation;
  };
  // In the fourth case the sink without a target does not clear the smallest one. In the last, one
  // sink wants black frames, yet the combined wants must not, since black pictures are made per
  // sink in OnFrame.
  const Case cases[] = {
      {"no sink", {}, kNoLimit, std::nullopt, kNoLimit, false},
      {"smallest max", {Wants(307200), Wants(921600)}, 307200, std::nullopt, kNoLimit, false},
      {"target above the max", {Wants(307200, 400000)}, 307200, 307200, kNoLimit, false},
      {"smallest target", {Wants(std::nullopt, 200000), Wants(std::nullopt, 100000), Wants(std::nullopt)},
       kNoLimit, 100000, kNoLimit, false},
      {"slowest rate, any rotation, never black",
       {Wants(std::nullopt, std::nullopt, 15, true, true), Wants(std::nullopt, std::nullopt, 30)},
       kNoLimit, std::nullopt, 15, true},
  };
  for (const Case& c : cases) {
    VideoBroadcaster broadcaster;
    // Sized once up front: the broadcaster keeps pointers to the elements, so they must not move.
    std::vector<kiv_test::RecordingFrameSink> sinks(c.sinks.size());
    for (size_t i = 0; i < sinks.size(); ++i) broadcaster.AddOrUpdateSink(&sinks[i], c.sinks[i]);
    const VideoSinkWants wants = broadcaster.wants();
    // No case expects -1, so a missing limit fails.
    EXPECT_EQ(c.max_pixels, wants.max_pixel_count.value_or(-1)) << c.what;
    EXPECT_EQ(c.target, wants.target_pixel_count) << c.what;
    EXPECT_EQ(c.fps, wants.max_framerate_fps) << c.what;
    EXPECT_EQ(c.rotation, wants.rotation_applied) << c.what;
    EXPECT_FALSE(wants.black_frames) << c.what;
    EXPECT_EQ(!sinks.empty(), broadcaster.frame_wanted()) << c.what;
  }
}

TEST(VideoBroadcasterTest, RemovingASinkRecombinesTheRest) {
  VideoBroadcaster broadcaster;
  kiv_test::RecordingFrameSink small, large;
  broadcaster.AddOrUpdateSink(&small, Wants(307200));
  broadcaster.AddOrUpdateSink(&large, Wants(921600));
  broadcaster.RemoveSink(&small);
  // The limit rises again, which needs a fresh combination and not a running minimum.
  EXPECT_EQ(921600, broadcaster.wants().max_pixel_count.value_or(-1));
  // Adding a known sink replaces its wants and makes no second entry, as the single removal below
  // empties the list.
  broadcaster.AddOrUpdateSink(&large, Wants(76800));
  EXPECT_EQ(76800, broadcaster.wants().max_pixel_count.value_or(-1));
  broadcaster.RemoveSink(&large);
  EXPECT_FALSE(broadcaster.frame_wanted());
}

TEST(VideoBroadcasterTest, RotatedFrameSkipsOnlyTheSinkWantingRotationApplied) {
  kiv_test::CapturingLogSink log;
  VideoBroadcaster broadcaster;
  kiv_test::RecordingFrameSink plain, upright;
  broadcaster.AddOrUpdateSink(&plain, Wants(std::nullopt));
  broadcaster.AddOrUpdateSink(&upright, Wants(std::nullopt, std::nullopt, kNoLimit, true));
  broadcaster.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(8, 4),
                                         webrtc::kVideoRotation_90, 10));
  broadcaster.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(8, 4),
                                         webrtc::kVideoRotation_0, 20));
  // Both frames reach the sink that takes rotated ones; the other gets just the unrotated frame,
  // known by its time of 20.
  EXPECT_EQ(2u, plain.count());
  ASSERT_EQ(1u, upright.count());
  EXPECT_EQ(20, upright.records()[0].timestamp_us);
  EXPECT_EQ(1, log.Count("Discarding frame with unexpected rotation."));
}

TEST(VideoBroadcasterTest, BlackFramesKeepSizeRotationAndTimeAndReuseTheirBuffer) {
  VideoBroadcaster broadcaster;
  struct BufferSink : VideoSinkInterface<webrtc::VideoFrame> {
    void OnFrame(const webrtc::VideoFrame& frame) override {
      buffers.push_back(frame.video_frame_buffer());
      rotations.push_back(frame.rotation());
      times.push_back(frame.timestamp_us());
    }
    // Holding references keeps the old buffers alive, so a new one cannot land on a freed address
    // and upset the pointer comparisons below.
    std::vector<scoped_refptr<webrtc::VideoFrameBuffer>> buffers;
    std::vector<webrtc::VideoRotation> rotations;
    std::vector<int64_t> times;
  } sink;
  broadcaster.AddOrUpdateSink(&sink, Wants(std::nullopt, std::nullopt, kNoLimit, false, true));
  // The size doubles as the timestamp. The two frames of size 8 should share a black buffer, and
  // 16 forces a new one.
  for (int size : {8, 8, 16}) {
    scoped_refptr<webrtc::I420Buffer> picture = webrtc::I420Buffer::Create(size, size);
    // Bright luma, so that black output cannot come from passing the input through.
    memset(picture->MutableDataY(), 200, size * size);
    broadcaster.OnFrame(webrtc::VideoFrame(picture, webrtc::kVideoRotation_180, size));
  }
  ASSERT_EQ(3u, sink.buffers.size());
  EXPECT_EQ(sink.buffers[0].get(), sink.buffers[1].get()) << "reused while the size holds";
  EXPECT_NE(sink.buffers[1].get(), sink.buffers[2].get());
  EXPECT_EQ(16, sink.buffers[2]->width());
  // A 16x16 picture in I420 has 256 luma bytes, here 0, then two 8x8 chroma planes, 128 bytes
  // together, at the neutral value 128.
  EXPECT_EQ(std::string(256, '\0') + std::string(128, '\x80'), kiv_test::I420Bytes(*sink.buffers[2]));
  EXPECT_EQ(webrtc::kVideoRotation_180, sink.rotations[2]);
  EXPECT_EQ(16, sink.times[2]);
}

}  // namespace
}  // namespace rtc
