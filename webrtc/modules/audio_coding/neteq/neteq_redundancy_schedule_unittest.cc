// Redundancy over packet schedules with 10 % single losses: RFC 2198 RED
// (a copy of the previous PCMU payload) and Opus in-band FEC made by
// opusenc, each against the same losses without it.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"
#include "webrtc/modules/audio_coding/codecs/opus/test/ogg_opus_file.h"
#include "webrtc/modules/audio_coding/neteq/test/packet_schedule.h"
#include "webrtc/modules/audio_coding/neteq/test/schedule_streams.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

using test::ScheduledPacket;
// Packet arrivals, the runs and the callback's one-second mark are all counted from this start, so
// they must share it.
constexpr int64_t kStartMs = test::kScheduleStartMs;
constexpr int64_t kRunMs = 12000;

// The seed is fixed, so the runs that are compared go through identical impairment settings.
// Losses stay single because redundancy of distance one restores a packet only when the packet
// right after it arrives.
std::vector<ScheduledPacket> SingleLosses(const std::vector<ScheduledPacket>& clean) {
  test::Impairments impairments;
  impairments.loss = 0.1;
  impairments.single_losses = true;
  impairments.seed = 9;
  return test::Impair(clean, impairments);
}

// The statistics of the run after its first second.
NetEqNetworkStatistics StatisticsAfterFirstSecond(NetEq* neteq, const std::vector<ScheduledPacket>& packets) {
  // Each call has its own fake clock, so the second run of a comparison does not inherit time from
  // the first.
  rtc::ScopedFakeClock clock;
  NetEqNetworkStatistics stats;
  const test::ScheduleOutcome outcome =
      test::RunSchedule(neteq, packets, kStartMs, kRunMs, &clock, [&](int64_t t, const AudioFrame&) {
        // The reading taken here is overwritten after the run. It is made for its side effect,
        // which keeps the start-up phase out of the returned rates.
        if (t == kStartMs + 1000)
          neteq->NetworkStatistics(&stats);  // The rates restart here.
      });
  // These are EXPECT and not ASSERT because the function returns a value, and gtest's fatal
  // assertions need a void function.
  EXPECT_EQ(0, outcome.failed_pulls);
  EXPECT_EQ(0, outcome.insert_failures);
  neteq->NetworkStatistics(&stats);
  return stats;
}

// The PCMU schedule as RFC 2198 payloads on PT 127: each packet carries the
// previous payload (4-byte block header, timestamp offset 160) before its own.
std::vector<ScheduledPacket> WithRedOfDistanceOne(const std::vector<ScheduledPacket>& pcmu) {
  // Starting from a copy keeps arrival time, sequence number, timestamp and SSRC as they were.
  // Only the payload and its type are replaced below.
  std::vector<ScheduledPacket> red = pcmu;
  for (size_t i = 0; i < red.size(); ++i) {
    std::vector<uint8_t> payload;
    // The first packet has no predecessor, so it carries just the one-byte header and its own
    // payload.
    if (i > 0) {
      const std::vector<uint8_t>& previous = pcmu[i - 1].payload;
      // Unsigned subtraction keeps the offset right even when the timestamp wraps between the two
      // packets.
      const uint32_t offset = pcmu[i].timestamp - pcmu[i - 1].timestamp;
      const size_t length = previous.size();
      // The header packs a set top bit with the 7-bit type, then a 14-bit offset and a 10-bit
      // length. For type 0, offset 160 and length 160 the bytes are 0x80, 160 >> 6 = 2, 32 << 2 =
      // 0x80 and 0xA0. A payload above 1023 bytes would spill into the offset bits.
      payload = {static_cast<uint8_t>(0x80 | pcmu[i - 1].payload_type), static_cast<uint8_t>(offset >> 6),
                 static_cast<uint8_t>((offset & 0x3F) << 2 | length >> 8), static_cast<uint8_t>(length & 0xFF)};
    }
    // The header of the last block is the bare type with its top bit clear. It has no length, as
    // that block takes what is left of the packet.
    payload.push_back(pcmu[i].payload_type);
    // Block data must follow in the order of the headers: the older copy first, then the packet's
    // own audio.
    if (i > 0)
      payload.insert(payload.end(), pcmu[i - 1].payload.begin(), pcmu[i - 1].payload.end());
    payload.insert(payload.end(), pcmu[i].payload.begin(), pcmu[i].payload.end());
    red[i].payload = std::move(payload);
    // This has to match the type that the test registers for RED, or the packets would not be
    // recognised.
    red[i].payload_type = 127;
  }
  return red;
}

