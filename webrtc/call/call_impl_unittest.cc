/*
 * Runs CallImpl end to end against scripted send-side controllers, stream fakes and held process
 * threads, on a clock the tests move by hand. A fixture builds both controllers and the call,
 * keeps raw pointers to what the call owns, and offers helpers that add streams and deliver
 * packets. Tests push input in through the call or through a controller's network observer, then
 * read the results from the fakes' logs, captured log lines, histograms or statistics. Estimates
 * are handled on the worker queue, so a test has to flush that queue before it looks at their
 * effect or moves the clock. The fakes' logs belong to the fixture and can still be read once the
 * call is gone.
 */
#include "webrtc/call/call_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/call/call_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/include/last_round_trip_time.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {
namespace {

using call_test::ScriptedSendSideController;
using Bitrates = ScriptedSendSideController::Bitrates;

// Its size of 8 bytes matters as well as its content: the received-bytes test delivers one a
// second and expects exactly 8 B/s, that is 64 bps, of RTCP.
constexpr uint8_t kReceiverReport[] = {0x80, 0xC9, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2A};

// Without extensions the result is a 12-byte RTP header and 160 payload bytes, the 172 bytes the
// received-bytes test computes its rates from. A negative transport_sequence_number means that the
// extension is not written; a value of zero or more needs a map in which it is registered.
std::vector<uint8_t> RtpBytes(uint32_t ssrc, uint16_t sequence_number,
                              const RtpHeaderExtensionMap* extensions = nullptr,
                              int transport_sequence_number = -1) {
  rtp::Packet packet(extensions);
  packet.SetPayloadType(0);
  packet.SetSsrc(ssrc);
  packet.SetSequenceNumber(sequence_number);
  if (transport_sequence_number >= 0)
    packet.SetExtension<TransportSequenceNumber>(static_cast<uint16_t>(transport_sequence_number));
  // AllocatePayload hands out room inside the packet, so the payload has to be filled before the
  // bytes are copied out below.
  memset(packet.AllocatePayload(160), 0xFF, 160);
  return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

// One call on scripted controllers, streams and process threads, on the
// fake clock. The worker queue is real: Flush waits behind it.
class CallImplTest : public ::testing::Test {
 protected:
  CallImplTest() : clock_(5000000) {}
  // The call goes first, while the clock, the bitrate controller, the stream logs and the module
  // lists it was given pointers to still exist.
  ~CallImplTest() override { call_.reset(); }

  // Can be used again within one test, but call_ must be reset first: bitrate_controller_ is
  // replaced before call_ is, and the earlier call's gcc controller still holds a pointer to the
  // old one. Each use also replaces gcc_ and bbr_, so answers scripted on them have to be set
  // after it.
  void MakeCall(int bitrate_min = 30000, int bitrate_start = 300000, int bitrate_max = 2000000) {
    // The call gets the addresses of the fixture's atomics, not their values. A test can therefore
    // flip a switch while the call runs.
    switches_.enable_bbr = &enable_bbr_;
    switches_.enable_audio_bw_adpt = &enable_audio_bw_adpt_;
    switches_.enable_bw_alloc_adjust = &enable_bw_alloc_adjust_;
    switches_.enable_cabac = &enable_cabac_;
    switches_.openh264_tlweights = &openh264_tlweights_;
    bitrate_controller_ = std::make_unique<BitrateControllerImpl>(
        &clock_, nullptr, nullptr, nullptr, SendSideBandwidthEstimation::Switches());
    auto gcc = std::make_unique<ScriptedSendSideController>(bitrate_controller_.get());
    auto bbr = std::make_unique<ScriptedSendSideController>();
    // The raw pointers have to be taken before the unique_ptrs are moved into the transport
    // controller.
    gcc_ = gcc.get();
    bbr_ = bbr.get();
    CallImpl::Dependencies deps;
    deps.clock = &clock_;
    // The controller is picked by this one comparison. Only the value 1 picks bbr: both 0 and 2
    // leave gcc in charge.
    deps.transport = std::make_unique<SendTransportController>(
        std::make_unique<RtpModuleRouter>(), std::move(gcc), std::move(bbr), enable_bbr_ == 1);
    deps.switches = switches_;
    deps.stream_factory = &streams_;
    deps.audio_control = &audio_control_;
    // Modules registered by the call end up in the fixture's lists and are not run. A test that
    // needs them to work calls Process itself.
    deps.module_process_thread = std::make_unique<call_test::HeldProcessThread>(&process_modules_);
    deps.pacer_thread = std::make_unique<call_test::HeldProcessThread>(&pacer_modules_);
    Call::Config config;
    config.bitrate_config = {bitrate_min, bitrate_start, bitrate_max};
    call_ = std::make_unique<CallImpl>(config, std::move(deps));
  }

  ScriptedSendSideController* active() { return enable_bbr_at_start_ == 1 ? bbr_ : gcc_; }

  // Returns once the tasks posted before it have run, since its own task waits its turn behind
  // them. It must not be called on the worker queue, which would then wait for itself. A timeout
  // fails the test but leaves only this function, so the caller goes on.
  void Flush() {
    rtc::Event done(false, false);
    call_->worker_queue()->PostTask([&done] { done.Set(); });
    ASSERT_TRUE(done.Wait(10000));
  }

  // The stream stays the call's: hand it back through DestroyAudioSendStream, or leave it to the
  // call's destructor, which logs it and destroys it.
  AudioSendStream* AddAudioSend(uint32_t ssrc, int min_bps = 20000, int max_bps = 64000) {
    AudioSendStream::Config config;
    config.rtp.ssrc = ssrc;
    config.min_bitrate_bps = min_bps;
    config.max_bitrate_bps = max_bps;
    return call_->CreateAudioSendStream(config);
  }
  // local_ssrc ties the stream to the audio send stream of the same SSRC, whichever of the two is
  // created first.
  AudioReceiveStream* AddAudioReceive(uint32_t remote_ssrc, const std::string& sync_group = "",
                                      uint32_t local_ssrc = 0) {
    AudioReceiveStream::Config config;
    config.rtp.remote_ssrc = remote_ssrc;
    config.rtp.local_ssrc = local_ssrc;
    config.sync_group = sync_group;
    return call_->CreateAudioReceiveStream(config);
  }
  // The label matters to synchronisation: the default is the plain camera, at which the walk
  // through a sync group stops.
  VideoReceiveStream* AddVideoReceive(uint32_t remote_ssrc, const std::string& sync_group = "",
                                      const std::string& label = "quorix_video_camera") {
    VideoReceiveStream::Config config;
    config.rtp.remote_ssrc = remote_ssrc;
    config.sync_group = sync_group;
    config.track_label = label;
    return call_->CreateVideoReceiveStream(std::move(config));
  }
  // Several SSRCs still make one stream. The tests find its log under the first of them.
  VideoSendStream* AddVideoSend(std::vector<uint32_t> ssrcs,
                                const std::string& label = "quorix_video_camera_large") {
    VideoSendStream::Config config;
    config.rtp.ssrcs = std::move(ssrcs);
    config.track_label = label;
    return call_->CreateVideoSendStream(std::move(config), VideoEncoderSettings());
  }
  // Passes -1 as the arrival time, which means that the transport gave none; a test that cares
  // about arrival times calls DeliverPacket itself. header_only marks a packet that failed its
  // replay check: it is answered with kDeliveryOk but reaches no stream.
  MediaPacketReceiver::DeliveryStatus Deliver(CallMediaType type, const std::vector<uint8_t>& bytes,
                                              bool header_only = false) {
    return call_->DeliverPacket(type, bytes.data(), bytes.size(), -1, header_only);
  }

  SimulatedClock clock_;
  std::atomic<int> enable_bbr_{0};
  int enable_bbr_at_start_ = 0;
  std::atomic<int> enable_audio_bw_adpt_{1};
  std::atomic<int> enable_bw_alloc_adjust_{0};
  std::atomic<bool> enable_cabac_{false};
  std::atomic<int> openh264_tlweights_{0};
  CallSwitches switches_;
  // Owned here and lent to the gcc controller, so that a test can feed a REMB straight into it. It
  // has to outlive call_.
  std::unique_ptr<BitrateControllerImpl> bitrate_controller_;
  // Keeps a log per SSRC that outlasts the stream, which is how tests can check destroyed after
  // call_.reset().
  call_test::ScriptedStreamFactory streams_;
  call_test::ScriptedAudioControl audio_control_;
  std::vector<Module*> process_modules_;
  std::vector<Module*> pacer_modules_;
  // Owned by the call through its transport controller, and dangling from call_.reset() until the
  // next MakeCall.
  ScriptedSendSideController* gcc_ = nullptr;
  ScriptedSendSideController* bbr_ = nullptr;
  // Declared last, so that it is also the first member to be destroyed.
  std::unique_ptr<CallImpl> call_;
};

// With the BBR switch at 0 the gcc controller gets the observer, the first network state and the
// configured bitrates, and bbr gets no observer.
TEST_F(CallImplTest, ConstructionWiresTheControllerInCharge) {
  MakeCall(30000, 300000, 2000000);
  EXPECT_EQ(call_.get(), gcc_->network_observer);
  EXPECT_EQ(nullptr, bbr_->network_observer);
  ASSERT_FALSE(gcc_->network_states.empty());
  // No stream exists yet, so the first state the controller hears is down.
  EXPECT_EQ(SendSideCongestionController::NetworkState::kDown, gcc_->network_states[0]);
  EXPECT_EQ((std::vector<Bitrates>{{30000, 300000, 2000000}}), gcc_->bwe_bitrates);
  // The RTT statistics, the receive side and the controller.
  EXPECT_EQ(3u, process_modules_.size());
  EXPECT_EQ(1u, pacer_modules_.size());    // the feedback proxy (the fake has no pacer)
  call_.reset();
  // The lists belong to the fixture, so they can be read after the call. Empty means that the call
  // deregistered each module it had registered.
  EXPECT_TRUE(process_modules_.empty());
  EXPECT_TRUE(pacer_modules_.empty());
}

// The engine trace exists while a call does: a trace callback can be
// installed (nothing else holds the trace here).
TEST_F(CallImplTest, TheCallHoldsTheEngineTraceForItsLifetime) {
  // Shows that no trace exists beforehand. Without this check the 0 below could come from a trace
  // somebody else holds.
  ASSERT_EQ(-1, Trace::SetTraceCallback(nullptr));
  MakeCall();
  EXPECT_EQ(0, Trace::SetTraceCallback(nullptr));
  call_.reset();
  EXPECT_EQ(-1, Trace::SetTraceCallback(nullptr));
}

// Changing the switch later must not split the work between the controllers: observer, sent
// packets, states and statistics all have to stay with bbr.
TEST_F(CallImplTest, TheBbrChoiceIsMadeOnceAtConstruction) {
  enable_bbr_ = 1;
  enable_bbr_at_start_ = 1;
  MakeCall();
  EXPECT_EQ(call_.get(), bbr_->network_observer);
  EXPECT_NE(process_modules_.end(),
            std::find(process_modules_.begin(), process_modules_.end(), bbr_));
  // The switch flips mid-call: everything stays on the controller in charge.
  enable_bbr_ = 0;
  AudioSendStream* audio = AddAudioSend(1);
  call_->OnSentPacket(rtc::SentPacket(7, 100));
  bbr_->available_bps = 123000;
  CallStatsCursor cursor;
  EXPECT_EQ(123000, call_->GetStats(&cursor).send_bandwidth_bps);
  EXPECT_EQ(std::vector<int>{7}, bbr_->sent_packet_ids);
  // More than one entry means that states kept arriving here after the switch was flipped; gcc_,
  // checked below, has received none at all.
  EXPECT_GT(bbr_->network_states.size(), 1u);
  EXPECT_TRUE(gcc_->sent_packet_ids.empty());
  EXPECT_TRUE(gcc_->network_states.empty());
  EXPECT_TRUE(gcc_->bwe_bitrates.empty());
  call_->DestroyAudioSendStream(audio);
}

// The configured range and the mask are combined into one triple, and the controller hears of it
// only when something changed. A start of -1 in that triple means no new start.
TEST_F(CallImplTest, BitrateMaskNarrowsTheConfiguredBitrates) {
  MakeCall(30000, 300000, 2000000);
  kiv_test::CapturingLogSink log;
  Call::Config::BitrateConfigMask mask;
  mask.max_bitrate_bps = 1000000;
  mask.start_bitrate_bps = 3000000;
  call_->SetBitrateConfigMask(mask);
  // The maximum is the smaller of 2000000 and 1000000. The masked start of 3000000 lies above that
  // and is lowered to 1000000; the minimum has no mask and stays at 30000.
  EXPECT_EQ((Bitrates{30000, 1000000, 1000000}), gcc_->bwe_bitrates.back());

  // Taking the start out of the mask leaves the minimum and maximum as they were and brings no new
  // start, so nothing is sent. The two entries are those from construction and from the first
  // mask.
  mask.start_bitrate_bps.reset();
  call_->SetBitrateConfigMask(mask);
  EXPECT_TRUE(log.Contains("WebRTC.Call.UpdateCurrentBitrateConfig: nothing to update"));
  EXPECT_EQ(2u, gcc_->bwe_bitrates.size());

  // A mask minimum above the effective maximum is lowered to it.
  mask.min_bitrate_bps = 1500000;
  call_->SetBitrateConfigMask(mask);
  // The mask's minimum of 1500000 becomes 1000000, the effective maximum. No start was given,
  // hence -1.
  EXPECT_EQ((Bitrates{1000000, -1, 1000000}), gcc_->bwe_bitrates.back());

  // A new configured start within the limits passes; the same start again
  // is no new start.
  call_->SetBitrateConfigMask({});
  call_->SetBitrateConfig({50000, 800000, 2000000});
  EXPECT_EQ((Bitrates{50000, 800000, 2000000}), gcc_->bwe_bitrates.back());
  // Counted after the first of two identical calls, so that the second has to leave the list
  // exactly as it was.
  const size_t before = gcc_->bwe_bitrates.size();
  call_->SetBitrateConfig({50000, 800000, 2000000});
  EXPECT_EQ(before, gcc_->bwe_bitrates.size());
}

// Goes through the changes that must not reset anything (a first route, other fields, a
// disconnection) before the one that must, a new network id.
TEST_F(CallImplTest, OnlyAChangedRouteResetsTheBitrates) {
  MakeCall(30000, 300000, 2000000);
  kiv_test::CapturingLogSink log;
  rtc::NetworkRoute route;
  route.connected = true;
  route.local_network_id = 1;
  route.remote_network_id = 2;
  call_->OnRouteChange("audio", route);  // the first route of a transport
  route.last_sent_packet_id = 99;         // other fields take no part
  route.packet_overhead = 40;
  call_->OnRouteChange("audio", route);
  // A default route is not connected. It is logged as a disconnection and causes no reset.
  rtc::NetworkRoute down;
  call_->OnRouteChange("audio", down);
  EXPECT_TRUE(log.Contains("Transport audio is disconnected"));
  EXPECT_TRUE(gcc_->route_resets.empty());

  // The disconnection in between does not turn this into a first route again: the change of the
  // local id from 1 to 3 still resets the bitrates.
  route.local_network_id = 3;
  call_->OnRouteChange("audio", route);
  EXPECT_EQ((std::vector<Bitrates>{{30000, 300000, 2000000}}), gcc_->route_resets);
  EXPECT_TRUE(log.Contains("Network route changed on transport audio: new local network id 3 new "
                           "remote network id 2 Reset bitrates to min: 30000 bps, start: 300000 "
                           "bps,  max: 2000000 bps."));
}

// The call remembers the RTP state of a destroyed send stream by SSRC and gives it to the next
// stream on that SSRC. Otherwise sequence numbers would jump in the middle of what the receiver
// sees as one stream.
TEST_F(CallImplTest, AnAudioSendStreamMadeAgainOnItsSsrcContinuesItsRtpState) {
  MakeCall();
  auto* first = static_cast<call_test::ScriptedAudioSendStream*>(AddAudioSend(1111));
  ASSERT_NE(nullptr, first);
  first->AdvanceSequenceNumber(500);
  call_->DestroyAudioSendStream(first);
  AudioSendStream* second = AddAudioSend(1111);
  AudioSendStream* other = AddAudioSend(2222);
  // One entry per stream in order of creation, -1 where there was no state to resume: first starts
  // fresh, second goes on from 500, and other, on a different SSRC, inherits nothing.
  EXPECT_EQ((std::vector<int>{-1, 500, -1}), streams_.resumed_sequence_numbers);
  call_->DestroyAudioSendStream(second);
  call_->DestroyAudioSendStream(other);
}

// Tries both orders: stream 10 exists before the send stream and is linked when that is created,
// stream 11 comes later and is linked at its own creation.
TEST_F(CallImplTest, SendAndReceiveAudioStreamsAreAssociatedBySsrc) {
  MakeCall();
  AddAudioReceive(10, "", 1111);
  AudioSendStream* send = AddAudioSend(1111);
  EXPECT_EQ(send, streams_.audio_receive[10]->associated);
  AudioReceiveStream* later = AddAudioReceive(11, "", 1111);
  EXPECT_EQ(send, streams_.audio_receive[11]->associated);
  // Receive streams hold a plain pointer to the send stream, so destroying it has to clear the
  // pointer in both of them.
  call_->DestroyAudioSendStream(send);
  EXPECT_EQ(nullptr, streams_.audio_receive[10]->associated);
  EXPECT_EQ(nullptr, streams_.audio_receive[11]->associated);
  call_->DestroyAudioReceiveStream(later);
}

// The walk follows the order of the set, which is that of the stream pointers, so which streams
// come after the camera depends on the allocator. The test adds streams until the case it needs
// exists.
TEST_F(CallImplTest, SyncGroupsSkipTheScreenShareAndStopAtThePlainCamera) {
  MakeCall();
  AudioReceiveStream* audio = AddAudioReceive(1, "group");
  VideoReceiveStream* screen = AddVideoReceive(2, "group", "quorix_video_screen_share");
  EXPECT_TRUE(streams_.video_receive[2]->sync_set);
  EXPECT_EQ(nullptr, streams_.video_receive[2]->synced_with) << "screen share never synchronised";
  VideoReceiveStream* large = AddVideoReceive(3, "group", "quorix_video_camera_large");
  EXPECT_EQ(audio, streams_.video_receive[3]->synced_with);
  // Adding the camera layer walked the group again, and the screen share still got no audio
  // stream.
  EXPECT_EQ(nullptr, streams_.video_receive[2]->synced_with);

  // Once a plain camera stream is in the group, the walk stops there:
  // streams after it in set order are not touched again. Camera layers are
  // added until one sorts after the plain camera.
  VideoReceiveStream* camera = AddVideoReceive(4, "group", "quorix_video_camera");
  EXPECT_EQ(audio, streams_.video_receive[4]->synced_with);
  std::vector<VideoReceiveStream*> order = {screen, large, camera};
  // The list ends with the camera itself at first, so at least one stream is added. The loop stops
  // at the first new stream with a higher address than the camera, or after 30 attempts.
  for (uint32_t ssrc = 10; ssrc < 40 && order.back() <= camera; ++ssrc)
    order.push_back(AddVideoReceive(ssrc, "group", "quorix_video_camera_small"));
  // Without a stream behind the camera, the check that the walk stops there would pass without
  // testing anything.
  ASSERT_GT(order.back(), camera);
  std::sort(order.begin(), order.end());
  // Clears the marks left by the earlier walks, so that whatever is set afterwards comes from the
  // one walk that follows.
  for (auto* stream : order)
    streams_.video_receive[stream->GetConfig().rtp.remote_ssrc]->sync_set = false;
  call_->DestroyAudioReceiveStream(audio);  // the group is walked again, without audio
  bool past_camera = false;
  for (auto* stream : order) {
    const call_test::StreamLog& log = *streams_.video_receive[stream->GetConfig().rtp.remote_ssrc];
    if (past_camera) {
      EXPECT_FALSE(log.sync_set) << "after the plain camera";
    } else {
      EXPECT_TRUE(log.sync_set);
      EXPECT_EQ(nullptr, log.synced_with);
    }
    // Set after the checks, because the camera itself is still reached by the walk; only the
    // streams behind it are left out.
    if (stream == camera) past_camera = true;
  }
  for (auto* stream : order) call_->DestroyVideoReceiveStream(stream);
}

// Media type and SSRC both have to match before a stream gets a packet. What is refused is
// reported as an unknown SSRC, and a replayed packet as delivered.
TEST_F(CallImplTest, RtpReachesTheStreamOfItsSsrcOnce) {
  MakeCall();
  kiv_test::CapturingLogSink log;
  AudioReceiveStream* audio = AddAudioReceive(100);
  VideoReceiveStream* video = AddVideoReceive(200);
  struct Case {
    CallMediaType type;
    uint32_t ssrc;
    bool header_only;
    MediaPacketReceiver::DeliveryStatus expected;
  };
  const Case cases[] = {
      {CallMediaType::kAudio, 100, false, MediaPacketReceiver::kDeliveryOk},
      {CallMediaType::kVideo, 200, false, MediaPacketReceiver::kDeliveryOk},
      {CallMediaType::kAudio, 300, false, MediaPacketReceiver::kDeliveryUnknownSsrc},
      // Known SSRC, wrong controller: no sink takes it.
      {CallMediaType::kVideo, 100, false, MediaPacketReceiver::kDeliveryUnknownSsrc},
      {CallMediaType::kData, 100, false, MediaPacketReceiver::kDeliveryUnknownSsrc},
      // Failed its replay check: dropped at once.
      {CallMediaType::kAudio, 100, true, MediaPacketReceiver::kDeliveryOk},
  };
  // Each case has its own sequence number, 1 to 6, so the lists below show which cases got
  // through: the audio stream holds just 1 and the video stream just 2. The replayed packet, 6, is
  // in neither although it was answered with kDeliveryOk.
  uint16_t sequence_number = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Deliver(c.type, RtpBytes(c.ssrc, sequence_number++), c.header_only))
        << c.ssrc;
  }
  EXPECT_EQ(std::vector<uint16_t>{1}, streams_.audio_receive[100]->sequence_numbers);
  EXPECT_EQ(std::vector<uint16_t>{2}, streams_.video_receive[200]->sequence_numbers);
  EXPECT_TRUE(log.Contains("receive_rtp_config_ lookup failed for ssrc 300 (0 more since the last line)"));
  // A flood of unknown SSRCs within the interval adds no line.
  for (uint32_t ssrc = 400; ssrc < 500; ++ssrc)
    EXPECT_EQ(MediaPacketReceiver::kDeliveryUnknownSsrc, Deliver(CallMediaType::kAudio, RtpBytes(ssrc, 9)));
  EXPECT_EQ(1, log.Count("receive_rtp_config_ lookup failed"));

