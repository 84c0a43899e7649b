#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/video_tools.h"
#include "ua/base/device_monitor.h"
#include "ua/provider/modules/local_video_source.h"
#include "ua/provider/modules/remote_video_source.h"
#include "ua/provider/modules/video_source_factory.h"
#include "ua/provider/test_support/recording_provider_sink.h"
#include "ua/provider/test_support/test_picture.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

std::string Testsrc2(int width, int height, const std::string& pix_fmt) {
  return TestPicture("testsrc2", width, height, pix_fmt);
}

class VideoSourcesTest : public ::testing::Test {
 protected:
  VideoSourcesTest() { worker_->Start(); }

  // A pushed-frame source as the device manager's publish sink makes it.
  std::unique_ptr<LocalVideoSource> PushedSource(bool screencast = false) {
    return std::unique_ptr<LocalVideoSource>(factory_.CreateLocalVideoSource(screencast));
  }

  int Deliver(LocalVideoSource* source, const std::string& bytes, int width, int height,
              int type, int rotation = 0) {
    const int32_t strides[4] = {width, 0, 0, 0};
    return source->DeliverFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                width, height, strides, type, 99, rotation);
  }

  std::unique_ptr<rtc::Thread> worker_ = rtc::Thread::Create();
  VideoSourceFactory factory_{CreateSystemCaptureDeviceList, worker_.get()};
};

TEST_F(VideoSourcesTest, PushedFramesReachEachSinkOnceConvertedAndFitted) {
  std::unique_ptr<LocalVideoSource> source = PushedSource();
  EXPECT_EQ(source->GetSourceId(), "");
  RecordingProviderSink sink;
  ASSERT_EQ(source->AddOrUpdateSink(&sink, ProviderSinkWants()), 0);
  for (const auto& size : std::vector<std::pair<int, int>>{{640, 360}, {321, 241}}) {
    for (const char* format : {"yuv420p", "nv12"}) {
      const std::string bytes = Testsrc2(size.first, size.second, format);
      const int type = std::string(format) == "nv12" ? 14 : 1;
      ASSERT_EQ(Deliver(source.get(), bytes, size.first, size.second, type), 0);
      const RecordingProviderSink::Frame frame = sink.frames().back();
      EXPECT_FALSE(frame.labelled);
      EXPECT_EQ(frame.record.width, size.first);
      // The picture is ffmpeg's conversion, byte for byte.
      EXPECT_TRUE(frame.pixels == kiv_test::FfmpegRawVideo(format, size.first, size.second,
                                                           bytes, "", "yuv420p"))
          << format << " " << size.first << "x" << size.second;
    }
  }
  ASSERT_EQ(sink.count(), 4u);
  // A second add only updates the wants: still one delivery per frame, now
  // stretched to the new size.
  ProviderSinkWants wants;
  wants.width = 320;
  wants.height = 180;
  wants.scale_mode = 3;
  ASSERT_EQ(source->AddOrUpdateSink(&sink, wants), 0);
  ASSERT_EQ(Deliver(source.get(), Testsrc2(640, 360, "nv12"), 640, 360, 14), 0);
  ASSERT_EQ(sink.count(), 5u);
  EXPECT_EQ(sink.frames().back().record.width, 320);
  EXPECT_EQ(sink.frames().back().record.height, 180);
  ASSERT_EQ(source->RemoveSink(&sink), 0);
  ASSERT_EQ(Deliver(source.get(), Testsrc2(640, 360, "nv12"), 640, 360, 14), 0);
  EXPECT_EQ(sink.count(), 5u);
}

TEST_F(VideoSourcesTest, RotationNinetyTurnsFramesAndOtherAnglesAreNone) {
  std::unique_ptr<LocalVideoSource> source = PushedSource();
  RecordingProviderSink sink;
  source->AddOrUpdateSink(&sink, ProviderSinkWants());
  VideoCaptureModuleProxy* module = source->GetCapturer()->module_proxy();
  const std::string bytes = Testsrc2(64, 48, "yuv420p");
  ASSERT_EQ(Deliver(source.get(), bytes, 64, 48, 1, 45), 0);
  EXPECT_FALSE(module->GetApplyRotation());
  EXPECT_EQ(sink.frames().back().record.rotation, 0);
  EXPECT_EQ(sink.frames().back().record.width, 64);

  ASSERT_EQ(Deliver(source.get(), bytes, 64, 48, 1, 90), 0);
  EXPECT_TRUE(module->GetApplyRotation());
  EXPECT_EQ(sink.frames().back().record.width, 48);
  EXPECT_EQ(sink.frames().back().record.height, 64);
  EXPECT_TRUE(sink.frames().back().pixels ==
              kiv_test::FfmpegRawVideo("yuv420p", 64, 48, bytes, "transpose=clock", "yuv420p"));
  // It stays on for later upright frames.
  ASSERT_EQ(Deliver(source.get(), bytes, 64, 48, 1, 0), 0);
  EXPECT_TRUE(module->GetApplyRotation());
  source->RemoveSink(&sink);
}

