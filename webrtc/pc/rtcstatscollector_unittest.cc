/*
 * Runs the stats collector against a scripted source and checks complete reports, caching,
 * threading and lifetime. The test's own thread plays the signalling thread, while the fixture
 * starts real worker and network threads. A request does its signalling part inside the call, the
 * network part runs on its thread, and the merge comes back as a posted message, so a test has to
 * pump its queue before a new report arrives. Inputs must be in the source before GetStatsReport.
 * A finished report is reused for 50000 µs, so a test that changes inputs later must also move the
 * clock.
 */
#include "webrtc/pc/rtcstatscollector.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/pump_until.h"
#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/rtcstatscollector_scriptedsource.h"
#include "webrtc/pc/scriptedrtpendpoints.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace webrtc {
namespace {

// Keeps every report it is given, so a test can see both that it was answered and how many times.
// NewCallback wraps it to supply the reference counting.
class RecordingCallback : public RTCStatsCollectorCallback {
 public:
  void OnReportReady(
      const rtc::scoped_refptr<const RTCStatsReport>& report) override {
    // Describes the latest call only. It starts out false, so a callback that was never answered
    // fails the check too.
    on_signaling = rtc::Thread::Current() == signaling;
    reports.push_back(report);
    if (order)
      order->push_back(name);
  }
  // Taken from the thread that constructs the callback, so callbacks must be created on the
  // signalling thread for the comparison to mean anything.
  rtc::Thread* signaling = rtc::Thread::Current();
  std::vector<rtc::scoped_refptr<const RTCStatsReport>> reports;
  bool on_signaling = false;
  std::string name;
  // Optional and not owned. Several callbacks may share one list to record the order in which they
  // are answered, and it has to outlive their last answer.
  std::vector<std::string>* order = nullptr;
};

rtc::scoped_refptr<RecordingCallback> NewCallback() {
  return new rtc::RefCountedObject<RecordingCallback>();
}

// Works for the voice and video, sender and receiver infos alike. The SSRC is what ties such an
// info to a scripted sender or receiver, and it ends up in the ids of tracks and RTP streams.
template <class Info>
Info WithSsrc(uint32_t ssrc) {
  Info info;
  info.add_ssrc(ssrc);
  return info;
}

// All candidates share one address, since the report tells them apart by id.
cricket::Candidate MakeCandidate(const std::string& id) {
  cricket::Candidate candidate;
  candidate.set_id(id);
  candidate.set_address(rtc::SocketAddress("10.0.0.1", 1000));
  candidate.set_protocol("udp");
  candidate.set_type("local");
  return candidate;
}

// Owns the threads and the collector, and keeps a plain pointer to the source so that tests can
// script it after the collector has taken it over.
class RTCStatsCollectorTest : public ::testing::Test {
 protected:
  // Both threads must be running before the first request, since gathering posts work to them. The
  // 50000 passed to Create is the cache lifetime in microseconds.
  RTCStatsCollectorTest()
      : worker_(rtc::Thread::Create()), network_(rtc::Thread::Create()) {
    worker_->Start();
    network_->Start();
    source_ = new RTCStatsScriptedSource(rtc::Thread::Current(), worker_.get(),
                                 network_.get());
    collector_ = RTCStatsCollector::Create(
        std::unique_ptr<RTCStatsCollector::Source>(source_), 50000);
  }
  // The order matters: finish a running gathering, drop the collector, and only then stop the
  // threads that the gathering needs. A test may have released the collector itself, hence the
  // null check.
  ~RTCStatsCollectorTest() override {
    if (collector_)
      collector_->WaitForPendingGathering();
    collector_ = nullptr;
    network_->Stop();
    worker_->Stop();
  }

  // Requests a report and waits for it.
  rtc::scoped_refptr<const RTCStatsReport> GetReport() {
    // Suits tests that need just the finished report. The answer may come from the cache if an
    // earlier one is still within its lifetime. If none arrives in time, the failure is recorded
    // and null returned, so callers that go on to use the report should assert it first.
    auto callback = NewCallback();
    collector_->GetStatsReport(callback);
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return !callback->reports.empty(); }));
    return callback->reports.empty() ? nullptr : callback->reports[0];
  }

  rtc::scoped_refptr<VideoTrackSource> video_source_ =
      new rtc::RefCountedObject<VideoTrackSource>(nullptr, false);
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rtc::Thread> network_;
  // Usable only as long as something keeps the collector alive, because the source goes with it.
  RTCStatsScriptedSource* source_;  // owned by the collector
  rtc::scoped_refptr<RTCStatsCollector> collector_;
};

