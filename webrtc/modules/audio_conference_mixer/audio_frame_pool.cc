/*
 * Hands out frames from a stack of free ones and takes them back, with one lock guarding the stack
 * and both counters. An empty stack is refilled by a whole batch.
 */
#include "webrtc/modules/audio_conference_mixer/audio_frame_pool.h"

namespace webrtc {

AudioFramePool::AudioFramePool(int initial_size) : initial_size_(initial_size) {
  rtc::CritScope lock(&lock_);
  // Push() adds a frame at up to twice the initial size, so one more slot is the most it fills:
  // 101 for 50.
  free_.reserve(2 * static_cast<size_t>(initial_size_) + 1);
  CreateFrames();
}

AudioFramePool::~AudioFramePool() = default;

void AudioFramePool::CreateFrames() {
  for (int i = 0; i < initial_size_; ++i) {
    free_.emplace_back(new AudioFrame());
    ++created_;
  }
}

int AudioFramePool::Pop(AudioFrame** frame) {
  rtc::CritScope lock(&lock_);
  if (free_.empty()) CreateFrames();
  // Still empty when the initial size is 0.
  if (free_.empty()) {
    *frame = nullptr;
    return -1;
  }
  *frame = free_.back().release();
  free_.pop_back();
  ++outstanding_;
  return 0;
}

int AudioFramePool::Push(AudioFrame** frame) {
  if (*frame == nullptr) return -1;
  // Declared before the lock and so destroyed after it, which puts the deletion of a surplus frame
  // outside the critical section.
  std::unique_ptr<AudioFrame> returned(*frame);
  *frame = nullptr;
  rtc::CritScope lock(&lock_);
  --outstanding_;
  if (free_.size() > 2 * static_cast<size_t>(initial_size_)) {
    --created_;
    return 0;  // `returned` deletes the frame.
  }
  free_.push_back(std::move(returned));
  return 0;
}

int AudioFramePool::created() const {
  rtc::CritScope lock(&lock_);
  return created_;
}

int AudioFramePool::outstanding() const {
  rtc::CritScope lock(&lock_);
  return outstanding_;
}

int AudioFramePool::free_count() const {
  rtc::CritScope lock(&lock_);
  return static_cast<int>(free_.size());
}

}  // namespace webrtc
