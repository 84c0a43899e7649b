/*
 * Sends STUN binding requests to one server and grades the path from what comes back. Each request
 * is recorded by its random transaction id; a matching answer moves it from the sent map to the
 * answered list, and a calculation later consumes both once their requests are old enough. What is
 * still in the sent map by then counts as lost. One lock guards all of this state, so sending,
 * answer intake and calculation may run on different threads. The quality is the worst of four
 * classes, so a single bad figure is enough to pull it down.
 */
#include "ua/api/server_prober/turn_requester.h"

#include <cmath>
#include <limits>
#include <memory>

#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// The limits are compared with >=, so on whole milliseconds 5001 means "more than 5000"; the other
// times here work the same way.
constexpr int64_t kKeepMs = 5001;    // older entries are dropped
constexpr int64_t kMatureMs = 2001;  // older requests are consumed by a calculation
constexpr int64_t kShortLogMs = 10001;
constexpr int64_t kLongLogMs = 5001;
// The sequence runs from 0 to 65533 and then restarts at 0.
constexpr uint16_t kLastSequence = 65533;
constexpr size_t kPaddingBytes = 150;

// Truncates toward zero, saturating at the int range (NaN gives 0).
int SaturatedInt(double value) {
  // NaN is the one value that differs from itself. It has to be caught here because it would pass
  // both range checks below, and converting it or an out-of-range double to int is undefined.
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int RttClass(int rtt_ms) {
  if (rtt_ms < 80) return 0;
  if (rtt_ms < 180) return 1;
  if (rtt_ms < 300) return 2;
  if (rtt_ms < 700) return 3;
  if (rtt_ms < 2000) return 4;
  return 5;
}

// The limits end in 999 so that they match whole kbps: 1000999 still counts as 1000 kbps and gives
// class 1, while 1001000 gives class 0.
int BandwidthClass(int bandwidth_bps) {
  if (bandwidth_bps > 1000999) return 0;
  if (bandwidth_bps > 500999) return 1;
  if (bandwidth_bps > 300999) return 2;
  if (bandwidth_bps > 200999) return 3;
  if (bandwidth_bps > 80999) return 4;
  return 5;
}

// Loss weighs less on a path whose bandwidth class already speaks.
int LossClass(float loss, int bandwidth_bps) {
  // A NaN loss fails every comparison and keeps class 5.
  int loss_class = 5;
  if (loss < 0.05f) loss_class = 0;
  else if (loss < 0.1f) loss_class = 1;
  else if (loss < 0.2f) loss_class = 2;
  else if (loss < 0.5f) loss_class = 3;
  else if (loss < 0.9f) loss_class = 4;
  double weight = 0.8;
  if (bandwidth_bps <= 299999) weight = 0.4;
  else if (bandwidth_bps <= 699999) weight = 0.5;
  else if (bandwidth_bps <= 799999) weight = 0.4;
  else if (bandwidth_bps <= 1099999) weight = 0.2;
  // The product is truncated: a loss of 0.3 is class 3, and at 500000 bps the weight 0.5 makes it
  // 1.5, so 1. With the largest weight, 0.8, total loss gives 4, so loss alone never yields 5.
  return static_cast<int>(loss_class * weight);
}

int SendFailureClass(int failures, int successes) {
  // No successful send gives the worst class, even with no failures, and keeps the division below
  // away from 0/0.
  if (successes <= 0) return 5;
  // The sum is taken in double, so large counts cannot overflow an int. One failure and 19
  // successes give 0.05, class 1.
  const double f = static_cast<double>(failures) / (static_cast<double>(failures) + successes);
  if (f < 0.03) return 0;
  if (f < 0.07) return 1;
  if (f < 0.1) return 2;
  if (f < 0.2) return 3;
  if (f < 0.5) return 4;
  return 5;
}

}  // namespace

int TurnProbeQuality(int rtt_ms, int bandwidth_bps, float loss, int send_failures,
                     int send_successes) {
  int quality = RttClass(rtt_ms);
  quality = std::max(quality, BandwidthClass(bandwidth_bps));
  quality = std::max(quality, LossClass(loss, bandwidth_bps));
  return std::max(quality, SendFailureClass(send_failures, send_successes));
}

TurnRequester::TurnRequester(rtc::AsyncPacketSocket* socket, const rtc::SocketAddress& server,
                             bool is_before_join)
    : socket_(socket), server_(server), is_before_join_(is_before_join) {
  // The socket is not owned and must outlive this object, since the destructor still uses it to
  // disconnect.
  socket_->SignalReadPacket.connect(this, &TurnRequester::OnReadPacket);
}

TurnRequester::~TurnRequester() {
  socket_->SignalReadPacket.disconnect(this);
  rtc::CritScope hold(&lock_);
  sent_.clear();
  send_order_.clear();
  answered_.clear();
  last_answer_ = Answered{};
}

