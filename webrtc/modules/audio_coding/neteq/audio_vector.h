#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_VECTOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_VECTOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace webrtc {

// One channel of 16-bit samples in a ring buffer. The capacity is always
// one more than the stored samples can reach, so equal begin and end mean
// empty. It grows to exactly what an operation needs (no doubling) and never
// shrinks. Every length and position counts samples.
class AudioVector {
 public:
  // Room for 10 samples, empty.
  AudioVector();
  // Holds `initial_size` zeros.
  explicit AudioVector(size_t initial_size);
  AudioVector(const AudioVector&) = delete;
  AudioVector& operator=(const AudioVector&) = delete;
  virtual ~AudioVector() = default;

  // Empty; the array stays allocated.
  virtual void Clear();
  // Makes `copy_to` an exact copy, its samples starting at its array's start.
  virtual void CopyTo(AudioVector* copy_to) const;
  // Copies min(length, Size - position) samples from `position` to `copy_to`.
  virtual void CopyTo(size_t length, size_t position, int16_t* copy_to) const;
  // Puts `prepend_this` in front of the current samples.
  virtual void PushFront(const AudioVector& prepend_this);
  virtual void PushFront(const int16_t* prepend_this, size_t length);
  // Appends all of `append_this`.
  virtual void PushBack(const AudioVector& append_this);
  // Appends `length` samples of `append_this` from `position`.
  virtual void PushBack(const AudioVector& append_this, size_t length, size_t position);
  virtual void PushBack(const int16_t* append_this, size_t length);
  // Remove min(length, Size) samples.
  virtual void PopFront(size_t length);
  virtual void PopBack(size_t length);
  // Appends `extra_length` zeros.
  virtual void Extend(size_t extra_length);
  // Inserts at min(position, Size), moving the shorter side (ties: the front).
  virtual void InsertAt(const int16_t* insert_this, size_t length, size_t position);
  virtual void InsertZerosAt(size_t length, size_t position);
  // Writes at min(position, Size), extending the vector past its end.
  virtual void OverwriteAt(const AudioVector& insert_this, size_t length, size_t position);
  virtual void OverwriteAt(const int16_t* insert_this, size_t length, size_t position);
  // Fades the last samples into the start of `append_this` (Q14 weights)
  // and appends the rest of it.
  virtual void CrossFade(const AudioVector& append_this, size_t fade_length);
  virtual size_t Size() const;
  virtual bool Empty() const;

  const int16_t& operator[](size_t index) const { return array_[WrapIndex(index)]; }
  int16_t& operator[](size_t index) { return array_[WrapIndex(index)]; }

  size_t capacity() const { return capacity_; }

 private:
  size_t WrapIndex(size_t index) const {
    const size_t position = begin_index_ + index;
    return position < capacity_ ? position : position - capacity_;
  }
  // Grows so that `n` samples fit.
  void Reserve(size_t n);
  void InsertByPushBack(const int16_t* insert_this, size_t length, size_t position);
  void InsertByPushFront(const int16_t* insert_this, size_t length, size_t position);
  void InsertZerosByPushBack(size_t length, size_t position);
  void InsertZerosByPushFront(size_t length, size_t position);

  std::unique_ptr<int16_t[]> array_;
  size_t capacity_;
  size_t begin_index_ = 0;
  size_t end_index_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_AUDIO_VECTOR_H_
