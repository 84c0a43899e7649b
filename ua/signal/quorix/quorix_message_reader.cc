// The reader of received signalling texts. Strict by kind: a member of
// another JSON kind than the expected one counts as absent, and nothing is
// converted between kinds. Numbers outside their member's range count as
// absent too (0 inside list entries).

#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_json.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_number.h"

namespace {

QuorixText PathText(const JTreeObject* root, const char* path) {
  const char* text = jtree_path_string(root, path);
  return text ? std::make_shared<std::string>(text) : nullptr;
}

QuorixFlag PathFlag(const JTreeObject* root, const char* path) {
  if (!jtree_path_has_kind(root, path, kJTreeBoolean))
    return nullptr;
  return std::make_shared<bool>(jtree_path_boolean(root, path) != 0);
}

QuorixInt32 PathInt32(const JTreeObject* root, const char* path) {
  int32_t value = 0;
  if (!jtree_path_has_kind(root, path, kJTreeNumber) ||
      !QuorixInt32FromDouble(jtree_path_number(root, path), &value))
    return nullptr;
  return std::make_shared<int32_t>(value);
}

QuorixUint64 PathUint64(const JTreeObject* root, const char* path) {
  uint64_t value = 0;
  if (!jtree_path_has_kind(root, path, kJTreeNumber) ||
      !QuorixUint64FromDouble(jtree_path_number(root, path), &value))
    return nullptr;
  return std::make_shared<uint64_t>(value);
}

// An array with at least one element, or null.
const JTreeArray* NonEmptyArray(const JTreeObject* root, const char* path) {
  const JTreeArray* array = jtree_path_array(root, path);
  return array && jtree_array_count(array) > 0 ? array : nullptr;
}

// The string elements in order; other elements are skipped.
std::vector<std::string> ArrayTexts(const JTreeArray* array) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < jtree_array_count(array); ++i) {
    if (const char* text = jtree_array_string(array, i))
      texts.emplace_back(text);
  }
  return texts;
}

QuorixTextList PathTextList(const JTreeObject* root, const char* path) {
  const JTreeArray* array = NonEmptyArray(root, path);
  return array ? std::make_shared<std::vector<std::string>>(ArrayTexts(array))
               : nullptr;
}

// Members of list entries: present always, "" or 0 when missing or mistyped.
QuorixText EntryText(const JTreeObject* entry, const char* name) {
  const char* text = jtree_object_string(entry, name);
  return std::make_shared<std::string>(text ? text : "");
}

QuorixInt32 EntryInt32(const JTreeObject* entry, const char* name) {
  int32_t value = 0;
  if (!jtree_object_has_kind(entry, name, kJTreeNumber) ||
      !QuorixInt32FromDouble(jtree_object_number(entry, name), &value))
    value = 0;
  return std::make_shared<int32_t>(value);
}

// One record per element; an element that is not an object reads as an
// object without members.
template <typename Record, typename ReadEntry>
QuorixList<Record> EntryList(const JTreeArray* array, ReadEntry read_entry) {
  auto list = std::make_shared<std::vector<std::shared_ptr<Record>>>();
  for (size_t i = 0; i < jtree_array_count(array); ++i)
    list->push_back(read_entry(jtree_array_object(array, i)));
  return list;
}

std::shared_ptr<QuorixStatus> ReadStatus(const JTreeObject* entry) {
  auto status = std::make_shared<QuorixStatus>();
  status->status = EntryText(entry, "status");
  status->userid = EntryText(entry, "userid");
  return status;
}

std::shared_ptr<QuorixSlbEntry> ReadSlbEntry(const JTreeObject* entry) {
  auto slb = std::make_shared<QuorixSlbEntry>();
  slb->url = EntryText(entry, "url");
  slb->ips = std::make_shared<std::vector<QuorixText>>();
  for (const std::string& ip : ArrayTexts(jtree_object_array(entry, "ips")))
    slb->ips->push_back(std::make_shared<std::string>(ip));
  return slb;
}