TEST_F(VideoSourcesTest, DeliverFrameRefusals) {
  std::unique_ptr<LocalVideoSource> source = PushedSource();
  RecordingProviderSink sink;
  source->AddOrUpdateSink(&sink, ProviderSinkWants());
  const std::string bytes = Testsrc2(64, 48, "nv12");
  EXPECT_EQ(Deliver(source.get(), bytes.substr(1), 64, 48, 14), -1);
  EXPECT_EQ(Deliver(source.get(), bytes, 64, 4800, 14), -1);
  EXPECT_EQ(source->DeliverFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64,
                                 48, nullptr, 14, 0, 0),
            -1);
  EXPECT_EQ(sink.count(), 0u);
  source->RemoveSink(&sink);

  // A device source whose set-up failed has no module to take frames.
  std::unique_ptr<LocalVideoSource> broken(factory_.CreateLocalVideoSource("no-such-camera", nullptr));
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->GetSourceId(), "no-such-camera");
  EXPECT_EQ(Deliver(broken.get(), bytes, 64, 48, 14), -1);
}

TEST_F(VideoSourcesTest, UnknownSinkRemovalAndDeviceMonitor) {
  std::unique_ptr<LocalVideoSource> source = PushedSource(true);
  EXPECT_TRUE(source->IsScreencast());
  RecordingProviderSink never_added;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(source->RemoveSink(&never_added), 0);
  EXPECT_TRUE(log.Contains("it's not found sink"));

  EXPECT_EQ(source->GetDeviceMonitor(), nullptr);
  auto monitor = std::make_shared<DeviceMonitor>("pushed camera", nullptr);
  EXPECT_EQ(source->SetDeviceMonitor(monitor), 0);
  EXPECT_EQ(source->GetDeviceMonitor(), monitor);
  ASSERT_EQ(Deliver(source.get(), Testsrc2(64, 48, "nv12"), 64, 48, 14), 0);
  EXPECT_TRUE(log.Contains("First Frame Receive. device_name=pushed camera"));
}

TEST_F(VideoSourcesTest, DestroyingARunningSourceStopsItsCapturer) {
  std::unique_ptr<LocalVideoSource> source = PushedSource();
  rtc::scoped_refptr<VideoCapturerProxy> capturer = source->GetCapturer();
  ASSERT_TRUE(capturer->IsRunning());
  RecordingProviderSink sink;
  source->AddOrUpdateSink(&sink, ProviderSinkWants());
  source.reset();
  EXPECT_FALSE(capturer->IsRunning());
  EXPECT_EQ(capturer->capture_state(), cricket::CS_STOPPED);
}

TEST_F(VideoSourcesTest, RemoteSourceLabelsFramesWithItsIdsAndBypassesAfterReAdd) {
  rtc::VideoBroadcaster frames;
  rtc::scoped_refptr<webrtc::VideoTrackSource> track_source(
      new rtc::RefCountedObject<webrtc::VideoTrackSource>(&frames, true));
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
      webrtc::VideoTrack::Create("t", track_source.get(), worker_.get());
  RemoteVideoSource source("c", "s", "t", track, false, worker_.get());
  EXPECT_EQ(source.GetSourceId(), "c:s:t");
  EXPECT_FALSE(source.IsScreencast());
  EXPECT_EQ(source.DeliverFrame(nullptr, 0, 0, 0, nullptr, 1, 0, 0), -1);
  EXPECT_EQ(source.GetDeviceMonitor(), nullptr);

  RecordingProviderSink sink;
  source.AddOrUpdateSink(&sink, ProviderSinkWants());
  source.SetBypassTrackFilter();
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(64, 48), 0, 5,
                                    webrtc::kVideoRotation_0));
  source.AddOrUpdateSink(&sink, ProviderSinkWants());  // the flag reaches the adapter now
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(64, 48), 0, 6,
                                    webrtc::kVideoRotation_0));
  const std::vector<RecordingProviderSink::Frame> got = sink.frames();
  ASSERT_EQ(got.size(), 2u);  // one registration on the track
  EXPECT_TRUE(got[0].labelled);
  EXPECT_EQ(got[0].tuple.call_id, "c");
  EXPECT_EQ(got[0].tuple.track_label, "t");
  EXPECT_FALSE(got[0].bypass);
  EXPECT_TRUE(got[1].bypass);
  source.RemoveSink(&sink);
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(64, 48), 0, 7,
                                    webrtc::kVideoRotation_0));
  EXPECT_EQ(sink.count(), 2u);
}

