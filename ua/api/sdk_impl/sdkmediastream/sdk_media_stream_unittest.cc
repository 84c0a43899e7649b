#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/sdkmediastream/fake_local_media.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/connection_flags.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

using fake_local_media::LockingSource;
using fake_local_media::Sink;
using fake_local_media::Source;

// A publish stream whose SSRCs come from a table instead of the provider.
class TablePublishStream : public SdkPublishStream {
 public:
  explicit TablePublishStream(DeviceManager* manager) : SdkPublishStream(nullptr, manager) {}
  using SdkMediaStream::DetachAllSinks;
  uint32_t GetSsrc(const std::string&, const std::string& track_label) override {
    auto it = ssrcs.find(track_label);
    return it == ssrcs.end() ? 0 : it->second;
  }
  std::map<std::string, uint32_t> ssrcs;
};

class SdkMediaStreamTest : public ::testing::Test {
 protected:
  SdkMediaStreamTest() : stream_(&media_) {}

  void Publish(bool large, bool small, bool screen, bool super_track) {
    SdkPublishConfig request;
    request.camera_large = large;
    request.camera_small = small;
    request.screen_share = screen;
    request.camera_super = super_track;
    PublishConfig record;
    ASSERT_EQ(0, stream_.ConvertPublishConfig(request, &record));
  }

  fake_local_media::Manager media_;
  TablePublishStream stream_;
};

TEST_F(SdkMediaStreamTest, WiringIsTheSameWhicheverSideArrivesFirst) {
  auto early_sink = std::make_shared<Sink>("early");
  auto late_sink = std::make_shared<Sink>("late");
  auto other_type_sink = std::make_shared<Sink>("other");
  auto source = std::make_shared<Source>("camera");
  auto second_source = std::make_shared<Source>("second");

  ASSERT_EQ(0, stream_.AddVideoSink(0, "early", early_sink));
  ASSERT_EQ(0, stream_.AddVideoSink(1, "other", other_type_sink));
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, stream_.AddVideoSource(0, "camera", source));
  std::ostringstream added;
  added << "AddVideoSource---type:0, source_name:camera, video_source:"
        << static_cast<SDKVideoSourceBase*>(source.get());
  EXPECT_TRUE(log.Contains(added.str()));
  ASSERT_EQ(0, stream_.AddVideoSink(0, "late", late_sink));
  ASSERT_EQ(0, stream_.AddVideoSource(0, "second", second_source));

  for (Source* s : {source.get(), second_source.get()}) {
    EXPECT_TRUE(s->Has(early_sink));
    EXPECT_TRUE(s->Has(late_sink));
    EXPECT_FALSE(s->Has(other_type_sink));
    EXPECT_EQ(2u, s->sinks.size());
  }
  std::shared_ptr<SDKVideoSourceBase> found;
  EXPECT_EQ(0, stream_.FindVideSource("second", &found));
  EXPECT_EQ(second_source, found);
}

TEST_F(SdkMediaStreamTest, RemovingASinkDetachesItFromEveryType) {
  auto sink = std::make_shared<Sink>("shared");
  auto camera = std::make_shared<Source>("camera");
  auto screen = std::make_shared<Source>("screen");
  stream_.AddVideoSource(0, "camera", camera);
  stream_.AddVideoSource(2, "screen", screen);
  stream_.AddVideoSink(0, "shared", sink);
  stream_.AddVideoSink(2, "shared", sink);
  ASSERT_TRUE(camera->Has(sink) && screen->Has(sink));

  EXPECT_EQ(0, stream_.RemoveVideoSink(0, "shared"));
  EXPECT_FALSE(camera->Has(sink));
  EXPECT_FALSE(screen->Has(sink));
  std::shared_ptr<SdkVideoSink> found;
  EXPECT_EQ(-1, stream_.FindVideoSink(0, "shared", &found));
  EXPECT_EQ(0, stream_.FindVideoSink(2, "shared", &found));

  // Removing a source leaves its sinks attached to it.
  stream_.AddVideoSink(0, "again", sink);
  EXPECT_EQ(0, stream_.RemoveVideoSource(0, "camera"));
  EXPECT_TRUE(camera->Has(sink));
  std::shared_ptr<SDKVideoSourceBase> source;
  EXPECT_EQ(-1, stream_.FindVideSource("camera", &source));
}

