#ifndef UA_PROVIDER_MODULES_LIVE_PC_CLIENT_H_
#define UA_PROVIDER_MODULES_LIVE_PC_CLIENT_H_

#include <stdint.h>

#include <string>

#include "ua/provider/modules/pc_client.h"

// The PC client of a live pull call: its descriptions go to the SDP
// listener's live entries, its remote video tracks are announced as live
// tracks, and the RTC errors of its ICE transport reach the event listener
// as status reports, at most once per code within 5000 ms.
class LivePCClient : public PCClient {
 public:
  static constexpr int64_t kStatusRepeatMs = 5000;

  using PCClient::PCClient;

  // A status of the live stream; dropped when it repeats the last code
  // within kStatusRepeatMs.
  void OnStatus(int32_t code, const std::string& message);

  // The ICE transport's RTC error: its code is the status.
  void OnZephrinRtcError(const cricket::ZephrinRtcError& error) override;

  void OnSetSessionSuccess(const std::string& invoke_id,
                           const std::string& type,
                           const std::string& sdp) override;
  void OnSetSessionFailed(const std::string& invoke_id,
                          const std::string& type,
                          const std::string& error,
                          const std::string& sdp) override;
  void OnVideoTrackAdded(webrtc::VideoTrackInterface* track,
                         webrtc::MediaStreamInterface* stream) override;
  void OnVideoTrackRemoved(webrtc::VideoTrackInterface* track,
                           webrtc::MediaStreamInterface* stream) override;

 private:
  int32_t last_status_code_ = 0;
  int64_t last_status_ms_ = 0;
};

#endif  // UA_PROVIDER_MODULES_LIVE_PC_CLIENT_H_
