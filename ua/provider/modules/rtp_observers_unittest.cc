/*
 * Drives the packet, sender, receiver, extension and frame observers by hand and checks which
 * events a recording listener gets. The fixture's fake connections offer two receivers that keep
 * the observer pointer put on them, so a test raises a packet event by calling that pointer
 * directly. Reports cross to a real signaling thread as posted tasks, so a test calls Flush()
 * before it reads Names(), which turns each event into one line of text. Log sinks check the
 * warnings and the branches that raise no event. Where a test needs a report to be still queued,
 * it parks the signaling thread on an event first.
 */
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/rtp_extension_observer_sink.h"
#include "ua/provider/modules/rtp_frame_observer.h"
#include "ua/provider/modules/rtp_frame_observer_manager.h"
#include "ua/provider/modules/rtp_packet_observer.h"
#include "ua/provider/modules/rtp_track_observers.h"
#include "ua/provider/test_support/fake_peer_connection.h"
#include "ua/provider/test_support/recording_listener.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {


// A receiver that keeps the observer it was given.
class ObservedReceiver : public webrtc::RtpReceiverInterface {
 public:
  // The id doubles as the track label: a tuple ending in "audio-1" finds the receiver made with
  // that id.
  ObservedReceiver(std::string id, cricket::MediaType type) : id_(std::move(id)), type_(type) {}
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track() const override { return nullptr; }
  cricket::MediaType media_type() const override { return type_; }
  std::string id() const override { return id_; }
  webrtc::RtpParameters GetParameters() const override { return {}; }
  bool SetParameters(const webrtc::RtpParameters&) override { return false; }
  // Keeps a plain pointer and takes no reference, so the pointer does not keep the observer alive.
  // The tests read it back to see whether an observer is on (non-null) or was taken off (null).
  void SetObserver(webrtc::RtpReceiverEventObserver* observer) override { observer_ = observer; }
  std::vector<webrtc::RtpSource> GetSources() const override { return {}; }
  webrtc::RtpReceiverEventObserver* observer() const { return observer_; }

 private:
  const std::string id_;
  const cricket::MediaType type_;
  webrtc::RtpReceiverEventObserver* observer_ = nullptr;
};

// Holds one scripted connection setup shared by the tests: a signaling thread, a factory whose
// connections have an audio and a video receiver, and a listener that records events. A test adds
// the calls it needs with AddCall() and makes the packet observer itself, so that it can also drop
// it early.
class RtpObserversTest : public ::testing::Test {
 protected:
  RtpObserversTest() : saved_mode_(webrtc::KivGlobalConfig::connect_to_which_rtc_) {
    // Peer connections of this mode need no ICE servers.
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = 2;
    // The factory was already given this thread by the member initializers, which run before this
    // body; the thread starts here, before a test can add a call.
    signaling_->Start();
    audio_ = new rtc::RefCountedObject<ObservedReceiver>("audio-1", cricket::MEDIA_TYPE_AUDIO);
    video_ = new rtc::RefCountedObject<ObservedReceiver>("video-1", cricket::MEDIA_TYPE_VIDEO);
    // The script is shared with the fake factory, so receivers set here are in place before the
    // first AddCall() makes a connection.
    script_->receivers = {audio_, video_};
  }
  ~RtpObserversTest() override {
    // Goes first so that its destructor can take its observers off while the receivers still
    // exist.
    packet_observer_ = nullptr;
    clients_->ClearPCClients();
    // Stopping joins the thread, so no posted report can run once listener_ and safety_ start to
    // be destroyed.
    signaling_->Stop();
    // The mode is a process-wide static; left changed, it would leak into tests that run later in
    // the same binary.
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = saved_mode_;
  }

