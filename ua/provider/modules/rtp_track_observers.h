#ifndef UA_PROVIDER_MODULES_RTP_TRACK_OBSERVERS_H_
#define UA_PROVIDER_MODULES_RTP_TRACK_OBSERVERS_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "ua/base/log_time_stamp.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/task_safety_flag.h"
#include "webrtc/rtc_base/thread_annotations.h"

class ProviderEventListener;
namespace rtc {
class Thread;
}  // namespace rtc

// What the observers of one track report with: the track, the operation's
// start and invoke id, the listener and the SignalingThread it is called on.
struct RtpTrackReportTarget {
  StreamTrackTuple tuple;
  LogTimeStamp start;
  std::string invoke_id;
  ProviderEventListener* listener = nullptr;  // not owned; null drops reports
  rtc::Thread* signaling_thread = nullptr;
  // The listener's owner is alive; a report posted after it went is dropped.
  std::shared_ptr<rtc::PendingTaskSafetyFlag> alive;
};

// Reports the first packet received on one track and SRTP authentication
// failures. Called on media threads; every report is posted to the
// SignalingThread, never waited for (signalling waits on the WorkerThread,
// which the media threads serve). The receiver keeps it without a reference.
class RtpReceiverObserver : public webrtc::RtpReceiverEventObserver, public rtc::RefCountInterface {
 public:
  // SRTP failures of one receiver are reported at most once per this.
  static constexpr int64_t kSrtpReportIntervalMs = 2000;
  static constexpr int kSrtpFailureCode = 0x01030708;

  explicit RtpReceiverObserver(RtpTrackReportTarget target);
  RtpReceiverObserver(const RtpReceiverObserver&) = delete;
  RtpReceiverObserver& operator=(const RtpReceiverObserver&) = delete;

  const StreamTrackTuple& tuple() const { return target_.tuple; }

  // The first call reports OnFirstPacketReceived; later ones nothing.
  void OnFirstPacketReceived(cricket::MediaType media_type) override;
  // OnMediaEvent(0x01030708), at most once per 2 s; the rest are counted
  // into the next report's line.
  void OnSrtpAuthenticationCheckFailed(cricket::MediaType media_type, uint32_t ssrc) override;

 protected:
  ~RtpReceiverObserver() override;

 private:
  const RtpTrackReportTarget target_;
  std::atomic<bool> first_reported_{false};
  rtc::Mutex srtp_mutex_;
  int64_t last_srtp_report_ms_ RTC_GUARDED_BY(srtp_mutex_) = 0;
  bool srtp_reported_ RTC_GUARDED_BY(srtp_mutex_) = false;
  int srtp_failures_unreported_ RTC_GUARDED_BY(srtp_mutex_) = 0;
};

// Reports the first packet sent on one track, as RtpReceiverObserver does.
class RtpSenderObserver : public webrtc::RtpSenderEventObserver, public rtc::RefCountInterface {
 public:
  explicit RtpSenderObserver(RtpTrackReportTarget target);
  RtpSenderObserver(const RtpSenderObserver&) = delete;
  RtpSenderObserver& operator=(const RtpSenderObserver&) = delete;

  const StreamTrackTuple& tuple() const { return target_.tuple; }

  void OnFirstPacketSent(cricket::MediaType media_type) override;

 protected:
  ~RtpSenderObserver() override;

 private:
  const RtpTrackReportTarget target_;
  std::atomic<bool> first_reported_{false};
};

#endif  // UA_PROVIDER_MODULES_RTP_TRACK_OBSERVERS_H_