  // Three bytes cannot hold the 12-byte RTP header, so this is a packet error and not an unknown
  // SSRC.
  const std::vector<uint8_t> truncated = {0x80, 0x00, 0x00};
  EXPECT_EQ(MediaPacketReceiver::kDeliveryPacketError, Deliver(CallMediaType::kAudio, truncated));
  call_->DestroyAudioReceiveStream(audio);
  // SSRC 100 was accepted at the start of the test. Destroying its stream must also remove the
  // entry that packets are looked up by.
  EXPECT_EQ(MediaPacketReceiver::kDeliveryUnknownSsrc,
            Deliver(CallMediaType::kAudio, RtpBytes(100, 9)));
  call_->DestroyVideoReceiveStream(video);
}

// RTCP is not looked up by SSRC as RTP is: the media type picks the streams, sending and receiving
// alike, and kAny picks both types.
TEST_F(CallImplTest, RtcpReachesEveryStreamOfItsType) {
  MakeCall();
  AddAudioReceive(100);
  AddVideoReceive(200);
  AddAudioSend(300);
  AddVideoSend({400, 401});
  const std::vector<uint8_t> rr(std::begin(kReceiverReport), std::end(kReceiverReport));
  EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, Deliver(CallMediaType::kAudio, rr));
  EXPECT_EQ(1, streams_.audio_receive[100]->rtcp_packets);
  EXPECT_EQ(1, streams_.audio_send[300]->rtcp_packets);
  EXPECT_EQ(0, streams_.video_receive[200]->rtcp_packets);
  EXPECT_EQ(0, streams_.video_send[400]->rtcp_packets);
  EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, Deliver(CallMediaType::kVideo, rr));
  EXPECT_EQ(1, streams_.video_receive[200]->rtcp_packets);
  EXPECT_EQ(1, streams_.video_send[400]->rtcp_packets) << "once, though under two SSRCs";
  EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, Deliver(CallMediaType::kAny, rr));
  EXPECT_EQ(2, streams_.audio_receive[100]->rtcp_packets);
  EXPECT_EQ(2, streams_.video_send[400]->rtcp_packets);
  // Stream destruction is left to the call's destructor here.
}

