/*
 * Changes a fixed-length playout buffer so that whatever goes in pushes as many samples out, and
 * moves next_index_ and dtmf_index_ along with the audio they point at. Appending shifts both
 * towards 0, inserting zeros shifts them towards Size(), and both are cut off at those ends.
 * Reading advances next_index_ alone, and callers must keep end_timestamp_ in step, since only
 * Flush touches it here.
 */
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

#include <algorithm>

namespace webrtc {

size_t SyncBuffer::FutureLength() const {
  return Size() - next_index_;
}

void SyncBuffer::PushBack(const AudioMultiVector& append_this) {
  if (append_this.Channels() != Channels()) return;
  const size_t samples_added = append_this.Size();
  AudioMultiVector::PushBack(append_this);
  // Popping after the append also covers input longer than the buffer: 150 samples into 100 make
  // 250, and the newest 100 remain.
  AudioMultiVector::PopFront(samples_added);
  next_index_ = samples_added <= next_index_ ? next_index_ - samples_added : 0;
  dtmf_index_ -= std::min(dtmf_index_, samples_added);
}

void SyncBuffer::PushFrontZeros(size_t length) {
  InsertZerosAtIndex(length, 0);
}

void SyncBuffer::InsertZerosAtIndex(size_t length, size_t position) {
  position = std::min(position, Size());
  // Needs the clamped position, or the unsigned difference could wrap. With Size() 100, 20 zeros
  // at 90 become 10.
  length = std::min(length, Size() - position);
  AudioMultiVector::PopBack(length);
  for (size_t channel = 0; channel < Channels(); ++channel)
    channels_[channel]->InsertZerosAt(length, position);
  // An index exactly at the insertion point moves too, so zeros put at next_index_ count as
  // already played.
  if (next_index_ >= position) set_next_index(next_index_ + length);
  if (dtmf_index_ > 0 && dtmf_index_ >= position) set_dtmf_index(dtmf_index_ + length);
}

void SyncBuffer::ReplaceAtIndex(const AudioMultiVector& insert_this, size_t length,
                                size_t position) {
  position = std::min(position, Size());
  length = std::min(length, Size() - position);
  AudioMultiVector::OverwriteAt(insert_this, length, position);
}

void SyncBuffer::ReplaceAtIndex(const AudioMultiVector& insert_this, size_t position) {
  ReplaceAtIndex(insert_this, insert_this.Size(), position);
}

void SyncBuffer::GetNextAudioInterleaved(size_t requested_len, AudioFrame* output) {
  if (!output) return;
  // Never more than the frame holds, whatever the caller asks for.
  const size_t samples_to_read = std::min(
      {FutureLength(), requested_len, AudioFrame::kMaxDataSizeSamples / Channels()});
  output->Reset();
  const size_t written =
      ReadInterleavedFromIndex(next_index_, samples_to_read, output->mutable_data());
  const size_t samples_read_per_channel = written / Channels();
  next_index_ += samples_read_per_channel;
  output->num_channels_ = Channels();
  output->samples_per_channel_ = samples_read_per_channel;
}

void SyncBuffer::Flush() {
  Zeros(Size());
  next_index_ = Size();
  end_timestamp_ = 0;
  dtmf_index_ = 0;
}

void SyncBuffer::set_next_index(size_t value) {
  next_index_ = std::min(value, Size());
}

void SyncBuffer::set_dtmf_index(size_t value) {
  dtmf_index_ = std::min(value, Size());
}

}  // namespace webrtc