  // A call whose client has a peer connection and the given direction.
  PCClient* AddCall(const std::string& call_id, int32_t role) {
    PCClient* client = clients_->GetOrCreatePCClient(factory_, call_id, nullptr, nullptr);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(0, client->Initialize(nullptr, nullptr));
    // The packet observer reads the role at each track change, so it has to be set before the
    // first OnTrackAdded(). Values other than the two known directions are accepted here, which
    // the warning test uses with 7.
    client->set_role(role);
    return client;
  }
  void MakePacketObserver() {
    packet_observer_ = new rtc::RefCountedObject<RtpPacketObserver>(clients_, &listener_,
                                                                    signaling_.get(), safety_.flag());
  }
  // Returns once everything posted to the SignalingThread so far has run.
  void Flush() {
    rtc::Event done(false, false);
    // The thread runs posted tasks in order, so when this one sets the event, the reports queued
    // before it have run.
    signaling_->PostTask(RTC_FROM_HERE, [&done] { done.Set(); });
    // The limit of 10000 ms turns a stuck thread into a failure instead of a hang. A failed ASSERT
    // leaves this method only, not the calling test.
    ASSERT_TRUE(done.Wait(10000));
  }
  // Joins the name and the arguments with single spaces: OnFirstPacketSent with pub, stream,
  // audio-1 and P becomes "OnFirstPacketSent pub stream audio-1 P". Events keep the order in which
  // the listener got them and pile up over the whole test.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const ListenerEvent& event : listener_.events()) {
      std::string text = event.name;
      for (const std::string& arg : event.args) text += " " + arg;
      names.push_back(text);
    }
    return names;
  }
  // Sets just the invoke id, the part that shows up in the reports; the other fields keep their
  // defaults.
  static StreamChangeInfo Info(const std::string& invoke_id) {
    StreamChangeInfo info;
    info.invoke_id = invoke_id;
    return info;
  }

  const int saved_mode_;
  // Declared before media_ and factory_, whose initializers use it and script_: members are
  // initialized in the order of declaration.
  std::unique_ptr<rtc::Thread> signaling_ = rtc::Thread::Create();
  std::shared_ptr<FakePeerConnectionScript> script_ = std::make_shared<FakePeerConnectionScript>();
  rtc::scoped_refptr<FakePeerConnectionFactory> media_ =
      new rtc::RefCountedObject<FakePeerConnectionFactory>(nullptr, script_);
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory_ =
      new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
          signaling_.get(), signaling_.get(), signaling_.get(), media_);
  rtc::scoped_refptr<PCClientManager> clients_ = new rtc::RefCountedObject<PCClientManager>();
  RecordingListener listener_;
  // Its flag is the `alive` given to the reporters; reports are delivered for as long as this
  // member exists.
  rtc::ScopedTaskSafety safety_;
  // The fixture's own references keep both receivers readable after a call's client or the packet
  // observer has gone.
  rtc::scoped_refptr<ObservedReceiver> audio_;
  rtc::scoped_refptr<ObservedReceiver> video_;
  rtc::scoped_refptr<RtpPacketObserver> packet_observer_;
};

TEST_F(RtpObserversTest, ASubscribedTrackReportsItsFirstPacketOnceOnTheSignalingThread) {
  AddCall("sub", PCClient::kSubscribe);
  MakePacketObserver();
  const StreamChangeInfo info = Info("INVOKE-1");
  // A tuple is call id, stream label, track label: "sub" must match the added call and "audio-1"
  // the receiver's id.
  packet_observer_->OnTrackAdded({"sub", "stream", "audio-1"}, 0, &info);
  packet_observer_->OnTrackAdded({"sub", "stream", "video-1"}, 1, &info);
  ASSERT_NE(nullptr, audio_->observer());
  ASSERT_NE(nullptr, video_->observer());
  EXPECT_EQ(2u, packet_observer_->receiver_observer_count());

  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  audio_->observer()->OnFirstPacketReceived(cricket::MEDIA_TYPE_AUDIO);
  // The repeat must add neither an event nor a log line, so the audio event appears once in the
  // list and the log count is 1.
  audio_->observer()->OnFirstPacketReceived(cricket::MEDIA_TYPE_AUDIO);  // not again
  // Raised between the two first packets, so its place in the expected list shows that different
  // kinds of report keep their order.
  video_->observer()->OnSrtpAuthenticationCheckFailed(cricket::MEDIA_TYPE_VIDEO, 5);
  video_->observer()->OnFirstPacketReceived(cricket::MEDIA_TYPE_VIDEO);
  Flush();
  // In the order raised.
  EXPECT_EQ((std::vector<std::string>{"OnFirstPacketReceived sub stream audio-1 INVOKE-1",
                                      "OnMediaEvent 16975624",
                                      "OnFirstPacketReceived sub stream video-1 INVOKE-1"}),
            Names());
  EXPECT_EQ(1, log.Count("OnFirstPacketReceived, media_type:0, tuple="));
}

