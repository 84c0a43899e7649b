// BaseChannel's content negotiation: entering the subclass steps, SDES and
// DTLS-SRTP keys, RTCP multiplexing and the local and remote stream lists.

#include <algorithm>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/pc/channel.h"
#include "webrtc/pc/dtlssrtpkeys.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {

namespace {

// Callers may pass a null |error_desc| and lose only the text, not the result. A later failure
// overwrites an earlier one, so when several streams of one list fail, the caller sees the last
// message.
void SetError(const std::string& text, std::string* error_desc) {
  if (error_desc)
    *error_desc = text;
}

}  // namespace

// Invoke blocks until the worker step has returned, which is what lets the lambda capture by
// reference: |content| and |error_desc| are the caller's and need to live only for this call.
// Posting the step instead would leave those references dangling.
bool BaseChannel::SetLocalContent(const MediaContentDescription* content,
                                  ContentAction action,
                                  std::string* error_desc) {
  PC_TRACE_SCOPE("BaseChannel::SetLocalContent");
  return worker_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetLocalContent"),
      [&] { return SetLocalContent_w(content, action, error_desc); });
}

// Works like SetLocalContent, with the same blocking call and borrowed arguments. The two differ
// only in the subclass step they run.
bool BaseChannel::SetRemoteContent(const MediaContentDescription* content,
                                   ContentAction action,
                                   std::string* error_desc) {
  PC_TRACE_SCOPE("BaseChannel::SetRemoteContent");
  return worker_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRemoteContent"),
      [&] { return SetRemoteContent_w(content, action, error_desc); });
}

// Runs on the caller's thread up to SetLocalContent, which moves to the worker. A missing, empty
// or rejected content counts as success, so one description can be offered to channels it does not
// concern.
bool BaseChannel::PushdownLocalDescription(
    const SessionDescription* description, ContentAction action,
    std::string* error_desc) {
  const SessionContent* content = GetFirstContent(description);
  if (!content || !content->description || content->rejected)
    return true;
  // The cast is unchecked. It relies on the subclass's GetFirstContent returning only a content
  // whose description is a MediaContentDescription.
  if (!SetLocalContent(
          static_cast<const MediaContentDescription*>(content->description.get()),
          action, error_desc)) {
    RTC_LOG(LS_ERROR) << "Failure in SetLocalContent with action " << action;
    return false;
  }
  return true;
}

// The remote counterpart of PushdownLocalDescription. It picks and skips contents in the same way,
// then enters SetRemoteContent.
bool BaseChannel::PushdownRemoteDescription(
    const SessionDescription* description, ContentAction action,
    std::string* error_desc) {
  const SessionContent* content = GetFirstContent(description);
  if (!content || !content->description || content->rejected)
    return true;
  if (!SetRemoteContent(
          static_cast<const MediaContentDescription*>(content->description.get()),
          action, error_desc)) {
    RTC_LOG(LS_ERROR) << "Failure in SetRemoteContent with action " << action;
    return false;
  }
  return true;
}

std::vector<webrtc::RtpExtension> BaseChannel::GetFilteredRtpHeaderExtensions(
    const std::vector<webrtc::RtpExtension>& extensions) {
  // The DTLS transport pointer belongs to the network thread, so both the null check and the
  // option are read there in one step. Without an RTP DTLS transport the answer is no, and
  // encrypted extensions are filtered out below.
  const bool encrypted_allowed = network_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("GetFilteredRtpHeaderExtensions"), [this] {
        return rtp_dtls_transport_ &&
               rtp_dtls_transport_->crypto_options()
                   .encrypt_header_extensions;
      });
  if (encrypted_allowed)
    return webrtc::DropDuplicateRtpExtensions(extensions);
  // For example, id 1 in the clear and id 2 encrypted give just id 1 here. The order of the
  // remaining extensions is kept.
  std::vector<webrtc::RtpExtension> filtered;
  std::copy_if(extensions.begin(), extensions.end(),
               std::back_inserter(filtered),
               [](const webrtc::RtpExtension& e) { return !e.encrypt; });
  return filtered;
}