TEST_F(SdkMediaStreamTest, RefusesEmptyNamesAndUnknownTypes) {
  auto sink = std::make_shared<Sink>("s");
  auto source = std::make_shared<Source>("s");
  std::shared_ptr<SdkVideoSink> found_sink;
  std::shared_ptr<SDKVideoSourceBase> found_source;
  EXPECT_EQ(-1, stream_.AddVideoSink(0, "", sink));
  EXPECT_EQ(-1, stream_.AddVideoSink(5, "s", sink));
  EXPECT_EQ(-1, stream_.RemoveVideoSink(0, ""));
  EXPECT_EQ(-1, stream_.FindVideoSink(0, "", &found_sink));
  EXPECT_EQ(-1, stream_.AddVideoSource(0, "", source));
  EXPECT_EQ(-1, stream_.AddVideoSource(7, "s", source));
  EXPECT_EQ(-1, stream_.RemoveVideoSource(0, ""));
  EXPECT_EQ(-1, stream_.FindVideSource("", &found_source));
}

TEST_F(SdkMediaStreamTest, StampsMonitorsWithTheTrackSsrcAndCallIds) {
  Publish(true, false, false, true);
  stream_.ssrcs = {{"quorix_video_camera_large", 1111}, {"quorix_video_camera_super", 3333}};
  stream_.SetLocalCallID("pub-1");
  kiv_test::CapturingLogSink log;
  stream_.AddVideoSink(0, "large", std::make_shared<Sink>("large"));
  EXPECT_EQ(1, log.Count("SetSsrc=1111"));
  EXPECT_EQ(1, log.Count("SetLocalCallID=pub-1"));
  EXPECT_EQ(0, log.Count("SetRemoteCallID="));
  // No SSRC for the small track: its monitor gets the call id only.
  stream_.AddVideoSource(1, "small", std::make_shared<Source>("small"));
  EXPECT_EQ(0, log.Count("SetSsrc=0"));
  EXPECT_EQ(2, log.Count("SetLocalCallID=pub-1"));
  stream_.AddVideoSink(3, "super", std::make_shared<Sink>("super"));
  stream_.AddVideoSink(4, "preview", std::make_shared<Sink>("preview"));

  log.Clear();
  stream_.ssrcs["quorix_video_camera_large"] = 1112;
  EXPECT_EQ(0, stream_.UpdateDeviceMonitor());
  EXPECT_EQ(1, log.Count("SetSsrc=1112"));
  EXPECT_EQ(0, log.Count("SetSsrc=3333"));  // the super and preview types are left alone
  EXPECT_EQ(1, log.Count("SetLocalCallID=pub-1"));
}

