// The two writers of QuorixMessage: the WebSocket envelope (ToJson) and the
// flat HTTP body (ToBodyJson). Both emit present members only, in a fixed key
// order; an object or array that cannot be made fails the whole text.

#include <string>

#include "ua/signal/quorix/quorix_json.h"
#include "ua/signal/quorix/quorix_message.h"

namespace {

JTreePtr PublishStreamObject(const QuorixPublishStream& stream) {
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return nullptr;
  SetJsonText(object, "mslabel", stream.mslabel);
  SetJsonText(object, "label", stream.label);
  SetJsonText(object, "type", stream.type);
  SetJsonText(object, "state", stream.state);
  SetJsonInt32(object, "temporalLayers", stream.temporalLayers);
  SetJsonInt32(object, "substreams", stream.substreams);
  SetJsonText(object, "videoprofile", stream.videoprofile);
  SetJsonText(object, "audioprofile", stream.audioprofile);
  return value;
}

JTreePtr SubscribeStreamObject(const QuorixSubscribeStream& stream) {
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return nullptr;
  SetJsonText(object, "mslabel", stream.mslabel);
  SetJsonText(object, "label", stream.label);
  SetJsonText(object, "type", stream.type);
  SetJsonInt32(object, "temporalLayer", stream.temporalLayer);
  SetJsonInt32(object, "substream", stream.substream);
  SetJsonText(object, "videoprofile", stream.videoprofile);
  SetJsonText(object, "audioprofile", stream.audioprofile);
  return value;
}

// One object per element, in list order. False when an object cannot be made;
// an element the array cannot take any more is left out.
template <typename Record, typename MakeObject>
bool WriteStreams(JTreeObject* body, const QuorixList<Record>& streams,
                MakeObject make_object) {
  if (!streams)
    return true;
  JTreePtr array_value = NewJsonArray();
  JTreeArray* array = jtree_value_array(array_value.get());
  if (!array)
    return false;
  for (const auto& stream : *streams) {
    JTreePtr element = make_object(*stream);
    if (!element)
      return false;
    AppendJsonChild(array, std::move(element));
  }
  return SetJsonChild(body, "streams", std::move(array_value));
}

bool WriteStreamLists(JTreeObject* body,
                    const QuorixList<QuorixPublishStream>& publish,
                    const QuorixList<QuorixSubscribeStream>& subscribe) {
  // Both lists write "streams": the subscribe array replaces the publish
  // array in its place.
  return WriteStreams(body, publish, PublishStreamObject) &&
         WriteStreams(body, subscribe, SubscribeStreamObject);
}

bool WriteStatus(JTreeObject* body, const std::shared_ptr<QuorixStatus>& status) {
  if (!status)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonText(object, "userid", status->userid);
  SetJsonText(object, "status", status->status);
  return SetJsonChild(body, "status", std::move(value));
}

bool WriteJsep(JTreeObject* body, const std::shared_ptr<QuorixJsep>& jsep) {
  if (!jsep)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonText(object, "type", jsep->type);
  SetJsonText(object, "sdp", jsep->sdp);
  return SetJsonChild(body, "jsep", std::move(value));
}

bool WriteConfigure(JTreeObject* body,
                  const std::shared_ptr<QuorixConfigure>& configure) {
  if (!configure)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonFlag(object, "DownlinkStreamMerge", configure->GetDownlinkStreamMerge());
  SetJsonFlag(object, "1v1TccForwardEnable", configure->Get1v1TccForwardEnable());
  SetJsonFlag(object, "SubSuperStreamEnable",
              configure->GetSubSuperStreamEnable());
  SetJsonFlag(object, "NEXOSuperClientEnable",
              configure->GetNEXOSuperClientEnable());
  SetJsonFlag(object, "EnableVideoNackFECV1",
              configure->GetEnableVideoNackFECV1());
  SetJsonText(object, "clientrole", configure->GetClientrole());
  SetJsonText(object, "channelprofile", configure->GetChannelprofile());
  return SetJsonChild(body, "configure", std::move(value));
}

bool WriteCandidate(JTreeObject* body,
                  const std::shared_ptr<QuorixCandidate>& candidate) {
  if (!candidate)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonUint64(object, "sdpMLineIndex", candidate->sdpMLineIndex);
  SetJsonText(object, "sdpMid", candidate->sdpMid);
  SetJsonText(object, "candidate", candidate->candidate);
  return SetJsonChild(body, "candidate", std::move(value));
}

bool WriteHeader(JTreeObject* root,
               const std::shared_ptr<QuorixMessageHeader>& header) {
  if (!header)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonText(object, "appid", header->GetAppid());
  SetJsonText(object, "userid", header->GetUserid());
  SetJsonText(object, "room", header->GetRoom());
  SetJsonText(object, "session", header->GetSession());
  SetJsonText(object, "nonce", header->GetNonce());
  SetJsonUint64(object, "timestamp", header->GetTimestamp());
  SetJsonText(object, "display-name", header->GetDisplayName());
  SetJsonText(object, "callid", header->GetCallid());
  SetJsonText(object, "callee", header->GetCallee());
  SetJsonFlag(object, "tokensid", header->GetTokensid());
  SetJsonFlag(object, "tcpturn", header->GetTcpturn());
  SetJsonText(object, "token", header->GetToken());
  SetJsonText(object, "tid", header->GetTid());
  SetJsonFlag(object, "vesktoken", header->GetVesktoken());
  SetJsonFlag(object, "brixtoken", header->GetBrixtoken());
  if (QuorixSharedTextList servers = header->GetServers()) {
    JTreePtr array_value = NewJsonArray();
    JTreeArray* array = jtree_value_array(array_value.get());
    if (!array)
      return false;
    for (const QuorixText& server : *servers)
      jtree_array_append_string(array, server->c_str());
    if (!SetJsonChild(object, "servers", std::move(array_value)))
      return false;
  }
  return SetJsonChild(root, "header", std::move(value));
}

// The envelope's "data": event, contentType, content and seq only.
bool WriteEnvelopeData(JTreeObject* body,
                     const std::shared_ptr<QuorixMessageData>& data) {
  if (!data)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonText(object, "event", data->event);
  SetJsonText(object, "contentType", data->contentType);
  SetJsonText(object, "content", data->content);
  SetJsonUint64(object, "seq", data->seq);
  return SetJsonChild(body, "data", std::move(value));
}

bool WriteSlbEntries(JTreeObject* data, const QuorixList<QuorixSlbEntry>& slbs) {
  if (!slbs)
    return true;
  JTreePtr array_value = NewJsonArray();
  JTreeArray* array = jtree_value_array(array_value.get());
  if (!array)
    return false;
  for (const auto& entry : *slbs) {
    JTreePtr entry_value = NewJsonObject();
    JTreeObject* object = jtree_value_object(entry_value.get());
    if (!object)
      return false;
    SetJsonText(object, "url", entry->url);
    if (entry->ips) {
      JTreePtr ips_value = NewJsonArray();
      JTreeArray* ips = jtree_value_array(ips_value.get());
      if (!ips)
        return false;
      for (const QuorixText& ip : *entry->ips)
        jtree_array_append_string(ips, ip->c_str());
      if (!SetJsonChild(object, "ips", std::move(ips_value)))
        return false;
    }
    AppendJsonChild(array, std::move(entry_value));
  }
  return SetJsonChild(data, "slb_ips", std::move(array_value));
}

// The body's "data": event, contentType, content and slb_ips.
bool WriteBodyData(JTreeObject* body,
                 const std::shared_ptr<QuorixMessageData>& data) {
  if (!data)
    return true;
  JTreePtr value = NewJsonObject();
  JTreeObject* object = jtree_value_object(value.get());
  if (!object)
    return false;
  SetJsonText(object, "event", data->event);
  SetJsonText(object, "contentType", data->contentType);
  SetJsonText(object, "content", data->content);
  if (!WriteSlbEntries(object, data->slb_ips))
    return false;
  return SetJsonChild(body, "data", std::move(value));
}

}  // namespace