// One peer connection with every kind of object: each id of the id table,
// the RTP streams naming their track objects, the transport naming its
// certificate.
TEST_F(RTCStatsCollectorTest, ReportHoldsEveryObjectUnderItsId) {
  // Track labels, stream labels and SSRCs all reappear in the expected ids below, so they have to
  // be changed together.
  auto mic = AudioTrack::Create("mic", nullptr);
  auto peer_cam = VideoTrack::Create("peer_cam", video_source_.get(), nullptr);
  auto local = MediaStream::Create("local_stream");
  local->AddTrack(mic.get());
  source_->local_streams_->AddStream(local.get());
  auto remote = MediaStream::Create("remote_stream");
  remote->AddTrack(peer_cam.get());
  source_->remote_streams_->AddStream(remote.get());
  // SSRC 1111 joins three inputs: this sender, the voice sender info below and, through both, the
  // track id ending in _1111. The receiver and the video info are joined by 2222 in the same way.
  source_->senders_ = {
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, mic, 1111)};
  source_->receivers_ = {ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_VIDEO,
                                                     peer_cam, {2222})};
  source_->voice_.reset(new cricket::VoiceMediaInfo());
  auto sender = WithSsrc<cricket::VoiceSenderInfo>(1111);
  // The same payload type has to be a key in send_codecs. Together they give the stream its
  // codec_id, RTCCodec_OutboundAudio_111.
  sender.codec_payload_type = 111;
  source_->voice_->senders = {sender};
  RtpCodecParameters opus;
  opus.kind = cricket::MEDIA_TYPE_AUDIO;
  opus.name = "opus";
  opus.payload_type = 111;
  source_->voice_->send_codecs[111] = opus;
  source_->video_.reset(new cricket::VideoMediaInfo());
  source_->video_->receivers = {WithSsrc<cricket::VideoReceiverInfo>(2222)};
  // Audio and video both run over the transport "bundle", so both RTP streams must name
  // RTCTransport_bundle_1.
  source_->pairs_.voice = ChannelNamePair("audio", "bundle");
  source_->pairs_.video = ChannelNamePair("video", "bundle");

  source_->session_stats_.reset(new SessionStats());
  source_->session_stats_->proxy_to_transport = {{"audio", "bundle"},
                                                 {"video", "bundle"}};
  cricket::TransportChannelStats channel;
  // The component is the number at the end of the transport id.
  channel.component = 1;
  cricket::ConnectionInfo connection;
  connection.local_candidate = MakeCandidate("loc");
  connection.remote_candidate = MakeCandidate("rem");
  // Needed twice: the transport names the best connection as its selected pair, and only the best
  // pair carries the send bandwidth set below.
  connection.best_connection = true;
  channel.connection_infos = {connection};
  source_->session_stats_->transport_stats["bundle"].channel_stats = {channel};
  source_->call_stats_.send_bandwidth_bps = 640000;
  // A real generated certificate, whose fingerprint differs from run to run. The expected id is
  // therefore computed from it instead of being written out.
  source_->local_certificate_ = rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate("collector", rtc::KeyParams::ECDSA()));
  ASSERT_TRUE(source_->local_certificate_);
  const std::string fingerprint =
      source_->local_certificate_->ssl_certificate().GetStats()->fingerprint;

  auto callback = NewCallback();
  // Called directly and not through GetReport, because the test has to look at the callback
  // between the request and the answer.
  collector_->GetStatsReport(callback);
  // The network half merges from a posted message: never inside the call.
  EXPECT_TRUE(callback->reports.empty());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !callback->reports.empty(); }));
  EXPECT_TRUE(callback->on_signaling);
  // The source notes the thread on which its session statistics were requested, which must be the
  // network thread.
  EXPECT_TRUE(source_->session_stats_on_network_);
  const RTCStatsReport& report = *callback->reports[0];

  // The full list of expected objects with their type names.
  struct Case {
    std::string id;
    const char* type;
  } cases[] = {
      {"RTCPeerConnection", "peer-connection"},
      {"RTCMediaStream_local_local_stream", "stream"},
      {"RTCMediaStream_remote_remote_stream", "stream"},
      {"RTCMediaStreamTrack_local_audio_mic_1111", "track"},
      {"RTCMediaStreamTrack_remote_video_peer_cam_2222", "track"},
      {"RTCOutboundRTPAudioStream_1111", "outbound-rtp"},
      {"RTCInboundRTPVideoStream_2222", "inbound-rtp"},
      {"RTCCodec_OutboundAudio_111", "codec"},
      {"RTCIceCandidatePair_loc_rem", "candidate-pair"},
      {"RTCIceCandidate_loc", "local-candidate"},
      {"RTCIceCandidate_rem", "remote-candidate"},
      {"RTCTransport_bundle_1", "transport"},
      {"RTCCertificate_" + fingerprint, "certificate"},
  };
  // Thirteen rows. An equal count, together with each row being found below, means the report
  // holds these objects and no others.
  EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), report.size());
  for (const Case& c : cases) {
    const RTCStats* stats = report.Find(c.id);
    ASSERT_NE(nullptr, stats) << c.id;
    EXPECT_STREQ(c.type, stats->type_name()) << c.id;
    // Objects from the signalling half and the network half carry the one timestamp of their
    // gathering.
    EXPECT_EQ(report.timestamp_us(), stats->timestamp_us()) << c.id;
  }
  // Each RTP stream names an existing track object.
  for (const char* id :
       {"RTCOutboundRTPAudioStream_1111", "RTCInboundRTPVideoStream_2222"}) {
    // Inbound and outbound streams are read through their common base, which holds the track and
    // transport ids.
    const auto& rtp = report.Find(id)->cast_to<RTCRTPStreamStats>();
    ASSERT_TRUE(rtp.track_id.is_defined()) << id;
    EXPECT_NE(nullptr, report.Find(*rtp.track_id)) << id;
    EXPECT_EQ("RTCTransport_bundle_1", *rtp.transport_id) << id;
  }
  EXPECT_EQ("RTCCodec_OutboundAudio_111",
            *report.Find("RTCOutboundRTPAudioStream_1111")
                 ->cast_to<RTCOutboundRTPStreamStats>()
                 .codec_id);
  const auto& transport =
      report.Find("RTCTransport_bundle_1")->cast_to<RTCTransportStats>();
  EXPECT_EQ("RTCCertificate_" + fingerprint, *transport.local_certificate_id);
  EXPECT_EQ("RTCIceCandidatePair_loc_rem", *transport.selected_candidate_pair_id);
  // The bandwidth comes from the call statistics and the pair from the session statistics, so this
  // shows that the two sources meet in one object.
  EXPECT_EQ(640000.0, *report.Find("RTCIceCandidatePair_loc_rem")
                           ->cast_to<RTCIceCandidatePairStats>()
                           .available_outgoing_bitrate);
  EXPECT_EQ((std::vector<std::string>{"RTCMediaStreamTrack_local_audio_mic_1111"}),
            *report.Find("RTCMediaStream_local_local_stream")
                 ->cast_to<RTCMediaStreamStats>()
                 .track_ids);
  // The count goes up once per gathering, which is why other tests use it to tell a new gathering
  // from a cached answer.
  EXPECT_EQ(1, source_->call_stats_reads_);
}

