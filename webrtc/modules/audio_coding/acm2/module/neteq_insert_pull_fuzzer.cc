// (Beside the module whose dependencies bring the built-in decoders.)
// Arbitrary packets of every payload kind NetEq takes (PCMU, Opus at 16 and
// 48 kHz, iLBC, RED, comfort noise, telephone events) inserted between
// 10 ms pulls. Each pull must give 10 ms.
//
// Input: tuples of [kind, sequence step, timestamp step (x 80), pulls,
// length, length payload bytes].

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// The numbers must match the RegisterPayloadType calls below, since headers draw their payload
// type from here.
constexpr uint8_t kPayloadTypes[] = {0, 120, 121, 102, 127, 13, 106};
constexpr size_t kMaxTuples = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Installed on the first call only and never freed, so time carries on between inputs.
  static rtc::FakeClock* clock = [] {
    auto* fake = new rtc::FakeClock(int64_t{1000000} * 1000000);
    rtc::SetClockForTesting(fake);
    return fake;
  }();
  webrtc::NetEqConfig config;
  config.sample_rate_hz = 16000;
  std::unique_ptr<webrtc::NetEq> neteq = webrtc::NetEq::Create(config, webrtc::CreateAudioDecoderFactory());
  neteq->RegisterPayloadType(0, webrtc::AudioSdpFormat("pcmu", 8000, 1));
  neteq->RegisterPayloadType(120, webrtc::AudioSdpFormat("opus", 16000, 1));
  neteq->RegisterPayloadType(121, webrtc::AudioSdpFormat("opus", 48000, 2));
  neteq->RegisterPayloadType(102, webrtc::AudioSdpFormat("ilbc", 8000, 1));
  neteq->RegisterPayloadType(127, webrtc::AudioSdpFormat("red", 8000, 1));
  neteq->RegisterPayloadType(13, webrtc::AudioSdpFormat("cn", 8000, 1));
  neteq->RegisterPayloadType(106, webrtc::AudioSdpFormat("telephone-event", 8000, 1));
  neteq->EnableNack(500);

  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
  webrtc::AudioFrame frame;
  size_t tuples = 0;
  // A tuple needs its five fixed bytes; this check also keeps size - i from wrapping once i has
  // moved past them.
  for (size_t i = 0; i + 5 <= size && tuples < kMaxTuples; ++tuples) {
    const uint8_t kind = data[i];
    // Steps are signed, so packets can repeat or go backwards: byte 0xFF after 0 gives sequence
    // number 65535.
    sequence_number = static_cast<uint16_t>(sequence_number + static_cast<int8_t>(data[i + 1]));
    timestamp += static_cast<uint32_t>(static_cast<int8_t>(data[i + 2])) * 80;
    const int pulls = data[i + 3] % 8;
    const size_t length = data[i + 4];
    i += 5;
    // Trims a length that runs past the input: 200 claimed with 30 bytes left inserts 30.
    const size_t available = size - i < length ? size - i : length;
    webrtc::RtpHeaderInfo header;
    // The remainder picks the type and the top bit picks the SSRC: 0x85 is 133, giving index 0 and
    // SSRC 2.
    header.payload_type = kPayloadTypes[kind % sizeof(kPayloadTypes)];
    header.sequence_number = sequence_number;
    header.timestamp = timestamp;
    header.ssrc = kind & 0x80 ? 2 : 1;
    // The result is ignored, so the pulls follow even a refused packet.
    neteq->InsertPacket(header, data + i, available, timestamp);
    i += available;
    for (int p = 0; p < pulls; ++p) {
      bool muted = false;
      clock->AdvanceTimeMillis(10);
      // Only successful pulls are checked; at 16000 Hz a frame must hold 160 samples per channel.
      if (neteq->GetAudio(&frame, &muted) == 0 &&
          frame.samples_per_channel_ != static_cast<size_t>(frame.sample_rate_hz_ / 100)) {
        abort();
      }
    }
    neteq->GetNackList(50);
  }
  // Runs even when the input held no complete tuple.
  webrtc::NetEqNetworkStatistics stats;
  neteq->NetworkStatistics(&stats);
  return 0;
}
