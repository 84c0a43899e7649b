/*
 * Maps each built-in decoder kind to the name, clock rate, channel count and parameters that
 * describe it in SDP. AcmReceiver::AddCodec compares the result with the format already registered
 * to see whether a payload type really changes. A wrong entry would therefore cause needless
 * re-registration or hide a real change.
 */
#include "webrtc/modules/audio_coding/acm2/decoder_kind_to_format.h"

namespace webrtc {

std::optional<AudioSdpFormat> DecoderKindToFormat(AudioDecoderKind kind) {
  using K = AudioDecoderKind;
  // There is no default label, so a compiler with switch warnings can point out an enumerator that
  // was not mapped.
  switch (kind) {
    case K::kPcmU: return AudioSdpFormat("pcmu", 8000, 1);
    case K::kPcmA: return AudioSdpFormat("pcma", 8000, 1);
    case K::kPcmU2ch: return AudioSdpFormat("pcmu", 8000, 2);
    case K::kPcmA2ch: return AudioSdpFormat("pcma", 8000, 2);
    case K::kIlbc: return AudioSdpFormat("ilbc", 8000, 1);
    case K::kIsac: return AudioSdpFormat("isac", 16000, 1);
    case K::kIsacSwb: return AudioSdpFormat("isac", 32000, 1);
    case K::kPcm16B: return AudioSdpFormat("l16", 8000, 1);
    case K::kPcm16Bwb: return AudioSdpFormat("l16", 16000, 1);
    case K::kPcm16Bswb32kHz: return AudioSdpFormat("l16", 32000, 1);
    case K::kPcm16Bswb48kHz: return AudioSdpFormat("l16", 48000, 1);
    case K::kPcm16B2ch: return AudioSdpFormat("l16", 8000, 2);
    case K::kPcm16Bwb2ch: return AudioSdpFormat("l16", 16000, 2);
    case K::kPcm16Bswb32kHz2ch: return AudioSdpFormat("l16", 32000, 2);
    case K::kPcm16Bswb48kHz2ch: return AudioSdpFormat("l16", 48000, 2);
    case K::kPcm16B5ch: return AudioSdpFormat("l16", 8000, 5);
    case K::kG722: return AudioSdpFormat("g722", 8000, 1);
    case K::kG722_2ch: return AudioSdpFormat("g722", 8000, 2);
    case K::kRed: return AudioSdpFormat("red", 8000, 1);
    case K::kAvt: return AudioSdpFormat("telephone-event", 8000, 1);
    case K::kAvt16kHz: return AudioSdpFormat("telephone-event", 16000, 1);
    case K::kAvt32kHz: return AudioSdpFormat("telephone-event", 32000, 1);
    case K::kAvt48kHz: return AudioSdpFormat("telephone-event", 48000, 1);
    case K::kCngNb: return AudioSdpFormat("cn", 8000, 1);
    case K::kCngWb: return AudioSdpFormat("cn", 16000, 1);
    case K::kCngSwb32kHz: return AudioSdpFormat("cn", 32000, 1);
    case K::kCngSwb48kHz: return AudioSdpFormat("cn", 48000, 1);
    // Opus is announced as 48000 Hz with two channels even for mono. Mono and stereo kinds differ
    // only in the stereo parameter, so dropping it would make them compare equal.
    case K::kOpus: return AudioSdpFormat("opus", 48000, 2);
    case K::kOpus16kHz: return AudioSdpFormat("opus", 16000, 1);
    case K::kOpus2ch: return AudioSdpFormat("opus", 48000, 2, {{"stereo", "1"}});
    // No format exists for a caller's own decoder, so the comparison in AddCodec can never match
    // it.
    case K::kArbitrary: return std::nullopt;
  }
  // Reached when the number cast to the enum matches no enumerator.
  return std::nullopt;
}

}  // namespace webrtc
