#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_EVENT_LISTENER_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_EVENT_LISTENER_H_

#include <cstdint>
#include <string>

// How the service-side engine reports to the IPC front. Each operation sends
// one packet to the engine library; all may be called from any of the
// engine's threads. The listener is never deleted through this interface.
class LinuxEngineEventListener {
 public:
  // Leave answer, sent 1000 ms late so the leave can settle.
  virtual void OnLeaveChannelResult(int result) = 0;
  virtual void OnRemoteUserOnLineNotify(const std::string& user_id) = 0;
  virtual void OnRemoteUserOffLineNotify(const std::string& user_id) = 0;
  // Every publish, republish and unpublish result.
  virtual void OnPublishChangeNotify(int code, bool published) = 0;
  // The room service ended the participation: notify, then end the service.
  virtual void OnBye(int code) = 0;
  // An error event of the engine; the service goes on.
  virtual void OnEngineError(int code) = 0;
  // A warning event of the engine (the network warnings 259 to 262).
  virtual void OnEngineWarning(int code) = 0;
  virtual void OnVideoDataReceived(const std::string& user_id, int tag, const void* data,
                                   int length) = 0;
  virtual void OnAudioDataReceived(const void* samples, int samples_per_channel,
                                   int bytes_per_sample, int channels, int sample_rate) = 0;
  virtual void OnMediaPlayerStateChanged(int index, int state) = 0;
  virtual void OnMediaPlayerEvent(int index, int event, int code) = 0;
  virtual void OnMediaPlayerPlayingProgress(int index, uint64_t progress) = 0;
  virtual void OnMediaPlayerDurationReceived(int index, uint64_t duration) = 0;
  virtual void OnMediaPlayerVideoInfoChanged(int index, int width, int height, int fps) = 0;
  // The mixing file's playing state (the SDK's states 100 to 107).
  virtual void OnAudioMixingStateChanged(int state, int code) = 0;

 protected:
  ~LinuxEngineEventListener() = default;
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_EVENT_LISTENER_H_
