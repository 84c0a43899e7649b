#ifndef UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_MEDIA_PLAYER_IMPL_H_
#define UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_MEDIA_PLAYER_IMPL_H_

#include <cstdint>
#include <mutex>

#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"

class AgentCommandSender;

// The application's handle on a media player running in the core service.
// Commands go out through the engine; the service's notifications, delivered
// on the engine's callback thread, update the mirrored state and reach the
// application's player observer.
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
  void Send(uint16_t cmd, const std::string& body);

  AgentCommandSender* engine_;
  KivRTCMediaPlayerEventHandler* handler_ = nullptr;
  std::recursive_mutex mutex_;
  uint64_t duration_ = 0;
  uint64_t position_ = 0;
  int32_t volume_ = 100;
  int32_t state_ = 0;
  const int32_t index_;
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_MEDIA_PLAYER_IMPL_H_
