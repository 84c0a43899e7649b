/*
 * Checks the road from a video source through VideoSinkCapturer to the published track, where a
 * RecordingFrameSink stands in for the track's source. LocalRoad sets up a pushed-frame source
 * with a started capturer; frames pushed into it arrive within the call, so counts are read at
 * once. The virtual camera test waits instead, because its pictures come in their own time.
 * Unscaled pictures are compared with ffmpeg by MD5, scaled ones by size or PSNR.
 */
#include "ua/provider/modules/video_sink_capturer.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/recording_frame_sink.h"
#include "ua/provider/modules/video_source_factory.h"
#include "ua/provider/test_support/fake_video_source.h"
#include "ua/provider/test_support/test_picture.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_camera_pattern.h"

namespace {

// The format that Start is given throughout. The interval is in nanoseconds, 30 frames a second;
// pushed pictures need not have this size.
const cricket::VideoFormat kFormat(640, 480, 33333333, cricket::MakeFourCC('I', '4', '2', '0'));

ProviderSinkWants Wants(int width, int height) {
  ProviderSinkWants wants;
  wants.width = width;
  wants.height = height;
  return wants;
}

// The published track's end of the local road: a pushed-frame source, the
// track's capturer on it, and what the capturer hands its track source.
class LocalRoad {
 public:
  // `track_wants`: what the track's encoder asks of the capturer.
  explicit LocalRoad(bool screencast, ProviderSinkWants wants = ProviderSinkWants(),
                     const rtc::VideoSinkWants& track_wants = rtc::VideoSinkWants())
      : source_(factory_.CreateLocalVideoSource(screencast)), capturer_(source_.get(), wants) {
    // Attached before Start, so the track misses no frame and its wants already hold for the first
    // one.
    capturer_.AddOrUpdateSink(&track_, track_wants);
    EXPECT_EQ(capturer_.Start(kFormat), cricket::CS_STARTING);
  }
  // Runs while the members still exist, so the capturer is off the source's list of sinks before
  // either is destroyed.
  ~LocalRoad() { capturer_.Stop(); }

  // Only the first stride is passed. The types used here are 1 for I420, 14 for NV12 and 16 for an
  // access unit; the result is 0 when the source took the frame.
  int Push(const std::string& bytes, int width, int height, int type) {
    const int32_t strides[4] = {width, 0, 0, 0};
    return source_->DeliverFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 width, height, strides, type, 0, 0);
  }
  kiv_test::RecordingFrameSink& track() { return track_; }
  VideoSinkCapturer& capturer() { return capturer_; }

 private:
  // The order of declaration matters: the source is made by the factory and the capturer is built
  // on the source, and they are destroyed in reverse.
  VideoSourceFactory factory_;
  std::unique_ptr<LocalVideoSource> source_;
  VideoSinkCapturer capturer_;
  kiv_test::RecordingFrameSink track_;
};

