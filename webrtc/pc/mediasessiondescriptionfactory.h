#ifndef WEBRTC_PC_MEDIASESSIONDESCRIPTIONFACTORY_H_
#define WEBRTC_PC_MEDIASESSIONDESCRIPTIONFACTORY_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/p2p/base/transportdescriptionfactory.h"
#include "webrtc/pc/channelmanagerinterface.h"
#include "webrtc/pc/mediacontentdescription.h"
#include "webrtc/pc/mediasessionoptions.h"

namespace cricket {

// Turns the options of a publish or subscribe call into an offer, or
// answers a remote offer: contents with negotiated codecs, header
// extensions, send streams, SDES crypto and transport infos, grouped by
// BUNDLE. Signalling thread only; the lists are fixed at construction.
class MediaSessionDescriptionFactory {
 public:
  // Copies the supported lists of |channel_manager|; |transport_factory|
  // (may be null: every offer and answer then fails) must outlive this.
  MediaSessionDescriptionFactory(
      const ChannelManagerInterface* channel_manager,
      const TransportDescriptionFactory* transport_factory);
  MediaSessionDescriptionFactory(const MediaSessionDescriptionFactory&) =
      delete;
  MediaSessionDescriptionFactory& operator=(
      const MediaSessionDescriptionFactory&) = delete;

  const std::vector<AudioCodec>& audio_sendrecv_codecs() const {
    return audio_sendrecv_codecs_;
  }

  // SDES crypto lines are offered and accepted only over a transport without
  // DTLS; enabling them logs that the keys then travel in the SDP.
  SecurePolicy secure() const { return secure_; }
  void set_secure(SecurePolicy policy);
  void set_add_legacy_streams(bool add) { add_legacy_streams_ = add; }
  void set_enable_encrypted_rtp_header_extensions(bool enable) {
    enable_encrypted_rtp_header_extensions_ = enable;
  }

  // A new offer, or null; |current_description| is the last local one.
  std::unique_ptr<SessionDescription> CreateOffer(
      const MediaSessionOptions& options,
      const SessionDescription* current_description) const;
  // One content per offer content, accepted or rejected; null on failure.
  std::unique_ptr<SessionDescription> CreateAnswer(
      const SessionDescription* offer, const MediaSessionOptions& options,
      const SessionDescription* current_description) const;

 private:
  struct OfferCodecs {
    std::vector<AudioCodec> audio;
    std::vector<VideoCodec> video;
    std::vector<DataCodec> data;
  };
  struct OfferExtensions {
    std::vector<webrtc::RtpExtension> audio;
    std::vector<webrtc::RtpExtension> video;
  };

  void CollectOfferCodecs(const SessionDescription* current_description,
                          const std::vector<AudioCodec>& audio_codecs,
                          OfferCodecs* codecs) const;
  void CollectOfferHeaderExtensions(
      const SessionDescription* current_description,
      OfferExtensions* extensions) const;
  // The SDES policy of new contents: disabled over DTLS.
  SecurePolicy SdesPolicy() const;
  bool TransportIsSecure() const;
  const std::vector<AudioCodec>& AudioCodecsFor(bool send,
                                                bool receive) const;

  // What every content builder of one offer or answer reads and grows.
  struct BuildContext {
    const MediaSessionOptions& options;
    const SessionDescription* current_description;
    StreamParamsVec* current_streams;
  };

  // Appends one content of the offer and its transport info; |receive|
  // sets the direction with the streams (none: send and receive).
  template <class D>
  bool AddOfferContent(const BuildContext& context, const std::string& name,
                       const std::vector<typename D::CodecType>& codecs,
                       const std::vector<webrtc::RtpExtension>& extensions,
                       std::optional<bool> receive, SecurePolicy sdes_policy,
                       const std::vector<std::string>& crypto_suites,
                       std::unique_ptr<D> description,
                       SessionDescription* offer) const;
  bool AddAudioOfferContent(const BuildContext& context,
                            const OfferExtensions& extensions,
                            const std::vector<AudioCodec>& codecs,
                            SessionDescription* offer) const;
  bool AddVideoOfferContent(const BuildContext& context,
                            const OfferExtensions& extensions,
                            const std::vector<VideoCodec>& codecs,
                            SessionDescription* offer) const;
  bool AddDataOfferContent(const BuildContext& context,
                           std::vector<DataCodec>* codecs,
                           SessionDescription* offer) const;

  // Answers |offer_content| of |offer| into a new content of |answer|,
  // accepted (with its transport info) or rejected; |added| receives it.
  template <class D>
  bool AddAnswerContent(const BuildContext& context,
                        const SessionDescription* offer,
                        const SessionContent* offer_content,
                        const TransportInfo* bundle_transport,
                        const std::vector<typename D::CodecType>& codecs,
                        const std::vector<webrtc::RtpExtension>& extensions,
                        bool has_media, const char* media_name,
                        SessionDescription* answer, D** added) const;
  bool AddAudioAnswerContent(const BuildContext& context,
                             const SessionDescription* offer,
                             const TransportInfo* bundle_transport,
                             SessionDescription* answer) const;
  bool AddVideoAnswerContent(const BuildContext& context,
                             const SessionDescription* offer,
                             const TransportInfo* bundle_transport,
                             SessionDescription* answer) const;
  bool AddDataAnswerContent(const BuildContext& context,
                            const SessionDescription* offer,
                            const TransportInfo* bundle_transport,
                            SessionDescription* answer) const;

  std::vector<AudioCodec> audio_send_codecs_;
  std::vector<AudioCodec> audio_recv_codecs_;
  std::vector<AudioCodec> audio_sendrecv_codecs_;
  std::vector<webrtc::RtpExtension> audio_rtp_extensions_;
  std::vector<VideoCodec> video_codecs_;
  std::vector<webrtc::RtpExtension> video_rtp_extensions_;
  std::vector<DataCodec> data_codecs_;
  SecurePolicy secure_ = SEC_DISABLED;
  bool add_legacy_streams_ = true;
  bool enable_encrypted_rtp_header_extensions_ = false;
  const TransportDescriptionFactory* const transport_factory_;
};

// Whether an answer may keep the offered |protocol| for |media_type| over a
// transport that is |secure| (has DTLS) or not.
bool IsMediaProtocolAcceptable(MediaType media_type,
                               const std::string& protocol, bool secure);

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONDESCRIPTIONFACTORY_H_
