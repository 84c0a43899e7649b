#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCHEDULE_STREAMS_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCHEDULE_STREAMS_H_

#include <string.h>
#include <strings.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_coding/acm2/audio_decoder_kind.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/test/packet_schedule.h"

namespace webrtc {
namespace test {

// Schedules start here on the fake clock (ms).
constexpr int64_t kScheduleStartMs = 1000000;

inline CodecInst MakeCodecInst(int pltype, const char* name, int plfreq, int pacsize, size_t channels, int rate) {
  CodecInst inst = {pltype, "", plfreq, pacsize, channels, rate};
  strncpy(inst.plname, name, sizeof(inst.plname) - 1);
  return inst;
}

// The three streams the schedules run: PCMU 20 ms, Opus 16 kHz 40 ms on
// PT 120, Opus 48 kHz 20 ms on PT 121.
struct ScheduleCodec {
  const char* label;
  CodecInst inst;
  AudioDecoderKind kind;
  int packet_ms;
};
const ScheduleCodec kPcmu = {"PCMU", MakeCodecInst(0, "PCMU", 8000, 160, 1, 64000), AudioDecoderKind::kPcmU, 20};
const ScheduleCodec kOpus16 = {"opus16", MakeCodecInst(120, "opus", 16000, 640, 1, 16000),
                               AudioDecoderKind::kOpus16kHz, 40};
const ScheduleCodec kOpus48 = {"opus48", MakeCodecInst(121, "opus", 48000, 960, 1, 64000), AudioDecoderKind::kOpus,
                               20};

inline std::unique_ptr<AudioEncoder> MakeScheduleEncoder(const ScheduleCodec& codec) {
  if (strcasecmp(codec.inst.plname, "opus") == 0)
    return std::make_unique<AudioEncoderOpus>(codec.inst);
  return std::make_unique<AudioEncoderPcmU>(codec.inst);
}

// A NetEq at the codec's rate with the codec registered on its PT.
inline std::unique_ptr<NetEq> MakeScheduleNetEq(const ScheduleCodec& codec) {
  NetEqConfig config;
  config.sample_rate_hz = codec.inst.plfreq;
  std::unique_ptr<NetEq> neteq = NetEq::Create(config, CreateAudioDecoderFactory());
  EXPECT_EQ(0, neteq->RegisterPayloadType(codec.kind, codec.inst.plname, static_cast<uint8_t>(codec.inst.pltype)));
  return neteq;
}

// A 1 kHz tone at -13.3 dBFS encoded by the codec, SSRC 0x1234, from
// sequence number 100 and timestamp 5000.
inline std::vector<ScheduledPacket> ToneSchedule(const ScheduleCodec& codec, double seconds) {
  std::unique_ptr<AudioEncoder> encoder = MakeScheduleEncoder(codec);
  const std::vector<int16_t> tone = kiv_test::SoxSine(codec.inst.plfreq, 1000, 10000, seconds);
  EXPECT_FALSE(tone.empty());
  return EncodeSchedule(encoder.get(), tone, 0x1234, 100, 5000, kScheduleStartMs);
}

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCHEDULE_STREAMS_H_
