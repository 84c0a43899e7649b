#ifndef WEBRTC_API_RTPRECEIVERINTERFACE_H_
#define WEBRTC_API_RTPRECEIVERINTERFACE_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/mediatypes.h"
#include "webrtc/api/proxy.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtpsource.h"

namespace webrtc {

// Told of the first RTP packet of a receiver's SSRC and of an SRTP
// authentication failure on it.
class RtpReceiverEventObserver {
 public:
  virtual void OnFirstPacketReceived(cricket::MediaType media_type) = 0;
  virtual void OnSrtpAuthenticationCheckFailed(cricket::MediaType media_type,
                                               uint32_t ssrc) = 0;

 protected:
  virtual ~RtpReceiverEventObserver() = default;
};

// Exposes one remote SSRC of a channel as a remote track.
class RtpReceiverInterface : public rtc::RefCountInterface {
 public:
  virtual rtc::scoped_refptr<MediaStreamTrackInterface> track() const = 0;
  virtual cricket::MediaType media_type() const = 0;
  virtual std::string id() const = 0;
  // The default record when stopped or without channel.
  virtual RtpParameters GetParameters() const = 0;
  virtual bool SetParameters(const RtpParameters& parameters) = 0;
  // A receiver keeps no observer alive.
  virtual void SetObserver(RtpReceiverEventObserver* observer) = 0;
  virtual std::vector<RtpSource> GetSources() const = 0;

 protected:
  ~RtpReceiverInterface() override = default;
};

// RtpReceiverProxyWithInternal<Internal>: every operation on the
// signalling thread.
BEGIN_PROXY_MAP(RtpReceiver)
PROXY_CONSTMETHOD0(rtc::scoped_refptr<MediaStreamTrackInterface>, track)
PROXY_CONSTMETHOD0(cricket::MediaType, media_type)
PROXY_CONSTMETHOD0(std::string, id)
PROXY_CONSTMETHOD0(RtpParameters, GetParameters)
PROXY_METHOD1(bool, SetParameters, const RtpParameters&)
PROXY_METHOD1(void, SetObserver, RtpReceiverEventObserver*)
PROXY_CONSTMETHOD0(std::vector<RtpSource>, GetSources)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_RTPRECEIVERINTERFACE_H_