// Two transports with two components each make four transport objects, all of which must name the
// same certificate.
TEST_F(RTCStatsCollectorTest, CertificateSharedByTransportsIsReportedOnce) {
  source_->session_stats_.reset(new SessionStats());
  for (const char* name : {"audio", "video"}) {
    cricket::TransportChannelStats rtp;
    rtp.component = 1;
    cricket::TransportChannelStats rtcp;
    rtcp.component = 2;
    source_->session_stats_->transport_stats[name].channel_stats = {rtp, rtcp};
  }
  source_->local_certificate_ = rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate("shared", rtc::KeyParams::ECDSA()));
  ASSERT_TRUE(source_->local_certificate_);
  const std::string id =
      "RTCCertificate_" +
      source_->local_certificate_->ssl_certificate().GetStats()->fingerprint;

  auto report = GetReport();
  size_t certificates = 0;
  // Counts by type and not by id, so a second copy under some other id would be noticed. The
  // comparison adds 1 or 0.
  for (const RTCStats& stats : *report)
    certificates += std::string(stats.type_name()) == "certificate";
  EXPECT_EQ(1u, certificates);
  ASSERT_NE(nullptr, report->Find(id));
  for (const char* transport :
       {"RTCTransport_audio_1", "RTCTransport_audio_2", "RTCTransport_video_1",
        "RTCTransport_video_2"}) {
    const RTCStats* stats = report->Find(transport);
    ASSERT_NE(nullptr, stats) << transport;
    EXPECT_EQ(id, *stats->cast_to<RTCTransportStats>().local_certificate_id)
        << transport;
  }
}

