/*
 * Exercises the audio receive stream over two kinds of channel. Most tests use the fixture's
 * scripted channel: they set fields of channel_, act through the stream, and check what the stream
 * reports or what reached the channel, the voice engine and a mixer that counts its sources. The
 * synchronisation test uses a real channel, feeds it RTP and RTCP bytes and pulls the playout by
 * hand. The loss-level window runs on the fixture's clock_, so a test can step to the exact
 * millisecond at which a value expires. Streams are local to each test and go before the fixture
 * members they point to.
 */
#include "webrtc/audio/audio_receive_stream.h"

#include <cmath>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/call_server_switches.h"
#include "webrtc/audio/audio_stream_test_fixture_for_test.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_received.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/voice_engine/channel_proxy.h"

namespace webrtc {
namespace {

constexpr uint32_t kRemoteSsrc = 4321;

// A mixer that counts its sources and may refuse them.
class CountingMixer : public AudioMixer {
 public:
  // A refused source is not counted, so sources holds accepted joins minus removals.
  bool AddSource(Source*) override {
    if (refuse) return false;
    ++sources;
    return true;
  }
  // Counts down without a check, so a removal with no matching join shows up as -1 instead of
  // going unnoticed.
  void RemoveSource(Source*) override { --sources; }
  void Mix(size_t, AudioFrame*) override {}
  void SetMixVolume(int) override {}
  bool HasOneRef() const override { return false; }
  bool refuse = false;
  int sources = 0;
};

class AudioReceiveStreamTest : public test::AudioStreamTest {
 protected:
  // Replaces the fixture's audio state with one that uses the counting mixer, so joins and leaves
  // made by a stream can be read from mixer_->sources.
  AudioReceiveStreamTest() : mixer_(new rtc::RefCountedObject<CountingMixer>()) {
    internal::AudioState::Config config;
    config.voice_engine = engine_;
    config.audio_mixer = mixer_;
    audio_state_ = nullptr;  // The engine takes one observer at a time.
    audio_state_ = internal::AudioState::Create(config);
  }

  // Builds a stream over the scripted channel. The decoder factory has to be the channel's own,
  // since the stream stops the process on a different one, and clock_ makes the test the only
  // source of time for the loss-level window.
  std::unique_ptr<internal::AudioReceiveStream> MakeStream() {
    webrtc::AudioReceiveStream::Config config;
    config.rtp.remote_ssrc = kRemoteSsrc;
    config.voe_channel_id = channel_id_;
    config.decoder_factory = channel_.decoder_factory;
    return std::make_unique<internal::AudioReceiveStream>(config, audio_state_.get(), Proxy(),
                                                          &receiver_controller_, context_, &clock_);
  }

  // The loss level after one statistics read with `percent` concealed.
  int LevelAfter(internal::AudioReceiveStream* stream, double percent) {
    // The smallest Q14 share at or above `percent`.
    channel_.network.expand_rate = static_cast<uint16_t>(std::ceil(percent / 100 * 16384));
    // The read itself feeds the loss history, so each call adds one sample at the current clock_
    // time. Rounding the share up matters for whole percents: 10 % of 16384 is 1638.4, and 1639
    // still truncates to 10 % where 1638 would truncate to 9 %.
    return stream->GetStats().audio_loss_level;
  }

