#ifndef UA_PROVIDER_TEST_SUPPORT_RECORDING_PROVIDER_SINK_H_
#define UA_PROVIDER_TEST_SUPPORT_RECORDING_PROVIDER_SINK_H_

#include <string>
#include <vector>

#include "ua/provider/modules/provider_video_sink.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A sink of a provider video source that keeps each frame's record and its
// picture as packed yuv420p bytes (empty for access units).
class RecordingProviderSink : public ProviderVideoSink {
 public:
  struct Frame {
    SdkVideoFrame record;
    std::string pixels;
    bool labelled = false;
    StreamTrackTuple tuple;
    bool bypass = false;
  };

  int OnFrame(const SdkVideoFrame* frame) override {
    Keep(*frame, false, StreamTrackTuple(), false);
    return 0;
  }
  int OnRemoteFrame(const SdkVideoFrame* frame, const StreamTrackTuple* tuple,
                    bool bypass) override {
    Keep(*frame, true, *tuple, bypass);
    return 0;
  }
  std::vector<Frame> frames() const {
    rtc::MutexLock lock(&mutex_);
    return frames_;
  }
  size_t count() const {
    rtc::MutexLock lock(&mutex_);
    return frames_.size();
  }

  // The record's planes as packed yuv420p bytes.
  static std::string Pixels(const SdkVideoFrame& record) {
    std::string bytes;
    if (!record.planes[0]) return bytes;
    const int chroma_width = (record.width + 1) / 2;
    const int chroma_height = (record.height + 1) / 2;
    auto append = [&bytes](const uint8_t* plane, int stride, int width, int height) {
      for (int y = 0; y < height; ++y)
        bytes.append(reinterpret_cast<const char*>(plane + static_cast<size_t>(y) * stride),
                     width);
    };
    append(record.planes[0], record.strides[0], record.width, record.height);
    append(record.planes[1], record.strides[1], chroma_width, chroma_height);
    append(record.planes[2], record.strides[2], chroma_width, chroma_height);
    return bytes;
  }

 private:
  void Keep(const SdkVideoFrame& record, bool labelled, const StreamTrackTuple& tuple,
            bool bypass) {
    Frame frame{record, Pixels(record), labelled, tuple, bypass};
    rtc::MutexLock lock(&mutex_);
    frames_.push_back(frame);
  }

  mutable rtc::Mutex mutex_;
  std::vector<Frame> frames_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PROVIDER_TEST_SUPPORT_RECORDING_PROVIDER_SINK_H_