TEST(VideoSinkCapturerTest, StartAndStopTwiceAndTheFourccs) {
  FakeVideoSource source;
  VideoSinkCapturer capturer(&source, Wants(640, 360));
  EXPECT_FALSE(capturer.IsRunning());
  EXPECT_TRUE(capturer.GetSupportedFormats().empty());  // a source without a capturer
  EXPECT_EQ(capturer.Start(kFormat), cricket::CS_STARTING);
  EXPECT_TRUE(capturer.IsRunning());
  EXPECT_EQ(capturer.capture_state(), cricket::CS_RUNNING);
  EXPECT_EQ(source.sink_count(), 1u);
  EXPECT_EQ(source.first_wants().width, 640);
  kiv_test::CapturingLogSink log;
  // A second Start is refused and must leave the running capturer as it was, which the update that
  // follows shows.
  EXPECT_EQ(capturer.Start(kFormat), cricket::CS_FAILED);
  EXPECT_TRUE(log.Contains("The capturer is already running"));
  // While the capturer runs, new wants reach the source at once, without a restart.
  capturer.UpdateWants(Wants(320, 180));
  EXPECT_EQ(source.first_wants().width, 320);
  capturer.Stop();
  EXPECT_EQ(source.sink_count(), 0u);
  EXPECT_FALSE(capturer.IsRunning());
  // A second Stop does no more than log.
  capturer.Stop();
  EXPECT_TRUE(log.Contains("The capturer is already stopped"));
  // Stopped, a wants update is kept but registers nothing.
  capturer.UpdateWants(Wants(160, 90));
  EXPECT_EQ(source.sink_count(), 0u);
  EXPECT_EQ(capturer.wants().width, 160);

  std::vector<uint32_t> fourccs;
  EXPECT_FALSE(capturer.GetPreferredFourccs(nullptr));
  ASSERT_TRUE(capturer.GetPreferredFourccs(&fourccs));
  // Spot checks at the start, middle and end of the list; the order counts, as it expresses
  // preference.
  ASSERT_EQ(fourccs.size(), 9u);
  EXPECT_EQ(fourccs[0], cricket::MakeFourCC('I', '4', '2', '0'));
  EXPECT_EQ(fourccs[4], cricket::MakeFourCC('N', 'V', '1', '2'));
  EXPECT_EQ(fourccs[8], cricket::MakeFourCC('2', '4', 'B', 'G'));
}

TEST(VideoSinkCapturerTest, FormatsComeFromTheSourcesCapturer) {
  VideoSourceFactory factory;
  const CaptureCapabilityItem items[] = {{1280, 720, 30, 1, false}, {640, 480, 0, 15, false},
                                         {320, 240, 15, 14, false}};
  std::unique_ptr<LocalVideoSource> source(factory.CreateLocalVideoSource(items, 3, false));
  VideoSinkCapturer capturer(source.get(), ProviderSinkWants());
  const std::vector<cricket::VideoFormat> formats = capturer.GetSupportedFormats();
  // Three items go in and two formats come out: a capability that has no matching format is
  // dropped without failing the rest.
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].width, 1280);
  // 1,000,000,000 / 15 with the fraction cut off, so 15 frames a second.
  EXPECT_EQ(formats[1].interval, 66666666);
}

TEST(VideoSinkCapturerTest, PushedFramesReachThePublishedTrackAsFfmpegConvertsThem) {
  // Sides the capturer's video adapter keeps (multiples of 16).
  for (const char* format : {"yuv420p", "nv12"}) {
    LocalRoad road(false);
    const std::string bytes = TestPicture("testsrc2", 640, 352, format);
    // 640 is 40 * 16 and 352 is 22 * 16, so no scaling takes place and the hashes can be compared
    // exactly.
    ASSERT_EQ(road.Push(bytes, 640, 352, std::string(format) == "nv12" ? 14 : 1), 0);
    ASSERT_EQ(road.track().count(), 1u);
    const kiv_test::RecordingFrameSink::Record record = road.track().records()[0];
    EXPECT_EQ(record.width, 640);
    EXPECT_EQ(record.height, 352);
    EXPECT_EQ(kiv_test::FfmpegFrameMd5(format, 640, 352, bytes),
              std::vector<std::string>{kiv_test::Md5Hex(record.bytes)})
        << format;
  }
  // Others are scaled to the adapter's multiple of 16.
  LocalRoad road(false);
  ASSERT_EQ(road.Push(TestPicture("testsrc2", 321, 241, "nv12"), 321, 241, 14), 0);
  ASSERT_EQ(road.track().count(), 1u);
  // Rounded up to the next multiple: 321 / 16 is just over 20 and gives 21 * 16 = 336, 241 / 16 is
  // just over 15 and gives 16 * 16 = 256.
  EXPECT_EQ(road.track().records()[0].width, 336);
  EXPECT_EQ(road.track().records()[0].height, 256);
}