// The SRTP failure report is bounded: a peer that sends forged packets makes
// one error per 2 s, not one per packet.
TEST_F(RtpObserversTest, SrtpFailuresAreReportedAtMostOncePerTwoSeconds) {
  // Time stands still unless the test advances it, which makes the spacing of the failures exact.
  rtc::ScopedFakeClock clock(1000 * rtc::kNumNanosecsPerMillisec);
  RtpTrackReportTarget target;
  target.tuple = {"sub", "stream", "video-1"};
  target.listener = &listener_;
  target.signaling_thread = signaling_.get();
  target.alive = safety_.flag();
  rtc::scoped_refptr<RtpReceiverObserver> observer(
      new rtc::RefCountedObject<RtpReceiverObserver>(target));
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  for (int i = 0; i < 50; ++i) {
    observer->OnSrtpAuthenticationCheckFailed(cricket::MEDIA_TYPE_VIDEO, 77);
    // Failure i comes at i * 39 ms, so the last one in the loop is at 49 * 39 = 1911 ms, still
    // inside the 2000 ms window opened by the first.
    clock.AdvanceTimeMillis(39);  // 50 failures over 1950 ms
  }
  clock.AdvanceTimeMillis(50);  // 2000 ms after the first
  observer->OnSrtpAuthenticationCheckFailed(cricket::MEDIA_TYPE_VIDEO, 77);
  Flush();
  // The first failure and the one at exactly 2000 ms are reported, so the window's end counts as
  // expired.
  EXPECT_EQ((std::vector<std::string>{"OnMediaEvent 16975624", "OnMediaEvent 16975624"}), Names());
  // Of the 50 failures in the loop the first was reported, which leaves 49 for the second report
  // to mention.
  EXPECT_EQ(1, log.Count("ssrc:77, unreported since the last report:49"));
}

// Each add appends an entry, even for a tuple already listed, while the receiver points to the
// latest observer. Two audio adds and one video add give 3 entries; one audio removal drops both
// audio entries and leaves 1.
TEST_F(RtpObserversTest, AddingTwiceAndRemovingOnceLeavesNoObserver) {
  AddCall("sub", PCClient::kSubscribe);
  MakePacketObserver();
  const StreamChangeInfo info = Info("I");
  const StreamTrackTuple tuple{"sub", "stream", "audio-1"};
  packet_observer_->OnTrackAdded(tuple, 0, &info);
  packet_observer_->OnTrackAdded(tuple, 0, &info);
  packet_observer_->OnTrackAdded({"sub", "stream", "video-1"}, 1, &info);
  EXPECT_EQ(3u, packet_observer_->receiver_observer_count());
  packet_observer_->OnTrackRemoved(tuple, 0, &info);
  EXPECT_EQ(nullptr, audio_->observer());
  EXPECT_NE(nullptr, video_->observer());
  EXPECT_EQ(1u, packet_observer_->receiver_observer_count());
}