TEST_F(RTCStatsCollectorTest, CachedReportAnswersUpToItsLifetimeInsideTheCall) {
  // Replaces the clock for the length of the test, so the edge of the cache lifetime can be hit to
  // the microsecond.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMicros(1000000);
  auto first = GetReport();
  ASSERT_TRUE(first);
  EXPECT_EQ(1, source_->call_stats_reads_);

  // Exactly 50000 µs after the gathering started: from the cache, inside.
  clock.AdvanceTimeMicros(50000);
  auto cached = NewCallback();
  collector_->GetStatsReport(cached);
  // No pumping happened since the request, so the answer must have come before GetStatsReport
  // returned.
  ASSERT_EQ(1u, cached->reports.size());
  // Compares addresses: the cache hands out the same report object, not an equal copy.
  EXPECT_EQ(first.get(), cached->reports[0].get());
  EXPECT_EQ(1, source_->call_stats_reads_);

  // One microsecond later: a new gathering, answered later.
  clock.AdvanceTimeMicros(1);
  auto fresh = NewCallback();
  collector_->GetStatsReport(fresh);
  EXPECT_TRUE(fresh->reports.empty());
  // The call statistics have already been read when the call returns, although the report itself
  // still waits for the network half.
  EXPECT_EQ(2, source_->call_stats_reads_);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !fresh->reports.empty(); }));
  EXPECT_NE(first.get(), fresh->reports[0].get());
}

// Nothing pumps messages between the three requests, so the second and third find the first one's
// gathering still open and join it.
TEST_F(RTCStatsCollectorTest, RequestsDuringAGatheringShareItsReportInOrder) {
  // Declared before the callbacks that point to it, so it is destroyed after them.
  std::vector<std::string> order;
  std::vector<rtc::scoped_refptr<RecordingCallback>> callbacks;
  for (const char* name : {"first", "second", "third"}) {
    callbacks.push_back(NewCallback());
    callbacks.back()->name = name;
    callbacks.back()->order = &order;
    collector_->GetStatsReport(callbacks.back());
  }
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), order);
  for (const auto& callback : callbacks) {
    ASSERT_EQ(1u, callback->reports.size());
    // One merged report serves all three, and each callback gets it exactly once.
    EXPECT_EQ(callbacks[0]->reports[0].get(), callback->reports[0].get());
  }
  EXPECT_EQ(1, source_->call_stats_reads_);
}

// The source's session statistics stay null here. The gathering must still complete and answer,
// with nothing from the network half in the report.
TEST_F(RTCStatsCollectorTest, WithoutSessionStatsOnlySignalingObjects) {
  auto report = GetReport();
  ASSERT_TRUE(report);
  ASSERT_EQ(1u, report->size());
  const auto& pc =
      report->Find("RTCPeerConnection")->cast_to<RTCPeerConnectionStats>();
  // The counters are defined and 0 even when no data channel was ever made.
  EXPECT_EQ(0u, *pc.data_channels_opened);
  EXPECT_EQ(0u, *pc.data_channels_closed);
}

