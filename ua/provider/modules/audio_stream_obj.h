#ifndef UA_PROVIDER_MODULES_AUDIO_STREAM_OBJ_H_
#define UA_PROVIDER_MODULES_AUDIO_STREAM_OBJ_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_audio/resampler/channel_push_resampler.h"

// What the mixing pump calls when a stream runs short: the owner may push
// more into the stream from inside the call.
class AudioStreamDataRequestObserver {
 public:
  virtual void OnAudioStreamDataRequest() = 0;

 protected:
  ~AudioStreamDataRequestObserver() = default;
};

// The buffer of one external PCM stream. Pushed PCM (16-bit or float, any
// rate and 1 or 2 channels, any amount per call) is converted on arrival to
// 16-bit samples in the output layout fixed by init, resampled in 10 ms
// chunks, faded in over the stream's first 125 ms and appended; the pump
// drains it from the front. Not thread-safe: its owner locks around it and
// reads and writes the public fields directly.
class audioStreamObj {
 public:
  explicit audioStreamObj(int32_t handle);
  virtual ~audioStreamObj();
  audioStreamObj(const audioStreamObj&) = delete;
  audioStreamObj& operator=(const audioStreamObj&) = delete;

  // 0; -1 when initialised already, for a format it cannot convert (rates
  // not positive, channels not 1 or 2, input rate x output channels above
  // one held chunk) or when the storage cannot be had.
  int init(int32_t input_rate, int32_t input_channels, int32_t sample_type, int32_t output_rate,
           int32_t output_channels);
  // The PushStreamData road: overall scale applied. 0, or 0x01070101 when
  // the buffer is full (nothing stored).
  int pushData(const void* bytes, size_t length);
  // The pushRawStreamData road: no overall scale. 0, or -2 when full.
  int pushRawData(const void* bytes, size_t length);
  // Takes over a new input rate or channel count (-1 for one it cannot
  // convert), then pushRawData.
  int pushRawDataWithFormat(const void* bytes, size_t length, int32_t sample_rate,
                            int32_t channels);

  // Copies `frame_bytes` from the front into `frame` (zeros past what is
  // held) and moves the rest forward; the pump's read of one frame.
  void ReadFrame(int16_t* frame, size_t frame_bytes);
  // Drops every held sample.
  void Clear() { length_ = 0; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  size_t max_capacity() const { return max_capacity_; }
  int32_t fade_total() const { return fade_total_; }
  // Bytes of refused pushes since construction.
  int64_t refused_bytes() const { return refused_bytes_; }
  int32_t handle() const { return handle_; }

  // Read and written by the owner under its lock.
  int32_t overall_scale = 50;
  int32_t playout_scale = 50;
  int32_t publish_scale = 50;
  bool publish = true;
  bool playout = true;
  bool prebuffering = true;
  AudioStreamDataRequestObserver* data_request_observer = nullptr;

 private:
  enum class Road { kStream, kRaw };
  static constexpr size_t kHeldChunkSamples = 4096;
  static constexpr int kRefusalsPerLine = 1002;

  int Push(const void* bytes, size_t length, Road road);
  // The push's samples in the output channel layout, in converted_; their count.
  size_t ConvertToOutputLayout(const void* bytes, size_t length);
  // Appends resampled 10 ms chunks; false when the buffer had to be emptied.
  bool AppendResampled(const int16_t* samples, size_t count, size_t* appended);
  bool Grow(size_t capacity);
  void ScaleAndFade(int16_t* samples, size_t count, bool overall);
  size_t InputChunkSamples() const {
    return static_cast<size_t>(input_rate_) * output_channels_ / 100;
  }
  size_t OutputChunkSamples() const {
    return static_cast<size_t>(output_rate_) * output_channels_ / 100;
  }
  int16_t* samples() { return reinterpret_cast<int16_t*>(storage_.get()); }

  const int32_t handle_;
  int32_t input_rate_ = 0;
  int32_t input_channels_ = 1;
  int32_t sample_type_ = 0;
  int32_t output_rate_ = 0;
  int32_t output_channels_ = 1;
  std::unique_ptr<uint8_t[]> storage_;
  size_t length_ = 0;
  size_t capacity_ = 0;
  size_t max_capacity_ = 0;
  int32_t fade_remaining_ = 0;
  int32_t fade_total_ = 0;
  webrtc::ChannelPushResampler resampler_;
  int16_t held_chunk_[kHeldChunkSamples];
  size_t held_count_ = 0;
  int refusal_count_ = 0;
  int64_t refused_bytes_ = 0;
  // The push converted to the output layout: the caller's bytes are never
  // written (they may be a read-only queue slot). Grow-only.
  std::vector<int16_t> converted_;
};

// Whether a stream of that input and output layout can be converted.
bool IsConvertibleStreamFormat(int32_t input_rate, int32_t input_channels, int32_t output_rate,
                               int32_t output_channels);

#endif  // UA_PROVIDER_MODULES_AUDIO_STREAM_OBJ_H_
