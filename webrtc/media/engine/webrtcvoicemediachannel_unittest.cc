#include "webrtc/media/engine/webrtcvoicemediachannel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/media/engine/fake_voice_call_for_test.h"
#include "webrtc/media/engine/webrtc_audio_send_stream.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

// Encoders whose descriptions a test writes; opus by default.
class DescribedEncoderFactory : public webrtc::AudioEncoderFactory {
 public:
  std::vector<webrtc::AudioCodecSpec> GetSupportedEncoders() override { return {}; }
  std::optional<webrtc::AudioCodecCaps> QueryAudioEncoder(
      const webrtc::AudioSdpFormat& format) override {
    auto it = caps.find(format.name);
    if (it == caps.end()) return std::nullopt;
    return it->second;
  }
  std::unique_ptr<webrtc::AudioEncoder> MakeAudioEncoder(int,
                                                         const webrtc::AudioSdpFormat&) override {
    return nullptr;
  }
  std::map<std::string, webrtc::AudioCodecCaps> caps = {
      {"opus", webrtc::AudioCodecCaps(48000, 2, 32000, 6000, 510000)},
      {"fixed", webrtc::AudioCodecCaps(8000, 1, 64000)},
      {"PCMU", webrtc::AudioCodecCaps(8000, 1, 64000)}};
};

StreamParams Stream(uint32_t ssrc) {
  StreamParams sp;
  sp.ssrcs.push_back(ssrc);
  sp.cname = "cname";
  return sp;
}

std::vector<uint8_t> RtpPacketOf(uint32_t ssrc) {
  return {0x80, 111, 0, 1, 0, 0, 0, 1, static_cast<uint8_t>(ssrc >> 24),
          static_cast<uint8_t>(ssrc >> 16), static_cast<uint8_t>(ssrc >> 8),
          static_cast<uint8_t>(ssrc), 0xAA, 0xBB};
}

class NullSink : public webrtc::AudioSinkInterface {
 public:
  void OnData(const int16_t*, size_t, int, size_t, uint32_t) override {}
};

// Every "webrtc" trace point of this binary is enabled.
const bool kVoiceChannelTraceHooks = kiv_test::InstallTraceRecordingHooks();

// Like the sender's real source, it tells its sink when it goes away.
class NullSource : public AudioSource {
 public:
  ~NullSource() override {
    if (sink) sink->OnClose();
  }
  void SetSink(Sink* new_sink) override { sink = new_sink; }
  Sink* sink = nullptr;
};

class WebRtcVoiceMediaChannelTest : public ::testing::Test {
 protected:
  WebRtcVoiceMediaChannelTest()
      : encoders_(new rtc::RefCountedObject<DescribedEncoderFactory>()),
        engine_(webrtc::AudioDeviceModuleImpl::Create(
                    0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer),
                encoders_, webrtc::CreateAudioDecoderFactory(), nullptr,
                webrtc::AudioProcessing::Create()) {
    engine_.SetSwitches(switches_);
    EXPECT_TRUE(engine_.Init());
    channel_.reset(static_cast<WebRtcVoiceMediaChannel*>(
        engine_.CreateChannel(&call_, MediaConfig(), AudioOptions()).release()));
  }
  ~WebRtcVoiceMediaChannelTest() override { channel_.reset(); }

  AudioSendParameters OpusParameters() {
    AudioSendParameters params;
    AudioCodec opus(111, "opus", 48000, 0, 2);
    params.codecs.push_back(opus);
    return params;
  }

  void OnPacket(uint32_t ssrc, bool replay = false) {
    const std::vector<uint8_t> packet = RtpPacketOf(ssrc);
    rtc::CopyOnWriteBuffer buffer(packet.data(), packet.size());
    channel_->OnPacketReceived(&buffer, rtc::PacketTime(), replay);
  }

  std::atomic<int> bw_adaptation_{0};
  webrtc::CallSwitches switches_ = [this] {
    webrtc::CallSwitches s;
    s.enable_audio_bw_adpt = &bw_adaptation_;
    return s;
  }();
  rtc::scoped_refptr<DescribedEncoderFactory> encoders_;
  WebRtcVoiceEngine engine_;
  FakeVoiceCall call_;
  std::unique_ptr<WebRtcVoiceMediaChannel> channel_;
};

