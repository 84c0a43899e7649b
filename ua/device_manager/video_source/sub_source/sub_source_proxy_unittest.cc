/*
 * Runs the subscription wrapper against a scripted track instead of a real connection. Frames
 * pushed into the track's broadcaster pass through a real RemoteVideoSource to the SubscribeProxy
 * and on to its sinks and observers. The scripted factory and its sources write their steps to one
 * shared list, which lets the tests check the order of creation, sink removal and destruction. The
 * last test feeds frames from a second thread while the wrapper is destroyed.
 */
#include "ua/device_manager/video_source/sub_source/sub_source_proxy.h"

#include <string.h>

#include <atomic>
#include <memory>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_lines.h"
#include "ua/device_manager/video_source/sdk_video_source_factory.h"
#include "ua/provider/modules/remote_video_source.h"
#include "ua/provider/modules/video_source_factory.h"
#include "ua/video_process/video_process_container.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// A received track: a broadcaster the test (or a thread of its own) feeds.
struct ScriptedTrack {
  explicit ScriptedTrack(rtc::Thread* worker)
      : source(new rtc::RefCountedObject<webrtc::VideoTrackSource>(&frames, true)),
        track(webrtc::VideoTrack::Create("t", source.get(), worker)) {}
  // Declared before `source`, which is built with its address, so it is constructed first and
  // destroyed last.
  rtc::VideoBroadcaster frames;
  rtc::scoped_refptr<webrtc::VideoTrackSource> source;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track;
};

// A remote source that notes its sink removals among the factory's steps.
class NotingRemoteSource : public RemoteVideoSource {
 public:
  NotingRemoteSource(rtc::scoped_refptr<webrtc::VideoTrackInterface> track, rtc::Thread* worker,
                     kiv_test::RecordedLines* steps)
      : RemoteVideoSource("local", "s", "t", track, false, worker), steps_(steps) {}
  int RemoveSink(ProviderVideoSink* sink) override {
    // Noted before the base call, and in the factory's own list, so its place relative to
    // "destroy" can be checked.
    steps_->Add("remove sink");
    return RemoteVideoSource::RemoveSink(sink);
  }

 private:
  kiv_test::RecordedLines* const steps_;
};

// Makes remote sources over the scripted track until told to fail.
class ScriptedRemoteSources : public VideoSourceFactory {
 public:
  explicit ScriptedRemoteSources(rtc::Thread* worker)
      : VideoSourceFactory(CreateSystemCaptureDeviceList, worker), worker_(worker), track(worker) {}
  RemoteVideoSource* CreateRemoteVideoSource(MediaProviderImpl*, const std::string& call_id,
                                             const std::string& stream_label,
                                             const std::string& track_label, bool) override {
    // Noted before the failure check, so a refused attempt counts as a creation request too.
    steps.Add("create " + call_id + ":" + stream_label + ":" + track_label);
    if (fail) return nullptr;
    // The caller gets a bare pointer and must give it back through DestroyVideoSource.
    return new NotingRemoteSource(track.track, worker_, &steps);
  }
  void DestroyVideoSource(ProviderVideoSource* source) override {
    steps.Add("destroy");
    VideoSourceFactory::DestroyVideoSource(source);
  }

  bool fail = false;
  kiv_test::RecordedLines steps;

 private:
  rtc::Thread* const worker_;

 public:
  ScriptedTrack track;
};

// The {type, width} of each frame handed to it.
class CountingSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override { frames.Add({frame.type, frame.width}); }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  int count() const { return static_cast<int>(frames.Size()); }
  kiv_test::Recorded<std::pair<int, int>> frames;
};

class KeyObserver : public VideoDataObserver {
 public:
  void OnVideoData(const std::string& call_id, int track, const VideoFrameSample& sample) override {
    // A received access unit's first eight bytes.
    uint64_t carried = 0;
    // A sample with no data or fewer than eight bytes is recorded with the value 0 instead of
    // being read past its end.
    if (sample.data && sample.data_length >= sizeof(carried))
      memcpy(&carried, sample.data, sizeof(carried));
    // One line per sample, such as "remote 1 <value>": call id, track number and carried bytes.
    seen.Add(call_id + " " + std::to_string(track) + " " + std::to_string(carried));
  }
  kiv_test::RecordedLines seen;
};

class SubscribeProxyTest : public ::testing::Test {
 protected:
  // Both members exist by the time this body runs, so the thread starts after the factory has
  // received its pointer.
  SubscribeProxyTest() { worker_->Start(); }
  SubscribeSourceRequest Request() {
    SubscribeSourceRequest request;
    request.call_id = "local";
    request.remote_call_id = "remote";
    request.stream_label = "s";
    request.track_label = "quorix_video_camera_small";
    return request;
  }
  // An access unit of eight bytes, an IDR slice (a received track's
  // consumers start at a key frame), as the pass-through decoder gives it:
  // in a holder of its own. Its bytes as one 64-bit value.
  uint64_t SendKeyUnit() {
    const uint8_t unit[8] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x4d};
    webrtc::EncodedDataHolder* holder = webrtc::CopyIntoEncodedDataHolder(unit, sizeof(unit));
    webrtc::VideoFrame frame(holder, 0, 5, webrtc::kVideoRotation_0, 64, 48);
    frame.set_encoded_size(sizeof(unit));
    sources_.track.frames.OnFrame(frame);
    holder->Release();
    uint64_t bytes = 0;
    // KeyObserver builds its number with the same memcpy, so the two agree whatever the machine's
    // byte order.
    memcpy(&bytes, unit, sizeof(bytes));
    return bytes;
  }

  // Declared before sources_, which uses the thread, so the thread object outlives the factory and
  // its track.
  std::unique_ptr<rtc::Thread> worker_ = rtc::Thread::Create();
  ScriptedRemoteSources sources_{worker_.get()};
};

