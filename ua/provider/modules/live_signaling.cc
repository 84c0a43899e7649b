/*
 * Exchanges the SDP offer of a live pull for an answer over HTTP. SendOffer runs the request on a
 * thread of its own, and the response is posted back through signaling_proxy_ to OnResponse, which
 * applies the SDP or reports an error to the listener. The mutex guards what both threads touch:
 * the generation, the current request and its invoke id. Stop raises the generation, which makes
 * earlier offers and their late answers void.
 */
#include "ua/provider/modules/live_signaling.h"

#include <json/json.h>

#include "ua/base/http_client.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/participant_records.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// The live error code of a status, or 0 when it is none of them.
int32_t LiveErrorCode(int32_t state) {
  switch (state) {
    case 302:
      return kLiveRedirected;
    case 403:
      return kLiveForbidden;
    case 404:
      return kLiveNoStream;
    case 611:
      return kLiveStreamLimit;
    default:
      return 0;
  }
}

}  // namespace

LiveSignaling::LiveSignaling(
    ProviderEventListener* listener,
    rtc::scoped_refptr<PCClientManager> pc_client_manager,
    rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
    StreamChangedNotifier* stream_changed_notifier)
    : listener_(listener),
      pc_client_manager_(std::move(pc_client_manager)),
      invoke_contexts_(std::move(invoke_contexts)),
      stream_changed_notifier_(stream_changed_notifier),
      signaling_proxy_(std::make_shared<ThreadProxy>(
          SharedData::Instance()->GetSignalingThread())) {
  RTC_LOG(LS_INFO) << "LiveSignaling ctor";
}

// The order matters. The lock is released before the join, because the request task takes the same
// mutex and would otherwise never finish. Pending posts are cleared after the join, when the
// request thread can add no more that would run on a destroyed object.
LiveSignaling::~LiveSignaling() {
  {
    rtc::MutexLock lock(&mutex_);
    ++generation_;
    if (request_)
      request_->SetAbort();
  }
  // Joins the request thread: a request under way ends at its next round.
  request_thread_.reset();
  signaling_proxy_->ClearPending();
}

std::string LiveSignaling::OfferBody(const std::string& offer,
                                     const std::string& pull_stream_url) {
  Json::Value body;
  body["jsep"]["sdp"] = offer;
  body["jsep"]["type"] = "offer";
  body["mode"] = "live";
  const size_t slashes = pull_stream_url.find("//");
  body["pull_streams"].append(
      "webrtc:" +
      (slashes == std::string::npos ? std::string()
                                    : pull_stream_url.substr(slashes)));
  // Empty indentation makes the writer emit the body on a single line.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, body) + "\n";
}

void LiveSignaling::SendOffer(const std::string& key,
                              const std::string& offer,
                              const std::string& pull_stream_url,
                              const std::string& /*mode*/) {
  // The thread is made by the first offer and reused by later ones, whose tasks queue up behind
  // each other.
  if (!request_thread_) {
    request_thread_ = rtc::Thread::Create();
    request_thread_->SetName("LiveSignaling", nullptr);
    RTC_CHECK(request_thread_->Start());
  }
  const std::string body = OfferBody(offer, pull_stream_url);
  auto request = std::make_shared<HttpClient>();
  uint64_t generation;
  {
    rtc::MutexLock lock(&mutex_);
    // The offer is stamped with the generation at sending time. If that is 3 and Stop raises it to
    // 4, both the queued task and a late answer see the mismatch and give up, while a new offer
    // stamped 4 goes ahead.
    generation = generation_;
  }
  request_thread_->PostTask(
      rtc::Location("SendOffer", __FILE__),
      [this, key, pull_stream_url, body, request, generation] {
        // The SDP carries ICE credentials: the body is not logged.
        RTC_LOG(LS_INFO) << "SendRequest invoke id " << key << "header "
                         << pull_stream_url;
        {
          rtc::MutexLock lock(&mutex_);
          // The test and the setting of request_ share one lock. Stop therefore either comes
          // first, and the task returns, or comes later and finds a request to abort.
          if (generation != generation_)
            return;  // stopped before it started
          current_invoke_id_ = key;
          request_ = request;
        }
        request->PostMulti(
            key, pull_stream_url, body,
            [this, generation](const std::string& tag, int32_t status,
                               const std::string& answer) {
              // The answer is handed to the signaling thread, since OnResponse uses the invoke
              // contexts, which belong to that thread.
              signaling_proxy_->Post(
                  rtc::Location("OnResponse", __FILE__),
                  new FunctionTask([this, generation, tag, status, answer] {
                    OnResponse(generation, tag, status, answer);
                  }));
            });
        rtc::MutexLock lock(&mutex_);
        // Cleared only if it is still this task's request, so that a different one is never
        // dropped.
        if (request_ == request)
          request_.reset();
      });
}

