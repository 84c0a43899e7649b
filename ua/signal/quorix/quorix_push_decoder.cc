/*
 * Checks a delivered push and turns it into the records the session listener takes. Decode first
 * tests the envelope, then the case for type_ tests its required fields, copies them and stores
 * the listener call in tell. That call runs after the switch, for the first well-formed delivery
 * only; status pushes skip this path and call the listener directly. notified_ is the only thing
 * that changes between deliveries.
 */
#include "ua/signal/quorix/quorix_push_decoder.h"

#include <functional>
#include <memory>
#include <vector>

#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// An absent member reads as empty text, and as 0 in NumberOf, so a gap inside a list entry does
// not reject the whole push.
std::string TextOf(const QuorixText& text) { return text ? *text : std::string(); }
int32_t NumberOf(const QuorixInt32& number) { return number ? *number : 0; }

std::vector<PublishStreamInfo> PublishStreams(const QuorixList<QuorixPublishStream>& list) {
  std::vector<PublishStreamInfo> streams;
  if (!list) return streams;
  for (const auto& s : *list) {
    // Filled by position: the order here must match the fields of PublishStreamInfo, since
    // swapping two texts would still compile.
    streams.push_back({TextOf(s->mslabel), TextOf(s->label), TextOf(s->type), TextOf(s->state),
                       NumberOf(s->temporalLayers), NumberOf(s->substreams),
                       TextOf(s->videoprofile), TextOf(s->audioprofile)});
  }
  return streams;
}

std::vector<SubscribeStreamInfo> SubscribeStreams(const QuorixList<QuorixSubscribeStream>& list) {
  std::vector<SubscribeStreamInfo> streams;
  if (!list) return streams;
  for (const auto& s : *list) {
    streams.push_back({TextOf(s->mslabel), TextOf(s->label), TextOf(s->type),
                       NumberOf(s->temporalLayer), NumberOf(s->substream), TextOf(s->videoprofile),
                       TextOf(s->audioprofile)});
  }
  return streams;
}

}  // namespace

QuorixPushDecoder::QuorixPushDecoder(const std::string& tid, int32_t type,
                                     QuorixTransactionEvents* listener)
    : tid_(tid), type_(type), listener_(listener) {}