std::shared_ptr<QuorixPublishStream> ReadPublishStream(
    const JTreeObject* entry) {
  auto stream = std::make_shared<QuorixPublishStream>();
  stream->mslabel = EntryText(entry, "mslabel");
  stream->label = EntryText(entry, "label");
  stream->type = EntryText(entry, "type");
  stream->state = EntryText(entry, "state");
  stream->temporalLayers = EntryInt32(entry, "temporalLayers");
  stream->substreams = EntryInt32(entry, "substreams");
  stream->videoprofile = EntryText(entry, "videoprofile");
  stream->audioprofile = EntryText(entry, "audioprofile");
  return stream;
}

std::shared_ptr<QuorixPublisherInfo> ReadPublisher(const JTreeObject* entry) {
  auto publisher = std::make_shared<QuorixPublisherInfo>();
  publisher->userid = EntryText(entry, "userid");
  publisher->session = EntryText(entry, "session");
  publisher->callid = EntryText(entry, "callid");
  publisher->displayName = EntryText(entry, "displayName");
  const JTreeArray* streams = jtree_object_array(entry, "streams");
  if (streams && jtree_array_count(streams) > 0)
    publisher->streams = EntryList<QuorixPublishStream>(streams, ReadPublishStream);
  return publisher;
}

std::shared_ptr<QuorixPeer> ReadPeer(const JTreeObject* entry) {
  auto peer = std::make_shared<QuorixPeer>();
  peer->userid = EntryText(entry, "userid");
  peer->displayname = EntryText(entry, "displayname");
  peer->session = EntryText(entry, "session");
  return peer;
}

std::shared_ptr<QuorixSubscribeStream> ReadSubscribeStream(
    const JTreeObject* entry) {
  auto stream = std::make_shared<QuorixSubscribeStream>();
  stream->mslabel = EntryText(entry, "mslabel");
  stream->label = EntryText(entry, "label");
  stream->type = EntryText(entry, "type");
  stream->temporalLayer = EntryInt32(entry, "temporalLayer");
  stream->substream = EntryInt32(entry, "substream");
  stream->videoprofile = EntryText(entry, "videoprofile");
  stream->audioprofile = EntryText(entry, "audioprofile");
  return stream;
}

std::shared_ptr<QuorixMediaStatus> ReadMediaStatus(const JTreeObject* entry) {
  auto status = std::make_shared<QuorixMediaStatus>();
  status->callid = EntryText(entry, "callid");
  status->sfutid = EntryText(entry, "sfutid");
  status->bweStatus = EntryInt32(entry, "bweStatus");
  status->bitrate = EntryInt32(entry, "bitrate");
  status->lossrate = EntryInt32(entry, "lossrate");
  status->rtt = EntryInt32(entry, "rtt");
  status->ccStatus = EntryText(entry, "ccStatus");
  status->queueDelayStatus = EntryText(entry, "queueDelayStatus");
  return status;
}

void ReadSlbs(const JTreeObject* root, QuorixMessageData* data) {
  if (const JTreeArray* slb_ips = jtree_path_array(root, "data.slb_ips")) {
    data->slb_ips = EntryList<QuorixSlbEntry>(slb_ips, ReadSlbEntry);
    return;
  }
  const JTreeArray* slbs = jtree_path_array(root, "data.slbs");
  if (!slbs)
    return;
  auto list = std::make_shared<std::vector<std::shared_ptr<QuorixSlbEntry>>>();
  for (const std::string& url : ArrayTexts(slbs)) {
    auto entry = std::make_shared<QuorixSlbEntry>();
    entry->url = std::make_shared<std::string>(url);
    entry->ips = std::make_shared<std::vector<QuorixText>>();
    list->push_back(std::move(entry));
  }
  data->slb_ips = std::move(list);
}

