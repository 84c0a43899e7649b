#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_COMFORT_NOISE_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_COMFORT_NOISE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

namespace webrtc {

// Plays RFC 3389 comfort noise: SID packets update the active generator,
// and each output block asks it for noise, fading the first block of a
// noise period into the end of the playout history. Mono only.
class ComfortNoise {
 public:
  enum ReturnCodes {
    kOK = 0,
    kUnknownPayloadType = 1,
    kInternalError = 2,
    kMultiChannelNotSupported = 3,
  };

  ComfortNoise(int fs_hz, DecoderDatabase* decoder_database, SyncBuffer* sync_buffer);
  ComfortNoise(const ComfortNoise&) = delete;
  ComfortNoise& operator=(const ComfortNoise&) = delete;
  virtual ~ComfortNoise() = default;

  // The next Generate starts a new noise period.
  void Reset() { first_call_ = true; }
  // Makes the packet's payload type the active generator and passes it the
  // SID; kUnknownPayloadType when it is no comfort-noise type.
  int UpdateParameters(const NetEqPacket& packet);
  // Writes `requested_length` samples of noise into `output`.
  int Generate(size_t requested_length, AudioMultiVector* output);
  int internal_error_code() const { return internal_error_code_; }

 private:
  const int fs_hz_;
  bool first_call_ = true;
  const size_t overlap_length_;
  DecoderDatabase* const decoder_database_;
  SyncBuffer* const sync_buffer_;
  const int internal_error_code_ = 0;
  std::vector<int16_t> noise_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_COMFORT_NOISE_H_
