#ifndef UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_MEDIA_PLAYER_IMPL_H_
#define UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_MEDIA_PLAYER_IMPL_H_

#include <cstdint>
#include <string>

#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AgentCommandSender;

// The application's handle on a media player running in the core service.
// Commands go out through the engine; the service's notifications, delivered
// on the engine's callback thread, update the mirrored state and reach the
// application's player observer. Its mutex guards the mirrored state only:
// no engine call and no observer call is made while it is held.
class KivRTCMediaPlayerImpl : public KivRTCMediaPlayer {
 public:
  // Takes the next process-wide player index (never reused).
  explicit KivRTCMediaPlayerImpl(AgentCommandSender* engine);
  ~KivRTCMediaPlayerImpl() override;

  int32_t SetEventHandler(KivRTCMediaPlayerEventHandler* handler) override;
  KivRTCMediaPlayerEventHandler* GetEventHandler() override;
  int32_t LoadResource(const char* path_or_url) override;
  int32_t Start() override;
  int32_t Stop() override;
  int32_t Pause() override;
  int32_t Resume() override;
  int32_t SeekTo(uint64_t position) override;
  int32_t SetVolume(int32_t volume) override;
  int32_t SetVideoSource(bool enable, int32_t source_type, int32_t render_mode) override;
  int32_t EnableAudioSource(bool enable) override;
  uint64_t GetDuration() override;
  uint64_t GetCurrentPosition() override;
  int32_t GetVolume() override;
  int32_t GetState() override;
  int32_t GetIndex() override;

  // Engine side, on the callback thread.
  void UpdateState(int32_t state);
  void NotifyEvent(int32_t event, int32_t code);
  void UpdateProgress(uint64_t position);
  void UpdateDuration(uint64_t duration);
  void OnVideoStreamChanged(int32_t width, int32_t height, int32_t fps);

 private:
  // 0, or the code of the refusal.
  int32_t Send(uint16_t cmd, const std::string& body) RTC_LOCKS_EXCLUDED(mutex_);
  KivRTCMediaPlayerEventHandler* handler() RTC_LOCKS_EXCLUDED(mutex_);

  // The engine that owns the player, which outlives it.
  AgentCommandSender* const engine_;
  rtc::Mutex mutex_;
  KivRTCMediaPlayerEventHandler* handler_ RTC_GUARDED_BY(mutex_) = nullptr;
  uint64_t duration_ RTC_GUARDED_BY(mutex_) = 0;
  uint64_t position_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t volume_ RTC_GUARDED_BY(mutex_) = 100;
  int32_t state_ RTC_GUARDED_BY(mutex_) = 0;
  const int32_t index_;
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_MEDIA_PLAYER_IMPL_H_