TEST_F(WebRtcVoiceMediaChannelTest, PicksTheFirstProperCodecAndItsEventRate) {
  AudioSendParameters params;
  params.codecs = {AudioCodec(127, "red", 48000, 0, 2), AudioCodec(13, "CN", 8000, 0, 1),
                   AudioCodec(111, "opus", 48000, 0, 2),
                   AudioCodec(126, "telephone-event", 8000, 0, 1),
                   AudioCodec(110, "telephone-event", 48000, 0, 1)};
  ASSERT_TRUE(channel_->SetSendParameters(params));
  ASSERT_TRUE(channel_->send_codec_spec());
  EXPECT_EQ(111, channel_->send_codec_spec()->payload_type);
  EXPECT_EQ("opus", channel_->send_codec_spec()->format.name);
  // Opus allows comfort noise, but no CN/48000 is offered.
  EXPECT_FALSE(channel_->send_codec_spec()->cng_payload_type);
  // The answer's RED payload type reaches the send stream; an answer
  // without RED leaves it unset (its frames go plain).
  EXPECT_EQ(127, channel_->send_codec_spec()->red_payload_type);
  ASSERT_TRUE(channel_->SetSendParameters(OpusParameters()));
  EXPECT_FALSE(channel_->send_codec_spec()->red_payload_type);
  ASSERT_TRUE(channel_->SetSendParameters(params));
  EXPECT_EQ(110, channel_->dtmf_payload_type());
  EXPECT_EQ(48000, channel_->dtmf_payload_freq());
  EXPECT_TRUE(channel_->CanInsertDtmf());
  ASSERT_FALSE(call_.bitrate_configs.empty());
  EXPECT_EQ(300000, call_.bitrate_configs.back().start_bitrate_bps);

  // A codec without comfort noise keeps the lowest-rate event.
  encoders_->caps.at("opus").allow_comfort_noise = false;
  params.codecs[2] = AudioCodec(112, "opus", 48000, 0, 2);
  ASSERT_TRUE(channel_->SetSendParameters(params));
  EXPECT_EQ(126, channel_->dtmf_payload_type());
  EXPECT_EQ(8000, channel_->dtmf_payload_freq());

  params.codecs.push_back(AudioCodec(128, "PCMU", 8000, 0, 1));
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(channel_->SetSendParameters(params));
  EXPECT_TRUE(log.Contains("Codec payload type out of range: "));
}

TEST_F(WebRtcVoiceMediaChannelTest, FeedbackChangeRecreatesReceiveStreams) {
  ASSERT_TRUE(channel_->AddRecvStream(Stream(2)));
  ASSERT_EQ(1, call_.receive_streams_created);
  EXPECT_FALSE(call_.ReceiveStreamFor(2)->config.rtp.transport_cc);
  EXPECT_EQ(0, call_.ReceiveStreamFor(2)->config.rtp.nack.rtp_history_ms);
  // The call gets what it makes the real stream from: the voice channel,
  // the channel itself as RTCP transport, and the decoders.
  EXPECT_GE(call_.ReceiveStreamFor(2)->config.voe_channel_id, 0);
  EXPECT_EQ(channel_.get(), call_.ReceiveStreamFor(2)->config.rtcp_send_transport);
  EXPECT_TRUE(call_.ReceiveStreamFor(2)->config.decoder_factory);
  channel_->SetPlayout(true);
  EXPECT_TRUE(call_.ReceiveStreamFor(2)->playing);

  AudioSendParameters params = OpusParameters();
  params.codecs[0].AddFeedbackParam(FeedbackParam("nack", ""));
  params.codecs[0].AddFeedbackParam(FeedbackParam("transport-cc", ""));
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(channel_->SetSendParameters(params));
  EXPECT_TRUE(log.Contains("Recreate all the receive streams because the send codec has changed."));
  EXPECT_EQ(2, call_.receive_streams_created);
  EXPECT_TRUE(call_.ReceiveStreamFor(2)->config.rtp.transport_cc);
  EXPECT_EQ(5000, call_.ReceiveStreamFor(2)->config.rtp.nack.rtp_history_ms);
  // Recreated while playing: it plays again and says so.
  EXPECT_TRUE(call_.ReceiveStreamFor(2)->playing);
  EXPECT_EQ(1, log.Count("Starting playout for channel #"));

  // The same feedback again recreates nothing.
  ASSERT_TRUE(channel_->SetSendParameters(params));
  EXPECT_EQ(2, call_.receive_streams_created);
}

