#ifndef WEBRTC_API_RTPSENDERINTERFACE_H_
#define WEBRTC_API_RTPSENDERINTERFACE_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/api/dtmfsenderinterface.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/mediatypes.h"
#include "webrtc/api/proxy.h"
#include "webrtc/api/rtpparameters.h"

namespace webrtc {

// Told when the first RTP packet of a sender's SSRC left.
class RtpSenderEventObserver {
 public:
  virtual void OnFirstPacketSent(cricket::MediaType media_type) = 0;

 protected:
  virtual ~RtpSenderEventObserver() = default;
};

// Ties one local track to one send SSRC of a channel.
class RtpSenderInterface : public rtc::RefCountInterface {
 public:
  // False when stopped or when the track is of the other kind.
  virtual bool SetTrack(MediaStreamTrackInterface* track) = 0;
  virtual rtc::scoped_refptr<MediaStreamTrackInterface> track() const = 0;
  // 0 while none is assigned.
  virtual uint32_t ssrc() const = 0;
  virtual cricket::MediaType media_type() const = 0;
  virtual std::string id() const = 0;
  // Exactly one entry: the stream id.
  virtual std::vector<std::string> stream_ids() const = 0;
  // The channel's parameters of the SSRC; the default record when stopped
  // or without channel.
  virtual RtpParameters GetParameters() const = 0;
  virtual bool SetParameters(const RtpParameters& parameters) = 0;
  // Null for a video sender.
  virtual rtc::scoped_refptr<DtmfSenderInterface> GetDtmfSender() const = 0;
  // A sender keeps no observer alive.
  virtual void SetObserver(RtpSenderEventObserver* observer) = 0;

 protected:
  ~RtpSenderInterface() override = default;
};

// RtpSenderProxyWithInternal<Internal>: every operation on the signalling
// thread.
BEGIN_PROXY_MAP(RtpSender)
PROXY_METHOD1(bool, SetTrack, MediaStreamTrackInterface*)
PROXY_CONSTMETHOD0(rtc::scoped_refptr<MediaStreamTrackInterface>, track)
PROXY_CONSTMETHOD0(uint32_t, ssrc)
PROXY_CONSTMETHOD0(cricket::MediaType, media_type)
PROXY_CONSTMETHOD0(std::string, id)
PROXY_CONSTMETHOD0(std::vector<std::string>, stream_ids)
PROXY_CONSTMETHOD0(RtpParameters, GetParameters)
PROXY_METHOD1(bool, SetParameters, const RtpParameters&)
PROXY_CONSTMETHOD0(rtc::scoped_refptr<DtmfSenderInterface>, GetDtmfSender)
PROXY_METHOD1(void, SetObserver, RtpSenderEventObserver*)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_API_RTPSENDERINTERFACE_H_