// The same report is answered with kDeliveryOk as soon as one stream of a matching type exists;
// here nobody can take it.
TEST_F(CallImplTest, RtcpWithNoStreamIsAPacketError) {
  MakeCall();
  const std::vector<uint8_t> rr(std::begin(kReceiverReport), std::end(kReceiverReport));
  EXPECT_EQ(MediaPacketReceiver::kDeliveryPacketError, Deliver(CallMediaType::kAny, rr));
}

// A delivered RTCP packet makes the call fetch RTT and loss from the controller into process-wide
// values. The maximum is kept per cursor, so that one reader does not use up what another has yet
// to see.
TEST_F(CallImplTest, StatsCarryTheControllersRttAndEachReadersMaximum) {
  MakeCall();
  AddAudioSend(300);
  gcc_->available_bps = 640000;
  gcc_->pacer_delay_ms = 14;
  CallStatsCursor monitor, reporter;
  Call::Stats stats = call_->GetStats(&monitor);
  EXPECT_EQ(-1, stats.twcc_rtt_ms);
  EXPECT_EQ(-1, stats.twcc_rtt_max_ms);
  EXPECT_EQ(-1, stats.twcc_loss_rate) << "255 when none";

  // The process's last round trip is kept across a controller that knows none.
  LastRoundTripTimeMs = -1;
  const std::vector<uint8_t> rr(std::begin(kReceiverReport), std::end(kReceiverReport));
  gcc_->rtt_answer = 180;
  gcc_->loss_percent_answer = 4;
  Deliver(CallMediaType::kAudio, rr);
  EXPECT_EQ(180, LastRoundTripTimeMs.load());
  // An answer of -1 means that the controller knows no RTT. The last known 180 must stay; the 60
  // that follows replaces it.
  gcc_->rtt_answer = -1;
  Deliver(CallMediaType::kAudio, rr);
  EXPECT_EQ(180, LastRoundTripTimeMs.load());
  gcc_->rtt_answer = 60;
  Deliver(CallMediaType::kAudio, rr);
  EXPECT_EQ(60, global_twcc_rtt.load());
  EXPECT_EQ(60, LastRoundTripTimeMs.load());
  EXPECT_EQ(4, global_twcc_loss_rate_.load());

  stats = call_->GetStats(&monitor);
  EXPECT_EQ(640000, stats.send_bandwidth_bps);
  EXPECT_EQ(14, stats.pacer_delay_ms);
  EXPECT_EQ(60, stats.twcc_rtt_ms);
  // The highest RTT since this cursor's previous read: of 180 and 60 it is 180, while twcc_rtt_ms
  // shows the latest, 60.
  EXPECT_EQ(180, stats.twcc_rtt_max_ms);
  EXPECT_EQ(4, stats.twcc_loss_rate);
  EXPECT_EQ(-1, call_->GetStats(&monitor).twcc_rtt_max_ms) << "nothing since the last read";
  EXPECT_EQ(180, call_->GetStats(&reporter).twcc_rtt_max_ms) << "the other reader's own maximum";
  // These values outlive the call. Left as they are, they would break tests that expect none, such
  // as the first checks of this one when it is repeated.
  global_twcc_rtt = -1;
  global_twcc_loss_rate_ = 255;
  LastRoundTripTimeMs = -1;
}

