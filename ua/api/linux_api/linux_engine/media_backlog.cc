/*
 * Admits or refuses each media packet by comparing the bytes already waiting with a fixed cap.
 */
#include "ua/api/linux_api/linux_engine/media_backlog.h"

#include "webrtc/rtc_base/logging.h"

bool MediaBacklog::Admit(size_t bytes) {
  const size_t waiting = waiting_.load();
  // Reaching the cap exactly is allowed. Only this thread adds bytes, so a concurrent Taken can
  // only lower the total after the load.
  if (waiting + bytes > kMaxWaitingBytes) {
    // One line when a stall begins; the count follows when it ends.
    if (dropped_++ == 0) {
      RTC_LOG(LS_WARNING) << "The application does not take its media: media data is dropped "
                             "while "
                          << waiting << " bytes wait";
    }
    return false;
  }
  if (dropped_ > 0) {
    RTC_LOG(LS_WARNING) << dropped_
                        << " media packets were dropped while the application did not take them";
    dropped_ = 0;
  }
  waiting_.fetch_add(bytes);
  return true;
}
