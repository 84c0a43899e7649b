#ifndef UA_API_SDK_IMPL_MEDIA_STREAM_ENGINE_FORMAT_H_
#define UA_API_SDK_IMPL_MEDIA_STREAM_ENGINE_FORMAT_H_

#include <stdint.h>

#include <memory>

class audioOutputStreamImpl;

// The format of a stream the application opens on either stream manager.
struct AudioStreamConfig {
  int32_t channels = 1;
  int32_t sample_rate = 16000;
  // Recorded, not interpreted (the service front passes 1).
  int32_t reserved = 1;
};

// The layout the external PCM engine is opened with, by engine mode: mono,
// at 8 kHz in mode 0, 48 kHz in 16 and 17, else 16 kHz (the send codec's
// rate; the transmit mixer widens the publish mix for a stereo codec).
struct MediaStreamEngineFormat {
  int32_t sample_rate = 16000;
  int32_t channels = 1;
  bool operator==(const MediaStreamEngineFormat& other) const {
    return sample_rate == other.sample_rate && channels == other.channels;
  }
  bool operator!=(const MediaStreamEngineFormat& other) const { return !(*this == other); }
};
MediaStreamEngineFormat EngineFormatForMode(int engine_mode);

// The process's external PCM engine as the stream managers share it: the
// first manager opens it, the last one to release closes it.
class MediaStreamEngineUse {
 public:
  // Opens the engine (when no other manager holds it) with the current
  // mode's format; `engine` may be null (no provider).
  MediaStreamEngineUse(std::shared_ptr<audioOutputStreamImpl> engine, bool publish_recorder);
  ~MediaStreamEngineUse();
  MediaStreamEngineUse(const MediaStreamEngineUse&) = delete;
  MediaStreamEngineUse& operator=(const MediaStreamEngineUse&) = delete;

  audioOutputStreamImpl* engine() const { return engine_.get(); }
  const MediaStreamEngineFormat& format() const { return format_; }
  // Reopens the engine in the current mode's format when that changed and
  // the engine holds no stream (streams keep the layout they were made for).
  void FollowEngineMode();
  // Closes the engine when this is its last user; idempotent.
  void Release();

 private:
  const std::shared_ptr<audioOutputStreamImpl> engine_;
  const bool publish_recorder_;
  MediaStreamEngineFormat format_;
  bool released_ = false;
};

// 0 when a push of `length` bytes of `channels` is whole 16-bit sample
// frames of a usable format; -1 with one line per burst of refusals.
int CheckPushedPcm(const char* who, uint32_t length, int32_t sample_rate, int32_t channels);

#endif  // UA_API_SDK_IMPL_MEDIA_STREAM_ENGINE_FORMAT_H_