TEST_F(WebRtcVoiceMediaChannelTest, BandwidthAdaptationGivesLaterStreamsTransportCc) {
  bw_adaptation_ = 1;
  channel_.reset(static_cast<WebRtcVoiceMediaChannel*>(
      engine_.CreateChannel(&call_, MediaConfig(), AudioOptions()).release()));
  ASSERT_TRUE(channel_->AddRecvStream(Stream(2)));
  EXPECT_TRUE(call_.ReceiveStreamFor(2)->config.rtp.transport_cc);
  // A send codec without transport-cc recreates the existing stream without it ...
  ASSERT_TRUE(channel_->SetSendParameters(OpusParameters()));
  EXPECT_FALSE(call_.ReceiveStreamFor(2)->config.rtp.transport_cc);
  // ... while a stream added afterwards still gets it.
  ASSERT_TRUE(channel_->AddRecvStream(Stream(3)));
  EXPECT_TRUE(call_.ReceiveStreamFor(3)->config.rtp.transport_cc);
}

TEST_F(WebRtcVoiceMediaChannelTest, TheFifthUnsignaledSsrcEvictsTheFirst) {
  rtc::ScopedFakeClock clock;
  for (uint32_t ssrc = 1; ssrc <= 5; ++ssrc) {
    clock.AdvanceTimeMillis(WebRtcVoiceMediaChannel::kUnsignaledStreamIntervalMs);
    OnPacket(ssrc);
  }
  EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 5}), channel_->unsignaled_recv_ssrcs());
  EXPECT_EQ(nullptr, call_.ReceiveStreamFor(1));
  ASSERT_NE(nullptr, call_.ReceiveStreamFor(5));
  // Each first packet was delivered twice: unknown, then to its new stream.
  ASSERT_EQ(10u, call_.delivered.size());
  EXPECT_EQ(FakeVoiceCall::kDeliveryOk, call_.delivered.back().status);

  // Signalling an unsignaled SSRC keeps its stream.
  const int created = call_.receive_streams_created;
  ASSERT_TRUE(channel_->AddRecvStream(Stream(3)));
  EXPECT_EQ(created, call_.receive_streams_created);
  EXPECT_EQ((std::vector<uint32_t>{2, 4, 5}), channel_->unsignaled_recv_ssrcs());
}

// Signalling an unsignaled SSRC with a sync label makes its call-level
// stream again with the label; the new stream keeps playout and the
// application's raw-audio sink.
TEST_F(WebRtcVoiceMediaChannelTest, ASyncLabelRecreatesTheSignalledStream) {
  channel_->SetPlayout(true);
  OnPacket(5);
  ASSERT_NE(nullptr, call_.ReceiveStreamFor(5));
  channel_->SetRawAudioSink(0, std::make_unique<NullSink>());
  const int created = call_.receive_streams_created;
  StreamParams labelled = Stream(5);
  labelled.sync_label = "stream label";
  ASSERT_TRUE(channel_->AddRecvStream(labelled));
  EXPECT_EQ(created + 1, call_.receive_streams_created);
  FakeVoiceCall::ReceiveStream* stream = call_.ReceiveStreamFor(5);
  EXPECT_EQ("stream label", stream->config.sync_group);
  EXPECT_TRUE(stream->playing);
  EXPECT_NE(nullptr, stream->sink);
}

// A peer making up an SSRC a packet opens one stream an interval; the rest
// are dropped with one line an interval, and a known SSRC still arrives.
TEST_F(WebRtcVoiceMediaChannelTest, AFloodOfNewSsrcsOpensOneStreamAnInterval) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(5000);
  kiv_test::CapturingLogSink log;
  for (uint32_t ssrc = 100; ssrc < 400; ++ssrc) {
    OnPacket(ssrc);
    clock.AdvanceTimeMillis(10);
  }
  // At 0, 1000 and 2000 ms.
  EXPECT_EQ((std::vector<uint32_t>{100, 200, 300}), channel_->unsignaled_recv_ssrcs());
  EXPECT_EQ(3, log.Count("Creating unsignaled receive stream for SSRC="));
  EXPECT_EQ(1, log.Count("Dropped a packet of unsignaled SSRC=101: an unsignaled receive stream opened "
                         "less than 1000 ms ago (0 more since the last line)"));
  EXPECT_EQ(1, log.Count("more since the last line")) << "one line in the 10 s";
  const size_t delivered = call_.delivered.size();
  OnPacket(200);
  ASSERT_EQ(delivered + 1, call_.delivered.size());
  EXPECT_EQ(FakeVoiceCall::kDeliveryOk, call_.delivered.back().status);
}