// Called on the worker thread, which blocks while the network thread applies the parameters.
// Callers pass |extensions| separately from |content|, so the list can be the one already filtered
// by GetFilteredRtpHeaderExtensions.
bool BaseChannel::SetRtpTransportParameters(
    const MediaContentDescription* content, ContentAction action,
    ContentSource source, const std::vector<webrtc::RtpExtension>& extensions,
    std::string* error_desc) {
  // An update changes neither keys nor mux, so it returns before the blocking call to the network
  // thread.
  if (action == CA_UPDATE)
    return true;
  // Only the ids of encrypted extensions go on to SRTP: id 3 in the clear and id 5 encrypted give
  // {5}. An empty list is still passed on and replaces the previous one for that source.
  std::vector<int> encrypted_ids;
  for (const webrtc::RtpExtension& extension : extensions) {
    if (!extension.encrypt)
      continue;
    RTC_LOG(LS_INFO) << "Using " << (source == CS_LOCAL ? "local" : "remote")
                     << " encrypted extension: " << extension.ToString();
    encrypted_ids.push_back(extension.id);
  }
  return network_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRtpTransportParameters"), [&] {
        return SetRtpTransportParameters_n(content, action, source,
                                           encrypted_ids, error_desc);
      });
}

bool BaseChannel::SetRtpTransportParameters_n(
    const MediaContentDescription* content, ContentAction action,
    ContentSource source, const std::vector<int>& encrypted_ids,
    std::string* error_desc) {
  // The && makes the order matter: when SRTP setup fails, the mux filter is not touched and
  // |error_desc| keeps the SRTP message. A mux failure does not undo the SRTP step. The readiness
  // copy is refreshed on either outcome.
  const bool ok = SetSrtp_n(content->cryptos(), action, source, encrypted_ids,
                            error_desc) &&
                  SetRtcpMux_n(content->rtcp_mux(), action, source, error_desc);
  // An SDES answer may have turned SRTP on.
  UpdateNetworkReadyToSend_n();
  return ok;
}

bool BaseChannel::SetSrtp_n(const std::vector<CryptoParams>& cryptos,
                            ContentAction action, ContentSource source,
                            const std::vector<int>& encrypted_ids,
                            std::string* error_desc) {
  PC_TRACE_SCOPE("BaseChannel::SetSrtp_w");
  if (action == CA_UPDATE)
    return true;
  // Decides between the two key sources. With DTLS-SRTP the keys come from the handshake, so a
  // description that also carries SDES cryptos is refused before any filter state changes.
  const bool dtls = ShouldSetupDtlsSrtp_n();
  if (dtls && !cryptos.empty()) {
    SetError("Cryptos must be empty when DTLS is active.", error_desc);
    return false;
  }
  // Must come before the keying below, which is what makes the ids take effect. If DTLS has not
  // been keyed yet, they wait in the filter until MaybeSetupDtlsSrtp_n installs the first keys.
  srtp_filter_.SetEncryptedHeaderExtensionIds(source, encrypted_ids);
  bool ok = true;
  if (!dtls) {
    switch (action) {
      case CA_OFFER:
        ok = srtp_filter_.SetOffer(cryptos, source);
        break;
      case CA_PRANSWER:
        ok = srtp_filter_.SetProvisionalAnswer(cryptos, source);
        break;
      case CA_ANSWER:
        ok = srtp_filter_.SetAnswer(cryptos, source);
        break;
      // CA_UPDATE has already returned above, so only a value outside the known actions gets here,
      // and it fails.
      default:
        ok = false;
        break;
    }
  }
  // Keys again, so that new encrypted header-extension ids take effect.
  if (ok && dtls_keyed_ && rtp_dtls_transport_ &&
      rtp_dtls_transport_->dtls_state() == DTLS_TRANSPORT_CONNECTED) {
    ok = SetupDtlsSrtp_n(false);
  }
  if (!ok) {
    SetError("Failed to setup SRTP filter.", error_desc);
    return false;
  }
  return true;
}

