/*
 * Keeps one AudioVector per channel and applies each operation to them in turn, converting between
 * interleaved buffers and separate channels at the edges. Size and Empty consult channel 0 alone,
 * which relies on the channels staying equally long. The methods here do the range clamping that
 * spans channels and leave the sample work to AudioVector. Mismatched channel counts return
 * silently in the append, overwrite and crossfade methods, while a bad interleaved length, a too
 * narrow CopyTo destination or a bad channel index is fatal.
 */
#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

namespace {
// Interleaving works through a stack block of this many samples per channel,
// so that pushing and reading allocate nothing.
constexpr size_t kBlockSamples = 480;
}  // namespace

// At least one channel must exist, because Size() and Empty() read channels_[0] and
// PushBackInterleaved divides by the count.
AudioMultiVector::AudioMultiVector(size_t N) : num_channels_(std::max<size_t>(N, 1)) {
  for (size_t n = 0; n < num_channels_; ++n) channels_.push_back(std::make_unique<AudioVector>());
}

AudioMultiVector::AudioMultiVector(size_t N, size_t initial_size)
    : num_channels_(std::max<size_t>(N, 1)) {
  for (size_t n = 0; n < num_channels_; ++n)
    channels_.push_back(std::make_unique<AudioVector>(initial_size));
}

void AudioMultiVector::Clear() {
  for (auto& channel : channels_) channel->Clear();
}

void AudioMultiVector::Zeros(size_t length) {
  for (auto& channel : channels_) {
    channel->Clear();
    channel->Extend(length);
  }
}

void AudioMultiVector::CopyTo(AudioMultiVector* copy_to) const {
  if (!copy_to) return;
  // Indexing the destination is unchecked, so this has to come before the loop.
  RTC_CHECK_GE(copy_to->Channels(), num_channels_);
  for (size_t i = 0; i < num_channels_; ++i) channels_[i]->CopyTo(&(*copy_to)[i]);
}

// Picks out one channel at a time. For stereo, channel 1 takes source samples 1, 3, 5 and so on; a
// length of 2000 gives 1000 per channel, pushed in blocks of 480, 480 and 40.
void AudioMultiVector::PushBackInterleaved(const int16_t* append_this, size_t length) {
  RTC_CHECK_EQ(length % num_channels_, 0u);
  // A single channel is already contiguous and needs no block.
  if (num_channels_ == 1) {
    channels_[0]->PushBack(append_this, length);
    return;
  }
  const size_t length_per_channel = length / num_channels_;
  int16_t block[kBlockSamples];
  for (size_t channel = 0; channel < num_channels_; ++channel) {
    for (size_t done = 0; done < length_per_channel;) {
      const size_t n = std::min(kBlockSamples, length_per_channel - done);
      for (size_t i = 0; i < n; ++i)
        block[i] = append_this[(done + i) * num_channels_ + channel];
      channels_[channel]->PushBack(block, n);
      done += n;
    }
  }
}

void AudioMultiVector::PushBack(const AudioMultiVector& append_this) {
  if (append_this.Channels() != num_channels_) return;
  for (size_t i = 0; i < num_channels_; ++i) channels_[i]->PushBack(append_this[i]);
}

void AudioMultiVector::PushBackFromIndex(const AudioMultiVector& append_this, size_t index) {
  // The empty case must leave here, since Size() - 1 below would wrap around.
  if (append_this.Channels() != num_channels_ || append_this.Empty()) return;
  // For a source of 10 samples, index 15 is capped to 9 and the last sample is appended.
  index = std::min(index, append_this.Size() - 1);
  const size_t length = append_this.Size() - index;
  for (size_t i = 0; i < num_channels_; ++i) channels_[i]->PushBack(append_this[i], length, index);
}

void AudioMultiVector::PopFront(size_t length) {
  for (auto& channel : channels_) channel->PopFront(length);
}

void AudioMultiVector::PopBack(size_t length) {
  for (auto& channel : channels_) channel->PopBack(length);
}

size_t AudioMultiVector::ReadInterleaved(size_t length, int16_t* destination) const {
  return ReadInterleavedFromIndex(0, length, destination);
}

size_t AudioMultiVector::ReadInterleavedFromIndex(size_t start_index, size_t length,
                                                  int16_t* destination) const {
  if (!destination) return 0;
  // The start is clamped before the length, so that Size() - start_index cannot wrap. With 100
  // samples per channel, a start of 90 and a length of 20, 10 per channel are read and stereo
  // returns 20.
  start_index = std::min(start_index, Size());
  length = std::min(length, Size() - start_index);
  if (num_channels_ == 1) {
    channels_[0]->CopyTo(length, start_index, destination);
    return length;
  }
  size_t index = 0;
  for (size_t i = 0; i < length; ++i)
    for (size_t channel = 0; channel < num_channels_; ++channel)
      destination[index++] = (*channels_[channel])[start_index + i];
  return index;
}

size_t AudioMultiVector::ReadInterleavedFromEnd(size_t length, int16_t* destination) const {
  // Asking for more than is stored reads everything; without the clamp the subtraction below would
  // wrap.
  length = std::min(length, Size());
  return ReadInterleavedFromIndex(Size() - length, length, destination);
}

void AudioMultiVector::OverwriteAt(const AudioMultiVector& insert_this, size_t length,
                                   size_t position) {
  if (insert_this.Channels() != num_channels_) return;
  // Limits the copy to what the source holds.
  length = std::min(length, insert_this.Size());
  for (size_t i = 0; i < num_channels_; ++i)
    channels_[i]->OverwriteAt(insert_this[i], length, position);
}

void AudioMultiVector::CrossFade(const AudioMultiVector& append_this, size_t fade_length) {
  if (append_this.Channels() != num_channels_) return;
  for (size_t i = 0; i < num_channels_; ++i) channels_[i]->CrossFade(append_this[i], fade_length);
}

size_t AudioMultiVector::Channels() const {
  return num_channels_;
}

size_t AudioMultiVector::Size() const {
  return channels_[0]->Size();
}

void AudioMultiVector::AssertSize(size_t required_size) {
  // Only ever grows: a vector already long enough is left alone.
  if (Size() < required_size) {
    const size_t extend_length = required_size - Size();
    for (auto& channel : channels_) channel->Extend(extend_length);
  }
}

bool AudioMultiVector::Empty() const {
  return channels_[0]->Empty();
}

void AudioMultiVector::CopyChannel(size_t from_channel, size_t to_channel) {
  // Both indexes are checked because indexing channels_ is not.
  RTC_CHECK_LT(from_channel, num_channels_);
  RTC_CHECK_LT(to_channel, num_channels_);
  channels_[from_channel]->CopyTo(channels_[to_channel].get());
}

}  // namespace webrtc