void TurnRequester::SetSessionInfo(const std::string& user_id, const std::string& app_id,
                                   const std::string& channel_id,
                                   const std::string& session_id) {
  rtc::CritScope hold(&lock_);
  user_id_ = user_id;
  app_id_ = app_id;
  channel_id_ = channel_id;
  session_id_ = session_id;
}

std::string TurnRequester::UsernameLocked() {
  // The caller holds lock_. An empty channel id replaces all four fields, including a user or app
  // id that was set, and the placeholders stay until SetSessionInfo is called again.
  if (channel_id_.empty()) {
    user_id_ = "TurnDetect_User";
    app_id_ = "TurnDetect_App";
    channel_id_ = "TurnDetect_Channel";
    session_id_ = "TurnDetect_Session";
  }
  std::string name = user_id_ + "?appid=" + app_id_ + "&channel=" + channel_id_ +
                     "&session=" + session_id_ + "&seq=" + std::to_string(sequence_);
  sequence_ = sequence_ == kLastSequence ? 0 : static_cast<uint16_t>(sequence_ + 1);
  return name;
}

void TurnRequester::SendProbeRound() {
  rtc::CritScope hold(&lock_);
  const int64_t now = rtc::TimeMillis();
  cricket::StunMessage request;
  request.SetType(cricket::STUN_BINDING_REQUEST);
  const std::string id = rtc::CreateRandomString(cricket::kStunTransactionIdLength);
  request.SetTransactionID(id);
  // Until the first answer arrives, the three figures below are sent as 0. For an answer to a
  // request sent at 1000 and received at 1040, a request at 1500 reports 460 ms idle and an rtt of
  // 40 ms.
  const bool answered = !last_answer_.transaction_id.empty();
  // The idle time is a 32-bit figure widened to 64 bits, as the server reads it.
  const int32_t idle_ms = answered ? static_cast<int32_t>(now - last_answer_.receive_ms) : 0;
  request.AddAttribute(std::make_unique<cricket::StunUInt64Attribute>(
      cricket::STUN_ATTR_PROBE_ELAPSED, static_cast<uint64_t>(static_cast<int64_t>(idle_ms))));
  request.AddAttribute(std::make_unique<cricket::StunUInt64Attribute>(
      cricket::STUN_ATTR_PROBE_ECHO, answered ? last_answer_.echo : 0));
  request.AddAttribute(std::make_unique<cricket::StunUInt64Attribute>(
      cricket::STUN_ATTR_PROBE_LAST_RTT,
      answered ? static_cast<uint64_t>(last_answer_.receive_ms - last_answer_.send_ms) : 0));
  request.AddAttribute(std::make_unique<cricket::StunByteStringAttribute>(
      cricket::STUN_ATTR_USERNAME, UsernameLocked()));
  if (is_before_join_) {
    request.AddAttribute(std::make_unique<cricket::StunByteStringAttribute>(
        cricket::STUN_ATTR_PROBE_PADDING, std::string(kPaddingBytes, 'p')));
  }
  rtc::ByteBufferWriter buffer(nullptr, 1200);
  if (!request.Write(&buffer)) {
    RTC_LOG(LS_ERROR) << "BW Detect Error to fill Stun message buffer!";
    return;
  }
  // A refused send is still recorded below, so it adds to the send failures now and to the loss
  // once it matures.
  if (socket_->SendTo(buffer.Data(), buffer.Length(), server_, rtc::PacketOptions()) < 0)
    ++send_failures_;
  else
    ++send_successes_;
  // The lock is held since before the send, so an answer handled on another thread waits until its
  // id is in the map.
  sent_[id] = Sent{now, buffer.Length()};
  send_order_.emplace_back(now, id);
  // Trimmed by age in send order: the map sorts by random id, and trimming
  // its front only would keep old entries behind a young one.
  while (!send_order_.empty() && now - send_order_.front().first >= kKeepMs) {
    auto old = sent_.find(send_order_.front().second);
    // The entry may already be gone, answered or counted as lost. Comparing the send time keeps a
    // newer request with the same id from being erased.
    if (old != sent_.end() && old->second.send_ms == send_order_.front().first) sent_.erase(old);
    send_order_.pop_front();
  }
}

void TurnRequester::OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                                 const rtc::SocketAddress&, const rtc::PacketTime&) {
  cricket::StunMessage answer;
  rtc::ByteBufferReader reader(data, size);
  if (!answer.Read(&reader)) return;
  const cricket::StunAddressAttribute* mapped = answer.GetAddress(cricket::STUN_ATTR_MAPPED_ADDRESS);
  if (!mapped || (mapped->family() != cricket::STUN_ADDRESS_IPV4 &&
                  mapped->family() != cricket::STUN_ADDRESS_IPV6))
    return;
  rtc::CritScope hold(&lock_);
  auto sent = sent_.find(answer.transaction_id());
  // A second answer to the same request, or one that comes after its entry was dropped, ends here
  // because the id is no longer in the map.
  if (answer.transaction_id().empty() || sent == sent_.end()) return;
  const int64_t now = rtc::TimeMillis();
  const cricket::StunUInt64Attribute* echo = answer.GetUInt64(cricket::STUN_ATTR_PROBE_ECHO);
  // The length kept is that of the request, not of the answer. The copy must be made before the
  // erase, which invalidates the iterator.
  last_answer_ = Answered{sent->first, sent->second.send_ms, now, echo ? echo->value() : 0,
                          sent->second.length};
  sent_.erase(sent);
  answered_.push_back(last_answer_);
  while (!answered_.empty() && now - answered_.front().receive_ms >= kKeepMs)
    answered_.pop_front();
}

