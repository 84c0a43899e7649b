// Our DTMF tones measured (a single-bin DFT per frequency, as a Goertzel
// filter does) and named by multimon-ng after sox resamples them, alone and
// as NetEq plays telephone-event packets; and GStreamer's rtpdtmfsrc
// payloads parsed and merged per event.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/neteq_interop/gst_fixture.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_buffer.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_generator.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/test/packet_schedule.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr int kRates[] = {8000, 16000, 32000, 48000};
// Indexed by event number, low tone then high tone, in step with kNames: entry 11 is {941, 1477}
// and its name is '#'.
constexpr int kFrequencies[16][2] = {
    {941, 1336}, {697, 1209}, {697, 1336}, {697, 1477}, {770, 1209}, {770, 1336},
    {770, 1477}, {852, 1209}, {852, 1336}, {852, 1477}, {941, 1209}, {941, 1477},
    {697, 1633}, {770, 1633}, {852, 1633}, {941, 1633}};
constexpr char kNames[] = "0123456789*#ABCD";

// Builds the tone in 10 ms blocks, so `ms` is cut down to a multiple of 10: 200 ms at 8000 Hz is
// 20 blocks of 80 samples, 1600 in all.
std::vector<int16_t> Tone(int rate, int event, int attenuation, int ms) {
  // One generator serves all the blocks, so the tone runs on across their edges instead of
  // starting afresh every 10 ms.
  DtmfToneGenerator generator;
  EXPECT_EQ(0, generator.Init(rate, event, attenuation));
  AudioMultiVector out(1);
  const size_t block = rate / 100;
  std::vector<int16_t> samples;
  for (int i = 0; i < ms / 10; ++i) {
    out.Clear();
    EXPECT_EQ(static_cast<int>(block), generator.Generate(block, &out));
    for (size_t k = 0; k < block; ++k) samples.push_back(out[0][k]);
  }
  return samples;
}

// The frequency of the strongest single-bin response within 3 % of `near_hz`.
double PeakFrequency(const std::vector<int16_t>& x, int rate, double near_hz) {
  // Amplitudes are not negative, so -1 lets the first candidate win and best_hz is set even for
  // silence.
  double best_hz = 0, best = -1;
  // Steps of 1 Hz are finer than the 5 Hz or so that 200 ms of audio resolves. The 3 % window is
  // wider than the 1 % the test tolerates, so a tone that is off shows as off, yet it stops short
  // of the neighbouring DTMF tones, which lie about 10 % away.
  for (double f = near_hz * 0.97; f <= near_hz * 1.03; f += 1.0) {
    const double a = kiv_test::ToneAmplitude(x.data(), x.size(), rate, f);
    if (a > best) {
      best = a;
      best_hz = f;
    }
  }
  return best_hz;
}

double Db(double a, double b) {
  // The arguments are amplitudes, not powers, hence 20 and not 10: a ratio of 1.41 is 3 dB, and
  // one of 3.16 is 10 dB.
  return 20 * std::log10(a / b);
}

TEST(DtmfToneMeasureTest, FrequenciesLevelsAndAttenuationOfEveryEventAtEveryRate) {
  for (int rate : kRates) {
    for (int event = 0; event < 16; ++event) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, event " + kNames[event]);
      const std::vector<int16_t> tone = Tone(rate, event, 10, 200);
      const double low_hz = kFrequencies[event][0], high_hz = kFrequencies[event][1];
      // Levels are read at the peaks found: the Q14 coefficients move a tone
      // by a fraction of a percent, which a 200 ms bin at the nominal
      // frequency would count as level.
      const double low_peak_hz = PeakFrequency(tone, rate, low_hz);
      const double high_peak_hz = PeakFrequency(tone, rate, high_hz);
      EXPECT_NEAR(low_hz, low_peak_hz, low_hz * 0.01);
      EXPECT_NEAR(high_hz, high_peak_hz, high_hz * 0.01);
      const double low = kiv_test::ToneAmplitude(tone.data(), tone.size(), rate, low_peak_hz);
      const double high = kiv_test::ToneAmplitude(tone.data(), tone.size(), rate, high_peak_hz);
      // The high tone of the pair is expected 3 dB above the low one, at every rate.
      EXPECT_NEAR(3.0, Db(high, low), 0.5);
      // Attenuations 0, 10 and 20 are in dB, so each step should change the level by 10 dB. Both
      // extra tones are read at the peak already found for attenuation 10, since attenuation
      // changes the level and not the frequency.
      const std::vector<int16_t> loud = Tone(rate, event, 0, 200);
      const std::vector<int16_t> quiet = Tone(rate, event, 20, 200);
      const double loud_high =
          kiv_test::ToneAmplitude(loud.data(), loud.size(), rate, high_peak_hz);
      const double quiet_high =
          kiv_test::ToneAmplitude(quiet.data(), quiet.size(), rate, high_peak_hz);
      EXPECT_NEAR(10.0, Db(loud_high, high), 0.5);
      EXPECT_NEAR(10.0, Db(high, quiet_high), 0.5);
    }
  }
}

