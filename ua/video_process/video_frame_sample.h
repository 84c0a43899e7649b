#ifndef UA_VIDEO_PROCESS_VIDEO_FRAME_SAMPLE_H_
#define UA_VIDEO_PROCESS_VIDEO_FRAME_SAMPLE_H_

#include <stdint.h>

#include <string>

// The frame description handed to raw video data observers and external
// filters.
struct VideoFrameSample {
  static constexpr int32_t kFormatI420 = 3;
  static constexpr int32_t kFormatHandle = -1;
  static constexpr int32_t kHandleBufferKind = 3;

  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t strides[3] = {0, 0, 0};
  int32_t width = 0;
  int32_t height = 0;
  int32_t rotation = 0;
  int64_t timestamp = 0;
  const uint8_t* data = nullptr;
  uint64_t data_length = 0;
  int32_t format = 0;
  int32_t buffer_kind = 0;
  uint64_t filter_output = 0;  // an external filter may write into it
  uint64_t handle = 0;         // the first eight bytes of a handle frame
  uint64_t handle_length = 0;
};

// The application's raw video data observer: the handle frames of the local
// sources with the stream's call id and track index (0 camera large, 1
// small, 2 super, 3 screen share). Called on the frame path, under the
// source's and the observer list's mutexes.
class VideoDataObserver {
 public:
  virtual void OnVideoData(const std::string& call_id, int track,
                           const VideoFrameSample& sample) = 0;

 protected:
  ~VideoDataObserver() = default;
};

// An external filter: sees every I420 frame of its stream in place and may
// answer through the sample's filter_output.
class VideoExternalFilter {
 public:
  virtual void OnFilterFrame(VideoFrameSample* sample) = 0;

 protected:
  ~VideoExternalFilter() = default;
};

#endif  // UA_VIDEO_PROCESS_VIDEO_FRAME_SAMPLE_H_