// The virtual camera's source opened by the factory, and the published
// track's capturer on it: the track gets ffmpeg's conversion of the
// camera's pictures, in their order (the pictures before the capturer
// started reach no track). The camera counts its pictures from its opening,
// so it is opened again once the reference is made: a slow machine (or a
// sanitized build) takes seconds over the reference.
TEST(VideoSinkCapturerTest, VirtualCameraFramesReachThePublishedTrackAsFfmpegConvertsThem) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  // Three seconds of pictures at 30 a second. The 8 frames looked for must fall among them, so
  // this is the time left between the camera's second opening and the last frame checked.
  constexpr int kPictures = 90;
  constexpr size_t kFrames = 8;
  VideoSourceFactory factory;
  // The height comes before the width in this struct.
  const LocalVideoCaptureConfig config{kHeight, kWidth, 30};
  auto open_camera = [&] {
    return std::unique_ptr<LocalVideoSource>(
        factory.CreateLocalVideoSource("kiv-virtual-camera-0", &config));
  };
  // Opened this first time only to learn which pixel format the camera delivers.
  std::unique_ptr<LocalVideoSource> camera = open_camera();
  ASSERT_TRUE(camera);
  const auto format = camera->GetCapturer()->GetCaptureFormat();
  ASSERT_TRUE(format);
  camera.reset();
  const struct {
    uint32_t fourcc;
    webrtc::VideoType type;
    const char* pix_fmt;
  } layouts[] = {{cricket::MakeFourCC('I', '4', '2', '0'), webrtc::VideoType::kI420, "yuv420p"},
                 {cricket::MakeFourCC('N', 'V', '1', '2'), webrtc::VideoType::kNV12, "nv12"},
                 {cricket::MakeFourCC('N', 'V', '2', '1'), webrtc::VideoType::kNV21, "nv21"}};
  // A format outside the table has no reference and fails the test here, before the iterator is
  // used.
  const auto* layout = std::find_if(std::begin(layouts), std::end(layouts),
                                    [&](const auto& l) { return l.fourcc == format->fourcc; });
  ASSERT_NE(std::end(layouts), layout) << format->fourcc;
  std::string pictures;
  std::string picture(webrtc::CalcBufferSize(layout->type, kWidth, kHeight), 0);
  // Makes the camera's pictures again from their numbers, so the reference does not depend on a
  // recording.
  for (int i = 0; i < kPictures; ++i) {
    webrtc::FillVirtualCameraFrame(i, layout->type, kWidth, kHeight,
                                   reinterpret_cast<uint8_t*>(&picture[0]));
    pictures += picture;
  }
  // Each picture is turned into I420 and hashed, so reference[i] belongs to the camera's picture
  // i.
  const std::vector<std::string> reference = kiv_test::FfmpegFrameMd5(
      "yuv420p", kWidth, kHeight,
      kiv_test::FfmpegRawVideo(layout->pix_fmt, kWidth, kHeight, pictures, "", "yuv420p"));
  ASSERT_EQ(static_cast<size_t>(kPictures), reference.size());

  camera = open_camera();
  ASSERT_TRUE(camera);
  VideoSinkCapturer capturer(camera.get(), ProviderSinkWants());
  kiv_test::RecordingFrameSink track;
  capturer.AddOrUpdateSink(&track, rtc::VideoSinkWants());
  ASSERT_EQ(capturer.Start(kFormat), cricket::CS_STARTING);
  ASSERT_TRUE(track.WaitForFrames(kFrames, 10000));
  // Stopped before the records are read, and before the track goes out of scope ahead of the
  // capturer.
  capturer.Stop();
  const std::vector<kiv_test::RecordingFrameSink::Record> records = track.records();
  auto next = reference.begin();
  for (size_t i = 0; i < kFrames; ++i) {
    EXPECT_EQ(kWidth, records[i].width);
    // Searches onward from the last match, so pictures may be skipped but not reordered: 3, 4, 6
    // passes and 4, 3 fails.
    next = std::find(next, reference.end(), kiv_test::Md5Hex(records[i].bytes));
    ASSERT_NE(reference.end(), next) << "frame " << i << " is none of the camera's next pictures";
    // Steps past the match, so the same picture delivered twice fails as well.
    ++next;
  }
}

