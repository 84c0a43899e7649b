#ifndef UA_API_SERVER_PROBER_TURN_REQUESTER_H_
#define UA_API_SERVER_PROBER_TURN_REQUESTER_H_

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socketaddress.h"

// What one calculation found; the caller presets the fields, and a
// calculation over too few matured requests writes only the rtt.
struct TurnProbeFigures {
  int rtt_ms = 0;
  float loss = 0.0f;
  int bandwidth_bps = 5000000;
  int quality = 6;
};

// The quality level 0 (best) to 5 of the figures of one calculation: the
// largest of the rtt, bandwidth, weighted loss and send-failure classes.
int TurnProbeQuality(int rtt_ms, int bandwidth_bps, float loss, int send_failures,
                     int send_successes);

// Sends the probe's binding requests to one server over a shared UDP socket,
// matches the answers by transaction id and turns the requests that matured
// (older than 2000 ms) into rtt, loss, bandwidth and a quality level. Entries
// older than 5000 ms are dropped, so its state stays bounded.
class TurnRequester : public sigslot::has_slots<> {
 public:
  TurnRequester(rtc::AsyncPacketSocket* socket, const rtc::SocketAddress& server,
                bool is_before_join);
  ~TurnRequester() override;
  TurnRequester(const TurnRequester&) = delete;
  TurnRequester& operator=(const TurnRequester&) = delete;

  void SetSessionInfo(const std::string& user_id, const std::string& app_id,
                      const std::string& channel_id, const std::string& session_id);
  // Builds, sends and records one request.
  void SendProbeRound();
  // Answer intake: any datagram of the socket.
  void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                    const rtc::SocketAddress& from, const rtc::PacketTime& packet_time);
  // Consumes the matured requests into |figures|.
  void Calculate(TurnProbeFigures* figures);

 private:
  struct Sent {
    int64_t send_ms;
    size_t length;
  };
  struct Answered {
    std::string transaction_id;
    int64_t send_ms;
    int64_t receive_ms;
    uint64_t echo;
    size_t length;
  };

  std::string UsernameLocked();

  rtc::AsyncPacketSocket* const socket_;
  const rtc::SocketAddress server_;
  const bool is_before_join_;
  rtc::CriticalSection lock_;
  std::string user_id_, app_id_, channel_id_, session_id_;
  uint16_t sequence_ = 0;
  std::map<std::string, Sent> sent_;
  // The ids in send order with their send times, so that age trims the map
  // whatever order the random ids sort in.
  std::deque<std::pair<int64_t, std::string>> send_order_;
  std::list<Answered> answered_;
  Answered last_answer_{};
  int send_failures_ = 0;
  int send_successes_ = 0;
  int64_t last_log_ms_ = 0;
};

#endif  // UA_API_SERVER_PROBER_TURN_REQUESTER_H_