// RED is built before the losses are applied, so a dropped packet takes along the copy it carried.
// That copy is of a packet which did arrive, since no two losses are adjacent.
TEST(NetEqRedundancyScheduleTest, RedOfDistanceOneCutsTheConcealmentOfSingleLosses) {
  const auto pcmu = test::ToneSchedule(test::kPcmu, kRunMs / 1000.0);
  std::unique_ptr<NetEq> plain = test::MakeScheduleNetEq(test::kPcmu);
  const NetEqNetworkStatistics without = StatisticsAfterFirstSecond(plain.get(), SingleLosses(pcmu));
  // A second instance is used so that no delay history or statistics carry over from the plain
  // run.
  std::unique_ptr<NetEq> with_red = test::MakeScheduleNetEq(test::kPcmu);
  ASSERT_EQ(0, with_red->RegisterPayloadType(AudioDecoderKind::kRed, "red", 127));
  const NetEqNetworkStatistics with =
      StatisticsAfterFirstSecond(with_red.get(), SingleLosses(WithRedOfDistanceOne(pcmu)));
  // Rates are fractions of 16384, so the bound of 327 is about 2 %, far below the loss applied. It
  // proves that the plain run really concealed something.
  EXPECT_GT(without.speech_expand_rate, 16384 / 50);  // About one packet in ten concealed.
  // Multiplying instead of dividing keeps the comparison exact in integers: concealment must fall
  // below a third.
  EXPECT_LT(3 * with.speech_expand_rate, without.speech_expand_rate)
      << "with RED " << with.speech_expand_rate << ", without " << without.speech_expand_rate;
}

std::string RunTool(const std::vector<std::string>& argv, int* status) {
  kiv_test::ChildProcess tool(argv, true);
  // The output is drained before the wait, because a child blocked on a full pipe would never
  // exit.
  const std::string out = tool.ReadAll(60000);
  *status = tool.Wait(60000);
  return out;
}

// 20 ms Opus packets of speech, encoded by opusenc from 16 kHz; with
// `fec` the encoder expects 20 % loss and adds in-band FEC
// (OPUS_SET_INBAND_FEC_REQUEST is 4012).
std::vector<kiv_test::OpusPacket> OpusencSpeech(const kiv_test::ScopedTempDir& dir, bool fec) {
  kiv_test::WavAudio speech;
  speech.sample_rate = 16000;
  speech.channels = 1;
  const std::vector<int16_t> sentence = kiv_test::EspeakSpeech(
      16000, "The quick brown fox jumps over the lazy dog while seven voices count slowly to twenty");
  EXPECT_FALSE(sentence.empty());
  while (speech.samples.size() < static_cast<size_t>(16 * kRunMs))
    speech.samples.insert(speech.samples.end(), sentence.begin(), sentence.end());
  // The two encodings get different names so that they can share a directory. The WAV file is
  // simply written again by the second call.
  const std::string wav = dir.File("speech.wav"), opus = dir.File(fec ? "fec.opus" : "plain.opus");
  EXPECT_TRUE(kiv_test::WriteWavFile(wav, speech));
  std::vector<std::string> argv = {"opusenc", "--quiet", "--bitrate", "24", "--framesize", "20"};
  if (fec)
    argv.insert(argv.end(), {"--expect-loss", "20", "--set-ctl-int", "4012=1"});
  argv.insert(argv.end(), {wav, opus});
  int status = -1;
  const std::string said = RunTool(argv, &status);
  // The tool's own output goes into the failure message, which is the quickest way to see why it
  // refused to encode.
  EXPECT_EQ(0, status) << said;
  kiv_test::OggOpusStream stream;
  EXPECT_TRUE(kiv_test::ReadOggOpus(opus, &stream));
  return stream.packets;
}