TEST(VideoSinkCapturerTest, ScreenFramesFollowTheScreenRuleOnce) {
  LocalRoad road(true);
  kiv_test::CapturingLogSink log;
  const std::string bytes = TestPicture("testsrc2", 2560, 1440, "yuv420p");
  ASSERT_EQ(road.Push(bytes, 2560, 1440, 1), 0);
  // The second identical frame is there for the log count below: both frames are resized, but the
  // line appears once.
  ASSERT_EQ(road.Push(bytes, 2560, 1440, 1), 0);
  ASSERT_EQ(road.track().count(), 2u);
  EXPECT_EQ(road.track().records()[0].width, 1920);
  EXPECT_EQ(road.track().records()[0].height, 1080);
  EXPECT_EQ(log.Count(" screen resolution width*height 2560 * 1440 set screen resolution "
                      "width*height 0 * 0"),
            1);
  const std::string theirs =
      kiv_test::FfmpegRawVideo("yuv420p", 2560, 1440, bytes, "scale=1920:1080", "yuv420p");
  // Scaled pictures are not bit-exact between scalers, so likeness is required and not equality.
  EXPECT_GT(kiv_test::FfmpegPsnr(1920, 1080, theirs, road.track().records()[0].bytes), 30.0);
}

// The track's encoder asks for its configured frame rate (a profile's 15
// fps) and the application pushes 30 a second: the camera's frames and the
// screen's, which the adapter does not size, both go on at 15. Screen
// frames went on at the push rate.
TEST(VideoSinkCapturerTest, PushedFramesKeepToTheFrameRateTheTrackAsksForOnBothRoads) {
  // Time moves only when the test advances it, so the frame-rate decisions do not depend on how
  // fast the machine runs.
  rtc::ScopedFakeClock clock;
  rtc::VideoSinkWants track_wants;
  track_wants.max_framerate_fps = 15;
  const std::string bytes = TestPicture("testsrc2", 640, 352, "yuv420p");
  for (const bool screencast : {false, true}) {
    // A new road for each kind of content, so no pacing state carries over from one to the other.
    LocalRoad road(screencast, ProviderSinkWants(), track_wants);
    // 60 pushes at 33333 microseconds apart cover two seconds, of which 15 a second leaves 30
    // frames.
    for (int i = 0; i < 60; ++i) {
      ASSERT_EQ(road.Push(bytes, 640, 352, 1), 0);
      clock.AdvanceTimeMicros(33333);
    }
    EXPECT_EQ(road.track().count(), 30u) << (screencast ? "screen" : "camera");
    ASSERT_FALSE(road.track().records().empty());
    // The rate limit must not change the picture size on either road.
    EXPECT_EQ(road.track().records().back().width, 640);
  }
}

TEST(VideoSinkCapturerTest, AccessUnitsKeepTheirBytesAndDeclareTheirSize) {
  LocalRoad road(false);
  // The length is given because the unit begins with zero bytes; as a plain C string it would be
  // empty.
  std::string unit("\x00\x00\x00\x01\x65\x88\x84", 7);
  ASSERT_EQ(road.Push(unit, 1280, 720, 16), 0);
  ASSERT_EQ(road.track().count(), 1u);
  const kiv_test::RecordingFrameSink::Record record = road.track().records()[0];
  EXPECT_FALSE(record.has_buffer);
  // The same address as the pushed string, so the bytes were not copied; unit has to stay in scope
  // for this comparison.
  EXPECT_EQ(record.encoded_data, unit.data());
  EXPECT_EQ(record.encoded_size, 7);
  // 1280 x 720 is 80 * 16 by 45 * 16, a size the adapter keeps, so the declared width is the
  // pushed one.
  EXPECT_EQ(record.width, 1280);
}

}  // namespace