// 50 audio packets of 172 bytes a second and two 8-byte RTCP packets: the
// receive counters and their histograms when the call ends. RTCP before
// the first RTP packet and replayed packets count nowhere.
TEST_F(CallImplTest, ReceivedBytesAreCountedFromTheFirstRtpPacket) {
  metrics::Enable();
  // Histograms are shared by the whole process, so samples from other tests have to go before
  // events are counted.
  metrics::Reset();
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  MakeCall();
  AddAudioReceive(100);
  const std::vector<uint8_t> report(std::begin(kReceiverReport), std::end(kReceiverReport));
  // Delivered before any RTP, these 24 bytes must not be counted. Spread over the first 2 s
  // interval they would add 96 bps and raise the maximum of the total from 68864 to 68960.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, Deliver(CallMediaType::kAudio, report));
  for (int i = 0; i < 700; ++i) {
    const std::vector<uint8_t> rtp = RtpBytes(100, static_cast<uint16_t>(i));
    ASSERT_EQ(172u, rtp.size());
    EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, Deliver(CallMediaType::kAudio, rtp));
    EXPECT_EQ(MediaPacketReceiver::kDeliveryOk, Deliver(CallMediaType::kAudio, rtp, true));
    // One report for every 50 packets at 20 ms apart, thus one a second. It follows the RTP packet
    // of the same round, so the very first one is already counted.
    if (i % 50 == 0) Deliver(CallMediaType::kAudio, report);
    clock_.AdvanceTimeMilliseconds(20);
  }
  // 700 steps of 20 ms are 14 s. The totals are written when the call is destroyed, so the checks
  // have to come after this.
  call_.reset();  // seven whole 2 s intervals have passed

  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Call.AudioBitrateReceivedInKbps", 68));  // 8600 B/s
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Call.RtcpBitrateReceivedInBps", 64));   // 8 B/s
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Call.BitrateReceivedInKbps", 68));      // 8608 B/s
  EXPECT_EQ(0, metrics::NumSamples("WebRTC.Call.VideoBitrateReceivedInKbps"));
  EXPECT_TRUE(log.Contains("WebRTC.Call.AudioBitrateReceivedInBps, periodic_samples:7, "
                           "{min:68800, avg:68800, max:68800}"));
  // The three early reports would have made the first interval larger.
  EXPECT_TRUE(log.Contains("WebRTC.Call.BitrateReceivedInBps, periodic_samples:7, "
                           "{min:68864, avg:68864, max:68864}"));
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Call.LifetimeInSeconds"));
}