// Gives back stdout and stderr as one text and drops the exit status, so callers judge a run by
// what it printed.
std::string RunTool(const std::vector<std::string>& argv) {
  kiv_test::ChildProcess child(argv, /*merge_stderr=*/true);
  // Read before waiting: a child that fills its output pipe blocks until someone reads it, and
  // would then not exit.
  const std::string out = child.ReadAll(30000);
  child.Wait(30000);
  return out;
}

// What multimon-ng hears in mono 16-bit audio at `rate` (sox takes it to
// the 22050 Hz multimon-ng reads).
std::string MultimonHears(const std::vector<int16_t>& audio, int rate, const kiv_test::ScopedTempDir& dir) {
  // The names are fixed, so each call with the same `dir` overwrites the files of the call before.
  const std::string in = dir.File("heard.raw"), out = dir.File("heard22050.raw");
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before sox opens it. The size is in bytes, two per sample.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(audio.data()), audio.size() * 2);
  // Raw audio has no header, so rate, encoding, width and channel count must all be told to sox.
  RunTool({"sox", "-t", "raw", "-r", std::to_string(rate), "-e", "signed", "-b", "16", "-c", "1", in, "-t",
           "raw", "-r", "22050", out});
  return RunTool({"multimon-ng", "-q", "-a", "DTMF", "-t", "raw", out});
}

TEST(DtmfMultimonTest, MultimonNamesOurTonesAfterSoxResamples) {
  // The shell prints the path of sox only when multimon-ng was found first, so seeing "sox" means
  // that both are there.
  if (RunTool({"/bin/sh", "-c", "command -v multimon-ng && command -v sox"}).find("sox") ==
      std::string::npos)
    GTEST_SKIP() << "multimon-ng or sox is not installed";
  kiv_test::ScopedTempDir dir;
  for (int rate : kRates) {
    for (int event : {1, 5, 11, 0}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, event " + kNames[event]);
      std::vector<int16_t> audio(rate / 10, 0);  // 100 ms of silence around it.
      const std::vector<int16_t> tone = Tone(rate, event, 10, 200);
      audio.insert(audio.end(), tone.begin(), tone.end());
      audio.insert(audio.end(), rate / 10, 0);
      const std::string heard = MultimonHears(audio, rate, dir);
      EXPECT_NE(std::string::npos, heard.find(std::string("DTMF: ") + kNames[event])) << heard;
      // Each decoded digit is printed as a "DTMF: x" line with one colon, so counting colons
      // counts digits, wrong or repeated ones included.
      EXPECT_EQ(1, std::count(heard.begin(), heard.end(), ':')) << heard;  // One digit, once.
    }
  }
}

TEST(DtmfMultimonTest, MultimonNamesTheEventsNetEqPlaysFromTelephoneEventPackets) {
  if (RunTool({"/bin/sh", "-c", "command -v multimon-ng && command -v sox"}).find("sox") ==
      std::string::npos)
    GTEST_SKIP() << "multimon-ng or sox is not installed";
  // 3 s of PCMU silence every 20 ms, and four 200 ms key presses 500 ms
  // apart as RFC 4733 packets: an update every 50 ms, the end sent 3 times.
  constexpr int64_t kStartMs = 1000000;
  constexpr uint8_t kEventPt = 101;
  std::vector<test::ScheduledPacket> packets;
  uint16_t seq = 0;
  for (int i = 0; i < 150; ++i) {
    test::ScheduledPacket p;
    p.arrival_ms = kStartMs + 20 * (i + 1);
    // Numbers follow the order of building, not of arrival: audio takes 0 to 149 and the events
    // 150 to 173.
    p.sequence_number = seq++;
    // 160 samples are 20 ms at 8 kHz.
    p.timestamp = 160u * i;
    p.payload.assign(160, 0xFF);  // mu-law silence.
    p.ssrc = 7;
    packets.push_back(p);
  }
  const int kEvents[] = {1, 5, 11, 0};
  for (int e = 0; e < 4; ++e) {
    const int64_t start_ms = 500 + 500 * e;
    // Updates 1 to 3 arrive 50, 100 and 150 ms after the key goes down with durations 400, 800 and
    // 1200. Updates 4 to 6 are the end packets, all with duration 1600 (200 ms), at 200, 210 and
    // 220 ms.
    for (int update = 1; update <= 6; ++update) {
      const bool end = update >= 4;
      const int duration = end ? 1600 : 400 * update;
      test::ScheduledPacket p;
      p.arrival_ms = kStartMs + start_ms + (end ? 200 + 10 * (update - 4) : 50 * update);
      p.sequence_number = seq++;
      // All six packets of a press carry the timestamp of its start, which marks them as one
      // event; only the duration grows. The press at 500 ms has 4000.
      p.timestamp = static_cast<uint32_t>(start_ms * 8);
      p.payload_type = kEventPt;
      p.marker = update == 1;
      p.ssrc = 7;
      // Event number, end bit with volume 10, then the duration in big-endian order: an end packet
      // for event 1 is 01 8A 06 40, as 1600 is 0x0640.
      p.payload = {static_cast<uint8_t>(kEvents[e]), static_cast<uint8_t>((end ? 0x80 : 0) | 10),
                   static_cast<uint8_t>(duration >> 8), static_cast<uint8_t>(duration & 0xFF)};
      packets.push_back(p);
    }
  }
  // Audio and event packets can arrive in the same millisecond, as at 600 ms; a stable sort then
  // keeps the audio first, so the run is repeatable.
  std::stable_sort(packets.begin(), packets.end(),
                   [](const test::ScheduledPacket& a, const test::ScheduledPacket& b) {
                     return a.arrival_ms < b.arrival_ms;
                   });
  rtc::ScopedFakeClock clock;
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEq> neteq = NetEq::Create(config, CreateAudioDecoderFactory());
  ASSERT_EQ(0, neteq->RegisterPayloadType(AudioDecoderKind::kPcmU, "pcmu", 0));
  ASSERT_EQ(0, neteq->RegisterPayloadType(AudioDecoderKind::kAvt, "telephone-event", kEventPt));
  // 3500 ms reaches past the last audio packet, which arrives at 3000 ms.
  const test::ScheduleOutcome outcome = test::RunSchedule(neteq.get(), packets, kStartMs, 3500, &clock);
  EXPECT_EQ(0, outcome.failed_pulls);
  EXPECT_EQ(0, outcome.insert_failures);
  kiv_test::ScopedTempDir dir;
  const std::string heard = MultimonHears(outcome.audio, 8000, dir);
  // The whole output is compared, so a digit that is missed, split in two or out of order fails.
  // Event 11 reads as '#'.
  EXPECT_EQ("DTMF: 1\nDTMF: 5\nDTMF: #\nDTMF: 0\n", heard);
}