bool BaseChannel::SetRtcpMux_n(bool enable, ContentAction action,
                               ContentSource source, std::string* error_desc) {
  // Checked before the filter sees the value, so a description that breaks the policy leaves the
  // mux negotiation state as it was.
  if (rtcp_mux_required_ && !enable) {
    SetError(
        "rtcpMuxPolicy is 'require', but media description does not contain "
        "'a=rtcp-mux'.",
        error_desc);
    return false;
  }
  bool ok = false;
  switch (action) {
    case CA_OFFER:
      ok = rtcp_mux_filter_.SetOffer(enable, source);
      break;
    case CA_PRANSWER:
      // Mux may come on provisionally; the RTCP transport stays, since the
      // final answer may turn it off.
      ok = rtcp_mux_filter_.SetProvisionalAnswer(enable, source);
      break;
    case CA_ANSWER:
      ok = rtcp_mux_filter_.SetAnswer(enable, source);
      if (ok && rtcp_mux_filter_.IsActive()) {
        const std::string debug_name =
            transport_name_.empty()
                ? rtp_transport_.GetRtpPacketTransport()->debug_name()
                : transport_name_;
        RTC_LOG(LS_INFO) << "Enabling rtcp-mux for " << content_name_
                         << "; no longer need RTCP transport for "
                         << debug_name;
        // The RTCP transport is already null if an earlier answer turned mux on. The check then
        // keeps a renegotiation from disconnecting twice or raising SignalRtcpMuxFullyActive
        // again.
        if (rtp_transport_.GetRtcpPacketTransport()) {
          // Disconnecting comes first because it needs the bound transport, which the next two
          // lines forget. The signal comes last: a listener may then release the transport, since
          // the channel no longer holds a pointer to it. A null |rtcp_dtls_transport_| also makes
          // MaybeSetupDtlsSrtp_n skip RTCP keys.
          DisconnectFromTransport(true);
          rtp_transport_.SetRtcpPacketTransport(nullptr);
          rtcp_dtls_transport_ = nullptr;
          SignalRtcpMuxFullyActive(transport_name_);
        }
        // Writability may have been held back by the RTCP transport just removed, so it is worked
        // out again.
        UpdateWritableState_n();
      }
      break;
    case CA_UPDATE:
      ok = true;
      break;
  }
  if (!ok) {
    SetError("Failed to setup RTCP mux filter.", error_desc);
    return false;
  }
  // Reached for every accepted action, so the transport also follows a mux state that a
  // provisional answer turned on or a final answer turned off.
  rtp_transport_.SetRtcpMuxEnabled(rtcp_mux_filter_.IsActive());
  // With mux the RTP transport alone decides writability.
  rtc::PacketTransportInternal* rtp = rtp_transport_.GetRtpPacketTransport();
  if (rtcp_mux_filter_.IsActive() && rtp && rtp->writable())
    ChannelWritable_n();
  return true;
}

// Does nothing once the filter is active, so it can be called repeatedly without installing keys
// again; new extension ids go through SetSrtp_n instead. A failure on RTP is reported and ends the
// attempt before RTCP is tried.
void BaseChannel::MaybeSetupDtlsSrtp_n() {
  if (srtp_filter_.IsActive() || !ShouldSetupDtlsSrtp_n())
    return;
  if (!SetupDtlsSrtp_n(false)) {
    SignalDtlsSrtpSetupFailure_n(false);
    return;
  }
  if (rtcp_dtls_transport_ && !SetupDtlsSrtp_n(true))
    SignalDtlsSrtpSetupFailure_n(true);
}

// Posted, not invoked: the signalling thread may itself be blocked in a call to this channel that
// waits for the network thread, and waiting for it here would then deadlock.
void BaseChannel::SignalDtlsSrtpSetupFailure_n(bool rtcp) {
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("SignalDtlsSrtpSetupFailure_n"),
      signaling_thread_,
      [this, rtcp] { SignalDtlsSrtpSetupFailure(this, rtcp); });
}

