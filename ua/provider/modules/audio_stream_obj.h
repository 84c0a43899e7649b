#ifndef UA_PROVIDER_MODULES_AUDIO_STREAM_OBJ_H_
#define UA_PROVIDER_MODULES_AUDIO_STREAM_OBJ_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ua/provider/modules/spsc_sample_ring.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// What the mixing pump calls when a stream runs short: the owner may push
// more into the stream from inside the call.
class AudioStreamDataRequestObserver {
 public:
  virtual void OnAudioStreamDataRequest() = 0;

 protected:
  ~AudioStreamDataRequestObserver() = default;
};

// The buffer of one external PCM stream. Pushed PCM (16-bit or float, any
// rate and 1 to 8 channels, any amount per call) is converted on arrival to
// 16-bit samples in the output layout fixed by init, resampled in 10 ms
// chunks, faded in over the stream's first 125 ms and appended; the pump
// drains it from the front.
//
// Threads: pushes into one stream are ordered by push_mutex_, under which a
// push converts and appends; so the pushes, from however many threads, are
// the single producer of a lock-free ring (SpscSampleRing) whose single
// consumer is the pump. The pump takes no lock of the stream: it never
// waits for a pusher, however long a push is preempted. The ring is sized
// at init for the most a stream holds, so no push allocates storage.
// The scales, flags and observer are the owner's, read and written under
// its own lock; the overall scale, which pushes read, is atomic.
class audioStreamObj {
 public:
  explicit audioStreamObj(int32_t handle);
  virtual ~audioStreamObj();
  audioStreamObj(const audioStreamObj&) = delete;
  audioStreamObj& operator=(const audioStreamObj&) = delete;

  // 0; -1 when initialised already or for a format it cannot convert (rates
  // not positive, input channels not 1 to 8, output channels not 1 or 2,
  // input rate x output channels above one held chunk).
  int init(int32_t input_rate, int32_t input_channels, int32_t sample_type, int32_t output_rate,
           int32_t output_channels) RTC_LOCKS_EXCLUDED(push_mutex_);
  // The PushStreamData road: overall scale applied. 0, or 0x01070101 when
  // the buffer is full (nothing stored).
  int pushData(const void* bytes, size_t length) RTC_LOCKS_EXCLUDED(push_mutex_);
  // The pushRawStreamData road: no overall scale. 0, or -2 when full.
  int pushRawData(const void* bytes, size_t length) RTC_LOCKS_EXCLUDED(push_mutex_);
  // Takes over a new input rate or channel count (-1 for one it cannot
  // convert), then pushRawData.
  int pushRawDataWithFormat(const void* bytes, size_t length, int32_t sample_rate,
                            int32_t channels) RTC_LOCKS_EXCLUDED(push_mutex_);

  // The consumer (one thread at a time, the pump in production): copies
  // `frame_bytes` from the front into `frame`, zeros past what is held.
  void ReadFrame(int16_t* frame, size_t frame_bytes);
  // The pump's read of one frame: zeros while the stream prebuffers (until
  // more than an eighth of its capacity is held, once), else ReadFrame.
  void ReadPumpFrame(int16_t* frame, size_t frame_bytes);
  // Any thread: drops every held sample (the room comes back to pushes at
  // the consumer's next read).
  void Clear();
  // Bytes held, any thread.
  size_t length() const { return ring_ ? 2 * ring_->Size() : 0; }
  // What is held, in ms of the output layout (0 before init); read by the
  // pump after a read, it is how long the samples it read had waited here.
  int HeldMs() const;
  // The nominal capacity in bytes (the prebuffering counts in it); a stream
  // holds up to max_capacity().
  size_t capacity() const { return capacity_; }
  size_t max_capacity() const { return max_capacity_; }
  int32_t fade_total() const { return fade_total_; }
  // Bytes of refused pushes since construction.
  int64_t refused_bytes() const { return refused_bytes_; }
  int32_t handle() const { return handle_; }

  // Read by pushes, set by the owner.
  std::atomic<int32_t> overall_scale{50};
  // Read and written by the owner under its lock.
  int32_t playout_scale = 50;
  int32_t publish_scale = 50;
  bool publish = true;
  bool playout = true;
  // A file's stream: its published share is added to the sent audio after
  // the capture processing, not cleaned with the capture.
  bool media = false;
  AudioStreamDataRequestObserver* data_request_observer = nullptr;

 private:
  enum class Road { kStream, kRaw };
  static constexpr size_t kHeldChunkSamples = 4096;
  static constexpr int kRefusalsPerLine = 1002;

  int Push(const void* bytes, size_t length, Road road) RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_);
  int PushRawData_p(const void* bytes, size_t length) RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_) {
    return Push(bytes, length, Road::kRaw);
  }
  // Room for `need` more bytes: the bytes free at that moment (they only
  // grow until this push appends), or -1 refused as full.
  int64_t RoomFor(size_t need, Road road) RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_);
  // The push's samples in the output channel layout, in converted_; their count.
  size_t ConvertToOutputLayout(const void* bytes, size_t length)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_);
  // Resamples 10 ms chunks into staging_; false when the buffer had to be
  // emptied (no room for the next chunk in `free_samples`).
  bool Resample(const int16_t* samples, size_t count, size_t free_samples, size_t* produced)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_);
  void ScaleAndFade(int16_t* samples, size_t count, bool overall)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_);
  size_t InputChunkSamples() const RTC_EXCLUSIVE_LOCKS_REQUIRED(push_mutex_) {
    return static_cast<size_t>(input_rate_) * output_channels_ / 100;
  }
  size_t OutputChunkSamples() const {
    return static_cast<size_t>(output_rate_) * output_channels_ / 100;
  }

  const int32_t handle_;
  // Fixed by init, before the stream is shared with a pump or another
  // pusher, then only read.
  int32_t sample_type_ = 0;
  int32_t output_rate_ = 0;
  int32_t output_channels_ = 1;
  size_t capacity_ = 0;
  size_t max_capacity_ = 0;
  int32_t fade_total_ = 0;
  // Null until init succeeds.
  std::unique_ptr<SpscSampleRing> ring_;

  rtc::Mutex push_mutex_;
  bool initialised_ RTC_GUARDED_BY(push_mutex_) = false;
  int32_t input_rate_ RTC_GUARDED_BY(push_mutex_) = 0;
  int32_t input_channels_ RTC_GUARDED_BY(push_mutex_) = 1;
  int32_t fade_remaining_ RTC_GUARDED_BY(push_mutex_) = 0;
  webrtc::ChannelPushResampler resampler_ RTC_GUARDED_BY(push_mutex_);
  int16_t held_chunk_[kHeldChunkSamples] RTC_GUARDED_BY(push_mutex_);
  size_t held_count_ RTC_GUARDED_BY(push_mutex_) = 0;
  int refusal_count_ RTC_GUARDED_BY(push_mutex_) = 0;
  std::atomic<int64_t> refused_bytes_{0};
  // The push converted to the output layout: the caller's bytes are never
  // written (they may be a read-only queue slot). Grow-only.
  std::vector<int16_t> converted_ RTC_GUARDED_BY(push_mutex_);
  // Its resampled form, appended in one copy. Grow-only.
  std::vector<int16_t> staging_ RTC_GUARDED_BY(push_mutex_);

  // Only the consumer's.
  bool prebuffering_ = true;
};

// Whether a stream of that input and output layout can be converted.
bool IsConvertibleStreamFormat(int32_t input_rate, int32_t input_channels, int32_t output_rate,
                               int32_t output_channels);

#endif  // UA_PROVIDER_MODULES_AUDIO_STREAM_OBJ_H_
