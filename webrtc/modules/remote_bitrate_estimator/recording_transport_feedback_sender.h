#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RECORDING_TRANSPORT_FEEDBACK_SENDER_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RECORDING_TRANSPORT_FEEDBACK_SENDER_H_

#include <stdlib.h>

#include <vector>

#include "gtest/gtest.h"

#include "webrtc/modules/remote_bitrate_estimator/transport_feedback_sender_interface.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"

namespace webrtc {

// For tests: keeps a copy of every transport-wide feedback sent. An empty
// feedback ends the test binary at once: the proxy would send it for ever.
class RecordingTransportFeedbackSender : public TransportFeedbackSenderInterface {
 public:
  bool SendTransportFeedback(rtcp::TransportFeedback* packet) override {
    if (packet->GetReceivedPackets().empty()) {
      ADD_FAILURE() << "empty transport-wide feedback";
      abort();
    }
    sent_.push_back(*packet);
    return true;
  }

  std::vector<rtcp::TransportFeedback> sent_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RECORDING_TRANSPORT_FEEDBACK_SENDER_H_
