#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_MULTI_VECTOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_MULTI_VECTOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/audio_vector.h"

namespace webrtc {

// A fixed set of AudioVectors, one per channel, that always move together:
// every operation leaves all channels at the same length. Operations between
// multi-vectors of different channel counts change nothing.
class AudioMultiVector {
 public:
  // `N` empty channels (a count of 0 gives 1).
  explicit AudioMultiVector(size_t N);
  // `N` channels of `initial_size` zeros.
  AudioMultiVector(size_t N, size_t initial_size);
  AudioMultiVector(const AudioMultiVector&) = delete;
  AudioMultiVector& operator=(const AudioMultiVector&) = delete;
  virtual ~AudioMultiVector() = default;

  virtual void Clear();
  // Every channel becomes `length` zeros.
  virtual void Zeros(size_t length);
  // Channel-wise copy into a destination with at least as many channels.
  virtual void CopyTo(AudioMultiVector* copy_to) const;
  // `length` counts the samples of all channels and is a multiple of Channels().
  virtual void PushBackInterleaved(const int16_t* append_this, size_t length);
  virtual void PushBack(const AudioMultiVector& append_this);
  // Appends the source from `index` (capped at its size - 1) to its end.
  virtual void PushBackFromIndex(const AudioMultiVector& append_this, size_t index);
  virtual void PopFront(size_t length);
  virtual void PopBack(size_t length);
  // Writes interleaved samples; returns the count written (all channels).
  virtual size_t ReadInterleaved(size_t length, int16_t* destination) const;
  virtual size_t ReadInterleavedFromIndex(size_t start_index, size_t length,
                                          int16_t* destination) const;
  virtual size_t ReadInterleavedFromEnd(size_t length, int16_t* destination) const;
  // Overwrites each channel at `position` with min(length, source size) samples.
  virtual void OverwriteAt(const AudioMultiVector& insert_this, size_t length, size_t position);
  virtual void CrossFade(const AudioMultiVector& append_this, size_t fade_length);
  virtual size_t Channels() const;
  virtual size_t Size() const;
  // Extends every channel with zeros up to `required_size`.
  virtual void AssertSize(size_t required_size);
  virtual bool Empty() const;
  // Copies channel `from_channel` into `to_channel` (both below Channels()).
  virtual void CopyChannel(size_t from_channel, size_t to_channel);

  const AudioVector& operator[](size_t index) const { return *channels_[index]; }
  AudioVector& operator[](size_t index) { return *channels_[index]; }

 protected:
  std::vector<std::unique_ptr<AudioVector>> channels_;
  const size_t num_channels_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_MULTI_VECTOR_H_