std::shared_ptr<QuorixJsep> ReadJsep(const JTreeObject* root, const char* path,
                                     const char* type_path,
                                     const char* sdp_path) {
  if (!jtree_path_has_kind(root, path, kJTreeObject))
    return nullptr;
  auto jsep = std::make_shared<QuorixJsep>();
  jsep->type = PathText(root, type_path);
  jsep->sdp = PathText(root, sdp_path);
  return jsep;
}

std::shared_ptr<QuorixVeskCredential> ReadVesk(const JTreeObject* root) {
  if (!jtree_path_has_kind(root, "data.vesk", kJTreeObject))
    return nullptr;
  auto vesk = std::make_shared<QuorixVeskCredential>();
  vesk->access_key_id = PathText(root, "data.vesk.access_key_id");
  vesk->access_key_secret = PathText(root, "data.vesk.access_key_secret");
  vesk->security_token = PathText(root, "data.vesk.security_token");
  vesk->region_endpoint = PathText(root, "data.vesk.region_endpoint");
  vesk->project = PathText(root, "data.vesk.project");
  vesk->log_store_stats = PathText(root, "data.vesk.log_store_stats");
  vesk->log_store_debug = PathText(root, "data.vesk.log_store_debug");
  vesk->expiration = PathUint64(root, "data.vesk.expiration");
  return vesk;
}

std::shared_ptr<QuorixBrixCredential> ReadBrix(const JTreeObject* root) {
  if (!jtree_path_has_kind(root, "data.brix", kJTreeObject))
    return nullptr;
  auto brix = std::make_shared<QuorixBrixCredential>();
  brix->access_key_id = PathText(root, "data.brix.access_key_id");
  brix->access_key_secret = PathText(root, "data.brix.access_key_secret");
  brix->security_token = PathText(root, "data.brix.security_token");
  brix->region_endpoint = PathText(root, "data.brix.region_endpoint");
  brix->bucket_name = PathText(root, "data.brix.bucket_name");
  brix->expiration = PathUint64(root, "data.brix.expiration");
  return brix;
}

std::shared_ptr<QuorixMessageData> ReadData(const JTreeObject* root) {
  auto data = std::make_shared<QuorixMessageData>();
  data->enckeyversion = PathText(root, "data.enckeyversion");
  data->enckey = PathText(root, "data.enckey");
  data->enckeyexpire = PathText(root, "data.enckeyexpire");
  data->agentuid = PathText(root, "data.agentuid");
  data->appid = PathText(root, "data.appid");
  data->nonce = PathText(root, "data.nonce");
  data->timestamp = PathUint64(root, "data.timestamp");
  data->key = PathText(root, "data.key");
  data->seq = PathUint64(root, "data.seq");
  if (const JTreeArray* status = NonEmptyArray(root, "data.status"))
    data->status = EntryList<QuorixStatus>(status, ReadStatus);
  data->gslb = PathTextList(root, "data.gslb");
  ReadSlbs(root, data.get());
  data->auth = PathText(root, "data.auth");
  data->servers = PathTextList(root, "data.servers");
  data->token = PathText(root, "data.token");
  data->session = PathText(root, "data.session");
  data->userid = PathText(root, "data.userid");
  data->tid = PathText(root, "data.tid");
  if (QuorixText tid = PathText(root, "data.Tid"))
    data->tid = std::move(tid);
  data->routers = PathTextList(root, "data.routers");
  data->credential = PathText(root, "data.credential");
  data->event = PathText(root, "data.event");
  if (data->event && *data->event == "mediaStatusReport")
    ParseMediaStatusList(root, data);
  data->noresponse = PathFlag(root, "data.noresponse");
  data->contentType = PathText(root, "data.contentType");
  data->content = PathText(root, "data.content");
  if (const JTreeArray* publishers = NonEmptyArray(root, "data.publishers"))
    data->publishers = EntryList<QuorixPublisherInfo>(publishers, ReadPublisher);
  if (const JTreeArray* peers = NonEmptyArray(root, "data.peers"))
    data->peers = EntryList<QuorixPeer>(peers, ReadPeer);
  data->sessions = PathInt32(root, "data.sessions");
  if (const JTreeArray* streams = NonEmptyArray(root, "data.streams"))
    data->streams = EntryList<QuorixSubscribeStream>(streams, ReadSubscribeStream);
  data->callid = PathText(root, "data.callid");
  data->callee = PathText(root, "data.callee");
  data->code = PathInt32(root, "data.code");
  data->description = PathText(root, "data.description");
  data->jsep = ReadJsep(root, "data.jsep", "data.jsep.type", "data.jsep.sdp");
  if (jtree_path_has_kind(root, "data.cdn", kJTreeObject)) {
    data->cdn = std::make_shared<QuorixCdn>();
    data->cdn->pull_streams = std::make_shared<std::vector<std::string>>(
        ArrayTexts(jtree_path_array(root, "data.cdn.pull_streams")));
  }
  data->vesk = ReadVesk(root);
  data->brix = ReadBrix(root);
  if (jtree_path_has_kind(root, "data.turn", kJTreeObject)) {
    data->turn = std::make_shared<QuorixTurnCredential>();
    data->turn->username = PathText(root, "data.turn.username");
    data->turn->password = PathText(root, "data.turn.password");
  }
  return data;
}

}  // namespace

