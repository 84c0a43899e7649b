// Feeds arbitrary packets through the receive road of a voice channel and
// of a video stream: header parser, payload registry (RTX restored into a
// room of exactly the original's size), RTP receiver with both strategies.
// The first byte chooses the audio formats the registry is given, among
// them ones outside the conversion table, which must be refused.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

struct Sink : webrtc::RtpPayloadSink {
  int32_t OnReceivedPayloadData(const uint8_t* payload, size_t length,
                                const webrtc::RtpReceivedHeader&) override {
    // Touch every byte handed on: a read outside the packet is caught.
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + payload[i]);
    return 0;
  }
  uint8_t sum = 0;
};

// Hands the payload on unchanged and refuses it when it is empty or starts with 0, so the input
// can reach both the accepting and the refusing path. The length is checked before the first byte
// is read.
struct PassThrough : webrtc::RtpDepacketizer {
  bool Parse(ParsedPayload* parsed, const uint8_t* payload, size_t length) override {
    parsed->payload = payload;
    parsed->payload_length = length;
    return length > 0 && payload[0] != 0;
  }
};

// Gives the candidates the payload types 96 to 103 in order. A choice of 0x1A makes the third
// entry opus with 2 channels, the fourth stereo "1" and the fifth g722 at 16000 Hz with 2
// channels; other choices give 0 channels or a stereo value that is not a digit.
std::map<int, webrtc::AudioSdpFormat> Formats(uint8_t choice) {
  const webrtc::AudioSdpFormat candidates[] = {
      {"PCMU", 8000, 1},
      {"opus", 48000, 2, {{"stereo", "1"}}},
      {"opus", 48000, static_cast<size_t>(choice & 3)},
      {"opus", 48000, 2, {{"stereo", std::string(1, static_cast<char>('0' + (choice >> 4)))}}},
      {"g722", (choice & 8) ? 16000 : 8000, static_cast<size_t>(choice & 7)},
      {"telephone-event", 8000, 1},
      {"CN", 8000, 1},
      {"red", 8000, 1},
  };
  std::map<int, webrtc::AudioSdpFormat> formats;
  int payload_type = 96;
  for (const webrtc::AudioSdpFormat& format : candidates) formats.emplace(payload_type++, format);
  // Payload type 0 is the one that restored RTX packets are mapped to, so it needs a format too.
  formats.emplace(0, candidates[0]);
  return formats;
}

}  // namespace

// The low seven bits of the second byte are the RTX payload type, and its top bit turns on the
// forwarding of telephone events. Both receivers live for one input, so no state carries over to
// the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  webrtc::SimulatedClock clock(1000000);
  webrtc::RTPPayloadRegistry audio_registry;
  audio_registry.SetAudioReceivePayloads(Formats(data[0]));
  audio_registry.SetRtxSsrc(0x0A0B0C0D);
  audio_registry.SetRtxPayloadType(data[1] & 0x7F, 0);
  Sink sink;
  auto audio = webrtc::RtpReceiverImpl::CreateAudioReceiver(&clock, &sink, nullptr,
                                                            &audio_registry);
  // 101 is also where Formats puts its telephone-event entry, 96 plus 5.
  webrtc::CodecInst event = {101, "telephone-event", 8000, 0, 1, 0};
  audio->RegisterReceivePayload(event);
  audio->audio_strategy()->SetTelephoneEventForwardToDecoder(data[1] & 0x80);

  webrtc::RTPPayloadRegistry video_registry;
  webrtc::VideoCodecSettings vp8;
  vp8.codec_type = webrtc::kVideoCodecVP8;
  vp8.payload_type = 100;
  vp8.payload_name[0] = 'V';
  vp8.payload_name[1] = 'P';
  vp8.payload_name[2] = '8';
  video_registry.RegisterReceivePayload(vp8);
  auto video = webrtc::RtpReceiverImpl::CreateVideoReceiver(
      &clock, &sink, nullptr, &video_registry,
      [](webrtc::RtpVideoCodecTypes) { return std::make_unique<PassThrough>(); });

  // The rest is a series of packets, each led by a one-byte length.
  auto parser = webrtc::RtpHeaderParser::Create();
  size_t at = 2;
  while (at < size) {
    // The length is cut to what is left: with 10 bytes of input and a length byte of 50 at
    // position 7, the packet gets 2. Even a length of 0 moves the position on by one, so the loop
    // ends.
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    // A buffer of its own, so that a read past the packet's end does not quietly land in the next
    // packet of the input.
    const std::vector<uint8_t> packet(data + at + 1, data + at + 1 + length);
    at += 1 + length;
    webrtc::RtpHeaderInfo header;
    if (!parser->Parse(packet.data(), packet.size(), &header)) continue;
    std::vector<uint8_t> bytes = packet;
    if (audio_registry.IsRtx(header)) {
      // The original is two bytes shorter than its RTX packet. Without the check for sizes below 2
      // the subtraction would wrap round to a huge size.
      std::vector<uint8_t> restored(packet.size() >= 2 ? packet.size() - 2 : 0);
      size_t restored_length = packet.size();
      if (restored.empty() ||
          !audio_registry.RestoreRtxPacket(restored.data(), restored.size(), packet.data(),
                                           &restored_length, 0x01020304, header)) {
        continue;
      }
      restored.resize(restored_length);
      bytes = restored;
      // header_length must describe the bytes it is applied to below, so the restored packet is
      // parsed again.
      if (!parser->Parse(bytes.data(), bytes.size(), &header)) continue;
    }
    header.payload_type_frequency = audio_registry.GetPayloadTypeFrequency(header.payload_type);
    const uint8_t* payload = bytes.data() + header.header_length;
    const size_t payload_length = bytes.size() - header.header_length;
    audio->IncomingRtpPacket(header, payload, payload_length, webrtc::PayloadUnion(), true);
    // Both receivers get the same packet. The position after it, odd or even, decides whether the
    // video one is told that it came in order.
    video->IncomingRtpPacket(header, payload, payload_length, webrtc::PayloadUnion(), at & 1);
    // Steps from 20 ms for an empty packet to 12770 ms for one of 255 bytes, so the input also
    // controls the gaps in time.
    clock.AdvanceTimeMilliseconds(20 + (length & 0xFF) * 50);
  }
  audio->GetSources();
  return 0;
}
