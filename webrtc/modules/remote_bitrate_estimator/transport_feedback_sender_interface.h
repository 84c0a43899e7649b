#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_TRANSPORT_FEEDBACK_SENDER_INTERFACE_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_TRANSPORT_FEEDBACK_SENDER_INTERFACE_H_

namespace webrtc {
namespace rtcp {
class TransportFeedback;
}

// The packet router's role of sending transport-wide feedback through one of
// its RTP/RTCP modules.
class TransportFeedbackSenderInterface {
 public:
  // True when a module took the packet.
  virtual bool SendTransportFeedback(rtcp::TransportFeedback* packet) = 0;

 protected:
  virtual ~TransportFeedbackSenderInterface() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_TRANSPORT_FEEDBACK_SENDER_INTERFACE_H_