void TurnRequester::Calculate(TurnProbeFigures* figures) {
  rtc::CritScope hold(&lock_);
  const int64_t now = rtc::TimeMillis();
  int lost = 0;
  int64_t lost_bytes = 0;
  for (auto it = sent_.begin(); it != sent_.end();) {
    // Unanswered for 2001 ms or more counts as lost; erasing the entry keeps a later answer from
    // being counted as well.
    if (now - it->second.send_ms >= kMatureMs) {
      ++lost;
      lost_bytes += static_cast<int64_t>(it->second.length);
      it = sent_.erase(it);
    } else {
      ++it;
    }
  }
  int done = 0;
  int64_t min_rtt = 5000, max_rtt = 0, received_bytes = 0;
  int64_t first_receive = 0, last_receive = 0;
  size_t length_of_max = 0;
  for (auto it = answered_.begin(); it != answered_.end();) {
    // Answered requests also wait until 2001 ms after their send, although their rtt is known.
    // Counting them sooner would set fresh answers against only old losses and make the loss look
    // too small.
    if (now - it->send_ms < kMatureMs) {
      ++it;
      continue;
    }
    const int64_t rtt = it->receive_ms - it->send_ms;
    min_rtt = std::min(min_rtt, rtt);
    if (rtt > max_rtt) {
      max_rtt = rtt;
      length_of_max = it->length;
    }
    received_bytes += static_cast<int64_t>(it->length);
    first_receive = done == 0 ? it->receive_ms : std::min(first_receive, it->receive_ms);
    last_receive = done == 0 ? it->receive_ms : std::max(last_receive, it->receive_ms);
    ++done;
    it = answered_.erase(it);
  }
  // The reported rtt is the largest one, and 0 when no answered request has matured.
  figures->rtt_ms = SaturatedInt(static_cast<double>(max_rtt));
  // With two or fewer matured requests, loss, bandwidth and quality keep the caller's values.
  if (lost + done <= 2) {
    if (max_rtt > 0 && now - last_log_ms_ >= kShortLogMs) {
      RTC_LOG(LS_INFO) << "TurnProber: rtt=" << max_rtt << ", lenB=" << length_of_max;
      last_log_ms_ = now;
    }
  } else {
    figures->loss = static_cast<float>(lost) / static_cast<float>(lost + done);
    // At least 1 ms, so that a single answer, or several in the same millisecond, does not divide
    // by zero.
    const int64_t span = std::max<int64_t>(last_receive - first_receive, 1);
    int64_t rate = static_cast<int64_t>(static_cast<float>(received_bytes) /
                                        static_cast<float>(span));
    rate = std::min(rate, received_bytes + lost_bytes);
    // Bytes per ms times 8000 is bits per second, raised by a tenth. Three 250-byte requests
    // answered over 10 ms give 75 bytes per ms, 600000 bps and finally 660000. If all requests
    // were lost, the result is 0, which makes the quality 5 although the rtt is 0.
    figures->bandwidth_bps =
        SaturatedInt(static_cast<double>(static_cast<float>(rate) * 8000.0f) * 1.1);
    figures->quality = TurnProbeQuality(figures->rtt_ms, figures->bandwidth_bps, figures->loss,
                                        send_failures_, send_successes_);
    if (now - last_log_ms_ >= kLongLogMs) {
      char loss_text[16];
      // Truncated first, because formatting alone would round a loss of 0.999 up to 1.00.
      snprintf(loss_text, sizeof(loss_text), "%.2f",
               std::trunc(static_cast<double>(figures->loss) * 100.0) / 100.0);
      RTC_LOG(LS_INFO) << "TurnProber: rtt=[" << min_rtt << "->" << max_rtt << "]"
                       << ", lenB=" << length_of_max << ", sends=" << (lost + done)
                       << ", loss=" << loss_text << ", bw_kbps=" << figures->bandwidth_bps / 1000
                       << ", Q=" << figures->quality
                       << (send_failures_ > 0 ? ", sendFail=" + std::to_string(send_failures_)
                                              : std::string());
      last_log_ms_ = now;
    }
  }
  // Reset on both branches, so the send-failure class covers only the sends since the previous
  // calculation, including those that have not matured yet.
  send_failures_ = 0;
  send_successes_ = 0;
}
