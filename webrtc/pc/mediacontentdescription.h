/*
 * Stores the settings and codec list of one media section behind plain getters and setters. A
 * common base holds what all kinds share, a template adds the typed codec list and fixes the media
 * type, and the audio, video and data classes supply Copy(). Code that holds only a base pointer
 * reads media_type() to learn which concrete class it may cast to. The setters check nothing and
 * need no order among themselves.
 */
#ifndef WEBRTC_PC_MEDIACONTENTDESCRIPTION_H_
#define WEBRTC_PC_MEDIACONTENTDESCRIPTION_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/mediatypes.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/cryptoparams.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/p2p/base/contentdescription.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace cricket {

// Bit 1: the side sends; bit 2: it receives.
enum MediaDirection {
  MD_INACTIVE = 0,
  MD_SENDONLY = 1,
  MD_RECVONLY = 2,
  // Equals 1 | 2, so a mask test against either single direction holds for it too.
  MD_SENDRECV = 3,
};

// The media description of one content: what an offer or answer says about
// one media section, apart from its transport. Plain value; Copy() copies
// every field.
class MediaContentDescription : public ContentDescription {
 public:
  // Fixed for each concrete class by its template argument, so a lookup can select by this value
  // and then downcast.
  virtual MediaType media_type() const = 0;
  // Lets code that does not know the codec type ask whether a codec is listed; codecs() itself
  // exists only in the typed template.
  virtual bool has_codecs() const = 0;

  bool rtcp_mux() const { return rtcp_mux_; }
  void set_rtcp_mux(bool mux) { rtcp_mux_ = mux; }
  bool rtcp_reduced_size() const { return rtcp_reduced_size_; }
  void set_rtcp_reduced_size(bool reduced) { rtcp_reduced_size_ = reduced; }
  // Bits per second; -1 is automatic.
  int bandwidth() const { return bandwidth_; }
  void set_bandwidth(int bandwidth) { bandwidth_ = bandwidth; }
  const std::string& protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }

  const std::vector<CryptoParams>& cryptos() const { return cryptos_; }
  void AddCrypto(const CryptoParams& params) { cryptos_.push_back(params); }
  // Replaces the whole list, whereas AddCrypto appends, so a call after AddCrypto drops what was
  // added.
  void set_cryptos(const std::vector<CryptoParams>& cryptos) {
    cryptos_ = cryptos;
  }

  const std::vector<webrtc::RtpExtension>& rtp_header_extensions() const {
    return rtp_header_extensions_;
  }
  // Raises the flag even for an empty list. That tells "set to no extensions" (empty, true) from
  // "never set" (empty, false), and no setter lowers the flag again.
  void set_rtp_header_extensions(
      const std::vector<webrtc::RtpExtension>& extensions) {
    rtp_header_extensions_ = extensions;
    rtp_header_extensions_set_ = true;
  }
  void AddRtpHeaderExtension(const webrtc::RtpExtension& extension) {
    rtp_header_extensions_.push_back(extension);
    rtp_header_extensions_set_ = true;
  }
  bool rtp_header_extensions_set() const {
    return rtp_header_extensions_set_;
  }

  bool multistream() const { return multistream_; }
  void set_multistream(bool multistream) { multistream_ = multistream; }

  const StreamParamsVec& streams() const { return streams_; }
  void AddStream(const StreamParams& stream) { streams_.push_back(stream); }
  // Appends a stream of only this SSRC, or of it and its retransmission
  // SSRC in a "FID" group.
  void AddSsrcOnlyStream(uint32_t ssrc) {
    StreamParams stream;
    stream.ssrcs.push_back(ssrc);
    streams_.push_back(stream);
  }
  void AddSsrcOnlyStream(uint32_t ssrc, uint32_t rtx_ssrc) {
    AddSsrcOnlyStream(ssrc);
    // The call above has just appended the stream, so back() is that one. With ssrc 10 and
    // rtx_ssrc 20 the stream starts as {10}, and 20 is then tied to it.
    streams_.back().AddSecondarySsrc(kFidSsrcGroupSemantics, ssrc, rtx_ssrc);
  }

  bool conference_mode() const { return conference_mode_; }
  void set_conference_mode(bool enable) { conference_mode_ = enable; }

  MediaDirection direction() const { return direction_; }
  void set_direction(MediaDirection direction) { direction_ = direction; }

  const rtc::SocketAddress& connection_address() const {
    return connection_address_;
  }
  void set_connection_address(const rtc::SocketAddress& address) {
    connection_address_ = address;
  }

 private:
  bool rtcp_mux_ = false;
  bool rtcp_reduced_size_ = false;
  int bandwidth_ = -1;
  std::string protocol_;
  std::vector<CryptoParams> cryptos_;
  std::vector<webrtc::RtpExtension> rtp_header_extensions_;
  bool rtp_header_extensions_set_ = false;
  bool multistream_ = false;
  StreamParamsVec streams_;
  bool conference_mode_ = false;
  // A fresh description both sends and receives until set_direction narrows it.
  MediaDirection direction_ = MD_SENDRECV;
  rtc::SocketAddress connection_address_;
};

// A media description with its codec list, most preferred first.
template <class C, MediaType kType>
class MediaContentDescriptionImpl : public MediaContentDescription {
 public:
  using CodecType = C;

  MediaType media_type() const override { return kType; }
  bool has_codecs() const override { return !codecs_.empty(); }

  const std::vector<C>& codecs() const { return codecs_; }
  // Takes the list as given: the order is the preference, and repeated codecs or payload types are
  // not filtered out.
  void set_codecs(const std::vector<C>& codecs) { codecs_ = codecs; }
  void AddCodec(const C& codec) { codecs_.push_back(codec); }

 private:
  std::vector<C> codecs_;
};

class AudioContentDescription
    : public MediaContentDescriptionImpl<AudioCodec, MEDIA_TYPE_AUDIO> {
 public:
  std::unique_ptr<ContentDescription> Copy() const override {
    // Copy-constructs from *this, so the fields of the base and the template come along without
    // being named. A class derived from this one needs its own override, or its copy would be cut
    // down to this type.
    return std::make_unique<AudioContentDescription>(*this);
  }
};

class VideoContentDescription
    : public MediaContentDescriptionImpl<VideoCodec, MEDIA_TYPE_VIDEO> {
 public:
  std::unique_ptr<ContentDescription> Copy() const override {
    return std::make_unique<VideoContentDescription>(*this);
  }
};

class DataContentDescription
    : public MediaContentDescriptionImpl<DataCodec, MEDIA_TYPE_DATA> {
 public:
  std::unique_ptr<ContentDescription> Copy() const override {
    return std::make_unique<DataContentDescription>(*this);
  }
  // Whether the SCTP port is announced in the "sctpmap" form.
  bool use_sctpmap() const { return use_sctpmap_; }
  void set_use_sctpmap(bool enable) { use_sctpmap_ = enable; }

 private:
  bool use_sctpmap_ = true;
};

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIACONTENTDESCRIPTION_H_
