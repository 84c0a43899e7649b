#include "ua/api/sdk_impl/media_stream_engine_format.h"

#include <atomic>

#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

// Managers holding the engine open; one engine per process.
rtc::Mutex users_mutex;
int users RTC_GUARDED_BY(users_mutex) = 0;

}  // namespace

MediaStreamEngineFormat EngineFormatForMode(int engine_mode) {
  switch (engine_mode) {
    case 0: return {8000, 1};
    case 16:
    case 17: return {48000, 1};
    default: return {16000, 1};
  }
}

MediaStreamEngineUse::MediaStreamEngineUse(std::shared_ptr<audioOutputStreamImpl> engine,
                                           bool publish_recorder)
    : engine_(std::move(engine)),
      publish_recorder_(publish_recorder),
      format_(EngineFormatForMode(webrtc::KivGlobalConfig::GetEngineMode())) {
  rtc::MutexLock hold(&users_mutex);
  ++users;
  // The first init wins; later ones answer -1 and leave its format.
  if (engine_) engine_->init(format_.sample_rate, format_.channels, publish_recorder_);
}

MediaStreamEngineUse::~MediaStreamEngineUse() { Release(); }

void MediaStreamEngineUse::FollowEngineMode() {
  const MediaStreamEngineFormat wanted =
      EngineFormatForMode(webrtc::KivGlobalConfig::GetEngineMode());
  if (!engine_ || wanted == format_ || engine_->stream_count() > 0) return;
  rtc::MutexLock hold(&users_mutex);
  engine_->close();
  engine_->init(wanted.sample_rate, wanted.channels, publish_recorder_);
  format_ = wanted;
}

void MediaStreamEngineUse::Release() {
  rtc::MutexLock hold(&users_mutex);
  if (released_) return;
  released_ = true;
  if (--users == 0 && engine_) engine_->close();
}

int CheckPushedPcm(const char* who, uint32_t length, int32_t sample_rate, int32_t channels) {
  static std::atomic<bool> refusing{false};
  const bool usable = sample_rate > 0 && channels > 0 &&
                      IsUsableShmPcmFormat(static_cast<uint32_t>(sample_rate),
                                           static_cast<uint32_t>(channels)) &&
                      length > 0 && length % (2 * static_cast<uint32_t>(channels)) == 0;
  if (usable) {
    refusing = false;
    return 0;
  }
  if (!refusing.exchange(true)) {
    SDK_LOG(LS_ERROR) << who << " refused PCM: " << length << " bytes, " << sample_rate << " Hz, "
                      << channels << " channels; further refusals are not logged until a push is taken";
  }
  return -1;
}