// Estimates every second for 14 s with a video send stream, then 10 s of
// zero estimates: the send counters are paused, not filled, and reported
// only once the first packet left 10 s before the end.
TEST_F(CallImplTest, SendCountersPauseOnAZeroEstimateAndNeedTenSecondsOfSending) {
  metrics::Enable();
  for (bool sent_early : {true, false}) {
    metrics::Reset();
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    MakeCall();
    // The run lasts 24 s. A first packet at its start lies 24 s before the end and is enough; one
    // 15 s later leaves 9 s, short of the 10 s needed, and nothing is reported.
    gcc_->first_packet_time_ms = sent_early ? clock_.TimeInMilliseconds()
                                            : clock_.TimeInMilliseconds() + 15000;
    AddVideoSend({400})->Start();
    for (int second = 0; second < 24; ++second) {
      gcc_->network_observer->OnNetworkChanged(second < 14 ? 1000000 : 0, 0, 0, false, 100, 3000);
      // The estimate is handled on the worker queue. It has to be counted before the clock moves,
      // or it would fall into a later second.
      Flush();
      clock_.AdvanceTimeMilliseconds(1000);
    }
    call_.reset();
    const int expected = sent_early ? 1 : 0;
    // One allocator entry, no loss: 0.955 of 1,000,000.
    EXPECT_EQ(expected, metrics::NumEvents("WebRTC.Call.EstimatedSendBitrateInKbps", 955));
    EXPECT_EQ(expected, metrics::NumEvents("WebRTC.Call.PacerBitrateInKbps", 955));
    // Fourteen seconds of estimates fill seven 2 s intervals. Had the ten zero seconds been
    // counted as well, there would be more samples and a minimum of 0.
    EXPECT_EQ(sent_early, log.Contains("WebRTC.Call.EstimatedSendBitrateInKbps, "
                                       "periodic_samples:7, {min:955, avg:955, max:955}"));
  }
}

// The call's RTT statistics run on the module process thread and hand the
// smoothed RTT of the modules' reports to both controllers.
TEST_F(CallImplTest, TheCallsRttStatisticsFeedTheControllers) {
  MakeCall();
  AudioSendStream* audio = AddAudioSend(1);
  // The pointers in the context lead into the call and are good only while it lives.
  const CallStreamContext& context = streams_.last_context;
  ASSERT_NE(nullptr, context.rtt_stats);
  ASSERT_NE(nullptr, context.send_delay_stats);
  context.rtt_stats->OnRttUpdate(80);
  context.rtt_stats->OnRttUpdate(120);
  // Moves the clock far enough for the statistics module to be due; the check of
  // TimeUntilNextProcess below skips modules that are not.
  clock_.AdvanceTimeMilliseconds(1000);
  ASSERT_EQ(3u, process_modules_.size());
  for (Module* module : process_modules_) {
    if (module->TimeUntilNextProcess() <= 0) module->Process();
  }
  // The two reports of 80 and 120 arrive before the module runs, so it passes on their mean, 100.
  EXPECT_EQ(100, gcc_->last_avg_rtt_ms.load());
  EXPECT_EQ(100, context.rtt_stats->LastProcessedRtt());
  call_->DestroyAudioSendStream(audio);
}

