// Two applications call each other in iLBC: the forwarding stand-in answers
// each publish with ILBC/8000 alone (an aiortc peer speaks no iLBC), so both
// send it and both receive it through the production services. alice pushes
// espeak-ng speech, bob a 1 kHz tone; each observer's recording is measured
// with call_audio_figures.py. The stand-in's capture of what each publisher
// sent it (in the clear) is read with tshark, and ffmpeg's iLBC decoder
// decodes those payloads beside our decoder's plain path (no enhancer, as
// ffmpeg runs none).
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/ilbc_reference/ilbc_reference.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sdp_lines.h"
#include "test/support/tshark_reader.h"

namespace kiv_test {
namespace {

// The static payload type of iLBC in our offers.
constexpr int kIlbcPayloadType = 102;
// Where the stand-in's capture puts itself (forwarding_standin.py --pcap).
constexpr char kStandinAddress[] = "10.0.255.1";

// One publisher's iLBC stream as the stand-in took it: its payloads in
// sequence order (each once), and the payload types and RTP timestamps seen.
struct PublishedStream {
  std::map<uint16_t, std::string> payloads;  // by sequence number
  std::vector<int> payload_types;
  std::vector<uint32_t> timestamps;
};

// The RTP the stand-in took from the publishers, by SSRC.
std::map<uint32_t, PublishedStream> PublishedRtp(const std::string& pcap) {
  std::map<uint32_t, PublishedStream> by_ssrc;
  for (const std::vector<std::string>& row :
       TsharkFieldTable(pcap, std::string("rtp && ip.dst == ") + kStandinAddress,
                        {"rtp.ssrc", "rtp.p_type", "rtp.seq", "rtp.timestamp", "rtp.payload"},
                        {"udp.port==5004,rtp"})) {
    if (row.size() < 5) continue;
    PublishedStream& stream = by_ssrc[static_cast<uint32_t>(strtoul(row[0].c_str(), nullptr, 0))];
    stream.payload_types.push_back(atoi(row[1].c_str()));
    stream.timestamps.push_back(static_cast<uint32_t>(strtoul(row[3].c_str(), nullptr, 10)));
    const std::vector<uint8_t> bytes = HexBytes(row[4]);
    stream.payloads[static_cast<uint16_t>(atoi(row[2].c_str()))] =
        std::string(bytes.begin(), bytes.end());
  }
  return by_ssrc;
}

// The payloads in sending order (the sequence numbers may wrap once in a
// call this short: what follows the largest gap comes first).
std::string FramesInOrder(const PublishedStream& stream) {
  std::vector<uint16_t> numbers;
  for (const auto& entry : stream.payloads) numbers.push_back(entry.first);
  size_t start = 0;
  int widest = 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int gap = static_cast<uint16_t>(numbers[i] - numbers[(i + numbers.size() - 1) % numbers.size()]);
    if (gap > widest) {
      widest = gap;
      start = i;
    }
  }
  std::string frames;
  for (size_t k = 0; k < numbers.size(); ++k)
    frames += stream.payloads.at(numbers[(start + k) % numbers.size()]);
  return frames;
}

// The SSRC of the audio a publish offer sends (the first "a=ssrc:" line).
uint32_t OfferedSsrc(const std::string& offer) {
  const std::vector<std::string> ssrcs = SdpAttributeValues(offer, "ssrc");
  return ssrcs.empty() ? 0 : static_cast<uint32_t>(strtoul(ssrcs[0].c_str(), nullptr, 10));
}

TEST(TwoApplicationsTalkIlbcTest, BothSendAndHearIlbcAndFfmpegDecodesWhatTheySent) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_ilbc_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.audio_answer = "ILBC/8000";
  options.local_configuration = MeasuredAudioConfiguration();
  options.standin_pcap = material.File("standin.pcap");
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ASSERT_TRUE(call.PushAndRecord(speech, tone)) << call.error();

