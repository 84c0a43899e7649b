/*
 * Supplies event logs that record nothing: the factory hands out a new null log on each call, and
 * both ways of starting it report failure.
 */
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"

namespace webrtc {
namespace {

class RtcEventLogFactory : public RtcEventLogFactoryInterface {
 public:
  std::unique_ptr<RtcEventLog> CreateRtcEventLog() override {
    return std::unique_ptr<RtcEventLog>(new RtcEventLogNullImpl());
  }
};

}  // namespace

bool RtcEventLogNullImpl::StartLogging(const std::string& /* file_name */,
                                       int64_t /* max_size_bytes */) {
  return false;
}

// The file is neither written nor closed here, so it stays the caller's to close.
bool RtcEventLogNullImpl::StartLogging(rtc::PlatformFile /* file */,
                                       int64_t /* max_size_bytes */) {
  return false;
}

std::unique_ptr<RtcEventLogFactoryInterface> CreateRtcEventLogFactory() {
  return std::unique_ptr<RtcEventLogFactoryInterface>(new RtcEventLogFactory());
}

}  // namespace webrtc