  rtc::scoped_refptr<CountingMixer> mixer_;
  // Streams hold a pointer to this controller, so it has to outlive them.
  RtpStreamReceiverController receiver_controller_;
};

// Pins the upper edge of level 0 (10 is still 0, 11 is 1) and the lower edge of level 4 (50 is
// still 3, 51 is 4), with 20 and 35 as samples of levels 1 and 2.
TEST_F(AudioReceiveStreamTest, ConcealmentSharesMapToLossLevels) {
  const struct {
    double percent;
    int level;
  } cases[] = {{0, 0}, {10, 0}, {11, 1}, {20, 1}, {35, 2}, {50, 3}, {51, 4}, {100, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    // With a shared stream the windowed maximum would carry over: the clock does not move here, so
    // an earlier, larger share would hide a smaller one.
    auto stream = MakeStream();  // Each with a fresh history.
    EXPECT_EQ(c.level, LevelAfter(stream.get(), c.percent));
  }
}

// Samples are taken at 0 ms (60 %), 1500 ms (30 %), 3000 ms (15 %) and 5000 ms (0 %). A sample
// still counts at an age of exactly 5000 ms and is gone one millisecond later, so the 60 % ends at
// 5001 ms and the 30 % at 6501 ms.
TEST_F(AudioReceiveStreamTest, ABurstHoldsLevelFourForFiveSecondsThenTheLaterEstimatesFollow) {
  auto stream = MakeStream();
  EXPECT_EQ(4, LevelAfter(stream.get(), 60));
  clock_.AdvanceTimeMilliseconds(1500);
  EXPECT_EQ(4, LevelAfter(stream.get(), 30));
  clock_.AdvanceTimeMilliseconds(1500);
  EXPECT_EQ(4, LevelAfter(stream.get(), 15));
  clock_.AdvanceTimeMilliseconds(2000);
  EXPECT_EQ(4, LevelAfter(stream.get(), 0)) << "5000 ms: still in the window";
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(2, LevelAfter(stream.get(), 0)) << "the burst aged out, the 30 % follows";
  clock_.AdvanceTimeMilliseconds(1499);
  EXPECT_EQ(2, LevelAfter(stream.get(), 0)) << "the 30 % is 5000 ms old";
  clock_.AdvanceTimeMilliseconds(1);
  // The filter held the 30 % as its third estimate too, so the 15 % was
  // never kept.
  EXPECT_EQ(0, LevelAfter(stream.get(), 0));
}

TEST_F(AudioReceiveStreamTest, ARestartClearsTheLossHistory) {
  auto stream = MakeStream();
  stream->Start();
  EXPECT_EQ(4, LevelAfter(stream.get(), 60));
  stream->Stop();
  stream->Start();
  // The clock has not moved since the 60 % sample, so only a reset of the filter can bring the
  // level down to 0.
  EXPECT_EQ(0, LevelAfter(stream.get(), 0));
  stream->Stop();
}

TEST_F(AudioReceiveStreamTest, TheChannelHasTheCallsEventLogWhileTheStreamLives) {
  RtcEventLogNullImpl event_log;
  // Set before the stream is made, because the context is handed over in the constructor.
  context_.event_log = &event_log;
  auto stream = MakeStream();
  EXPECT_EQ(&event_log, channel_.event_log);
  // The log is a local of this test while the channel belongs to the fixture, so the stream has to
  // take the pointer back when it goes.
  stream.reset();
  EXPECT_EQ(nullptr, channel_.event_log);
}

TEST_F(AudioReceiveStreamTest, StartingTwiceJoinsTheMixerOnce) {
  auto stream = MakeStream();
  stream->Start();
  stream->Start();
  EXPECT_EQ(1, mixer_->sources);
  EXPECT_TRUE(base_->IsPlaying(channel_id_));
  stream->Stop();
  stream->Stop();
  // A second Stop that removed the source again would leave -1 here.
  EXPECT_EQ(0, mixer_->sources);
  EXPECT_FALSE(base_->IsPlaying(channel_id_));
}

TEST_F(AudioReceiveStreamTest, ARefusedSourceStopsPlayout) {
  auto stream = MakeStream();
  // Playout can start but the mixer says no, so the stream has to undo the playout it began and
  // count as stopped.
  mixer_->refuse = true;
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  stream->Start();
  EXPECT_EQ(1, log.CountExact("Failed to add source to mixer."));
  EXPECT_FALSE(base_->IsPlaying(channel_id_));
  stream->Stop();
  EXPECT_EQ(0, mixer_->sources) << "a stopped stream leaves nothing to remove";

  mixer_->refuse = false;
  stream->Start();
  EXPECT_EQ(1, mixer_->sources) << "a later start still works";
  stream.reset();
  EXPECT_EQ(0, mixer_->sources) << "destruction stops";
}

TEST_F(AudioReceiveStreamTest, WithoutAReceiveCodecOnlyTheSsrcIsReported) {
  auto stream = MakeStream();
  // The channel is given non-zero statistics and full concealment first, so the zeros expected
  // below show that the stream left them out, not that there was nothing to report.
  channel_.statistics.packetsReceived = 50;
  channel_.network.expand_rate = 16384;
  channel_.has_receive_codec = false;
  webrtc::AudioReceiveStream::Stats stats = stream->GetStats();
  EXPECT_EQ(kRemoteSsrc, stats.remote_ssrc);
  EXPECT_EQ(0u, stats.packets_rcvd);
  EXPECT_EQ(0, stats.audio_loss_level);
  EXPECT_EQ("", stats.codec_name);

  channel_.has_receive_codec = true;
  // 960 samples at 48 per millisecond make the 20 ms expected below.
  channel_.statistics.jitterSamples = 960;
  stats = stream->GetStats();
  EXPECT_EQ(50u, stats.packets_rcvd);
  EXPECT_EQ("opus", stats.codec_name);
  EXPECT_EQ(20u, stats.jitter_ms);
  EXPECT_EQ(4, stats.audio_loss_level);
}

// Fills a summary by hand and follows its values into the stats: kind_fraction[0] arrives as
// base_rate, kind_fraction[3] as recover_rate, and span as statis_total_count. The summary is set
// once and the stats are read twice.
TEST_F(AudioReceiveStreamTest, TheReceivedPacketSummaryIsReportedOncePerMaturedWindow) {
  auto stream = MakeStream();
  PacketTrackerSummary summary;
  summary.kind_fraction[0] = 0.9f;
  summary.kind_fraction[3] = 0.05f;
  summary.without_kind1 = 0.1f;
  summary.without_kind1_or_2 = 0.1f;
  summary.without_kind1_2_or_4 = 0.05f;
  summary.longest_kind1_interval_ms = 120;
  summary.shortest_kind1_interval_ms = 2;
  summary.span = 150;
  channel_.packet_summary = summary;
  webrtc::AudioReceiveStream::Stats stats = stream->GetStats();
  EXPECT_FLOAT_EQ(0.9f, stats.base_rate);
  EXPECT_FLOAT_EQ(0.0f, stats.retrans_rate);
  EXPECT_FLOAT_EQ(0.05f, stats.recover_rate);
  EXPECT_FLOAT_EQ(0.1f, stats.base_loss);
  EXPECT_FLOAT_EQ(0.1f, stats.after_retrans_loss);
  EXPECT_FLOAT_EQ(0.05f, stats.all_loss);
  EXPECT_EQ(120, stats.base_max_interval_ms);
  EXPECT_EQ(2, stats.base_min_interval_ms);
  EXPECT_EQ(150, stats.statis_total_count);

  // Nothing matured since: the next read reports no window.
  stats = stream->GetStats();
  EXPECT_FLOAT_EQ(0.0f, stats.base_rate);
  EXPECT_EQ(0, stats.statis_total_count);
}

// The stream over a real channel, driven as the A/V synchroniser drives it.
// The test pulls the playout itself: the device's playout, which starting
// the stream starts, is stopped so that nothing else pulls the channel.
class AudioReceiveStreamSyncTest : public AudioReceiveStreamTest {
 protected:
  // Uses a proxy to the real channel, so packets are parsed, buffered and decoded by it. PCMU is
  // mapped to payload type 0, the type that Deliver writes.
  std::unique_ptr<internal::AudioReceiveStream> MakeStreamOverTheChannel() {
    std::unique_ptr<voe::ChannelProxy> proxy = voe::ChannelProxy::ForChannel(engine_, channel_id_);
    webrtc::AudioReceiveStream::Config config;
    config.rtp.remote_ssrc = kRemoteSsrc;
    config.voe_channel_id = channel_id_;
    // Asked of the proxy before the proxy is moved into the stream below.
    config.decoder_factory = proxy->GetAudioDecoderFactory();
    config.decoder_map = {{0, AudioSdpFormat("PCMU", 8000, 1)}};
    return std::make_unique<internal::AudioReceiveStream>(
        config, audio_state_.get(), std::move(proxy), &receiver_controller_, context_, &clock_);
  }

  // A 20 ms PCMU packet of the remote SSRC.
  static void Deliver(internal::AudioReceiveStream* stream, uint16_t sequence_number,
                      uint32_t timestamp) {
    // A plain 12-byte RTP header: 0x80 is version 2 without padding, extension or CSRCs, and the
    // second byte is a clear marker bit with payload type 0. The multi-byte fields follow in
    // network byte order. At 8000 Hz the 160 payload bytes, one per sample, last 20 ms.
    std::vector<uint8_t> bytes = {0x80, 0, static_cast<uint8_t>(sequence_number >> 8),
                                  static_cast<uint8_t>(sequence_number),
                                  static_cast<uint8_t>(timestamp >> 24),
                                  static_cast<uint8_t>(timestamp >> 16),
                                  static_cast<uint8_t>(timestamp >> 8),
                                  static_cast<uint8_t>(timestamp),
                                  static_cast<uint8_t>(kRemoteSsrc >> 24),
                                  static_cast<uint8_t>(kRemoteSsrc >> 16),
                                  static_cast<uint8_t>(kRemoteSsrc >> 8),
                                  static_cast<uint8_t>(kRemoteSsrc)};
    bytes.resize(12 + 160, 0xff);  // mu-law silence
    rtp::ReceivedPacket packet;
    ASSERT_TRUE(packet.Parse(bytes.data(), bytes.size()));
    // Arrival time comes from the real clock and not from clock_, which is why the test compares
    // it with a time read from rtc::TimeMillis.
    packet.set_arrival_time_ms(rtc::TimeMillis());
    stream->OnRtpPacket(packet);
  }

  // The switches are process-wide, so the value is put back here, where it also happens after a
  // failed ASSERT has left the test early.
  ~AudioReceiveStreamSyncTest() override { GetCallServerSwitches().enable_avsync_opt = true; }
};

TEST_F(AudioReceiveStreamSyncTest, SyncInfoComesWithMediaAndTheSenderReport) {
  auto stream = MakeStreamOverTheChannel();
  stream->Start();
  ASSERT_EQ(0, base_->audio_device_module()->StopPlayout());
  EXPECT_EQ(kRemoteSsrc, stream->SyncId());
  EXPECT_FALSE(stream->GetSyncInfo()) << "nothing received";

  const int64_t before_ms = rtc::TimeMillis();
  // Packets 100 to 109 carry timestamps 16000 to 17440 in steps of 160, which is 200 ms of audio.
  for (uint16_t i = 0; i < 10; ++i) Deliver(stream.get(), 100 + i, 16000 + 160u * i);
  // Before a sender report the optimisation switch decides.
  GetCallServerSwitches().enable_avsync_opt = false;
  EXPECT_FALSE(stream->GetSyncInfo());
  GetCallServerSwitches().enable_avsync_opt = true;
  std::optional<SyncableStream::Info> info = stream->GetSyncInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(16000u + 160 * 9, info->latest_received_capture_timestamp);
  EXPECT_GE(info->latest_receive_time_ms, before_ms);
  EXPECT_EQ(0u, info->capture_time_ntp_secs);
  EXPECT_EQ(0u, info->capture_time_source_clock);

  rtcp::SenderReport report;
  report.SetSenderSsrc(kRemoteSsrc);
  // The fraction 0x80000000 is half a second. The RTP timestamp 16640 lies 640 samples, or 80 ms,
  // after the first packet.
  report.SetNtp(NtpTime(3000, 0x80000000u));
  report.SetRtpTimestamp(16640);
  const std::vector<uint8_t> rtcp = rtcp::BuildOne(report);
  ASSERT_TRUE(stream->DeliverRtcp(rtcp.data(), rtcp.size()));
  // With the switch off, info can now only come from the sender report just delivered.
  GetCallServerSwitches().enable_avsync_opt = false;
  info = stream->GetSyncInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(3000u, info->capture_time_ntp_secs);
  EXPECT_EQ(0x80000000u, info->capture_time_ntp_frac);
  EXPECT_EQ(16640u, info->capture_time_source_clock);

  // 100 ms of playout moves the played timestamp (read by the channel as
  // the next packet arrives) into the 200 ms that arrived; the current
  // delay is the channel's estimate.
  AudioFrame frame;
  for (int i = 0; i < 10; ++i) stream->GetAudioFrameWithInfo(16000, &frame);
  Deliver(stream.get(), 110, 16000 + 160 * 10);
  // The bounds say that playout has left the first packet's timestamp and has not reached 17600,
  // the timestamp of packet 110.
  EXPECT_GT(stream->PlayoutTimestamp(), 16000u);
  EXPECT_LT(stream->PlayoutTimestamp(), 16000u + 160 * 10);
  EXPECT_EQ(stream->GetStats().delay_estimate_ms,
            static_cast<uint32_t>(stream->GetSyncInfo()->current_delay_ms));
  stream->Stop();
}

// The synchroniser's delays and its playout reads reach the channel.
TEST_F(AudioReceiveStreamTest, TheSynchronisersDelaysAndPlayoutReadsReachTheChannel) {
  auto stream = MakeStream();
  channel_.playout_timestamp = 4242;
  EXPECT_EQ(4242u, stream->PlayoutTimestamp());
  stream->SetMinimumPlayoutDelay(120);
  stream->SetSyncDesiredDelay(80);
  // One element in each list means the delay arrived once, unchanged, and on the right one of the
  // two setters.
  EXPECT_EQ(std::vector<int>{120}, channel_.minimum_playout_delays);
  EXPECT_EQ(std::vector<int>{80}, channel_.sync_desired_delays);
  EXPECT_FALSE(stream->GetSyncInfo()) << "a channel without an RTP receiver has no info";
}

TEST(AudioReceiveStreamConfigTest, AnEmptySyncGroupIsNotPrinted) {
  webrtc::AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = 7;
  config.voe_channel_id = 3;
  EXPECT_EQ(
      "{rtp: {remote_ssrc: 7, local_ssrc: 0, transport_cc: off, nack: {rtp_history_ms: 0}, "
      "extensions: []}, rtcp_send_transport: null, voe_channel_id: 3}",
      config.ToString());
  // A group that is set is printed as the last field, just before the closing brace.
  config.sync_group = "av";
  EXPECT_NE(std::string::npos, config.ToString().find(", sync_group: av}"));
}

}  // namespace
}  // namespace webrtc
