#ifndef WEBRTC_API_VIDEOSOURCEINTERFACE_H_
#define WEBRTC_API_VIDEOSOURCEINTERFACE_H_

#include <limits>
#include <optional>

namespace rtc {

// What a video sink asks of the source it registers with.
struct VideoSinkWants {
  // The sink wants frames already rotated upright.
  bool rotation_applied = false;
  // The sink wants black frames in place of the real ones.
  bool black_frames = false;
  std::optional<int> max_pixel_count;
  std::optional<int> target_pixel_count;
  int max_framerate_fps = std::numeric_limits<int>::max();
};

// Receives the frames of the source it is registered with.
template <typename VideoFrameT>
class VideoSinkInterface {
 public:
  virtual ~VideoSinkInterface() = default;
  virtual void OnFrame(const VideoFrameT& frame) = 0;
};

// Hands its frames to the sinks registered with it, each by its wants.
template <typename VideoFrameT>
class VideoSourceInterface {
 public:
  // Adds the sink, or replaces the wants of a sink already registered.
  virtual void AddOrUpdateSink(VideoSinkInterface<VideoFrameT>* sink,
                               const VideoSinkWants& wants) = 0;
  virtual void RemoveSink(VideoSinkInterface<VideoFrameT>* sink) = 0;

 protected:
  virtual ~VideoSourceInterface() = default;
};

}  // namespace rtc

#endif  // WEBRTC_API_VIDEOSOURCEINTERFACE_H_