TEST_F(SdkMediaStreamTest, PublishLabelsFollowTheLastRequest) {
  Publish(true, false, true, false);
  EXPECT_EQ("quorix_stream", stream_.GetStreamLabel());
  EXPECT_EQ("quorix_video_camera_large", stream_.GetVideoTrackLabel(0));
  EXPECT_EQ("", stream_.GetVideoTrackLabel(1));  // listed in the record, but off
  EXPECT_EQ("quorix_video_screen_share", stream_.GetVideoTrackLabel(2));
  EXPECT_EQ("", stream_.GetVideoTrackLabel(3));
  EXPECT_EQ("", stream_.GetVideoTrackLabel(4));
  EXPECT_EQ("", stream_.GetAudioTrackLabel());
  EXPECT_EQ(4, stream_.GetPublishRecord().streams[0].video_track_count);

  struct Case {
    std::string stream_label, track_label;
    bool expected;
  } cases[] = {
      {"quorix_stream", "quorix_video_camera_large", true},
      {"other", "quorix_video_camera_large", true},  // no audio: the stream label is not examined
      {"quorix_stream", "quorix_video_camera_small", false},
      {"quorix_stream", "quorix_video_screen_share", true},
      {"quorix_stream", "quorix_audio", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, stream_.CheckStreamLabelAvalible(c.stream_label, c.track_label))
        << c.stream_label << "/" << c.track_label;
  }
  SdkPublishConfig with_audio;
  with_audio.audio = true;
  with_audio.camera_super = true;
  PublishConfig record;
  stream_.ConvertPublishConfig(with_audio, &record);
  EXPECT_TRUE(stream_.CheckStreamLabelAvalible("quorix_stream", "quorix_audio"));
  EXPECT_FALSE(stream_.CheckStreamLabelAvalible("other", "quorix_audio"));
  EXPECT_TRUE(stream_.CheckStreamLabelAvalible("quorix_stream", "quorix_video_camera_super"));
  EXPECT_FALSE(stream_.CheckStreamLabelAvalible("quorix_stream", "quorix_video_camera_large"));
}

// A publish stream whose SSRC look-up is answered, like the provider's, on
// another thread, which reads the stream's call id while the asking thread
// waits for it.
class CrossThreadSsrcStream : public SdkPublishStream {
 public:
  explicit CrossThreadSsrcStream(DeviceManager* manager) : SdkPublishStream(nullptr, manager) {}
  ~CrossThreadSsrcStream() override { JoinAnswers(); }

  uint32_t GetSsrc(const std::string&, const std::string&) override {
    auto answered = std::make_shared<rtc::Event>(false, false);
    answerers_.emplace_back([this, answered] {
      seen_call_id = GetLocalCallID();
      answered->Set();
    });
    // Bounded, so a stream that keeps its lock fails here instead of hanging.
    if (!answered->Wait(kAnswerWaitMs)) {
      ++late_answers;
      return 0;
    }
    ++answers;
    return 4242;
  }
  // The answer threads end once nothing holds the stream's lock.
  void JoinAnswers() {
    for (std::thread& answerer : answerers_) answerer.join();
    answerers_.clear();
  }

  int answers = 0;
  int late_answers = 0;
  std::string seen_call_id;

 private:
  static constexpr int kAnswerWaitMs = 5000;
  std::vector<std::thread> answerers_;
};

TEST(SdkMediaStreamLockTest, SsrcLookUpsHoldNoLockTheAnsweringThreadNeeds) {
  fake_local_media::Manager media;
  CrossThreadSsrcStream stream(&media);
  SdkPublishConfig request;
  request.camera_large = true;
  PublishConfig record;
  ASSERT_EQ(0, stream.ConvertPublishConfig(request, &record));
  stream.SetLocalCallID("pub-1");

  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, stream.AddVideoSink(0, "large", std::make_shared<Sink>("large")));
  stream.JoinAnswers();
  EXPECT_EQ(0, stream.AddVideoSource(0, "camera", std::make_shared<Source>("camera")));
  stream.JoinAnswers();
  EXPECT_EQ(0, stream.UpdateDeviceMonitor());
  stream.JoinAnswers();

  EXPECT_EQ(0, stream.late_answers);
  // The sink, the source, then one look-up per stamped track type.
  EXPECT_EQ(5, stream.answers);
  EXPECT_EQ("pub-1", stream.seen_call_id);
  EXPECT_EQ(4, log.Count("SetSsrc=4242"));
}

TEST_F(SdkMediaStreamTest, ResetKeepsWiringAndForgetsTheCallId) {
  auto sink = std::make_shared<Sink>("s");
  auto source = std::make_shared<Source>("c");
  stream_.AddVideoSink(0, "s", sink);
  stream_.AddVideoSource(0, "c", source);
  stream_.SetLocalCallID("pub-1");
  EXPECT_EQ(0, stream_.PublishResetExceptSink());
  EXPECT_EQ("", stream_.GetLocalCallID());
  EXPECT_TRUE(source->Has(sink));
}