TEST_F(VideoSourcesTest, ADestroyedSourceLeavesNoAdapterOnItsTrack) {
  rtc::VideoBroadcaster frames;
  rtc::scoped_refptr<webrtc::VideoTrackSource> track_source(
      new rtc::RefCountedObject<webrtc::VideoTrackSource>(&frames, true));
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
      webrtc::VideoTrack::Create("t", track_source.get(), worker_.get());
  RecordingProviderSink sink;
  {
    RemoteVideoSource source("c", "s", "t", track, false, worker_.get());
    source.AddOrUpdateSink(&sink, ProviderSinkWants());
  }
  // The adapter went with its source: a frame now reaches nothing freed.
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(64, 48), 0, 5,
                                    webrtc::kVideoRotation_0));
  EXPECT_EQ(sink.count(), 0u);
}

// Frames pushed on one thread while another adds, updates and removes
// sinks, then the source destroyed with a sink still registered;
// ThreadSanitizer checks the adapters' targets, the sink table and the
// capturer's broadcaster.
TEST_F(VideoSourcesTest, PushesRaceSinkChangesAndDestruction) {
  std::unique_ptr<LocalVideoSource> source = PushedSource();
  const std::string bytes = Testsrc2(64, 48, "nv12");
  RecordingProviderSink steady, changing;
  source->AddOrUpdateSink(&steady, ProviderSinkWants());
  std::atomic<bool> done{false};
  // Pushes until the changes are over and a few frames went through: on a
  // loaded machine the changes may all come before the pusher runs.
  std::thread pusher([&] {
    for (int delivered = 0; !done || delivered < 5;)
      if (Deliver(source.get(), bytes, 64, 48, 14) == 0) ++delivered;
  });
  for (int i = 0; i < 200; ++i) {
    ProviderSinkWants wants;
    wants.width = i % 2 ? 32 : 64;
    wants.height = 24;
    wants.scale_mode = 1 + i % 6;
    if (i % 7 == 6)
      source->RemoveSink(&changing);
    else
      source->AddOrUpdateSink(&changing, wants);
    source->AddOrUpdateSink(&steady, wants);
  }
  done = true;
  pusher.join();
  EXPECT_GT(steady.count(), 0u);
  rtc::scoped_refptr<VideoCapturerProxy> capturer = source->GetCapturer();
  source.reset();
  EXPECT_FALSE(capturer->IsRunning());
}

// Three devices, the second one unreadable.
class ThreeDevices : public CaptureDeviceList {
 public:
  explicit ThreeDevices(uint32_t count = 3) : count_(count) {}
  uint32_t NumberOfDevices() const override { return count_; }
  int32_t GetDeviceName(uint32_t index, std::string* name, std::string* id) const override {
    if (index == 1 || index >= count_) return -1;
    *name = "camera " + std::to_string(index);
    *id = "id-" + std::to_string(index);
    return 0;
  }
  int32_t NumberOfCapabilities(const std::string&) const override { return 0; }
  int32_t GetCapability(const std::string&, uint32_t,
                        webrtc::VideoCaptureCapability*) const override {
    return -1;
  }
  rtc::scoped_refptr<webrtc::VideoCaptureModule> CreateModule(const std::string&) const override {
    return nullptr;
  }

 private:
  const uint32_t count_;
};

