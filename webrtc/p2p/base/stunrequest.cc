/*
 * Sends STUN requests repeatedly until a response or a timeout ends them. SendDelayed enters a
 * request in the manager's map under its transaction id, and messages on thread_ then drive
 * OnMessage, which sends, counts and posts the next round. CheckResponse finds the request by id,
 * runs its callback and deletes it. The manager also deletes the requests still registered when it
 * is cleared or destroyed, while a request that times out deletes itself.
 */
#include "webrtc/p2p/base/stunrequest.h"

#include <algorithm>
#include <vector>

#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

namespace {

// The waits after the nine sends are 250, 500, 1000, 2000, 4000 and then four times 8000 ms, so
// the timeout comes about 39.75 s after the first send.
const int kFirstResendDelayMs = 250;
const int kMaxResendDelayMs = 8000;
// The ninth transmission is the last.
const int kMaxSends = 9;

}  // namespace

StunRequestManager::StunRequestManager(rtc::Thread* thread) : thread_(thread) {}

StunRequestManager::~StunRequestManager() {
  while (!requests_.empty()) {
    StunRequest* request = requests_.begin()->second;
    // Erased before the delete, so that Remove, called from the request's destructor, finds no
    // entry.
    requests_.erase(requests_.begin());
    delete request;
  }
}

void StunRequestManager::Send(StunRequest* request) {
  SendDelayed(request, 0);
}

void StunRequestManager::SendDelayed(StunRequest* request, int delay) {
  request->set_manager(this);
  request->set_origin(origin_);
  // Type 0 marks a message not yet built. One that already has a type goes out without ORIGIN
  // being added or Prepare being called.
  if (request->msg_->type() == 0) {
    if (!origin_.empty()) {
      request->msg_->AddAttribute(
          std::make_unique<StunByteStringAttribute>(STUN_ATTR_ORIGIN, origin_));
    }
    request->Prepare(request->msg_.get());
  }
  // Entered before sending, as a response can only be matched through the map.
  requests_[request->id()] = request;
  if (delay > 0) {
    thread_->PostDelayed(RTC_FROM_HERE, delay, request, StunRequest::MSG_STUN_SEND, nullptr);
  } else {
    thread_->Send(RTC_FROM_HERE, request, StunRequest::MSG_STUN_SEND, nullptr);
  }
}

void StunRequestManager::Remove(StunRequest* request) {
  auto iter = requests_.find(request->id());
  // A request whose entry was taken over by a later request of the same id
  // must not remove that one.
  if (iter != requests_.end() && iter->second == request) {
    requests_.erase(iter);
    thread_->Clear(request);
  }
}

void StunRequestManager::Clear() {
  // Copied first, because each delete erases its entry through Remove and would break a loop over
  // the map itself.
  std::vector<StunRequest*> requests;
  for (const auto& entry : requests_)
    requests.push_back(entry.second);
  for (StunRequest* request : requests)
    delete request;
}

bool StunRequestManager::CheckResponse(StunMessage* msg) {
  auto iter = requests_.find(msg->transaction_id());
  if (iter == requests_.end())
    return false;
  StunRequest* request = iter->second;
  if (msg->type() == GetStunSuccessResponseType(request->type())) {
    request->OnResponse(msg);
  } else if (msg->type() == GetStunErrorResponseType(request->type())) {
    request->OnErrorResponse(msg);
  } else {
    RTC_LOG(LS_ERROR) << "Received response with wrong type: 0x" << std::hex << msg->type()
                      << " (expecting " << GetStunSuccessResponseType(request->type()) << ")";
    // The request stays registered and keeps resending.
    return false;
  }
  delete request;
  return true;
}

bool StunRequestManager::CheckResponse(const char* data, size_t size) {
  if (size < kStunHeaderSize)
    return false;
  // Type, length and cookie fill bytes 0 to 7, so the id is bytes 8 to 19, within the size just
  // checked.
  const std::string id(data + 8, kStunTransactionIdLength);
  auto iter = requests_.find(id);
  if (iter == requests_.end())
    return false;
  std::unique_ptr<StunMessage> response = iter->second->msg_->CreateNew();
  rtc::ByteBufferReader buf(data, size);
  if (!response->Read(&buf)) {
    RTC_LOG(LS_WARNING) << "Failed to read STUN response " << rtc::hex_encode(id);
    return false;
  }
  return CheckResponse(response.get());
}

StunRequest::StunRequest() : StunRequest(new StunMessage()) {}

StunRequest::StunRequest(StunMessage* request)
    : count_(0), timeout_(false), manager_(nullptr), msg_(request), tstamp_(0) {
  msg_->SetTransactionID(rtc::CreateRandomString(kStunTransactionIdLength));
}

StunRequest::~StunRequest() {
  if (manager_) {
    manager_->Remove(this);
    // Needed even after Remove, which clears nothing when the entry is gone or belongs to another
    // request.
    manager_->thread_->Clear(this);
  }
}

// Counts from the latest send, not the first, since OnMessage sets tstamp_ each time.
int StunRequest::Elapsed() const {
  return static_cast<int>(rtc::TimeMillis() - tstamp_);
}

void StunRequest::set_manager(StunRequestManager* manager) {
  manager_ = manager;
}

void StunRequest::OnMessage(rtc::Message* /*pmsg*/) {
  if (timeout_) {
    OnTimeout();
    delete this;
    return;
  }
  tstamp_ = rtc::TimeMillis();
  rtc::ByteBufferWriter buf;
  msg_->Write(&buf);
  manager_->SignalSendPacket(buf.Data(), buf.Length(), this);
  // Must run before the next post: it raises count_, which sets the delay, and on the ninth send
  // it sets timeout_, so that the next message ends the request.
  OnSent();
  manager_->thread_->PostDelayed(RTC_FROM_HERE, resend_delay(), this, MSG_STUN_SEND, nullptr);
}

void StunRequest::OnSent() {
  count_ += 1;
  if (count_ >= kMaxSends)
    timeout_ = true;
  RTC_LOG(LS_VERBOSE) << "Sent STUN request " << count_ << "; resend delay = " << resend_delay()
                      << "; type = 0x" << std::hex << msg_->type() << std::dec
                      << "; length = " << msg_->length() << "; tid = " << msg_->transaction_id()
                      << "; timeout = " << (timeout_ ? 1 : 0);
}

int StunRequest::resend_delay() {
  if (count_ == 0)
    return 0;
  // Widened so that no shift overflows; the cap applies long before.
  const int64_t delay = int64_t{kFirstResendDelayMs} << std::min(count_ - 1, 32);
  return static_cast<int>(std::min<int64_t>(delay, kMaxResendDelayMs));
}

}  // namespace cricket