// Does not wait for the request thread; it marks the work as void and asks the running request to
// abort.
void LiveSignaling::Stop() {
  rtc::MutexLock lock(&mutex_);
  ++generation_;
  if (request_)
    request_->SetAbort();
}

void LiveSignaling::OnResponse(uint64_t generation,
                               const std::string& key,
                               int32_t status,
                               const std::string& body) {
  {
    rtc::MutexLock lock(&mutex_);
    // Checked again here because Stop may run after the answer was posted and before this call.
    if (generation != generation_) {
      RTC_LOG(LS_INFO) << "invoke id " << key << " answered after stop";
      return;
    }
  }
  // -1 stands until a code is found. HTTP 200 with "code" 404 and a plain HTTP 404 both give 404,
  // though the latter has no message. HTTP 500, or a 200 whose body is not a JSON object or lacks
  // an integer code, stays at -1 and is reported as kLiveNoAnswer.
  int32_t state = -1;
  std::string message;
  std::string sdp;
  if (status == 200) {
    Json::Value answer;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (reader->parse(body.data(), body.data() + body.size(), &answer,
                      nullptr) &&
        answer.isObject()) {
      if (answer["code"].isInt())
        state = answer["code"].asInt();
      if (answer["message"].isString())
        message = answer["message"].asString();
      const Json::Value& jsep = answer["jsep"];
      // The type is tested before indexing, because jsoncpp does not allow a member lookup by name
      // on a value such as a string or number.
      if (jsep.isObject() && jsep["sdp"].isString())
        sdp = jsep["sdp"].asString();
    }
  } else if (LiveErrorCode(status) != 0) {
    state = status;
  }
  // The answer carries an SDP: only its code is logged.
  RTC_LOG(LS_INFO) << "invoke id " << key << "resp status " << status
                   << ", code " << state;
  if (state == 0 || state == 200) {
    ProcessAnswer(key, sdp);
  } else if (int32_t code = LiveErrorCode(state)) {
    ProviderErrorInfo error;
    error.code = code;
    error.message = message;
    listener_->OnError(call_id_, error);
  } else {
    listener_->OnLiveStreamingSignalingResult(kLiveNoAnswer, key);
  }
}

void LiveSignaling::ProcessAnswer(const std::string& key,
                                  const std::string& sdp) {
  RTC_LOG(LS_INFO) << "proccess answer";
  // The context may have been taken or cleared while the request ran; the answer is then dropped.
  // Find leaves it registered, so OnTrackAdded can still look it up.
  if (!invoke_contexts_->Find(key)) {
    RTC_LOG(LS_INFO) << "Can't find invoke context, invoke id is " << key;
    return;
  }
  PCClient* client = pc_client_manager_->FindPCClient(call_id_);
  if (!client)
    return;
  std::string error;
  client->ApplyRemoteDescription(key, "answer", sdp, &error);
}

void LiveSignaling::OnTrackAdded(const std::string& call_id,
                                 const std::string& stream_label,
                                 const std::string& track_label) {
  std::string key;
  {
    rtc::MutexLock lock(&mutex_);
    // Copied under the lock because the request thread writes it. It is the key of the request
    // that started last.
    key = current_invoke_id_;
  }
  rtc::scoped_refptr<InvokeContext> context = invoke_contexts_->Find(key);
  if (!context) {
    RTC_LOG(LS_INFO) << "Can't find invoke context, invoke id is " << key;
    return;
  }
  StreamChangeInfo info;
  // The notifier gets the creation time of the pending operation, not the time the track arrived.
  info.created = context->created;
  info.invoke_id = key;
  RTC_LOG(LS_INFO) << "start notify user for first packet and first frame info";
  stream_changed_notifier_->UpdateTracks(call_id, {{stream_label, track_label, 1}},
                                         &info);
}