TEST_F(SubscribeProxyTest, TheRemoteSourceIsMadeOnceAndAFailureMayBeRetried) {
  kiv_test::CapturingLogSink log;
  {
    SubscribeProxy proxy(&sources_);
    sources_.fail = true;
    EXPECT_EQ(-1, proxy.CreateSubSource(Request()));
    EXPECT_TRUE(log.Contains("sub source create failed"));
    sources_.fail = false;
    EXPECT_EQ(0, proxy.CreateSubSource(Request()));
    EXPECT_EQ(0, proxy.CreateSubSource(Request()));
    // Two requests for three calls: the failed one and the first success. The third call returned
    // 0 without asking the factory.
    EXPECT_EQ(2u, sources_.steps.CountPrefix("create local:s:quorix_video_camera_small"));
    // Cleared so that the list holds only what the destructor causes.
    sources_.steps.Clear();
  }
  // A live wrapper lets its sink go before its remote source.
  EXPECT_EQ((std::vector<std::string>{"remove sink", "destroy"}), sources_.steps.Lines());
  sources_.steps.Clear();
  {
    SubscribeProxy proxy(&sources_);
    sources_.fail = true;
    proxy.CreateSubSource(Request());
    // Drops the line of the failed attempt, so that any entry left afterwards would come from the
    // destructor.
    sources_.steps.Clear();
  }
  EXPECT_TRUE(sources_.steps.Lines().empty());  // a failed wrapper asks nothing more
}

TEST_F(SubscribeProxyTest, SinksAndFramesGoThroughTheInnerSource) {
  // Created before the observer is added, as the observer list is reached through the container.
  VideoProcessContainer::Instance()->Create();
  KeyObserver observer;
  VideoProcessContainer::Instance()->observer_list()->Add(&observer);
  {
    KivSDKVideoSourceFactory factory(&sources_);
    RemoteSourceDescriptor descriptor;
    descriptor.local_call_id = "local";
    descriptor.remote_call_id = "remote";
    descriptor.stream_label = "s";
    descriptor.track_label = "quorix_video_camera_small";
    SDKVideoSourceBase* source = factory.CreatSubSource(descriptor);
    ASSERT_NE(nullptr, source);
    auto sink = std::make_shared<CountingSink>();
    ASSERT_EQ(0, source->AddVideoSink(sink));
    EXPECT_EQ(1, source->GetSinkCount());
    // Adding the same sink twice is refused, and the single removal below brings the count back to
    // 0.
    EXPECT_EQ(-1, source->AddVideoSink(sink));  // the inner source has it
    source->SetTargetResolution(32, 24);
    EXPECT_EQ(32, source->target_resolution().width);

    const uint64_t unit = SendKeyUnit();
    ASSERT_EQ(1, sink->count());
    EXPECT_EQ(RawVideoType::kHandleWithTuple, sink->frames.All()[0].first);
    EXPECT_EQ(64, sink->frames.All()[0].second);  // the wrapper's target adapts nothing
    // The call id is "remote", from the stream key, although the track was requested under
    // "local". The label of the small camera stream gives track 1.
    EXPECT_EQ(1u, observer.seen.Count("remote 1 " + std::to_string(unit)));
    sources_.track.frames.OnFrame(
        webrtc::VideoFrame(webrtc::I420Buffer::Create(64, 48), 0, 6, webrtc::kVideoRotation_0));
    // An ordinary I420 frame reaches the sink as well as the encoded unit did, making two.
    EXPECT_EQ(2, sink->count());
    EXPECT_EQ(0, source->RemoveVideoSink(sink));
    EXPECT_EQ(0, source->GetSinkCount());
    // Deletes the wrapper while sources_ is still alive, as its destructor calls that factory.
    factory.DestroySource(source);
  }
  EXPECT_EQ(1u, sources_.steps.Count("destroy"));
  VideoProcessContainer::Instance()->observer_list()->Remove(&observer);
  VideoProcessContainer::Instance()->Destroy();
}

TEST_F(SubscribeProxyTest, DestroyingAWrapperWhileItsTrackDeliversIsSafe) {
  // The moment at which destruction meets a delivery differs from run to run, so repeating it
  // covers more of the possible timings.
  for (int round = 0; round < 20; ++round) {
    auto proxy = std::make_unique<SubscribeProxy>(&sources_);
    ASSERT_EQ(0, proxy->CreateSubSource(Request()));
    auto sink = std::make_shared<CountingSink>();
    proxy->AddVideoSink(sink);
    std::atomic<bool> quit{false};
    std::thread delivery([&] {
      while (!quit) {
        sources_.track.frames.OnFrame(
            webrtc::VideoFrame(webrtc::I420Buffer::Create(32, 16), 0, 1, webrtc::kVideoRotation_0));
      }
    });
    // Three frames prove that the other thread is delivering before the wrapper is destroyed.
    ASSERT_TRUE(sink->frames.WaitForSize(3));
    proxy.reset();  // frames still coming
    // Read after the reset has returned and while the thread may still be sending. A late frame
    // would make the count differ after the join.
    const int delivered = sink->count();
    quit = true;
    delivery.join();
    EXPECT_EQ(delivered, sink->count());  // none after the wrapper went
    // Only the test's own pointer is left, so the inner source has let go of the sink.
    EXPECT_EQ(1, sink.use_count());
  }
}

}  // namespace