std::vector<ScheduledPacket> OpusSchedule(const std::vector<kiv_test::OpusPacket>& payloads,
                                          const test::ScheduleCodec& codec) {
  // The step is 320 at 16 kHz and 960 at 48 kHz, so one set of payloads can be scheduled at either
  // clock rate.
  const uint32_t step = static_cast<uint32_t>(codec.inst.plfreq / 50);  // 20 ms at the PT's clock.
  std::vector<ScheduledPacket> packets;
  for (size_t i = 0; i < payloads.size(); ++i) {
    ScheduledPacket p;
    // Packet 0 arrives at 20 ms, when the audio it holds would have been captured in full, packet
    // 1 at 40 ms, and so on.
    p.arrival_ms = kStartMs + 20 * static_cast<int64_t>(i + 1);
    p.sequence_number = static_cast<uint16_t>(100 + i);
    p.timestamp = 5000 + step * static_cast<uint32_t>(i);
    p.payload_type = static_cast<uint8_t>(codec.inst.pltype);
    p.ssrc = 0x1234;
    p.payload = payloads[i];
    packets.push_back(std::move(p));
  }
  return packets;
}

TEST(NetEqRedundancyScheduleTest, OpusencInBandFecCutsTheConcealmentAtBothDecoderRates) {
  kiv_test::ScopedTempDir dir;
  const auto plain_payloads = OpusencSpeech(dir, false);
  const auto fec_payloads = OpusencSpeech(dir, true);
  // The run needs more than 12000 / 20 = 600 packets, or its tail would be concealment caused by a
  // stream that ended.
  ASSERT_GT(plain_payloads.size(), static_cast<size_t>(kRunMs / 20));
  int with_fec = 0, plain_with_fec = 0;
  // Comparing with 1 adds one per packet that has FEC and keeps other return values out of the
  // sum.
  for (const auto& p : fec_payloads)
    with_fec += WebRtcOpus_PacketHasFec(p.data(), p.size()) == 1;
  for (const auto& p : plain_payloads)
    plain_with_fec += WebRtcOpus_PacketHasFec(p.data(), p.size()) == 1;
  EXPECT_GT(with_fec, static_cast<int>(fec_payloads.size()) / 2);
  // The control stream must be free of FEC, or the comparison below would measure nothing.
  EXPECT_EQ(0, plain_with_fec);
  // The payloads are encoded once and reused, so the two passes differ in the codec entry and its
  // timestamp step, not in the speech.
  for (const test::ScheduleCodec& codec : {test::kOpus16, test::kOpus48}) {
    SCOPED_TRACE(codec.label);
    std::unique_ptr<NetEq> plain = test::MakeScheduleNetEq(codec);
    const NetEqNetworkStatistics without =
        StatisticsAfterFirstSecond(plain.get(), SingleLosses(OpusSchedule(plain_payloads, codec)));
    std::unique_ptr<NetEq> fec = test::MakeScheduleNetEq(codec);
    const NetEqNetworkStatistics with =
        StatisticsAfterFirstSecond(fec.get(), SingleLosses(OpusSchedule(fec_payloads, codec)));
    EXPECT_GT(without.speech_expand_rate, 0);
    EXPECT_EQ(0, without.secondary_decoded_rate);
    EXPECT_LT(3 * with.speech_expand_rate, without.speech_expand_rate)
        << "with FEC " << with.speech_expand_rate << ", without " << without.speech_expand_rate;
    // A nonzero secondary rate ties the gain to decoded FEC data; lower concealment alone could
    // have another cause.
    EXPECT_GT(with.secondary_decoded_rate, 0);
  }
}

}  // namespace
}  // namespace webrtc