// Each operation that wires a source runs while another thread delivers a
// frame of that source (holding the source's lock) and, from the sink, calls
// back into the stream: it reads a sink and the call id and removes another
// sink. The wiring must not hold the stream's lock while it waits for the
// source's, or the two threads wait for each other.
TEST(SdkMediaStreamLockTest, WiringHoldsNoStreamLockAFrameDeliveryCallbackNeeds) {
  struct Case {
    const char* name;
    bool source_first;  // the source is in the stream before the operation
    bool sink_first;    // the sink is in the stream before the operation
    std::function<void(TablePublishStream&, const std::shared_ptr<LockingSource>&,
                       const std::shared_ptr<Sink>&)>
        operation;
    bool attached_after;
    bool callback_finds_sink;  // the table changes before the source is called
  } cases[] = {
      {"AddVideoSink", true, false,
       [](TablePublishStream& stream, const std::shared_ptr<LockingSource>&,
          const std::shared_ptr<Sink>& sink) { stream.AddVideoSink(0, "render", sink); },
       true, true},
      {"AddVideoSource", false, true,
       [](TablePublishStream& stream, const std::shared_ptr<LockingSource>& source,
          const std::shared_ptr<Sink>&) { stream.AddVideoSource(0, "camera", source); },
       true, true},
      {"RemoveVideoSink", true, true,
       [](TablePublishStream& stream, const std::shared_ptr<LockingSource>&,
          const std::shared_ptr<Sink>&) { stream.RemoveVideoSink(0, "render"); },
       false, false},
      {"DetachAllSinks", true, true,
       [](TablePublishStream& stream, const std::shared_ptr<LockingSource>&,
          const std::shared_ptr<Sink>&) { stream.DetachAllSinks(); },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_local_media::Manager media;
    TablePublishStream stream(&media);
    stream.SetLocalCallID("pub-1");
    rtc::Event change_started(false, false);
    auto source = std::make_shared<LockingSource>("camera", [&] { change_started.Set(); });
    auto sink = std::make_shared<Sink>("render");
    auto other_source = std::make_shared<Source>("small");
    auto other_sink = std::make_shared<Sink>("other");
    stream.AddVideoSource(1, "small", other_source);
    stream.AddVideoSink(1, "other", other_sink);
    if (c.source_first) stream.AddVideoSource(0, "camera", source);
    if (c.sink_first) stream.AddVideoSink(0, "render", sink);
    change_started.Reset();

    rtc::Event delivering(false, false);
    bool change_seen = false;
    int found_sink = -2;
    std::string call_id;
    std::thread delivery([&] {
      source->Deliver([&] {
        delivering.Set();
        change_seen = change_started.Wait(LockingSource::kLockWaitMs);
        std::shared_ptr<SdkVideoSink> found;
        found_sink = stream.FindVideoSink(0, "render", &found);
        call_id = stream.GetLocalCallID();
        stream.RemoveVideoSink(1, "other");
      });
    });
    ASSERT_TRUE(delivering.Wait(LockingSource::kLockWaitMs));
    std::thread wiring([&] { c.operation(stream, source, sink); });
    wiring.join();
    delivery.join();

    EXPECT_TRUE(change_seen);
    EXPECT_EQ(0, source->lock_timeouts->load());
    EXPECT_EQ(c.callback_finds_sink ? 0 : -1, found_sink);
    EXPECT_EQ("pub-1", call_id);
    EXPECT_EQ(c.attached_after, source->HasSink(sink));
    // The callback's removal was carried out by the wiring thread.
    EXPECT_FALSE(other_source->Has(other_sink));
  }
}

// The stream's last reference to a removed sink or source is dropped after
// its lock: the device's release waits for a thread that reads the stream.
TEST(SdkMediaStreamLockTest, RemovedSinksAndSourcesAreReleasedWithNoStreamLockHeld) {
  using fake_local_media::ReleaseWatch;
  using fake_local_media::ReleaseWatched;
  for (bool remove_sink : {true, false}) {
    SCOPED_TRACE(remove_sink ? "RemoveVideoSink" : "RemoveVideoSource");
    fake_local_media::Manager media;
    TablePublishStream stream(&media);
    stream.SetLocalCallID("pub-1");
    auto watch = std::make_shared<ReleaseWatch>();
    std::string seen_call_id;
    watch->callback = [&] { seen_call_id = stream.GetLocalCallID(); };
    if (remove_sink) {
      stream.AddVideoSource(0, "camera", std::make_shared<Source>("camera"));
      stream.AddVideoSink(0, "render", std::make_shared<ReleaseWatched<Sink>>("render", watch));
      EXPECT_EQ(0, stream.RemoveVideoSink(0, "render"));
    } else {
      stream.AddVideoSink(0, "render", std::make_shared<Sink>("render"));
      stream.AddVideoSource(0, "camera",
                            std::make_shared<ReleaseWatched<Source>>("camera", watch));
      EXPECT_EQ(0, stream.RemoveVideoSource(0, "camera"));
    }
    ASSERT_TRUE(watch->thread.joinable());  // the stream held the last reference
    watch->thread.join();
    EXPECT_TRUE(watch->answered);
    EXPECT_EQ("pub-1", seen_call_id);
  }
}

// An Add and a Remove of one sink race each other and the arrival of a new
// source; once they are done the sink is attached to every source exactly
// when the table holds it.
TEST(SdkMediaStreamLockTest, RacingAddAndRemoveLeaveTableAndAttachmentsAgreeing) {
  constexpr int kRounds = 100;
  fake_local_media::Manager media;
  TablePublishStream stream(&media);
  auto sink = std::make_shared<Sink>("render");
  // Yielding as each change starts widens the windows between a table change
  // and the device calls it implies.
  std::vector<std::shared_ptr<LockingSource>> sources;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string source_name = "camera-" + std::to_string(round);
    sources.push_back(
        std::make_shared<LockingSource>(source_name, [] { std::this_thread::yield(); }));
    rtc::Event go(true, false);
    std::thread add([&] {
      go.Wait(rtc::Event::kForever);
      stream.AddVideoSink(0, "render", sink);
    });
    std::thread remove([&] {
      go.Wait(rtc::Event::kForever);
      stream.RemoveVideoSink(0, "render");
    });
    std::thread arrive([&] {
      go.Wait(rtc::Event::kForever);
      stream.AddVideoSource(0, source_name, sources.back());
    });
    go.Set();
    add.join();
    remove.join();
    arrive.join();

    std::shared_ptr<SdkVideoSink> found;
    const bool in_table = stream.FindVideoSink(0, "render", &found) == 0;
    for (size_t i = 0; i < sources.size(); ++i) {
      ASSERT_EQ(in_table, sources[i]->HasSink(sink)) << "camera-" << i;
    }
  }
}

class SdkStreamManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNetworkDisconnectFlag(false);
    SetRemoteDisconnectStartTime(0);
  }
  std::shared_ptr<SdkSubscribeStream> NewStream(const std::string& remote_call_id,
                                                const std::string& local_call_id) {
    auto stream = std::make_shared<SdkSubscribeStream>(nullptr, remote_call_id, &media_);
    stream->SetLocalCallID(local_call_id);
    return stream;
  }

  fake_local_media::Manager media_;
  SdkStreamManager manager_;
};

TEST_F(SdkStreamManagerTest, OneEntryPerRemoteCallIdAndTheSubscribedFlag) {
  auto first = NewStream("remote-a", "sub-1");
  auto second = NewStream("remote-a", "sub-2");
  manager_.AddOrUpdateSubscribeStream("remote-a", first);
  EXPECT_TRUE(GetNetworkDisconnectFlag());
  manager_.AddOrUpdateSubscribeStream("remote-a", second);
  EXPECT_EQ(second, manager_.FindSubscribeStream("remote-a"));
  EXPECT_EQ(nullptr, manager_.FindSubscribeStreamByLocalCallId("sub-1"));
  EXPECT_EQ("remote-a", manager_.GetRemoteCallIdByLocalCallId("sub-2"));
  EXPECT_EQ("", manager_.GetRemoteCallIdByLocalCallId("sub-9"));

  manager_.AddOrUpdateSubscribeStream("remote-b", NewStream("remote-b", "sub-3"));
  SetRemoteDisconnectStartTime(12345);
  manager_.RemoveSubscribeStream("remote-a");
  EXPECT_TRUE(GetNetworkDisconnectFlag());
  manager_.RemoveSubscribeStream("remote-b");  // the last one
  EXPECT_FALSE(GetNetworkDisconnectFlag());
  SetRemoteDisconnectStartTime(0);
  EXPECT_EQ(nullptr, manager_.FindSubscribeStream("remote-b"));
}

