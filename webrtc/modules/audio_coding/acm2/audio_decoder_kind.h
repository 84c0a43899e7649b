#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_AUDIO_DECODER_KIND_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_AUDIO_DECODER_KIND_H_

namespace webrtc {

// The numbers by which built-in decoders are registered in the jitter buffer.
enum class AudioDecoderKind {
  kPcmU = 0,
  kPcmA = 1,
  kPcmU2ch = 2,
  kPcmA2ch = 3,
  kIlbc = 4,
  kIsac = 5,
  kIsacSwb = 6,
  kPcm16B = 7,
  kPcm16Bwb = 8,
  kPcm16Bswb32kHz = 9,
  kPcm16Bswb48kHz = 10,
  kPcm16B2ch = 11,
  kPcm16Bwb2ch = 12,
  kPcm16Bswb32kHz2ch = 13,
  kPcm16Bswb48kHz2ch = 14,
  kPcm16B5ch = 15,
  kG722 = 16,
  kG722_2ch = 17,
  kRed = 18,
  kAvt = 19,
  kAvt16kHz = 20,
  kAvt32kHz = 21,
  kAvt48kHz = 22,
  kCngNb = 23,
  kCngWb = 24,
  kCngSwb32kHz = 25,
  kCngSwb48kHz = 26,
  kArbitrary = 27,  // Supplied from outside; it has no format.
  kOpus = 28,
  kOpus16kHz = 29,
  kOpus2ch = 30,
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_AUDIO_DECODER_KIND_H_