TEST(DtmfGstreamerTest, RtpdtmfsrcPayloadsParseToItsEventsMergedPerEvent) {
  const std::vector<std::vector<uint8_t>> packets = test::GstRtpPackets({"dtmf", "1,5,11"});
  ASSERT_GE(packets.size(), 15u) << "GStreamer's rtpdtmfsrc did not run";
  DtmfBuffer buffer(8000);
  int end_packets = 0;
  std::map<int, int> longest;  // Per event, the longest duration sent.
  for (const auto& packet : packets) {
    // 12 bytes of RTP header and 4 of event payload.
    ASSERT_GE(packet.size(), 16u);
    ASSERT_EQ(101, packet[1] & 0x7F);
    // Each byte is widened to uint32_t before the shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    const uint32_t timestamp =
        uint32_t{packet[4]} << 24 | uint32_t{packet[5]} << 16 | uint32_t{packet[6]} << 8 | packet[7];
    DtmfBuffer::DtmfEvent event;
    ASSERT_EQ(DtmfBuffer::kOK,
              DtmfBuffer::ParseEvent(timestamp, packet.data() + 12, packet.size() - 12, &event));
    EXPECT_EQ(10, event.volume);
    if (event.end_bit) ++end_packets;
    // A new key starts at 0. Event numbers can serve as keys because the three pressed keys
    // differ.
    longest[event.event_no] = std::max(longest[event.event_no], event.duration);
    // Updates of one press are merged on insertion, which is why 15 or more packets must leave
    // just 3 events.
    ASSERT_EQ(DtmfBuffer::kOK, buffer.InsertEvent(event));
  }
  EXPECT_GE(end_packets, 3);
  ASSERT_EQ(3u, buffer.Length());
  // Each event once, in order, ended, as long as its longest packet said.
  std::vector<int> events;
  DtmfBuffer::DtmfEvent event;
  // Each pass takes the earliest event left, checks it and then removes it, so the buffer empties
  // in playing order.
  while (!buffer.Empty()) {
    uint32_t probe = 0;
    // Find the first event's start: walk forward until one plays.
    for (const auto& packet : packets) {
      const uint32_t ts = uint32_t{packet[4]} << 24 | uint32_t{packet[5]} << 16 |
                          uint32_t{packet[6]} << 8 | packet[7];
      // The search restarts at the first packet each time: timestamps of events already removed
      // find nothing, so the first hit is the next event's start.
      if (buffer.GetEvent(ts, &event)) {
        probe = ts;
        break;
      }
    }
    // Without a hit nothing would be removed and the outer loop would not end.
    ASSERT_NE(0u, probe);
    EXPECT_TRUE(event.end_bit);
    EXPECT_EQ(longest[event.event_no], event.duration);
    EXPECT_GE(event.duration, 1600);  // Pressed 200 ms.
    events.push_back(event.event_no);
    // Play past its end so it is removed.
    buffer.GetEvent(event.timestamp + event.duration, nullptr);
  }
  EXPECT_EQ((std::vector<int>{1, 5, 11}), events);
}

}  // namespace
}  // namespace webrtc
