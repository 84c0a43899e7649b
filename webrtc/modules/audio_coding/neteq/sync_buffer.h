#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_SYNC_BUFFER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_SYNC_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"

namespace webrtc {

// NetEq's playout history: a multi-channel buffer of constant length. The
// samples before next_index() were played (the history concealment and
// time stretching look back into); the rest is still to play. New audio is
// appended at the end while as many samples fall off the front.
class SyncBuffer : public AudioMultiVector {
 public:
  // `length` zeros per channel, nothing to play yet.
  SyncBuffer(size_t channels, size_t length)
      : AudioMultiVector(channels, length), next_index_(length) {}
  SyncBuffer(const SyncBuffer&) = delete;
  SyncBuffer& operator=(const SyncBuffer&) = delete;

  // Samples still to play.
  size_t FutureLength() const;
  // Appends and drops as many samples from the front; the indexes follow
  // (next_index() becomes 0 when unplayed audio was pushed out).
  void PushBack(const AudioMultiVector& append_this) override;
  void PushFrontZeros(size_t length);
  // Inserts zeros at min(position, Size()) and drops as many from the end.
  virtual void InsertZerosAtIndex(size_t length, size_t position);
  // Overwrites from min(position, Size()) up to the end at most; never grows.
  virtual void ReplaceAtIndex(const AudioMultiVector& insert_this, size_t length,
                              size_t position);
  virtual void ReplaceAtIndex(const AudioMultiVector& insert_this, size_t position);
  // Reads up to `requested_len` samples per channel from next_index() into
  // `output` (reset first) and advances next_index().
  void GetNextAudioInterleaved(size_t requested_len, AudioFrame* output);
  void IncreaseEndTimestamp(uint32_t increment) { end_timestamp_ += increment; }
  // Zeros everywhere, nothing to play, timestamps and DTMF index 0.
  void Flush();

  const AudioVector& Channel(size_t n) const { return *channels_[n]; }
  AudioVector& Channel(size_t n) { return *channels_[n]; }

  size_t next_index() const { return next_index_; }
  void set_next_index(size_t value);
  uint32_t end_timestamp() const { return end_timestamp_; }
  void set_end_timestamp(uint32_t value) { end_timestamp_ = value; }
  size_t dtmf_index() const { return dtmf_index_; }
  void set_dtmf_index(size_t value);

 private:
  size_t next_index_;
  uint32_t end_timestamp_ = 0;
  size_t dtmf_index_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_SYNC_BUFFER_H_