bool QuorixPushDecoder::Decode(const QuorixMessage& message) {
  const QuorixInt32 code = message.GetCode();
  const std::shared_ptr<QuorixMessageData> data = message.GetData();
  // A missing code counts as a wrong format, not as 0. The local data pointer keeps the record
  // alive while d refers to it.
  if (!code || *code != 0 || !data) return false;
  const QuorixMessageData& d = *data;
  // Each case fills tell with a lambda that copies its locals, so they are still valid when it
  // runs after the case's scope has closed.
  std::function<void()> tell;
  const char* success = "";
  switch (type_) {
    case kQuorixUasPublishers: {
      if (!d.publishers) return false;
      auto list = std::make_shared<std::vector<PublisherInfo>>();
      for (const auto& p : *d.publishers) {
        list->push_back({TextOf(p->userid), TextOf(p->session), TextOf(p->callid),
                         TextOf(p->displayName), PublishStreams(p->streams)});
      }
      success = "recv publishers notify success";
      tell = [=] { listener_->onNotifyPublish(tid_, list); };
      break;
    }
    case kQuorixUasUnpublish: {
      // The fields lie directly in the data, not in a list, so they are all required and make a
      // list of one publisher with no display name and no streams.
      if (!d.callid || !d.session || !d.userid) return false;
      auto list = std::make_shared<std::vector<PublisherInfo>>();
      list->push_back({*d.userid, *d.session, *d.callid, "", {}});
      success = "recv unpublishers notify success";
      tell = [=] { listener_->onNotifyUnpublish(tid_, list); };
      break;
    }
    case kQuorixUasOffer: {
      // The order matters: jsep must be known to be present before its sdp is read.
      if (!d.callid || !d.jsep || !d.jsep->sdp) return false;
      const std::string call_id = *d.callid, sdp = *d.jsep->sdp;
      success = "recv offer notify success";
      tell = [=] { listener_->onNotifyOffer(tid_, call_id, sdp); };
      break;
    }
    case kQuorixUasBye: {
      // This code belongs to the bye itself and is separate from the message code tested above: a
      // message code of 0 with a data code of 5 is well formed and reports 5.
      if (!d.code || !d.description) return false;
      const int32_t bye_code = *d.code;
      const std::string description = *d.description;
      success = "recv bye notify success";
      tell = [=] { listener_->onNotifyBye(tid_, bye_code, description); };
      break;
    }
    case kQuorixUasMessage: {
      // An event must be present although its value is not passed on. The listener gets the tid
      // from the data here, where the other types pass the transaction's own tid_.
      if (!d.contentType || !d.content || !d.tid || !d.event) return false;
      const std::string tid = *d.tid, content_type = *d.contentType, content = *d.content;
      success = "recv message notify success";
      tell = [=] { listener_->onNotifyMessage(tid, content_type, content); };
      break;
    }
    case kQuorixUasJoin: {
      if (!d.peers) return false;
      auto list = std::make_shared<std::vector<PeerInfo>>();
      for (const auto& p : *d.peers) {
        list->push_back({TextOf(p->userid), TextOf(p->displayname), TextOf(p->session)});
      }
      // Optional, unlike peers: a missing count is told as 0.
      const int32_t sessions = NumberOf(d.sessions);
      success = "recv join notify success";
      tell = [=] { listener_->onNotifyJoin(tid_, list, sessions); };
      break;
    }
    case kQuorixUasLeave: {
      if (!d.session || !d.userid) return false;
      auto list = std::make_shared<std::vector<PeerInfo>>();
      list->push_back({*d.userid, "", *d.session});
      success = "recv leave notify success";
      tell = [=] { listener_->onNotifyLeave(tid_, list); };
      break;
    }
    case kQuorixUasSubscribe:
    case kQuorixUasUnsubscribe: {
      // Both types need the same four fields. Streams are read for a subscribe only, and one
      // without them is still accepted with an empty stream list.
      if (!d.userid || !d.session || !d.callid || !d.callee) return false;
      auto list = std::make_shared<std::vector<SubscriberInfo>>();
      const bool subscribe = type_ == kQuorixUasSubscribe;
      list->push_back(
          {*d.userid, *d.session, *d.callid, *d.callee,
           subscribe ? SubscribeStreams(d.streams) : std::vector<SubscribeStreamInfo>()});
      success = subscribe ? "recv subscribe notify success" : "recv unsubscribe notify success";
      tell = [=] {
        if (subscribe) {
          listener_->onNotifySubscribe(tid_, list);
        } else {
          listener_->onNotifyUnsubscribe(tid_, list);
        }
      };
      break;
    }
    case kQuorixUasStatusNotify: {
      if (!d.status) return false;
      auto list = std::make_shared<std::vector<PeerStatusInfo>>();
      for (const auto& s : *d.status) list->push_back({TextOf(s->status), TextOf(s->userid)});
      RTC_LOG(LS_INFO) << "transaction " << QuorixUasTypeName(type_) << ", recv response";
      // Told here and returned at once, so notified_ neither blocks a repeated status nor is set
      // by it.
      listener_->onNotifyStatus(tid_, list);
      return true;
    }
    default:
      return false;
  }
  RTC_LOG(LS_INFO) << success;
  // A repeated delivery is still decoded and returns true, so the caller can send its answer
  // again, but the listener is not called. A malformed delivery never gets here, so a good one
  // after it is still told. The flag is set before the call, so a Decode made from inside the
  // listener cannot tell the push twice.
  if (!notified_) {
    notified_ = true;
    tell();
  }
  return true;
}
