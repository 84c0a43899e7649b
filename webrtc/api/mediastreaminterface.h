#ifndef WEBRTC_API_MEDIASTREAMINTERFACE_H_
#define WEBRTC_API_MEDIASTREAMINTERFACE_H_

#include <stddef.h>

#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/videosourceinterface.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class VideoFrame;

// Told when the object it watches has changed.
class ChangeObserver {
 public:
  virtual void OnChanged() = 0;

 protected:
  virtual ~ChangeObserver() = default;
};

// Registration of change observers; Notifier implements it.
class NotifierInterface {
 public:
  virtual void RegisterObserver(ChangeObserver* observer) = 0;
  virtual void UnregisterObserver(ChangeObserver* observer) = 0;

 protected:
  virtual ~NotifierInterface() = default;
};

// The origin of a track's media.
class MediaSourceInterface : public rtc::RefCountInterface,
                             public NotifierInterface {
 public:
  enum SourceState { kInitializing = 0, kLive = 1, kEnded = 2 };

  virtual SourceState state() const = 0;
  // Whether the media comes from the remote peer.
  virtual bool remote() const = 0;

 protected:
  ~MediaSourceInterface() override = default;
};

// One kind of media under an id; ended once its source has ended.
class MediaStreamTrackInterface : public rtc::RefCountInterface,
                                  public NotifierInterface {
 public:
  enum TrackState { kLive = 0, kEnded = 1 };

  static const char kAudioKind[];
  static const char kVideoKind[];

  // "audio" or "video".
  virtual std::string kind() const = 0;
  virtual std::string id() const = 0;
  virtual bool enabled() const = 0;
  // Whether the flag changed.
  virtual bool set_enabled(bool enable) = 0;
  virtual TrackState state() const = 0;

 protected:
  ~MediaStreamTrackInterface() override = default;
};

// A video source that tracks take their frames from.
class VideoTrackSourceInterface
    : public MediaSourceInterface,
      public rtc::VideoSourceInterface<VideoFrame> {
 public:
  struct Stats {
    int input_width = 0;
    int input_height = 0;
  };

  virtual bool is_screencast() const = 0;
  // Unset when the source has no wish about noise reduction.
  virtual std::optional<bool> needs_denoising() const = 0;
  // False while nothing is known (no frame seen yet).
  virtual bool GetStats(Stats* stats) = 0;

 protected:
  ~VideoTrackSourceInterface() override = default;
};

class VideoTrackInterface : public MediaStreamTrackInterface,
                            public rtc::VideoSourceInterface<VideoFrame> {
 public:
  // How the sender should treat the content; kNone leaves it to the source.
  enum class ContentHint { kNone = 0, kFluid = 1, kDetailed = 2 };

  // Not a new reference.
  virtual VideoTrackSourceInterface* GetSource() const = 0;
  virtual ContentHint content_hint() const = 0;
  virtual void set_content_hint(ContentHint hint) = 0;

 protected:
  ~VideoTrackInterface() override = default;
};

// Receives the 16-bit PCM an audio track hands out.
class AudioTrackSink {
 public:
  virtual void OnData(const void* audio_data, int bits_per_sample,
                      int sample_rate, size_t number_of_channels,
                      size_t number_of_frames) = 0;

 protected:
  virtual ~AudioTrackSink() = default;
};

class AudioSourceInterface : public MediaSourceInterface {
 public:
  // Told of every volume set on the source.
  class AudioObserver {
   public:
    virtual void OnSetVolume(double volume) = 0;

   protected:
    virtual ~AudioObserver() = default;
  };

  virtual void SetVolume(double volume) = 0;
  virtual void RegisterAudioObserver(AudioObserver* observer) = 0;
  virtual void UnregisterAudioObserver(AudioObserver* observer) = 0;
  virtual void AddSink(AudioTrackSink* sink) = 0;
  virtual void RemoveSink(AudioTrackSink* sink) = 0;

 protected:
  ~AudioSourceInterface() override = default;
};

// The audio processing statistics of a track; no track offers one yet.
class AudioProcessorInterface : public rtc::RefCountInterface {
 public:
  // All zero and false until the processor fills them.
  struct AudioProcessorStats {
    bool typing_noise_detected = false;
    int echo_return_loss = 0;
    int echo_return_loss_enhancement = 0;
    int echo_delay_median_ms = 0;
    int echo_delay_std_ms = 0;
    float aec_quality_min = 0;
    float residual_echo_likelihood = 0;
    float residual_echo_likelihood_recent_max = 0;
    float aec_divergent_filter_fraction = 0;
  };
  virtual void GetStats(AudioProcessorStats* stats) = 0;

 protected:
  ~AudioProcessorInterface() override = default;
};

class AudioTrackInterface : public MediaStreamTrackInterface {
 public:
  // Not a new reference; null for a track without source.
  virtual AudioSourceInterface* GetSource() const = 0;
  // Passed on to the source.
  virtual void AddSink(AudioTrackSink* sink) = 0;
  virtual void RemoveSink(AudioTrackSink* sink) = 0;
  // False when no level is known.
  virtual bool GetSignalLevel(int* level) = 0;
  virtual rtc::scoped_refptr<AudioProcessorInterface> GetAudioProcessor() = 0;

 protected:
  ~AudioTrackInterface() override = default;
};

typedef std::vector<rtc::scoped_refptr<AudioTrackInterface>> AudioTrackVector;
typedef std::vector<rtc::scoped_refptr<VideoTrackInterface>> VideoTrackVector;

// Audio and video tracks grouped under a label.
class MediaStreamInterface : public rtc::RefCountInterface,
                             public NotifierInterface {
 public:
  virtual std::string label() const = 0;
  virtual AudioTrackVector GetAudioTracks() = 0;
  virtual VideoTrackVector GetVideoTracks() = 0;
  // Empty when no track answers the id.
  virtual rtc::scoped_refptr<AudioTrackInterface> FindAudioTrack(
      const std::string& track_id) = 0;
  virtual rtc::scoped_refptr<VideoTrackInterface> FindVideoTrack(
      const std::string& track_id) = 0;
  // False when a track already answers the new track's id.
  virtual bool AddTrack(AudioTrackInterface* track) = 0;
  virtual bool AddTrack(VideoTrackInterface* track) = 0;
  // False for none and when no track answers the track's id.
  virtual bool RemoveTrack(AudioTrackInterface* track) = 0;
  virtual bool RemoveTrack(VideoTrackInterface* track) = 0;

 protected:
  ~MediaStreamInterface() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIASTREAMINTERFACE_H_
