#include "ua/provider/modules/live_pc_client.h"

#include "ua/provider/modules/pc_event_listener.h"
#include "webrtc/rtc_base/timeutils.h"

void LivePCClient::OnStatus(int32_t code, const std::string& message) {
  if (!event_listener())
    return;
  const int64_t now = rtc::TimeMillis();
  if (code == last_status_code_ && now - last_status_ms_ < kStatusRepeatMs)
    return;
  last_status_code_ = code;
  last_status_ms_ = now;
  event_listener()->OnLiveStreamingError(call_id(), code, message);
}