TEST_F(WebRtcVoiceMediaChannelTest, AReplayedPacketOpensNoStream) {
  OnPacket(7, true);
  EXPECT_TRUE(channel_->unsignaled_recv_ssrcs().empty());
  EXPECT_EQ(nullptr, call_.ReceiveStreamFor(7));
  ASSERT_EQ(1u, call_.delivered.size());
  EXPECT_TRUE(call_.delivered[0].header_only);
  // Nor one too short to name its SSRC.
  rtc::CopyOnWriteBuffer short_packet(RtpPacketOf(8).data(), 11);
  channel_->OnPacketReceived(&short_packet, rtc::PacketTime(), false);
  EXPECT_TRUE(channel_->unsignaled_recv_ssrcs().empty());
}

TEST_F(WebRtcVoiceMediaChannelTest, SendBitrateFollowsTheCodecRange) {
  struct Case {
    const char* codec;
    int limit;
    bool ok;
    int target;
  } cases[] = {
      {"fixed", 100000, true, 64000},
      {"fixed", 32000, false, 64000},
      {"opus", 0, true, 32000},
      {"opus", 20000, true, 20000},
      {"opus", 1000000, true, 510000},
  };
  for (const Case& c : cases) {
    channel_.reset(static_cast<WebRtcVoiceMediaChannel*>(
        engine_.CreateChannel(&call_, MediaConfig(), AudioOptions()).release()));
    ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
    AudioSendParameters params;
    params.codecs.push_back(AudioCodec(100, c.codec, std::string(c.codec) == "opus" ? 48000 : 8000,
                                       0, std::string(c.codec) == "opus" ? 2 : 1));
    ASSERT_TRUE(channel_->SetSendParameters(params)) << c.codec;
    kiv_test::CapturingLogSink log;
    params.max_bandwidth_bps = c.limit;
    EXPECT_EQ(c.ok, channel_->SetSendParameters(params)) << c.codec << " " << c.limit;
    if (!c.ok) EXPECT_TRUE(log.Contains("requires at least"));
    FakeVoiceCall::SendStream* stream = call_.SendStreamFor(1);
    ASSERT_TRUE(stream && stream->config.send_codec_spec);
    EXPECT_EQ(c.target, stream->config.send_codec_spec->codec_bitrate_bps) << c.codec << c.limit;
  }

  // An encoding maximum below the channel's limit wins.
  AudioSendParameters params = OpusParameters();
  params.max_bandwidth_bps = 20000;
  channel_.reset(static_cast<WebRtcVoiceMediaChannel*>(
      engine_.CreateChannel(&call_, MediaConfig(), AudioOptions()).release()));
  ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
  ASSERT_TRUE(channel_->SetSendParameters(params));
  webrtc::RtpParameters rtp = channel_->GetRtpSendParameters(1);
  rtp.encodings[0].max_bitrate_bps = 10000;
  ASSERT_TRUE(channel_->SetRtpSendParameters(1, rtp));
  EXPECT_EQ(10000, call_.SendStreamFor(1)->config.send_codec_spec->codec_bitrate_bps);
  // The call's stream makes its encoder with the engine's factory: without
  // it the stream sends nothing at all.
  EXPECT_EQ(encoders_.get(), call_.SendStreamFor(1)->config.encoder_factory.get());
}

TEST_F(WebRtcVoiceMediaChannelTest, SendStreamRunsWithSendSourceAndActiveEncoding) {
  ASSERT_TRUE(channel_->SetSendParameters(OpusParameters()));
  ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
  FakeVoiceCall::SendStream* stream = call_.SendStreamFor(1);
  NullSource source;
  channel_->SetSend(true);
  EXPECT_FALSE(stream->sending);
  ASSERT_TRUE(channel_->SetAudioSend(1, true, nullptr, &source));
  EXPECT_TRUE(stream->sending);
  EXPECT_EQ(channel_->GetRtpSendParameters(1).encodings.size(), 1u);

  const int reconfigurations = stream->reconfigurations;
  webrtc::RtpParameters rtp = channel_->GetRtpSendParameters(1);
  rtp.encodings[0].active = false;
  ASSERT_TRUE(channel_->SetRtpSendParameters(1, rtp));
  EXPECT_FALSE(stream->sending);
  EXPECT_EQ(reconfigurations, stream->reconfigurations);

  ASSERT_TRUE(channel_->InsertDtmf(0, 5, 100) == false);  // no telephone-event codec
  channel_->RemoveSendStream(1);
  EXPECT_EQ(nullptr, source.sink);
  EXPECT_EQ(nullptr, call_.SendStreamFor(1));
}