// The call enters a stream under each of its SSRCs but must destroy it once. Work done per entry,
// such as the overhead notice, reaches it twice.
TEST_F(CallImplTest, AVideoSendStreamUnderTwoSsrcsIsHeldOnce) {
  MakeCall();
  VideoSendStream* video = AddVideoSend({400, 401});
  call_->OnTransportOverhead(CallMediaType::kVideo, 40);
  EXPECT_EQ(2, streams_.video_send[400]->overhead_calls) << "once per SSRC entry";
  call_->SetMediaNetworkState(CallMediaType::kVideo, 0);
  EXPECT_EQ(0, streams_.video_send[400]->network_state);
  // A video stream exists and its network was set to state 0, so the controller is told up. When
  // the last stream goes, it is told down again.
  EXPECT_EQ(SendSideCongestionController::NetworkState::kUp, gcc_->network_states.back());
  call_->DestroyVideoSendStream(video);
  EXPECT_TRUE(streams_.video_send[400]->destroyed);
  EXPECT_EQ(SendSideCongestionController::NetworkState::kDown, gcc_->network_states.back());

  // A stream the call does not hold is logged and left alone.
  kiv_test::CapturingLogSink log;
  // Declared before the stream that writes to it, so that it is destroyed after it. The stream
  // lives on the stack, so the call must not delete it.
  call_test::StreamLog stranger_log;
  call_test::ScriptedVideoSendStream stranger({}, CallStreamContext(), &stranger_log);
  call_->DestroyVideoSendStream(&stranger);
  EXPECT_TRUE(log.Contains("DestroyVideoSendStream: not a stream of this call"));
  EXPECT_FALSE(stranger_log.destroyed);
}

// A video packet's send delay runs from its RTP sender, which tells the
// call's statistics through the observer the stream is given, to the
// socket's sent notice through the call.
TEST_F(CallImplTest, SendDelayRunsFromTheRtpSenderToTheSocket) {
  metrics::Enable();
  metrics::Reset();
  MakeCall();
  VideoSendStream* video = AddVideoSend({400});
  RateLimiter rate_limiter(&clock_, 1000);
  test::RecordingTransport socket;
  test::CountingSequenceAllocator allocator;
  RTPSender::Config config;
  config.clock = &clock_;
  config.outgoing_transport = &socket;
  config.transport_sequence_number_allocator = &allocator;
  config.retransmission_rate_limiter = &rate_limiter;
  // The call's own statistics, taken from the context given to the video stream just created. This
  // is what connects a sender built by the test to the call under test.
  config.send_packet_observer = streams_.last_context.send_delay_stats;
  RTPSender sender(config);
  sender.SetSSRC(400);
  // A packet gets a transport sequence number only if this extension is registered, and that
  // number is how the socket's notice is matched to the packet.
  ASSERT_EQ(0, sender.RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber, 5));
  // 12 s of a packet every 100 ms, each leaving the socket 15 ms after the
  // sender gave it to the transport.
  for (int i = 0; i < 120; ++i) {
    std::unique_ptr<rtp::PacketToSend> packet = sender.AllocatePacket();
    packet->SetPayloadType(96);
    packet->set_capture_time_ms(clock_.TimeInMilliseconds());
    packet->AllocatePayload(100);
    ASSERT_TRUE(sender.AssignSequenceNumber(packet.get()));
    ASSERT_TRUE(sender.SendToNetwork(std::move(packet), 0, PacedSender::kLowPriority));
    clock_.AdvanceTimeMilliseconds(15);
    // The id is the one the transport has just seen and the time is 15 ms after sending, which
    // gives the delay of 15 expected at the end.
    call_->OnSentPacket(rtc::SentPacket(socket.packet_ids.back(), clock_.TimeInMilliseconds()));
    clock_.AdvanceTimeMilliseconds(85);
  }
  // One transport sequence number was taken for each of the 120 packets, so none of them went out
  // without an id.
  EXPECT_EQ(120, allocator.next - 1);
  call_->DestroyVideoSendStream(video);
  // The histogram is written when the call ends. The sender still points at the call's statistics,
  // so it must not send anything after this.
  call_.reset();
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.SendDelayInMs", 15));
}

// Destroying the call with streams left is allowed: the destructor logs each of them and destroys
// it. The log line gives the SSRC except for video send streams.
TEST_F(CallImplTest, StreamsLeftAtDestructionAreNamedAndDestroyed) {
  MakeCall();
  AddAudioSend(300);
  AddAudioReceive(100);
  AddVideoReceive(200);
  AddVideoSend({400});
  kiv_test::CapturingLogSink log;
  call_.reset();
  EXPECT_TRUE(log.Contains("~Call: audio send stream of ssrc 300 was not destroyed"));
  EXPECT_TRUE(log.Contains("~Call: audio receive stream of ssrc 100 was not destroyed"));
  EXPECT_TRUE(log.Contains("~Call: video receive stream of ssrc 200 was not destroyed"));
  EXPECT_TRUE(log.Contains("~Call: a video send stream was not destroyed"));
  EXPECT_TRUE(streams_.audio_send[300]->destroyed);
  EXPECT_TRUE(streams_.audio_receive[100]->destroyed);
  EXPECT_TRUE(streams_.video_receive[200]->destroyed);
  EXPECT_TRUE(streams_.video_send[400]->destroyed);
}