  // What each observer heard of the other.
  const Json::Value heard_tone = call.Figures(TwoApplicationCall::kAlice, 1000);
  const Json::Value heard_speech = call.Figures(TwoApplicationCall::kBob);
  ASSERT_TRUE(heard_tone.isObject() && heard_speech.isObject()) << call.error();
  printf("in iLBC: alice hears bob's tone: %s\nbob hears alice's speech: %s\n",
         heard_tone.toStyledString().c_str(), heard_speech.toStyledString().c_str());
  EXPECT_NEAR(0.0, heard_tone["level_db"].asDouble(), 2.0);
  EXPECT_NEAR(1000.0, heard_tone["frequency_hz"].asDouble(), 1.0);
  EXPECT_GE(heard_tone["tone_present"].asDouble(), 0.95);
  EXPECT_EQ(0, heard_tone["gaps"].asInt());
  EXPECT_NEAR(0.0, heard_speech["level_db"].asDouble(), 3.0);
  EXPECT_GE(heard_speech["envelope_corr"].asDouble(), 0.85);
  EXPECT_GT(heard_speech["delay_ms"].asDouble(), 0.0);
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();

  // Both offered iLBC beside their other formats; the answer left it alone.
  const std::map<uint32_t, PublishedStream> published = PublishedRtp(options.standin_pcap);
  for (TwoApplicationCall::Name name : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
    const char* who = name == TwoApplicationCall::kAlice ? "alice" : "bob";
    SCOPED_TRACE(who);
    const std::string offer = call.PublishOffer(name);
    const std::vector<std::string> rtpmaps = SdpAttributeValues(offer, "rtpmap");
    EXPECT_NE(rtpmaps.end(), std::find(rtpmaps.begin(), rtpmaps.end(),
                                       std::to_string(kIlbcPayloadType) + " ILBC/8000"));
    EXPECT_GT(rtpmaps.size(), 1u);
    const auto stream = published.find(OfferedSsrc(offer));
    ASSERT_NE(published.end(), stream) << "no RTP of " << who << " reached the stand-in";
    const PublishedStream& sent = stream->second;
    // 30 ms packets (the encoder's frame without a "ptime"), all iLBC,
    // covering the material and more.
    ASSERT_GT(sent.payloads.size(), static_cast<size_t>(kCallMaterialSeconds * 1000 / 30));
    for (int type : sent.payload_types) ASSERT_EQ(kIlbcPayloadType, type);
    for (const auto& entry : sent.payloads) ASSERT_EQ(50u, entry.second.size()) << entry.first;
    EXPECT_EQ(0, std::count_if(sent.timestamps.begin(), sent.timestamps.end(), [&](uint32_t t) {
                return (t - sent.timestamps[0]) % 240 != 0;
              })) << "packets off the 30 ms grid";

    const std::string frames = FramesInOrder(sent);
    std::string error;
    const std::vector<int16_t> theirs = FfmpegIlbcDecode(30, frames, &error);
    ASSERT_EQ("", error);
    const std::vector<int16_t> ours = IlbcDecodeFrames(30, frames, false);
    ASSERT_EQ(frames.size() / 50 * 240, ours.size());
    ASSERT_EQ(ours.size(), theirs.size());
    const int lag = IlbcBestLag(ours, theirs);
    const double between = IlbcSegmentalSnrDb(ours, theirs, lag, ours);
    printf("%s sent %zu iLBC packets: ffmpeg's decoding against ours %.1f dB (lag %d)\n", who,
           sent.payloads.size(), between, lag);
    EXPECT_EQ(0, lag);
    EXPECT_GE(between, 20.0);
  }
  // What the stand-in forwarded to the subscribers was iLBC alone, as much
  // as both published.
  std::map<int, size_t> forwarded;
  for (const std::vector<std::string>& row :
       TsharkFieldTable(options.standin_pcap, std::string("rtp && ip.src == ") + kStandinAddress,
                        {"rtp.p_type"}, {"udp.port==5004,rtp"})) {
    if (!row.empty()) ++forwarded[atoi(row[0].c_str())];
  }
  EXPECT_EQ(1u, forwarded.size());
  size_t sent = 0;
  for (const auto& stream : published) sent += stream.second.payloads.size();
  EXPECT_GE(forwarded[kIlbcPayloadType], sent * 9 / 10);
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
}

}  // namespace
}  // namespace kiv_test