// The adaptor configuration of the channel's options reaches the call-level
// send stream, at creation and when the options change.
TEST_F(WebRtcVoiceMediaChannelTest, AdaptorConfigurationReachesTheSendStream) {
  AudioSendParameters params = OpusParameters();
  params.options.audio_network_adaptor = true;
  params.options.audio_network_adaptor_config = std::string("adaptor one");
  ASSERT_TRUE(channel_->SetSendParameters(params));
  ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
  FakeVoiceCall::SendStream* stream = call_.SendStreamFor(1);
  EXPECT_EQ(std::optional<std::string>("adaptor one"), stream->config.audio_network_adaptor_config);

  AudioOptions change;
  change.audio_network_adaptor_config = std::string("adaptor two");
  ASSERT_TRUE(channel_->SetOptions(change));
  EXPECT_EQ(std::optional<std::string>("adaptor two"), stream->config.audio_network_adaptor_config);
  change.audio_network_adaptor = false;
  ASSERT_TRUE(channel_->SetOptions(change));
  EXPECT_EQ(std::nullopt, stream->config.audio_network_adaptor_config);
}

// A track source's PCM goes to the voice engine's audio transport for the
// stream's own voice engine channel, as the source gave it.
TEST_F(WebRtcVoiceMediaChannelTest, SourcePcmReachesTheVoiceEngineChannel) {
  webrtc::ScriptedAudioTransport transport;
  WebRtcAudioSendStream stream(7, &transport, 1, "cname", std::nullopt, {}, 32000, std::nullopt,
                               &call_, nullptr, encoders_.get());
  NullSource source;
  stream.SetSource(&source);
  ASSERT_EQ(&stream, source.sink);
  const std::vector<int16_t> block(960, 1234);  // 10 ms, 48 kHz stereo
  source.sink->OnData(block.data(), 16, 48000, 2, 480);
  const auto pushed = transport.pushed();
  ASSERT_EQ(1u, pushed.size());
  EXPECT_EQ(7, pushed[0].voe_channel);
  EXPECT_EQ(16, pushed[0].bits_per_sample);
  EXPECT_EQ(48000, pushed[0].sample_rate);
  EXPECT_EQ(2u, pushed[0].channels);
  EXPECT_EQ(480u, pushed[0].frames);
  EXPECT_EQ(1234, pushed[0].first_sample);
}

TEST_F(WebRtcVoiceMediaChannelTest, StatisticsRatesAndDeltas) {
  // The streams measure from their creation, on this clock.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(100000);
  ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
  ASSERT_TRUE(channel_->AddRecvStream(Stream(2)));
  FakeVoiceCall::SendStream* send = call_.SendStreamFor(1);
  FakeVoiceCall::ReceiveStream* recv = call_.ReceiveStreamFor(2);
  recv->stats.packets_lost = 10;
  recv->stats.rates[0] = 0.257f;
  recv->stats.base_rate = 0.968f;
  recv->stats.all_loss = 0.011f;
  recv->stats.statis_total_count = 250;
  recv->stats.downlink_total_delay_ms = 140;
  recv->stats.audio_loss_level = 2;
  send->stats.typing_noise_detected = true;
  VoiceMediaInfo info;
  ASSERT_TRUE(channel_->GetStats(&info));
  EXPECT_EQ(10, info.receivers[0].packets_lost_per_second);
  EXPECT_EQ(25, info.receivers[0].expand_rate);
  EXPECT_EQ(96, info.receivers[0].base_rate);
  EXPECT_EQ(1, info.receivers[0].all_loss);
  EXPECT_EQ(250, info.receivers[0].statis_total_count);
  EXPECT_EQ(140, info.receivers[0].all_audio_downlink_delay);
  EXPECT_EQ(2, info.receivers[0].audio_receive_quality);
  EXPECT_FALSE(info.senders[0].typing_noise_detected);

  clock.AdvanceTimeMillis(200);
  send->stats.bytes_sent += 5000;
  recv->stats.bytes_rcvd += 5000;
  recv->stats.packets_lost = 15;
  info.Clear();
  ASSERT_TRUE(channel_->GetStats(&info));
  EXPECT_EQ(200000, info.senders[0].bitrate_sent);
  EXPECT_EQ(-1, info.receivers[0].bitrate_rcvd);
  EXPECT_EQ(5, info.receivers[0].packets_lost_per_second);

  clock.AdvanceTimeMillis(501);
  recv->stats.bytes_rcvd += 501 * 8;  // 64 kbps
  info.Clear();
  ASSERT_TRUE(channel_->GetStats(&info));
  EXPECT_EQ(64000, info.receivers[0].bitrate_rcvd);
}