// The bandwidth split, row by row. The allocator logs the video budget it
// is given ("Current BWE "), at most every 5 s: each row runs 6 s later.
TEST_F(CallImplTest, BandwidthSplitRows) {
  struct Case {
    const char* name;
    int adaptation;
    bool padding_requested;
    bool two_entries;
    uint32_t target;
    // The two losses are added, so 30 and 20 make the 50 in the row's name.
    uint8_t congestion_loss, background_loss;
    uint32_t audio_share;
    int alloc_adjust;
    uint32_t remb;
    uint32_t expected_total;
    int64_t expected_cap;
    uint32_t expected_video;
  };
  // Without loss the total is 0.955 of the target. At loss 50, 902343 is 1000000 x (1 - 0.5 x
  // 50/256) with two entries and 921875 is 1000000 x (1 - 0.4 x 50/256) with one; two entries at
  // loss 40 get 0.9. The audio share is then taken off, 955000 - 50000 = 905000, but video keeps
  // at least 10000: 95500 - 90000 would leave 5500. A REMB caps video only above 1000, below
  // 5000000 and with the switch on.
  const Case cases[] = {
      {"one entry, padding", 1, true, false, 1000000, 0, 0, 50000, 0, 0, 955000, 300000, 905000},
      {"two entries, loss 50", 1, true, true, 1000000, 30, 20, 0, 0, 0, 902343, 300000, 902343},
      {"two entries, loss 40", 1, true, true, 1000000, 20, 20, 0, 0, 0, 900000, 300000, 900000},
      {"one entry, loss 50", 1, true, false, 1000000, 30, 20, 0, 0, 0, 921875, 300000, 921875},
      {"audio within 10k", 1, false, false, 100000, 0, 0, 90000, 0, 0, 95500, 95500, 10000},
      {"no adaptation", 0, true, false, 1000000, 0, 0, 50000, 0, 0, 955000, 300000, 955000},
      {"remb 1000 no cap", 1, true, false, 1000000, 0, 0, 0, 1, 1000, 955000, 300000, 955000},
      {"remb 1001 caps", 1, true, false, 1000000, 0, 0, 0, 1, 1001, 955000, 300000, 1001},
      {"remb 4999999 caps", 1, true, false, 6000000, 0, 0, 0, 1, 4999999, 5730000, 300000,
       4999999},
      {"remb 5000000 no cap", 1, true, false, 6000000, 0, 0, 0, 1, 5000000, 5730000, 300000,
       5730000},
      {"remb without the switch", 1, true, false, 1000000, 0, 0, 0, 0, 2000, 955000, 300000,
       955000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enable_audio_bw_adpt_ = c.adaptation;
    enable_bw_alloc_adjust_ = c.alloc_adjust;
    MakeCall();
    audio_control_.share_bps = c.audio_share;
    // The audio control is shared by the rows. Values left by the previous row could otherwise
    // pass for this row's results.
    audio_control_.available_bps = 0;
    audio_control_.last_cap_bps = -1;
    bitrate_controller_->OnRembEstimate(c.remb);
    VideoSendStream* video = AddVideoSend({400});
    video->Start();
    AudioSendStream* audio = nullptr;
    if (c.two_entries) {
      audio = AddAudioSend(300, 1000, 1000);
      audio->Start();
    }
    // Has to follow Start, which reports limits of its own and would put the padding back.
    if (!c.padding_requested) call_->OnAllocationLimits(0, 0);
    // Created after the streams are set up, so that a budget logged during the setup cannot match.
    kiv_test::CapturingLogSink log;
    clock_.AdvanceTimeMilliseconds(6000);
    gcc_->network_observer->OnNetworkChanged(c.target, c.congestion_loss, c.background_loss,
                                             false, 100, 3000);
    Flush();
    EXPECT_TRUE(log.Contains("Current BWE " + std::to_string(c.expected_video)));
    // Without adaptation the total is not compared, since the split does not use the audio
    // control's answer. The video budget checked above is then the whole 955000, with no audio
    // share taken off.
    if (c.adaptation) {
      EXPECT_EQ(c.expected_total, audio_control_.available_bps.load());
      EXPECT_EQ(c.expected_cap, audio_control_.last_cap_bps.load());
    } else {
      EXPECT_EQ(300000, audio_control_.last_cap_bps.load()) << "asked, the answer unused";
    }
    video->Stop();
    if (audio) audio->Stop();
    call_.reset();
  }
}

// A zero estimate has to reach the stream as a bitrate of 0, yet write no allocation line.
TEST_F(CallImplTest, AZeroTargetTellsTheAllocatorZeroAndLogsNothing) {
  MakeCall();
  VideoSendStream* video = AddVideoSend({400});
  video->Start();
  gcc_->network_observer->OnNetworkChanged(500000, 0, 0, false, 100, 3000);
  Flush();
  // Makes sure that the stream had a bitrate, so that the 0 below is a change and not just its
  // initial value.
  ASSERT_GT(streams_.video_send[400]->last_bitrate_bps, 0u);
  kiv_test::CapturingLogSink log;
  // Twenty seconds pass first, so that a minimum time between log lines cannot be the reason for
  // the silence. The next estimate, at the same clock time, does log.
  clock_.AdvanceTimeMilliseconds(20000);
  gcc_->network_observer->OnNetworkChanged(0, 0, 0, false, 100, 3000);
  Flush();
  EXPECT_EQ(0u, streams_.video_send[400]->last_bitrate_bps);
  EXPECT_FALSE(log.Contains("BandwidthAlloc:"));
  gcc_->network_observer->OnNetworkChanged(500000, 0, 0, false, 100, 3000);
  Flush();
  // 500000 x 0.955 = 477500. There is no audio share, so video gets all of it, and remb_bt is -1
  // because no REMB has arrived.
  EXPECT_TRUE(log.Contains("BandwidthAlloc: a_bw=0, v_bw=477500, bw_all=477500, remb_bt=-1, "
                           "a_red=2, a_enc_bt=32000, rtt=-1"));
  video->Stop();
}

TEST_F(CallImplTest, RembCapFollowsTheControllerInCharge) {
  // BBR switch 2 picks the delay-based controller; its REMB caps video
  // (the old test "BBR switch non-zero" asked the BBR controller, which had none).
  enable_bbr_ = 2;
  enable_bw_alloc_adjust_ = 1;
  enable_cabac_ = true;
  openh264_tlweights_ = 1;
  MakeCall();
  bitrate_controller_->OnRembEstimate(200000);
  // A decoy: if bbr were asked although gcc is in charge, this cap would lie above the budget of
  // 955000 and video would not come down to 200000.
  bbr_->remb_bps = 3000000;
  VideoSendStream* video = AddVideoSend({400});
  video->Start();
  gcc_->network_observer->OnNetworkChanged(1000000, 0, 0, false, 100, 3000);
  Flush();
  EXPECT_EQ(200000u, streams_.video_send[400]->last_bitrate_bps);
  EXPECT_TRUE(g_remb_cabac.load());
  EXPECT_TRUE(g_remb_tlweights.load());
  video->Stop();
  call_.reset();

  // The second half repeats the check with bbr in charge. The allocation switch is still on from
  // above, but the new call has new controllers, so the REMB has to be set again.
  enable_bbr_ = 1;
  enable_bbr_at_start_ = 1;
  MakeCall();
  bbr_->remb_bps = 300000;
  video = AddVideoSend({400});
  video->Start();
  bbr_->network_observer->OnNetworkChanged(1000000, 0, 0, false, 100, 3000);
  Flush();
  EXPECT_EQ(300000u, streams_.video_send[400]->last_bitrate_bps);
  video->Stop();
  // Both flags belong to the process and would otherwise stay set for later tests.
  g_remb_cabac = false;
  g_remb_tlweights = false;
}

TEST_F(CallImplTest, AllocationLimitsReachTheControllerAndTheAudioControl) {
  MakeCall();
  AudioSendStream* audio = AddAudioSend(300, 20000, 64000);
  audio->Start();
  // Checked without a Flush: the limits have reached the controller by the time Start returns. The
  // pair is the stream's minimum and maximum, and the maximum is also what the audio control and
  // the statistics get as padding.
  EXPECT_EQ((std::pair<int, int>{20000, 64000}), gcc_->AllocationLimits());
  EXPECT_EQ(64000u, audio_control_.max_padding_bps.load());
  CallStatsCursor cursor;
  Call::Stats stats = call_->GetStats(&cursor);
  EXPECT_EQ(64000, stats.max_padding_bitrate_bps);
  audio->Stop();
}

TEST_F(CallImplTest, TrackRanksAreAppliedOnTheWorkerQueue) {
  MakeCall();
  call_->SetTrackPriorityMap({{"quorix_video_camera_small", 0}, {"quorix_video_camera_large", 1}});
  // The ranks are applied by a task on the worker queue and have to be in place before the streams
  // are added.
  Flush();
  // The large layer is created and started first, against its rank, so the expected order below
  // can only come from the ranks: 0 is served before 1.
  VideoSendStream* large = AddVideoSend({400}, "quorix_video_camera_large");
  VideoSendStream* small = AddVideoSend({500}, "quorix_video_camera_small");
  large->Start();
  small->Start();
  // Drops whatever was recorded while the streams started, so that the list holds the updates of
  // one estimate.
  streams_.bitrate_update_order.clear();
  gcc_->network_observer->OnNetworkChanged(100000, 0, 0, false, 100, 3000);
  Flush();
  EXPECT_EQ((std::vector<std::string>{"quorix_video_camera_small", "quorix_video_camera_large"}),
            streams_.bitrate_update_order);
  large->Stop();
  small->Stop();
}


// Delivery, stream creation and destruction, and the bandwidth split with
// statistics reads, each on its own thread for a while; run under TSan.
TEST_F(CallImplTest, DeliveryStreamsAndTheSplitRunOnThreeThreads) {
  MakeCall();
  AddAudioReceive(100);
  AddAudioSend(300)->Start();
  constexpr int kRounds = 300;
  std::atomic<bool> creating_done{false};
  std::atomic<int> deliveries{0};
  std::atomic<int> splits{0};
  std::thread delivery([&] {
    const std::vector<uint8_t> rr(std::begin(kReceiverReport), std::end(kReceiverReport));
    uint16_t sequence_number = 0;
    while (!creating_done) {
      Deliver(CallMediaType::kAudio, RtpBytes(100, ++sequence_number));
      // Stream 200 is created and destroyed all the while, so this packet may or may not find it.
      // Both answers are right, which is why the result is not checked.
      Deliver(CallMediaType::kAudio, RtpBytes(200, sequence_number));
      Deliver(CallMediaType::kAny, rr);
      ++deliveries;
    }
  });
  std::thread split([&] {
    CallStatsCursor cursor;
    uint32_t target = 300000;
    while (!creating_done) {
      call_->OnNetworkChanged(target += 1000, 5, 5, false, 50, 3000);
      call_->GetStats(&cursor);
      // Each split runs before the next is posted. Unpaced, this thread
      // outruns the worker under load, and once the queue's wake-up pipe
      // is full a post is dropped: the final Flush's among them.
      Flush();
      ++splits;
    }
  });
  // However the threads are scheduled, each of them runs while streams come
  // and go.
  for (int round = 0; round < kRounds || deliveries < kRounds || splits < kRounds; ++round) {
    AudioReceiveStream* receive = AddAudioReceive(200, "group");
    AudioSendStream* send = AddAudioSend(400);
    send->Start();
    VideoSendStream* video = AddVideoSend({500});
    video->Start();
    call_->SetMediaNetworkState(CallMediaType::kAudio, round % 2);
    call_->DestroyVideoSendStream(video);
    call_->DestroyAudioSendStream(send);
    call_->DestroyAudioReceiveStream(receive);
  }
  // The threads run until they see this flag, and both have to be joined before the stream logs
  // are read and the fixture goes away.
  creating_done = true;
  delivery.join();
  split.join();
  Flush();
  // Streams 100 and 300 exist for the whole run, so packets must have reached them whatever the
  // timing was.
  EXPECT_GT(streams_.audio_receive[100]->rtp_packets, 0);
  EXPECT_GT(streams_.audio_send[300]->rtcp_packets, 0);
}

}  // namespace
}  // namespace webrtc


