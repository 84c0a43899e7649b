#ifndef WEBRTC_API_STATS_RTCSTATSCOLLECTORCALLBACK_H_
#define WEBRTC_API_STATS_RTCSTATSCOLLECTORCALLBACK_H_

#include "webrtc/api/stats/rtcstatsreport.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// Receives the report of one statistics request, on the signalling thread.
class RTCStatsCollectorCallback : public rtc::RefCountInterface {
 public:
  virtual void OnReportReady(
      const rtc::scoped_refptr<const RTCStatsReport>& report) = 0;

 protected:
  ~RTCStatsCollectorCallback() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_STATS_RTCSTATSCOLLECTORCALLBACK_H_