std::string QuorixMessage::ToJson(bool pretty) const {
  JTreePtr root_value = NewJsonObject();
  JTreeObject* root = jtree_value_object(root_value.get());
  if (!root)
    return std::string();
  SetJsonText(root, "messagetype", messagetype_);
  if (!WriteHeader(root, header_))
    return std::string();

  JTreePtr body_value = NewJsonObject();
  JTreeObject* body = jtree_value_object(body_value.get());
  if (!body)
    return std::string();
  SetJsonInt32(body, "code", code_);
  SetJsonText(body, "contentType", content_type_);
  SetJsonText(body, "content", content_);
  SetJsonFlag(body, "video", video_);
  SetJsonFlag(body, "audio", audio_);
  SetJsonText(body, "event", event_);
  SetJsonUint64(body, "seq", seq_);
  if (!WriteStatus(body, status_) || !WriteJsep(body, jsep_) ||
      !WriteConfigure(body, configure_))
    return std::string();
  if (role_)
    SetJsonText(body, "clientrole", role_->clientrole);
  if (!WriteEnvelopeData(body, data_) ||
      !WriteStreamLists(body, publish_streams_, subscribe_streams_))
    return std::string();
  SetJsonFlag(body, "completed", completed_);
  if (!WriteCandidate(body, candidate_) ||
      !SetJsonChild(root, "body", std::move(body_value)))
    return std::string();
  return WriteJson(root_value.get(), pretty);
}

std::string QuorixMessage::ToBodyJson(bool pretty) const {
  JTreePtr body_value = NewJsonObject();
  JTreeObject* body = jtree_value_object(body_value.get());
  if (!body)
    return std::string();
  SetJsonInt32(body, "code", code_);
  SetJsonText(body, "contentType", content_type_);
  SetJsonText(body, "content", content_);
  SetJsonText(body, "event", event_);
  SetJsonUint64(body, "seq", seq_);
  SetJsonText(body, "clientrole", clientrole_);
  if (!WriteStatus(body, status_))
    return std::string();
  SetJsonFlag(body, "video", video_);
  SetJsonFlag(body, "audio", audio_);
  if (!WriteJsep(body, jsep_) || !WriteBodyData(body, data_) ||
      !WriteStreamLists(body, publish_streams_, subscribe_streams_))
    return std::string();
  return WriteJson(body_value.get(), pretty);
}