TEST_F(WebRtcVoiceMediaChannelTest, RemovingTheLastSendStreamStopsSending) {
  ASSERT_TRUE(channel_->AddRecvStream(Stream(2)));
  EXPECT_EQ(WebRtcVoiceMediaChannel::kDefaultReceiverReportsSsrc,
            call_.ReceiveStreamFor(2)->config.rtp.local_ssrc);
  ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
  EXPECT_EQ(1u, call_.ReceiveStreamFor(2)->config.rtp.local_ssrc);
  channel_->SetSend(true);
  ASSERT_TRUE(channel_->RemoveSendStream(1));
  NullSource source;
  ASSERT_TRUE(channel_->AddSendStream(Stream(3)));
  ASSERT_TRUE(channel_->SetAudioSend(3, true, nullptr, &source));
  EXPECT_FALSE(call_.SendStreamFor(3)->sending);
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(channel_->RemoveSendStream(9));
  EXPECT_TRUE(log.Contains("Try to remove stream with ssrc 9 which doesn't exist."));
}

// The channel's operations on its streams and parameters are trace events
// of the category "webrtc", each named after its operation.
TEST_F(WebRtcVoiceMediaChannelTest, OperationsAreTraceEvents) {
  ASSERT_TRUE(kVoiceChannelTraceHooks);
  kiv_test::RecordedTraceEvents events;
  AudioRecvParameters recv;
  recv.codecs.push_back(AudioCodec(111, "opus", 48000, 0, 2));
  ASSERT_TRUE(channel_->SetRecvParameters(recv));
  ASSERT_TRUE(channel_->SetSendParameters(OpusParameters()));
  ASSERT_TRUE(channel_->AddSendStream(Stream(1)));
  ASSERT_TRUE(channel_->AddRecvStream(Stream(2)));
  channel_->SetSend(true);
  channel_->SetPlayout(true);
  ASSERT_TRUE(channel_->RemoveRecvStream(2));
  ASSERT_TRUE(channel_->RemoveSendStream(1));
  const std::vector<std::string> texts = events.TextsNamed("WebRtcVoiceMediaChannel::");
  for (const char* name :
       {"WebRtcVoiceMediaChannel::SetRecvParameters", "WebRtcVoiceMediaChannel::SetSendParameters",
        "WebRtcVoiceMediaChannel::AddSendStream", "WebRtcVoiceMediaChannel::AddRecvStream",
        "WebRtcVoiceMediaChannel::SetSend", "WebRtcVoiceMediaChannel::ChangePlayout",
        "WebRtcVoiceMediaChannel::RemoveRecvStream", "WebRtcVoiceMediaChannel::RemoveSendStream"})
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), std::string("B webrtc ") + name))
        << name;
}

// The channel's birth and death lines are verbose: an info log of a call
// that opens and closes channels carries neither.
TEST_F(WebRtcVoiceMediaChannelTest, ConstructionAndDestructionLogVerbose) {
  for (const rtc::LoggingSeverity severity : {rtc::LS_VERBOSE, rtc::LS_INFO}) {
    kiv_test::CapturingLogSink log(severity);
    engine_.CreateChannel(&call_, MediaConfig(), AudioOptions()).reset();
    const int expected = severity == rtc::LS_VERBOSE ? 1 : 0;
    EXPECT_EQ(expected, log.CountExact("WebRtcVoiceMediaChannel::WebRtcVoiceMediaChannel"));
    EXPECT_EQ(expected, log.CountExact("WebRtcVoiceMediaChannel::~WebRtcVoiceMediaChannel"));
  }
}

}  // namespace
}  // namespace cricket