// Turns a finished DTLS handshake into SRTP keys: agreed suite, key and salt lengths, exported
// material, split by role, installation. The selected transport must not be null. A false return
// leaves |dtls_keyed_| unchanged.
bool BaseChannel::SetupDtlsSrtp_n(bool rtcp) {
  DtlsTransportInternal* transport =
      rtcp ? rtcp_dtls_transport_ : rtp_dtls_transport_;
  int crypto_suite = 0;
  if (!transport->GetSrtpCryptoSuite(&crypto_suite)) {
    RTC_LOG(LS_ERROR) << "No DTLS-SRTP selected crypto suite";
    return false;
  }
  RTC_LOG(LS_INFO) << "Installing keys from DTLS-SRTP on " << content_name_
                   << " " << RtpRtcpName(rtcp);
  int key_length = 0;
  int salt_length = 0;
  if (!rtc::GetSrtpKeyAndSaltLengths(crypto_suite, &key_length,
                                     &salt_length)) {
    RTC_LOG(LS_ERROR) << "Unknown DTLS-SRTP crypto suite" << crypto_suite;
    return false;
  }
  // One key and one salt for each direction. A suite with a 16-byte key and a 14-byte salt needs 2
  // * (16 + 14) = 60 bytes.
  std::vector<uint8_t> material(2 * (key_length + salt_length));
  if (!transport->ExportKeyingMaterial(kDtlsSrtpExporterLabel, nullptr, 0,
                                       false, material.data(),
                                       material.size())) {
    RTC_LOG(LS_WARNING) << "DTLS-SRTP key export failed";
    return false;
  }
  // Both ends export the same bytes, so the role decides which half is for sending: the DTLS
  // client's send key is the server's receive key. Mixing them up would make each side fail to
  // decrypt the other.
  rtc::SSLRole role;
  if (!transport->GetSslRole(&role)) {
    RTC_LOG(LS_WARNING) << "GetSslRole failed";
    return false;
  }
  DtlsSrtpKeys keys;
  SplitDtlsSrtpKeyingMaterial(material, key_length, salt_length, role, &keys);
  std::fill(material.begin(), material.end(), 0);
  // Each direction's key is handed over with its salt as one buffer, 30 bytes in the example of 16
  // and 14.
  const int length = key_length + salt_length;
  bool installed = true;
  // An inactive filter gets its first keys. An active one has its RTP parameters updated, the path
  // SetSrtp_n uses to apply changed header-extension ids.
  if (!srtp_filter_.IsActive()) {
    installed =
        rtcp ? srtp_filter_.SetRtcpParams(crypto_suite, keys.send_key.data(),
                                          length, crypto_suite,
                                          keys.recv_key.data(), length)
             : srtp_filter_.SetRtpParams(crypto_suite, keys.send_key.data(),
                                         length, crypto_suite,
                                         keys.recv_key.data(), length);
  } else if (!rtcp) {
    installed = srtp_filter_.UpdateRtpParams(crypto_suite, keys.send_key.data(),
                                             length, crypto_suite,
                                             keys.recv_key.data(), length);
  }
  std::fill(keys.send_key.begin(), keys.send_key.end(), 0);
  std::fill(keys.recv_key.begin(), keys.recv_key.end(), 0);
  if (!installed) {
    RTC_LOG(LS_WARNING) << "DTLS-SRTP key installation failed";
    return false;
  }
  // Set only after installation succeeded, since SetSrtp_n takes it as leave to key again from the
  // same transport.
  dtls_keyed_ = true;
  UpdateTransportOverhead();
  return true;
}

// An update carries changes only, while any other action carries the full list. Both bring the
// media channel and |local_streams_| to the new state. Worker thread.
bool BaseChannel::UpdateLocalStreams_w(const StreamParamsVec& streams,
                                       ContentAction action,
                                       std::string* error_desc) {
  if (action < CA_OFFER || action > CA_UPDATE)
    return false;
  // Streams are matched by group and id, and the SSRCs tell the intent: an unknown stream with
  // SSRCs is added, a known one without them is removed. The other two combinations are logged and
  // skipped. A failure returns at once and keeps the changes already made.
  if (action == CA_UPDATE) {
    for (const StreamParams& stream : streams) {
      const StreamParams* existing =
          GetStreamByIds(local_streams_, stream.groupid, stream.id);
      if (!existing && !stream.ssrcs.empty()) {
        if (!media_channel_->AddSendStream(stream)) {
          SetError("Failed to add send stream ssrc: " +
                       std::to_string(stream.first_ssrc()),
                   error_desc);
          return false;
        }
        local_streams_.push_back(stream);
        RTC_LOG(LS_INFO) << "Add send stream ssrc: " << stream.first_ssrc();
      } else if (existing && stream.ssrcs.empty()) {
        // Copied before the removal because |existing| points into |local_streams_|, and erasing
        // the entry would invalidate it.
        const uint32_t ssrc = existing->first_ssrc();
        if (!media_channel_->RemoveSendStream(ssrc)) {
          SetError("Failed to remove send stream with ssrc " +
                       std::to_string(ssrc) + ".",
                   error_desc);
          return false;
        }
        RemoveStreamBySsrc(&local_streams_, ssrc);
      } else {
        RTC_LOG(LS_WARNING) << "Ignore unsupported stream update";
      }
    }
    return true;
  }
  // The list is the complete set of streams to send.
  bool ret = true;
  // Removals come before additions, and both compare with the old list, which must stay unchanged
  // until the end. With old first SSRCs {1, 2} and new {2, 3}, 1 is removed, 2 is left alone and 3
  // is added. An empty list removes every stream.
  for (const StreamParams& old_stream : local_streams_) {
    if (!GetStreamBySsrc(streams, old_stream.first_ssrc()) &&
        !media_channel_->RemoveSendStream(old_stream.first_ssrc())) {
      SetError("Failed to remove send stream with ssrc " +
                   std::to_string(old_stream.first_ssrc()) + ".",
               error_desc);
      ret = false;
    }
  }
  for (const StreamParams& new_stream : streams) {
    if (GetStreamBySsrc(local_streams_, new_stream.first_ssrc()))
      continue;
    if (media_channel_->AddSendStream(new_stream)) {
      RTC_LOG(LS_INFO) << "Add send stream ssrc: " << new_stream.first_ssrc();
    } else {
      SetError("Failed to add send stream ssrc: " +
                   std::to_string(new_stream.first_ssrc()),
               error_desc);
      ret = false;
    }
  }
  // The new list is stored even after a failure, and the false result reports it. Later calls
  // compare against this list.
  local_streams_ = streams;
  return ret;
}