// What data channels need of their session: ready at once.
class ReadyDataProvider : public DataChannelProviderInterface {
 public:
  // Reports success without passing the data on, which is enough for the channel to count the
  // message as sent.
  bool SendData(const cricket::SendDataParams&, const rtc::CopyOnWriteBuffer&,
                cricket::SendDataResult* result) override {
    *result = cricket::SDR_SUCCESS;
    return true;
  }
  // Returning false leaves a channel in the connecting state, which is how the test gets one that
  // never opens.
  bool ConnectDataChannel(DataChannel*) override { return connectable; }
  void DisconnectDataChannel(DataChannel*) override {}
  void AddSctpDataStream(int) override {}
  void RemoveSctpDataStream(int) override {}
  bool ReadyToSendData() const override { return true; }
  // Switch it before creating the channel it is meant for; channels that are already connected
  // aren't affected.
  bool connectable = true;
};

TEST_F(RTCStatsCollectorTest, DataChannelsAreReportedAndCountedWhenOpenedAndClosed) {
  rtc::ScopedFakeClock clock;
  ReadyDataProvider provider;
  // Creates a channel and does what the session would do with it: announce it, then keep it in the
  // list the collector reads.
  auto make = [&](int id, const std::string& label) {
    InternalDataChannelInit config;
    config.id = id;
    config.protocol = "chat-v1";
    config.open_handshake_role = InternalDataChannelInit::ROLE_NONE;
    auto channel =
        DataChannel::Create(&provider, cricket::DCT_SCTP, label, config);
    // The announcement lets the collector follow the channel's state. It has to come before the
    // posted messages run, or the change to open would be missed and the channel not counted.
    source_->data_channel_created_(channel.get());
    source_->data_channels_.push_back(channel);
    return channel;
  };
  auto opened = make(3, "opened");
  // The first channel can connect and the second cannot, so the flag changes between the two
  // calls.
  provider.connectable = false;
  auto never_opened = make(5, "never");
  // Opening is finished by posted messages, so the states are right only after these have run.
  ASSERT_TRUE(kiv_test::RunPosted());
  ASSERT_EQ(DataChannelInterface::kOpen, opened->state());
  ASSERT_EQ(DataChannelInterface::kConnecting, never_opened->state());
  // One message of five bytes, the source of messages_sent 1 and bytes_sent 5 below.
  ASSERT_TRUE(opened->Send(DataBuffer("hello")));

  auto report = GetReport();
  const auto& stats =
      report->Find("RTCDataChannel_3")->cast_to<RTCDataChannelStats>();
  EXPECT_EQ("opened", *stats.label);
  EXPECT_EQ("chat-v1", *stats.protocol);
  EXPECT_EQ(3, *stats.datachannelid);
  EXPECT_EQ("open", *stats.state);
  EXPECT_EQ(1u, *stats.messages_sent);
  EXPECT_EQ(5u, *stats.bytes_sent);
  EXPECT_EQ(0u, *stats.messages_received);
  EXPECT_EQ(0u, *stats.bytes_received);
  // A channel that hasn't opened is still reported with its state, though it isn't counted as
  // opened.
  EXPECT_EQ("connecting", *report->Find("RTCDataChannel_5")
                               ->cast_to<RTCDataChannelStats>()
                               .state);
  // Returns the counters as (opened, closed), so one comparison checks both.
  auto pc = [](const rtc::scoped_refptr<const RTCStatsReport>& r) {
    const auto& stats =
        r->Find("RTCPeerConnection")->cast_to<RTCPeerConnectionStats>();
    return std::make_pair(*stats.data_channels_opened,
                          *stats.data_channels_closed);
  };
  EXPECT_EQ(std::make_pair(1u, 0u), pc(report));

  // Closing one that never opened counts nothing; the opened one counts
  // once however often it is closed.
  never_opened->Close();
  opened->Close();
  opened->Close();
  // Closing also completes through posted messages, and the closed count depends on that final
  // state change.
  kiv_test::RunPosted();
  ASSERT_EQ(DataChannelInterface::kClosed, never_opened->state());
  ASSERT_EQ(DataChannelInterface::kClosed, opened->state());
  clock.AdvanceTimeMicros(50001);  // a fresh gathering, not the cache
  // Opened stays at 1 after the close: it counts the channels that have opened so far, not those
  // open now.
  EXPECT_EQ(std::make_pair(1u, 1u), pc(GetReport()));
}

// A track object stands for a track together with one SSRC that sends or receives it. A track with
// two senders therefore gets two objects, and a track without any gets none.
TEST_F(RTCStatsCollectorTest, TracksBySenderAndReceiverRecords) {
  // Six tracks: one with two senders, one with none, one in two streams, and three remote ones
  // with different media values.
  auto mic = AudioTrack::Create("mic", nullptr);
  auto idle = AudioTrack::Create("idle", nullptr);
  auto cam = VideoTrack::Create("cam", video_source_.get(), nullptr);
  auto peer_mic = AudioTrack::Create("peer_mic", nullptr);
  auto peer_cam = VideoTrack::Create("peer_cam", video_source_.get(), nullptr);
  auto peer_screen = VideoTrack::Create("peer_screen", video_source_.get(), nullptr);
  // The camera track belongs to two local streams.
  auto first = MediaStream::Create("first");
  first->AddTrack(mic.get());
  first->AddTrack(idle.get());
  first->AddTrack(cam.get());
  auto second = MediaStream::Create("second");
  second->AddTrack(cam.get());
  source_->local_streams_->AddStream(first.get());
  source_->local_streams_->AddStream(second.get());
  auto remote = MediaStream::Create("remote");
  remote->AddTrack(peer_mic.get());
  remote->AddTrack(peer_cam.get());
  remote->AddTrack(peer_screen.get());
  source_->remote_streams_->AddStream(remote.get());
  // The microphone feeds two senders; the idle track none.
  source_->senders_ = {
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, mic, 1),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, mic, 2),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, cam, 3)};
  source_->receivers_ = {
      ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_AUDIO, peer_mic, {4}),
      ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_VIDEO, peer_cam, {5}),
      ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_VIDEO, peer_screen, {6})};
  // The values in these infos are chosen to reach the cases where a member is scaled, left out or
  // computed. The expected outcome of each is in the table at the end.
  source_->voice_.reset(new cricket::VoiceMediaInfo());
  auto mic_1 = WithSsrc<cricket::VoiceSenderInfo>(1);
  // Levels are scaled so that 32767 is reported as 1.
  mic_1.audio_level = 32767;
  mic_1.echo_return_loss = 12;
  // At -100 the member is left out. mic_1 and mic_2 each use it for a different echo value, so
  // each object shows only the other one.
  mic_1.echo_return_loss_enhancement = -100;
  auto mic_2 = WithSsrc<cricket::VoiceSenderInfo>(2);
  // A level of -1 is left out of the report, whereas the 0 given to peer_mic below is a real level
  // and is reported as audioLevel=0.
  mic_2.audio_level = -1;
  mic_2.echo_return_loss = -100;
  mic_2.echo_return_loss_enhancement = 7;
  source_->voice_->senders = {mic_1, mic_2};
  auto peer_mic_info = WithSsrc<cricket::VoiceReceiverInfo>(4);
  peer_mic_info.audio_level = 0;
  source_->voice_->receivers = {peer_mic_info};
  source_->video_.reset(new cricket::VideoMediaInfo());
  auto cam_info = WithSsrc<cricket::VideoSenderInfo>(3);
  cam_info.send_frame_width = 640;
  cam_info.send_frame_height = 360;
  // The report takes framesSent from this encoded count.
  cam_info.frames_encoded = 90;
  source_->video_->senders = {cam_info};
  auto peer_cam_info = WithSsrc<cricket::VideoReceiverInfo>(5);
  peer_cam_info.frame_width = 1280;
  peer_cam_info.frame_height = 720;
  // Dropped frames are those received but not rendered: 100 - 95 = 5. Counting from the decoded
  // frames would give 100 - 98 = 2 instead.
  peer_cam_info.frames_received = 100;
  peer_cam_info.frames_decoded = 98;
  peer_cam_info.frames_rendered = 95;
  auto peer_screen_info = WithSsrc<cricket::VideoReceiverInfo>(6);
  // With one side of the frame at 0 the size counts as unknown, and neither width nor height is
  // reported, not even the 1080. The frame counts, which aren't set here, still appear as 0.
  peer_screen_info.frame_width = 0;
  peer_screen_info.frame_height = 1080;
  source_->video_->receivers = {peer_cam_info, peer_screen_info};

  auto report = GetReport();
  // An unknown id gives a list that matches no expectation, so the comparison fails with a
  // readable message instead of following a null pointer.
  auto track_ids = [&](const std::string& id) {
    const RTCStats* stream = report->Find(id);
    return stream ? *stream->cast_to<RTCMediaStreamStats>().track_ids
                  : std::vector<std::string>{"missing"};
  };
  // The ids come in the order of the senders, and the idle track contributes none.
  EXPECT_EQ((std::vector<std::string>{"RTCMediaStreamTrack_local_audio_mic_1",
                                      "RTCMediaStreamTrack_local_audio_mic_2",
                                      "RTCMediaStreamTrack_local_video_cam_3"}),
            track_ids("RTCMediaStream_local_first"));
  // The same object id as in the first stream: streams share a track's object and don't get
  // copies.
  EXPECT_EQ((std::vector<std::string>{"RTCMediaStreamTrack_local_video_cam_3"}),
            track_ids("RTCMediaStream_local_second"));
  EXPECT_EQ(
      (std::vector<std::string>{"RTCMediaStreamTrack_remote_audio_peer_mic_4",
                                "RTCMediaStreamTrack_remote_video_peer_cam_5",
                                "RTCMediaStreamTrack_remote_video_peer_screen_6"}),
      track_ids("RTCMediaStream_remote_remote"));
  ASSERT_NE(nullptr, report->Find("RTCMediaStream_local_first"));
  EXPECT_EQ("first", *report->Find("RTCMediaStream_local_first")
                          ->cast_to<RTCMediaStreamStats>()
                          .stream_identifier);
  // Three streams, three local and three remote track objects, the peer
  // connection; nothing for the idle track.
  EXPECT_EQ(10u, report->size());

  // name=value of every defined member of each track object.
  auto defined = [&](const std::string& id) {
    // Members are listed in the order the object declares them, so the expected rows below must
    // keep that order.
    std::vector<std::string> members;
    const RTCStats* track = report->Find(id);
    if (!track)
      return std::vector<std::string>{"missing"};
    for (const auto* member : track->ListMembers(0)) {
      if (member->is_defined())
        members.push_back(std::string(member->name()) + "=" +
                          member->ValueToText());
    }
    return members;
  };
  // Each row lists all defined members. A member that wrongly becomes defined fails the test just
  // as a lost or wrong one does.
  struct Case {
    std::string id;
    std::vector<std::string> members;
  } cases[] = {
      {"RTCMediaStreamTrack_local_audio_mic_1",
       {"trackIdentifier=mic", "remoteSource=false", "ended=false",
        "detached=false", "kind=audio", "audioLevel=1", "echoReturnLoss=12"}},
      {"RTCMediaStreamTrack_local_audio_mic_2",
       {"trackIdentifier=mic", "remoteSource=false", "ended=false",
        "detached=false", "kind=audio", "echoReturnLossEnhancement=7"}},
      {"RTCMediaStreamTrack_local_video_cam_3",
       {"trackIdentifier=cam", "remoteSource=false", "ended=false",
        "detached=false", "kind=video", "frameWidth=640", "frameHeight=360",
        "framesSent=90"}},
      {"RTCMediaStreamTrack_remote_audio_peer_mic_4",
       {"trackIdentifier=peer_mic", "remoteSource=true", "ended=false",
        "detached=false", "kind=audio", "audioLevel=0"}},
      {"RTCMediaStreamTrack_remote_video_peer_cam_5",
       {"trackIdentifier=peer_cam", "remoteSource=true", "ended=false",
        "detached=false", "kind=video", "frameWidth=1280", "frameHeight=720",
        "framesReceived=100", "framesDecoded=98", "framesDropped=5"}},
      {"RTCMediaStreamTrack_remote_video_peer_screen_6",
       {"trackIdentifier=peer_screen", "remoteSource=true", "ended=false",
        "detached=false", "kind=video", "framesReceived=0", "framesDecoded=0",
        "framesDropped=0"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.members, defined(c.id)) << c.id;
}

// The peer connection waits for a gathering before it lets the collector
// go: the wait dispatches the signalling thread's messages until the
// network half has merged and the callbacks are answered.
TEST_F(RTCStatsCollectorTest, WaitForPendingGatheringWaitsForTheNetworkPass) {
  // Has to be set before the request, since the network pass may begin as soon as it is posted.
  source_->hold_network_pass_ = true;
  auto callback = NewCallback();
  collector_->GetStatsReport(callback);
  // From here on the network thread is known to be held inside the pass, so the gathering can't
  // finish before the release.
  ASSERT_TRUE(source_->entered_network_pass_.Wait(10000));
  // Released from the signalling thread's queue, which only the wait runs.
  RTCStatsScriptedSource* source = source_;
  // If the wait merely blocked without running messages, this task would never run and the pass
  // would never be released.
  rtc::Thread::Current()->PostTask(RTC_FROM_HERE, [source] {
    source->release_network_pass_.Set();
  });
  EXPECT_TRUE(callback->reports.empty());
  collector_->WaitForPendingGathering();
  // No pumping after the wait: when it returns, the callback has already been answered.
  ASSERT_EQ(1u, callback->reports.size());
  // Releasing the collector here follows the order its owner uses: wait first, then let go. The
  // fixture sees the null and skips its own wait.
  collector_ = nullptr;
}

// What the network pass posts back to the signalling thread names the
// operation it serves: the merge, then the release of the pass's reference.
TEST_F(RTCStatsCollectorTest, PostsBackFromTheNetworkPassNameTheirOperation) {
  rtc::Thread* signaling = rtc::Thread::Current();
  signaling->ProcessMessages(0);  // What earlier tests left there.
  auto callback = NewCallback();
  collector_->GetStatsReport(callback);
  // Posted after the pass, so it runs once the pass has posted back.
  rtc::Event passed(false, false);
  // The network thread runs its tasks in posting order, so this event is set only after the pass
  // has returned and posted its messages.
  network_->PostTask(RTC_FROM_HERE, [&passed] { passed.Set(); });
  ASSERT_TRUE(passed.Wait(10000));
  rtc::MessageList posted;
  // A null handler with MQID_ANY matches every message, and passing a list moves them there
  // without running them. The queue is empty afterwards.
  signaling->Clear(nullptr, rtc::MQID_ANY, &posted);
  std::vector<std::string> operations;
  for (const rtc::Message& message : posted) {
    // The recorded location holds the name of the function that posted the message.
    operations.push_back(message.posted_from.function_name());
    // Put back in the same order and with the same location, handler, id and data. Without this
    // the merge would never run and the request would stay unanswered.
    signaling->Post(message.posted_from, message.handler, message.message_id,
                    message.data);
  }
  // The order matters as well: the reference that keeps the collector alive may go only after the
  // merge has been posted.
  EXPECT_EQ(
      (std::vector<std::string>{"AddPartialResults", "GetStatsReport"}),
      operations);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !callback->reports.empty(); }));
}