TEST_F(SdkStreamManagerTest, RemovingAllLeavesTheFlagsAlone) {
  manager_.AddOrUpdateSubscribeStream("remote-a", NewStream("remote-a", "sub-1"));
  SetRemoteDisconnectStartTime(rtc::TimeMillis());
  EXPECT_EQ(0, manager_.RemoveSubscribeStream());
  EXPECT_EQ(nullptr, manager_.FindSubscribeStream("remote-a"));
  EXPECT_TRUE(GetNetworkDisconnectFlag());
  SetRemoteDisconnectStartTime(0);
}

TEST_F(SdkStreamManagerTest, PublishStreamByCallId) {
  auto publish = std::make_shared<SdkPublishStream>(nullptr, &media_);
  manager_.AddPublishStream(publish);
  EXPECT_EQ(publish, manager_.GetPublishStream());
  EXPECT_EQ(nullptr, manager_.FindPublishStreamByCallId("pub-1"));
  publish->SetLocalCallID("pub-1");
  EXPECT_EQ(publish, manager_.FindPublishStreamByCallId("pub-1"));
  EXPECT_EQ(nullptr, manager_.FindPublishStreamByCallId(""));
}

TEST_F(SdkStreamManagerTest, SubscribeStreamMakesRemoteSourcesAndCleansUp) {
  auto stream = NewStream("remote-a", "sub-1");
  SdkSubscribeConfig request;
  request.stream_label = "remote_stream";
  request.camera_large_label = "large";
  request.screen_share_label = "screen";
  SubscribeConfig record;
  ASSERT_EQ(0, stream->ConvertSubscribeConfig(request, &record));
  auto render = std::make_shared<Sink>("render");
  stream->AddVideoSink(0, "render", render);

  EXPECT_EQ(0, stream->AddRemoteVideoSources());
  ASSERT_EQ(2u, media_.descriptors.size());
  EXPECT_EQ("large", media_.descriptors[0].track_label);
  EXPECT_EQ("sub-1", media_.descriptors[0].local_call_id);
  EXPECT_EQ("remote-a", media_.descriptors[0].remote_call_id);
  EXPECT_EQ("remote_stream", media_.descriptors[0].stream_label);
  std::shared_ptr<SDKVideoSourceBase> large;
  ASSERT_EQ(0, stream->FindVideSource("large", &large));
  EXPECT_TRUE(static_cast<Source*>(large.get())->Has(render));
  // A second run makes nothing new.
  stream->AddRemoteVideoSources();
  EXPECT_EQ(2u, media_.descriptors.size());

  large.reset();
  stream.reset();
  EXPECT_EQ(2, media_.destroyed_sources);
  ASSERT_EQ(1u, media_.removed_renders.size());
  EXPECT_EQ("remote-a", media_.removed_renders[0]);
}

}  // namespace