// Follows the same rules as UpdateLocalStreams_w for updates and full lists, but goes through
// AddRecvStream_w and RemoveRecvStream_w, so the transport's bundle filter changes along with the
// media channel.
bool BaseChannel::UpdateRemoteStreams_w(const StreamParamsVec& streams,
                                        ContentAction action,
                                        std::string* error_desc) {
  if (action < CA_OFFER || action > CA_UPDATE)
    return false;
  if (action == CA_UPDATE) {
    for (const StreamParams& stream : streams) {
      const StreamParams* existing =
          GetStreamByIds(remote_streams_, stream.groupid, stream.id);
      if (!existing && !stream.ssrcs.empty()) {
        if (!AddRecvStream_w(stream)) {
          SetError("Failed to add remote stream ssrc: " +
                       std::to_string(stream.first_ssrc()),
                   error_desc);
          return false;
        }
        remote_streams_.push_back(stream);
        RTC_LOG(LS_INFO) << "Add remote stream ssrc: " << stream.first_ssrc();
      } else if (existing && stream.ssrcs.empty()) {
        // As with local streams, the SSRC is copied because |existing| points into the list that
        // is about to shrink.
        const uint32_t ssrc = existing->first_ssrc();
        if (!RemoveRecvStream_w(ssrc)) {
          SetError("Failed to remove remote stream with ssrc " +
                       std::to_string(ssrc) + ".",
                   error_desc);
          return false;
        }
        RemoveStreamBySsrc(&remote_streams_, ssrc);
      } else {
        RTC_LOG(LS_WARNING) << "Ignore unsupported stream update."
                            << " Stream exists? " << (existing ? 1 : 0)
                            << " new stream = " << stream.ToString();
      }
    }
    return true;
  }
  bool ret = true;
  // One failed stream does not stop the rest: the loops go on, and |ret| remembers the failure.
  for (const StreamParams& old_stream : remote_streams_) {
    if (!GetStreamBySsrc(streams, old_stream.first_ssrc()) &&
        !RemoveRecvStream_w(old_stream.first_ssrc())) {
      SetError("Failed to remove remote stream with ssrc " +
                   std::to_string(old_stream.first_ssrc()) + ".",
               error_desc);
      ret = false;
    }
  }
  for (const StreamParams& new_stream : streams) {
    if (GetStreamBySsrc(remote_streams_, new_stream.first_ssrc()))
      continue;
    if (AddRecvStream_w(new_stream)) {
      RTC_LOG(LS_INFO) << "Add remote ssrc: " << new_stream.first_ssrc();
    } else {
      SetError("Failed to add remote stream ssrc: " +
                   std::to_string(new_stream.first_ssrc()),
               error_desc);
      ret = false;
    }
  }
  remote_streams_ = streams;
  return ret;
}

// Registers the stream with the transport before the media channel. The result is the media
// channel's alone.
bool BaseChannel::AddRecvStream_w(const StreamParams& stream) {
  RTC_LOG(LS_INFO) << "BaseChannel add remote ssrc for : " << content_name_;
  // The bundle filter takes its own lock: the network thread reads it for
  // every received packet meanwhile.
  rtp_transport_.AddRemoteStream(stream);
  return media_channel_->AddRecvStream(stream);
}

// Undoes both registrations, the transport's first, so that the network thread stops matching the
// SSRC before the media channel drops its stream.
bool BaseChannel::RemoveRecvStream_w(uint32_t ssrc) {
  RTC_LOG(LS_INFO) << "BaseChannel remove remote ssrc for : "
                   << content_name_;
  rtp_transport_.RemoveRemoteSsrc(ssrc);
  return media_channel_->RemoveRecvStream(ssrc);
}

}  // namespace cricket