namespace webrtc {
namespace {

// A FlexFEC stream rebuilds a lost media packet from inside the call's
// delivery and hands it back to the call, which offers it to the video
// receive stream of its SSRC (through the same receiver controller).
TEST_F(CallImplTest, ARecoveredPacketReachesTheVideoStream) {
  constexpr uint32_t kMediaSsrc = 1111;
  constexpr uint32_t kFecSsrc = 4242;
  constexpr int kFecPayloadType = 118;
  MakeCall();
  AddVideoReceive(kMediaSsrc);
  FlexfecReceiveConfig config;
  config.payload_type = kFecPayloadType;
  config.remote_ssrc = kFecSsrc;
  config.protected_media_ssrcs = {kMediaSsrc};
  config.local_ssrc = 5;
  FlexfecReceiveStream* fec = call_->CreateFlexfecReceiveStream(config);
  ASSERT_NE(nullptr, fec);
  fec->Start();

  FlexfecSender sender(kFecPayloadType, kFecSsrc, kMediaSsrc, {}, {}, nullptr, &clock_);
  // One frame is protected at a time, at the highest protection factor, so that a single lost
  // packet can be rebuilt.
  sender.SetFecParameters({255, 1, kFecMaskRandom});
  std::vector<std::vector<uint8_t>> wire;
  for (uint16_t i = 0; i < 3; ++i) {
    rtp::Packet media;
    media.SetPayloadType(96);
    media.SetSsrc(kMediaSsrc);
    media.SetSequenceNumber(100 + i);
    media.SetTimestamp(3000);
    // The marker on the third packet ends the frame, which is when the sender produces its FEC
    // packets. The common timestamp makes the three packets one frame.
    media.SetMarker(i == 2);
    memset(media.AllocatePayload(50 + i), i + 1, 50 + i);
    sender.AddRtpPacketAndGenerateFec(media);
    // The packet is left out only after the sender has seen it, so the FEC data covers it although
    // it never reaches the call.
    if (i != 1) wire.emplace_back(media.Data(), media.Data() + media.Size());  // 101 is lost
  }
  for (const auto& packet : sender.GetFecPackets())
    wire.emplace_back(packet->Data(), packet->Data() + packet->Size());
  ASSERT_GT(wire.size(), 2u) << "FEC packets follow the two media packets";
  // Differs from the fake clock, which never moves here, so the two sources of arrival times can
  // be told apart: 7000 for received packets, the clock's time for the rebuilt one.
  constexpr int64_t kArrivalMs = 7000;
  for (const auto& bytes : wire) {
    EXPECT_EQ(MediaPacketReceiver::kDeliveryOk,
              call_->DeliverPacket(CallMediaType::kVideo, bytes.data(), bytes.size(),
                                   kArrivalMs * 1000 + 400, false));
  }

  // Received packets arrive when the transport says, the rebuilt one when
  // it was rebuilt, marked.
  std::map<uint16_t, std::pair<int64_t, bool>> got;
  const call_test::StreamLog& log = *streams_.video_receive[kMediaSsrc];
  for (size_t i = 0; i < log.sequence_numbers.size(); ++i)
    got[log.sequence_numbers[i]] = {log.arrival_times_ms[i], log.recovered[i]};
  const std::map<uint16_t, std::pair<int64_t, bool>> expected = {
      {100, {kArrivalMs, false}}, {101, {clock_.TimeInMilliseconds(), true}},
      {102, {kArrivalMs, false}}};
  EXPECT_EQ(expected, got);
  call_->DestroyFlexfecReceiveStream(fec);
  // The last entry is a FEC packet. It was accepted above, so the answer shows that destroying the
  // stream removed its SSRC.
  EXPECT_EQ(MediaPacketReceiver::kDeliveryUnknownSsrc,
            Deliver(CallMediaType::kVideo, wire.back())) << "the FEC SSRC is gone";
}

}  // namespace
}  // namespace webrtc