bool ParseMediaStatusList(const JTreeObject* root,
                          const std::shared_ptr<QuorixMessageData>& data) {
  if (!root || !data)
    return false;
  const JTreeArray* array = jtree_path_array(root, "data.mediastatus");
  if (!array || jtree_array_count(array) == 0)
    return false;
  data->mediastatus = EntryList<QuorixMediaStatus>(array, ReadMediaStatus);
  return true;
}

bool QuorixMessage::Parse(const std::string& text) {
  if (text.empty())
    return false;
  JTreePtr tree(jtree_parse(text.c_str()));
  const JTreeObject* root = jtree_value_object(tree.get());
  // The callers hand a fresh message and drop it on false; a root that is not
  // an object leaves the message untouched and is refused.
  if (!root)
    return false;
  if (QuorixInt32 code = PathInt32(root, "code"))
    code_ = std::move(code);
  if (QuorixUint64 server = PathUint64(root, "server"))
    server_ = std::move(server);
  if (jtree_object_has_kind(root, "data", kJTreeObject))
    data_ = ReadData(root);
  if (QuorixFlag video = PathFlag(root, "video"))
    video_ = std::move(video);
  if (QuorixFlag audio = PathFlag(root, "audio"))
    audio_ = std::move(audio);
  if (auto jsep = ReadJsep(root, "jsep", "jsep.type", "jsep.sdp"))
    jsep_ = std::move(jsep);
  if (QuorixFlag completed = PathFlag(root, "completed"))
    completed_ = std::move(completed);
  if (jtree_object_has_kind(root, "candidate", kJTreeObject)) {
    candidate_ = std::make_shared<QuorixCandidate>();
    candidate_->sdpMLineIndex = PathUint64(root, "candidate.sdpMLineIndex");
    candidate_->sdpMid = PathText(root, "candidate.sdpMid");
    candidate_->candidate = PathText(root, "candidate.candidate");
  }
  return code_ != nullptr;
}

std::vector<std::string> ParseLongPollDataList(const std::string& text) {
  std::vector<std::string> messages;
  JTreePtr tree(jtree_parse(text.c_str()));
  const JTreeObject* root = jtree_value_object(tree.get());
  if (const JTreeArray* list = NonEmptyArray(root, "data.datalist")) {
    for (size_t i = 0; i < jtree_array_count(list); ++i) {
      std::string element = WriteJson(jtree_array_item(list, i), false);
      if (!element.empty())
        messages.push_back(std::move(element));
    }
  }
  if (messages.empty())
    messages.push_back(text);
  return messages;
}