TEST(VideoSourceFactoryTest, DeviceListFillsEntryIForDeviceIAndAtMost64) {
  VideoDeviceInfo entries[100];
  memset(entries, 'x', sizeof(entries));
  VideoSourceFactory three([] { return std::make_unique<ThreeDevices>(); });
  EXPECT_EQ(three.GetDeviceInfoList(entries, 100), 2);
  EXPECT_STREQ(entries[0].name, "camera 0");
  EXPECT_STREQ(entries[2].unique_id, "id-2");
  EXPECT_EQ(entries[1].name[0], 'x');  // untouched

  VideoSourceFactory many([] { return std::make_unique<ThreeDevices>(90); });
  memset(entries, 'x', sizeof(entries));
  EXPECT_EQ(many.GetDeviceInfoList(entries, 100), 63);  // 64 entries, the second unreadable
  EXPECT_STREQ(entries[63].name, "camera 63");
  EXPECT_EQ(entries[64].name[0], 'x');

  kiv_test::CapturingLogSink log;
  VideoSourceFactory none([] { return nullptr; });
  EXPECT_EQ(none.GetDeviceInfoList(entries, 100), -1);
  EXPECT_TRUE(log.Contains("GetDeviceInfoList failed, create device info error"));

  // The virtual camera, through the system's list.
  EXPECT_EQ(VideoSourceFactory().GetDeviceInfoList(entries, 100), 1);
  EXPECT_STREQ(entries[0].unique_id, "kiv-virtual-camera-0");
}

TEST(VideoSourceFactoryTest, OpeningAsksForTheRequestedFormat) {
  VideoSourceFactory factory;
  struct Case {
    const LocalVideoCaptureConfig* config;
    int width, height;
    int64_t interval;
  };
  const LocalVideoCaptureConfig zero_fps{720, 1280, 0};
  const LocalVideoCaptureConfig fifteen{360, 640, 15};
  const Case cases[] = {
      {nullptr, 640, 480, 33333333}, {&zero_fps, 1280, 720, 100000}, {&fifteen, 640, 360, 66666666}};
  for (const Case& c : cases) {
    rtc::scoped_refptr<VideoCapturerProxy> capturer =
        new rtc::RefCountedObject<VideoCapturerProxy>();
    capturer->InitFromCapabilities(nullptr, 0);
    EXPECT_EQ(factory.OpenLocalVideoSource(capturer.get(), c.config), 0);
    ASSERT_TRUE(capturer->GetCaptureFormat());
    EXPECT_EQ(capturer->GetCaptureFormat()->width, c.width);
    EXPECT_EQ(capturer->GetCaptureFormat()->height, c.height);
    EXPECT_EQ(capturer->GetCaptureFormat()->interval, c.interval);
    EXPECT_EQ(capturer->GetCaptureFormat()->fourcc, cricket::MakeFourCC('I', '4', '2', '0'));
    capturer->Stop();
  }
  EXPECT_EQ(factory.OpenLocalVideoSource(nullptr, nullptr), -1);
}

TEST(VideoSourceFactoryTest, DeviceSourcesAndWhatMakesNone) {
  VideoSourceFactory factory;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(factory.CreateLocalVideoSource(nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("GetDeviceInfoList failed, device id is null"));
  EXPECT_EQ(factory.CreateRemoteVideoSource(nullptr, "c", "s", "t", false), nullptr);
  factory.DestroyVideoSource(nullptr);

  // The virtual camera opened at 320x240 runs (its frames: the capturer tests).
  const LocalVideoCaptureConfig config{240, 320, 30};
  LocalVideoSource* camera = factory.CreateLocalVideoSource("kiv-virtual-camera-0", &config);
  ASSERT_TRUE(camera);
  EXPECT_TRUE(camera->GetCapturer()->IsRunning());
  EXPECT_EQ(camera->GetCapturer()->GetCaptureFormat()->width, 320);
  log.Clear();
  factory.DestroyVideoSource(camera);
  EXPECT_TRUE(log.Contains("DestroyVideoSource, video source id:kiv-virtual-camera-0"));
}

TEST(VideoSourceFactoryTest, FormatsOfAPushedSourceComeFromItsList) {
  VideoSourceFactory factory;
  const CaptureCapabilityItem items[] = {{1280, 720, 30, 1, false}, {640, 480, 30, 15, false}};
  std::unique_ptr<LocalVideoSource> source(factory.CreateLocalVideoSource(items, 2, true));
  EXPECT_TRUE(source->IsScreencast());
  EXPECT_EQ(source->GetCapturer()->GetCapabilities().size(), 2u);
  // Opened for 640x480: the nearest supported format is the 1280x720 one.
  EXPECT_EQ(source->GetCapturer()->GetCaptureFormat()->width, 1280);
}

}  // namespace