// Dropped by its owner while the network pass runs, the collector lives on
// until the pass has merged and answered.
TEST_F(RTCStatsCollectorTest, ReleasedDuringTheNetworkPassStaysUntilItMerged) {
  // Holding the pass gives the test a fixed moment at which to drop the collector while the
  // network thread is busy with it.
  source_->hold_network_pass_ = true;
  auto callback = NewCallback();
  collector_->GetStatsReport(callback);
  ASSERT_TRUE(source_->entered_network_pass_.Wait(10000));
  // Atomic because the destruction could happen on another thread than the one reading it here.
  // Null means not destroyed yet.
  std::atomic<rtc::Thread*> destroyed_on{nullptr};
  // The collector owns the source, so the thread that destroys the source is the one on which the
  // collector went away.
  source_->destroyed_on_ = &destroyed_on;
  // The fixture's reference is gone now, but the running gathering holds one of its own. That is
  // also why source_ can still be used for the release below.
  collector_ = nullptr;
  EXPECT_EQ(nullptr, destroyed_on.load());
  // The last use of source_: once the pass is released and messages are pumped, the collector and
  // its source may go at any time.
  source_->release_network_pass_.Set();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !callback->reports.empty(); }));
  // The report is complete even though nobody outside held the collector any more when it was
  // merged.
  EXPECT_NE(nullptr, callback->reports[0]->Find("RTCPeerConnection"));
  // The last reference goes on the signalling thread, where the collector's
  // signal connections belong, never on the network thread.
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return destroyed_on.load() != nullptr; }));
  EXPECT_EQ(rtc::Thread::Current(), destroyed_on.load());
}

}  // namespace
}  // namespace webrtc