TEST_F(RtpObserversTest, MissingPiecesAreOneWarningEach) {
  AddCall("sub", PCClient::kSubscribe);
  AddCall("odd", 7);
  MakePacketObserver();
  const StreamChangeInfo info = Info("I");
  struct Case {
    bool adding;
    StreamTrackTuple tuple;
    bool with_info;
    std::string warning;
  };
  // Each row lacks one thing and has what the earlier checks ask for. The rows with "none" also
  // show that a change stops at the first failed lookup, since a second lookup of the client would
  // log the warning twice.
  const Case cases[] = {
      {true, {"sub", "s", "audio-1"}, false, "param is nullptr, tuple="},
      {true, {"none", "s", "audio-1"}, true, "it's not found pc client, tuple="},
      {false, {"none", "s", "audio-1"}, true, "it's not found pc client, tuple="},
      {true, {"odd", "s", "audio-1"}, true, "direction is not what i want, direction:7"},
      {true, {"sub", "s", "gone"}, true, "it's not found rtp receiver, tuple="},
      {false, {"sub", "s", "gone"}, true, "it's not found rtp receiver, tuple="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    // A new sink for each row, so a count never includes lines from the rows before it.
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    if (c.adding)
      packet_observer_->OnTrackAdded(c.tuple, 0, c.with_info ? &info : nullptr);
    else
      packet_observer_->OnTrackRemoved(c.tuple, 0, c.with_info ? &info : nullptr);
    EXPECT_EQ(1, log.Count(c.warning));
    EXPECT_EQ(0u, packet_observer_->receiver_observer_count());
  }
}

TEST_F(RtpObserversTest, TheObserversAreTakenOffTheReceiversWhenThePacketObserverGoes) {
  AddCall("sub", PCClient::kSubscribe);
  MakePacketObserver();
  const StreamChangeInfo info = Info("I");
  packet_observer_->OnTrackAdded({"sub", "stream", "audio-1"}, 0, &info);
  packet_observer_->OnTrackAdded({"sub", "stream", "video-1"}, 1, &info);
  // Drops the last reference, which runs the destructor and with it the detaching; no
  // OnTrackRemoved() came before.
  packet_observer_ = nullptr;
  // A receiver would otherwise call a released observer.
  EXPECT_EQ(nullptr, audio_->observer());
  EXPECT_EQ(nullptr, video_->observer());
}

// A leave closes its calls' clients without removing their tracks: their
// observers go once the next track is added, so the lists do not grow with
// every join.
TEST_F(RtpObserversTest, ObserversOfAnEndedCallGoWhenTheNextTrackIsAdded) {
  AddCall("sub", PCClient::kSubscribe);
  MakePacketObserver();
  const StreamChangeInfo info = Info("I");
  packet_observer_->OnTrackAdded({"sub", "stream", "audio-1"}, 0, &info);
  ASSERT_NE(nullptr, audio_->observer());
  // Ends the call with no OnTrackRemoved(), so the audio entry is still listed and its observer
  // still on the receiver.
  clients_->RemovePCClient("sub");
  AddCall("sub-2", PCClient::kSubscribe);
  // Adds the video track and not the audio one, so nothing replaces the audio observer: its null
  // pointer below can come only from the sweep of ended calls.
  packet_observer_->OnTrackAdded({"sub-2", "stream", "video-1"}, 1, &info);
  EXPECT_EQ(nullptr, audio_->observer());
  EXPECT_NE(nullptr, video_->observer());
  EXPECT_EQ(1u, packet_observer_->receiver_observer_count());
}

// Uses the sender observer alone, with a target filled by hand, so no call or packet observer is
// needed. The invoke id is the last argument of the report.
TEST_F(RtpObserversTest, FirstPacketSentIsReportedOnce) {
  RtpTrackReportTarget target;
  target.tuple = {"pub", "stream", "audio-1"};
  target.invoke_id = "P";
  target.listener = &listener_;
  target.signaling_thread = signaling_.get();
  target.alive = safety_.flag();
  rtc::scoped_refptr<RtpSenderObserver> observer(
      new rtc::RefCountedObject<RtpSenderObserver>(target));
  observer->OnFirstPacketSent(cricket::MEDIA_TYPE_AUDIO);
  observer->OnFirstPacketSent(cricket::MEDIA_TYPE_AUDIO);
  Flush();
  EXPECT_EQ((std::vector<std::string>{"OnFirstPacketSent pub stream audio-1 P"}), Names());
}

TEST_F(RtpObserversTest, ReportsPostedAfterTheOwnerWentAreDropped) {
  auto owner = std::make_unique<rtc::ScopedTaskSafety>();
  RtpTrackReportTarget target;
  target.tuple = {"pub", "stream", "audio-1"};
  target.listener = &listener_;
  target.signaling_thread = signaling_.get();
  // The target shares the flag, so the flag outlives `owner` and can still be asked when the
  // report runs.
  target.alive = owner->flag();
  rtc::scoped_refptr<RtpSenderObserver> observer(
      new rtc::RefCountedObject<RtpSenderObserver>(target));
  rtc::Event release(false, false);
  // Parks the signaling thread so that the report is still queued when `owner` goes. Without it
  // the report could run before the reset, and the result would depend on timing.
  signaling_->PostTask(RTC_FROM_HERE, [&release] { release.Wait(rtc::Event::kForever); });
  observer->OnFirstPacketSent(cricket::MEDIA_TYPE_AUDIO);
  owner.reset();
  release.Set();
  Flush();
  EXPECT_TRUE(Names().empty());
}

TEST_F(RtpObserversTest, TheExtensionSinkCopiesType13AndIgnoresTheRest) {
  rtc::scoped_refptr<RtpExtensionObserverSink> sink(
      new rtc::RefCountedObject<RtpExtensionObserverSink>(&listener_, signaling_.get(),
                                                          safety_.flag()));
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  rtc::Event release(false, false);
  // Parks the signaling thread so that the buffer changes before the report is delivered; a sink
  // that kept the pointer would then deliver 99 as the first byte.
  signaling_->PostTask(RTC_FROM_HERE, [&release] { release.Wait(rtc::Event::kForever); });
  webrtc::SetRtpPacketObserver(sink.get());
  // Type 12 differs from the next call in the type alone, so the single event expected below shows
  // that the type decides.
  webrtc::NotifyRtpPacketObserver(bytes, 12, sizeof(bytes), 0x1234);
  webrtc::NotifyRtpPacketObserver(bytes, 13, sizeof(bytes), 0x1234);
  // The observer slot is set through a free function and not through the fixture, so it is emptied
  // here, before the sink is released.
  webrtc::SetRtpPacketObserver(nullptr);
  bytes[0] = 99;  // the receive path reuses its buffer at once
  release.Set();
  Flush();
  const std::vector<ListenerEvent> events = listener_.events();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ("OnMediaExtensionMsgReceived", events[0].name);
  // Compared as a string of explicit length 8, with the first byte still 1. The last argument is
  // 0x1234 in decimal: 4096 + 512 + 48 + 4 = 4660.
  const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ((std::vector<std::string>{std::string(reinterpret_cast<const char*>(expected), 8),
                                      "4660"}),
            events[0].args);
}

TEST_F(RtpObserversTest, FramesGiveTheFirstFrameThenEachNewSize) {
  RtpFrameObserver observer(&listener_, {"sub", "stream", "video-1"}, signaling_.get(),
                            safety_.flag());
  FrameObserverParam param;
  param.invoke_id = "SUB-1";
  // Set before the first frame, because the first-frame report carries this invoke id.
  EXPECT_EQ(0, observer.SetFrameObserverParam(param));
  const StreamTrackTuple labels{"sub", "stream", "video-1"};
  struct Case {
    int width;
    int height;
  };
  // Five frames give three events: the first yields both the first-frame report and its size, the
  // two repeats of 640x360 yield nothing, and of the two 1280x720 frames the first yields a size
  // change.
  const Case frames[] = {{640, 360}, {640, 360}, {640, 360}, {1280, 720}, {1280, 720}};
  for (const Case& c : frames) {
    SdkVideoFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    EXPECT_EQ(0, observer.OnRemoteFrame(&frame, &labels, false));
  }
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  SdkVideoFrame frame;
  // A frame without labels still returns 0; it leaves a warning, and the list below shows no event
  // for it.
  EXPECT_EQ(0, observer.OnRemoteFrame(&frame, nullptr, false));
  EXPECT_EQ(1, log.Count("tuple is nullptr"));
  Flush();
  EXPECT_EQ((std::vector<std::string>{"OnFirstFrameReceived sub stream video-1 SUB-1",
                                      "OnResolutionChange sub stream video-1 640 360",
                                      "OnResolutionChange sub stream video-1 1280 720"}),
            Names());
}

TEST_F(RtpObserversTest, TheFrameManagerPutsAnObserverOnEachReceivedVideoTrack) {
  AddCall("sub", PCClient::kSubscribe);
  AddCall("pub", PCClient::kPublish);
  // Plays the decoder: a frame given to it goes on to the sinks registered through the track. It
  // is declared before the manager and so outlives it.
  rtc::VideoBroadcaster frames;
  rtc::scoped_refptr<webrtc::VideoTrackSource> source(
      new rtc::RefCountedObject<webrtc::VideoTrackSource>(&frames, true));
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
      webrtc::VideoTrack::Create("video-1", source.get(), nullptr);
  rtc::scoped_refptr<RtpFrameObserverManager> manager(
      new rtc::RefCountedObject<RtpFrameObserverManager>(
          clients_,
          [track](const StreamTrackTuple& tuple) {
            // Null for other labels, which is what the "video-9" row below relies on.
            return tuple.track_label == "video-1" ? track : nullptr;
          },
          &listener_, signaling_.get(), nullptr, safety_.flag()));
  const StreamChangeInfo info = Info("I");
  struct Case {
    bool adding;
    StreamTrackTuple tuple;
    uint32_t media_type;
    std::string line;
  };
  // The rows build on each other: the fifth puts the observer on, and the sixth adds the same
  // tuple again and must be refused. The frame manager keeps one entry per tuple, while the packet
  // observer lists repeats.
  const Case cases[] = {
      {true, {"sub", "s", "audio-1"}, 0, "RtpFrameObserverManager::we only care about video, tuple="},
      {true, {"pub", "s", "video-1"}, 1, "RtpFrameObserverManager::RecvOnly, tuple="},
      {true, {"none", "s", "video-1"}, 1, "RtpFrameObserverManager::it's not found pc client"},
      {true, {"sub", "s", "video-9"}, 1, "RtpFrameObserverManager::it's not found video track"},
      {true, {"sub", "s", "video-1"}, 1, "RtpFrameObserver::ctor---"},
      {true, {"sub", "s", "video-1"}, 1, "insert tuple param map failed, tuple="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    if (c.adding)
      manager->OnTrackAdded(c.tuple, c.media_type, &info);
    else
      manager->OnTrackRemoved(c.tuple, c.media_type, &info);
    EXPECT_EQ(1, log.Count(c.line));
  }
  // Decoded frames reach the observer through its adapter, at their size.
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(640, 360), 0, 1,
                                    webrtc::kVideoRotation_0));
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(320, 180), 0, 2,
                                    webrtc::kVideoRotation_0));
  Flush();
  // The trailing "I" is the invoke id passed to OnTrackAdded(), so it has travelled through the
  // manager into the observer.
  EXPECT_EQ((std::vector<std::string>{"OnFirstFrameReceived sub s video-1 I",
                                      "OnResolutionChange sub s video-1 640 360",
                                      "OnResolutionChange sub s video-1 320 180"}),
            Names());
  {
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    manager->OnTrackRemoved({"sub", "s", "video-1"}, 1, &info);
    // A use count of 1 shows that nothing else still shares the observer at that point of the
    // removal.
    EXPECT_EQ(1, log.Count("RtpFrameObserverManager::rtp_frame_observer_.use_count=1"));
    // The entry is gone after the first removal, so a repeat ends in a warning.
    manager->OnTrackRemoved({"sub", "s", "video-1"}, 1, &info);
    EXPECT_EQ(1, log.Count("it's not found frame observer param, tuple="));
  }
  // A size not seen before, so an observer still attached would report it and the count would pass
  // 3.
  frames.OnFrame(webrtc::VideoFrame(webrtc::I420Buffer::Create(160, 90), 0, 3,
                                    webrtc::kVideoRotation_0));
  Flush();
  EXPECT_EQ(3u, Names().size());  // nothing after the removal
  // The removal of a publish connection's track is silent.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // Adding this track logged a RecvOnly line above; removing it must log nothing with the
  // manager's prefix.
  manager->OnTrackRemoved({"pub", "s", "video-1"}, 1, &info);
  EXPECT_EQ(0, log.Count("RtpFrameObserverManager::"));
}

}  // namespace
