/*
 * Stores samples in a ring, so pushing and popping at either end moves an index instead of the
 * stored samples. Any run of samples may continue at the array's start, which is why bulk copies
 * are done in up to two pieces. Growth goes through Reserve, which moves the samples to index 0;
 * physical positions must therefore be computed after it, not before. Insertions first open a gap
 * of zeros and then fill it.
 */
#include "webrtc/modules/audio_coding/neteq/audio_vector.h"

#include <string.h>

#include <algorithm>

namespace webrtc {

namespace {
constexpr size_t kDefaultRoom = 10;
}  // namespace

AudioVector::AudioVector()
    : array_(new int16_t[kDefaultRoom + 1]()), capacity_(kDefaultRoom + 1), end_index_(0) {}

// The trailing () zeroes the array, so the samples counted by end_index_ read as zeros. The extra
// element keeps end_index_ a valid index that differs from begin_index_ unless the size is 0.
AudioVector::AudioVector(size_t initial_size)
    : array_(new int16_t[initial_size + 1]()),
      capacity_(initial_size + 1),
      end_index_(initial_size) {}

void AudioVector::Clear() {
  begin_index_ = 0;
  end_index_ = 0;
}

void AudioVector::CopyTo(AudioVector* copy_to) const {
  if (!copy_to || copy_to == this) return;
  const size_t size = Size();
  // The old contents of the target are not needed, so its array is simply replaced; Reserve would
  // copy them first. A size equal to the capacity does not fit, as one slot must stay free.
  if (size >= copy_to->capacity_) {
    copy_to->array_.reset(new int16_t[size + 1]);
    copy_to->capacity_ = size + 1;
  }
  CopyTo(size, 0, copy_to->array_.get());
  copy_to->begin_index_ = 0;
  copy_to->end_index_ = size;
}

void AudioVector::CopyTo(size_t length, size_t position, int16_t* copy_to) const {
  const size_t size = Size();
  // This check must come before the subtraction below, which would wrap around for a position past
  // the end. Nothing is written to copy_to in that case.
  if (length == 0 || position >= size) return;
  length = std::min(length, size - position);
  const size_t start = WrapIndex(position);
  // With capacity 9, begin 6 and 7 samples, reading 4 from position 1 starts at index 7: two
  // samples up to the array's end, then two from index 0.
  const size_t first_chunk = std::min(length, capacity_ - start);
  memcpy(copy_to, &array_[start], first_chunk * sizeof(int16_t));
  if (length > first_chunk)
    memcpy(copy_to + first_chunk, &array_[0], (length - first_chunk) * sizeof(int16_t));
}

void AudioVector::PushFront(const AudioVector& prepend_this) {
  const size_t length = prepend_this.Size();
  if (length == 0) return;
  // Room for the whole source is made once, so the two pushes below do not reallocate again.
  Reserve(Size() + length);
  // The source's second physical piece first, so that its first piece ends up in front.
  if (prepend_this.begin_index_ <= prepend_this.end_index_) {
    PushFront(&prepend_this.array_[prepend_this.begin_index_], length);
  } else {
    // If the source ends exactly at its array's end, its end_index_ is 0 and this push does
    // nothing.
    PushFront(&prepend_this.array_[0], prepend_this.end_index_);
    PushFront(&prepend_this.array_[prepend_this.begin_index_],
              prepend_this.capacity_ - prepend_this.begin_index_);
  }
}

void AudioVector::PushFront(const int16_t* prepend_this, size_t length) {
  if (length == 0) return;
  Reserve(Size() + length);
  // The gap before begin_index_ takes the tail of the input, and what is left goes to the array's
  // end. With capacity 11, begin 0 and 4 samples, all land at 7 to 10 and begin becomes 7.
  const size_t first_chunk = std::min(length, begin_index_);
  memcpy(&array_[begin_index_ - first_chunk], prepend_this + length - first_chunk,
         first_chunk * sizeof(int16_t));
  const size_t remaining = length - first_chunk;
  if (remaining > 0)
    memcpy(&array_[capacity_ - remaining], prepend_this, remaining * sizeof(int16_t));
  // The capacity is added before subtracting because size_t cannot go below zero.
  begin_index_ = (begin_index_ + capacity_ - length) % capacity_;
}

void AudioVector::PushBack(const AudioVector& append_this) {
  PushBack(append_this, append_this.Size(), 0);
}

void AudioVector::PushBack(const AudioVector& append_this, size_t length, size_t position) {
  // A source range past the source's end is cut to what it holds.
  const size_t source_size = append_this.Size();
  if (position >= source_size) return;
  length = std::min(length, source_size - position);
  if (length == 0) return;
  Reserve(Size() + length);
  // Taken after Reserve, since a source that is this same vector may just have been moved.
  const size_t start = append_this.WrapIndex(position);
  const size_t first_chunk = std::min(length, append_this.capacity_ - start);
  PushBack(&append_this.array_[start], first_chunk);
  if (length > first_chunk) PushBack(&append_this.array_[0], length - first_chunk);
}

void AudioVector::PushBack(const int16_t* append_this, size_t length) {
  if (length == 0) return;
  Reserve(Size() + length);
  // With capacity 9 and end 8, five samples split into one at index 8 and four at 0 to 3, and the
  // end becomes 13 % 9 = 4.
  const size_t first_chunk = std::min(length, capacity_ - end_index_);
  memcpy(&array_[end_index_], append_this, first_chunk * sizeof(int16_t));
  if (length > first_chunk)
    memcpy(&array_[0], append_this + first_chunk, (length - first_chunk) * sizeof(int16_t));
  end_index_ = (end_index_ + length) % capacity_;
}

void AudioVector::PopFront(size_t length) {
  if (length == 0) return;
  // Without the cap the begin would pass the end, and Size would report a wrapped, meaningless
  // count.
  length = std::min(length, Size());
  begin_index_ = (begin_index_ + length) % capacity_;
}

void AudioVector::PopBack(size_t length) {
  if (length == 0) return;
  length = std::min(length, Size());
  end_index_ = (end_index_ + capacity_ - length) % capacity_;
}

void AudioVector::Extend(size_t extra_length) {
  if (extra_length == 0) return;
  // At position Size() no stored sample has to move.
  InsertZerosAt(extra_length, Size());
}

void AudioVector::InsertAt(const int16_t* insert_this, size_t length, size_t position) {
  if (length == 0) return;
  position = std::min(Size(), position);
  // With 10 samples, position 5 moves the five in front, while position 6 moves the four behind.
  if (position <= Size() - position)
    InsertByPushFront(insert_this, length, position);
  else
    InsertByPushBack(insert_this, length, position);
}

void AudioVector::InsertZerosAt(size_t length, size_t position) {
  if (length == 0) return;
  position = std::min(Size(), position);
  if (position <= Size() - position)
    InsertZerosByPushFront(length, position);
  else
    InsertZerosByPushBack(length, position);
}

void AudioVector::OverwriteAt(const AudioVector& insert_this, size_t length, size_t position) {
  // Only what the source holds is copied.
  length = std::min(length, insert_this.Size());
  if (length == 0) return;
  position = std::min(Size(), position);
  const size_t new_size = std::max(Size(), position + length);
  Reserve(new_size);
  // Derived from begin_index_ after Reserve, which may have reset both. new_size is at least the
  // old size, so overwriting in the middle leaves the end where it was.
  end_index_ = (begin_index_ + new_size) % capacity_;
  for (size_t i = 0; i < length; ++i) (*this)[position + i] = insert_this[i];
}

void AudioVector::OverwriteAt(const int16_t* insert_this, size_t length, size_t position) {
  if (length == 0) return;
  position = std::min(Size(), position);
  const size_t new_size = std::max(Size(), position + length);
  Reserve(new_size);
  const size_t start = WrapIndex(position);
  const size_t first_chunk = std::min(length, capacity_ - start);
  memcpy(&array_[start], insert_this, first_chunk * sizeof(int16_t));
  if (length > first_chunk)
    memcpy(&array_[0], insert_this + first_chunk, (length - first_chunk) * sizeof(int16_t));
  end_index_ = (begin_index_ + new_size) % capacity_;
}

void AudioVector::CrossFade(const AudioVector& append_this, size_t fade_length) {
  fade_length = std::min(fade_length, Size());
  fade_length = std::min(fade_length, append_this.Size());
  const size_t position = Size() - fade_length;
  // Q14 weights: the old samples fade out while the new ones fade in.
  const int alpha_step = 16384 / (static_cast<int>(fade_length) + 1);
  int alpha = 16384 - alpha_step;
  int beta = alpha_step;
  for (size_t i = 0; i < fade_length; ++i) {
    int16_t& sample = (*this)[position + i];
    // alpha + beta stays 16384, so the result lies between the two samples and fits 16 bits. 8192
    // is half a unit and rounds to nearest.
    sample = static_cast<int16_t>((alpha * sample + beta * append_this[i] + 8192) >> 14);
    alpha -= alpha_step;
    beta += alpha_step;
  }
  if (append_this.Size() > fade_length)
    PushBack(append_this, append_this.Size() - fade_length, fade_length);
}

size_t AudioVector::Size() const {
  // For begin 6, end 4 and capacity 9 this is (4 + 9 - 6) % 9 = 7.
  return (end_index_ + capacity_ - begin_index_) % capacity_;
}

bool AudioVector::Empty() const {
  return begin_index_ == end_index_;
}

void AudioVector::Reserve(size_t n) {
  if (n < capacity_) return;
  const size_t length = Size();
  std::unique_ptr<int16_t[]> grown(new int16_t[n + 1]);
  // Must run before the members change, because CopyTo reads the old array through them.
  CopyTo(length, 0, grown.get());
  array_ = std::move(grown);
  begin_index_ = 0;
  end_index_ = length;
  capacity_ = n + 1;
}

// The insertions move the shorter side within the ring instead of through a
// temporary copy; the layout is the one popping and pushing back would give.
void AudioVector::InsertByPushBack(const int16_t* insert_this, size_t length, size_t position) {
  InsertZerosByPushBack(length, position);
  for (size_t i = 0; i < length; ++i) (*this)[position + i] = insert_this[i];
}

void AudioVector::InsertByPushFront(const int16_t* insert_this, size_t length, size_t position) {
  InsertZerosByPushFront(length, position);
  for (size_t i = 0; i < length; ++i) (*this)[position + i] = insert_this[i];
}

void AudioVector::InsertZerosByPushBack(size_t length, size_t position) {
  // Kept because Size() already includes the gap once end_index_ has moved.
  const size_t old_size = Size();
  Reserve(old_size + length);
  end_index_ = (end_index_ + length) % capacity_;
  // Runs from the back, since each target lies above its source and a forward loop could overwrite
  // samples not yet moved. With 5 samples, position 3 and length 2, sample 4 goes to 6, then 3 to
  // 5.
  for (size_t i = old_size; i > position; --i) (*this)[i - 1 + length] = (*this)[i - 1];
  for (size_t i = 0; i < length; ++i) (*this)[position + i] = 0;
}

void AudioVector::InsertZerosByPushFront(size_t length, size_t position) {
  Reserve(Size() + length);
  begin_index_ = (begin_index_ + capacity_ - length) % capacity_;
  // After the begin moved back, old sample i is found at i + length. Targets lie below their
  // sources, so this loop runs forward: for position 2 and length 3, 3 goes to 0 and 4 to 1.
  for (size_t i = 0; i < position; ++i) (*this)[i] = (*this)[i + length];
  for (size_t i = 0; i < length; ++i) (*this)[position + i] = 0;
}

}  // namespace webrtc
