#ifndef UA_API_SERVER_PROBER_TURN_SERVER_PROBER_H_
#define UA_API_SERVER_PROBER_TURN_SERVER_PROBER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/server_prober/turn_prober.h"
#include "ua/api/server_prober/turn_prober_listener.h"
#include "ua/api/server_prober/turn_requester.h"
#include "webrtc/p2p/base/packetsocketfactory.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/asyncresolverinterface.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread.h"

// The prober that measures: before a join it resolves the probe server name
// (the system resolver, then HTTP DNS), sends 10 requests every 20 ms and
// reports a quality level every 2000 ms; during a call it probes the server
// address it was given once every 2000 ms and reports the rtt. Every task,
// socket and resolver event runs on the prober thread; name resolution by
// HTTP DNS blocks a thread of its own.
class TurnServerProber : public TurnProber, public sigslot::has_slots<> {
 public:
  using SocketFactoryMaker = std::function<std::unique_ptr<rtc::PacketSocketFactory>(rtc::Thread*)>;
  // Appends the IP texts of a host name; true when it found any.
  using HttpDnsResolver = std::function<bool(const std::string& host, std::vector<std::string>*)>;

  struct Settings {
    rtc::Thread* thread = nullptr;           // the prober thread, not owned
    TurnProberListener* listener = nullptr;  // not owned, may be null
    std::string probe_host;                  // the probe server before a join
    SocketFactoryMaker make_socket_factory;  // empty: a BasicPacketSocketFactory
    HttpDnsResolver http_dns;                // empty: HttpDns
  };

  explicit TurnServerProber(Settings settings);
  // Releases the socket, the factory and the requester on the prober thread.
  ~TurnServerProber() override;

  // The server to probe during a call: an IP address and port.
  void SetServerAddress(const std::string& ip, int port);
  void SetSessionInfo(const std::string& user_id, const std::string& app_id,
                      const std::string& channel_id, const std::string& session_id);

  int Start(bool is_before_join) override;
  int Stop() override;
  State ReadState() override;

 private:
  void StartTask();
  bool StartResoleServerName(const std::string& host, int port);
  void OnServerResolved(rtc::AsyncResolverInterface* resolver);
  void StartHttpdns(const std::string& host, int port);
  void OnHttpdnsResolved(const std::string& host, int port, const std::vector<std::string>& ips);
  void RecreatRequesterAndRestart();
  void ScheduleStunRequests(int interval_ms, int count);
  void ScheduleCaculate(int interval_ms);
  void ReportNoMeasurementLocked();
  // Destroys |requester| on the prober thread, where its answers arrive.
  void RetireRequester(std::unique_ptr<TurnRequester> requester);

  rtc::Thread* const thread_;
  TurnProberListener* const listener_;
  const std::string probe_host_;
  const SocketFactoryMaker make_socket_factory_;
  const HttpDnsResolver http_dns_;
  rtc::CriticalSection lock_;  // recursive: the tasks call one another under it
  std::unique_ptr<rtc::Thread> httpdns_thread_;
  std::unique_ptr<rtc::PacketSocketFactory> socket_factory_;
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::unique_ptr<TurnRequester> requester_;
  rtc::AsyncResolverInterface* resolver_ = nullptr;  // the lookup under way
  // Requesters stopped from another thread, until the prober thread drops them.
  std::vector<std::unique_ptr<TurnRequester>> retired_;
  rtc::SocketAddress server_;
  std::string user_id_, app_id_, channel_id_, session_id_;
  bool is_before_join_ = false;
  std::atomic<bool> stopped_{true};
  std::atomic<bool> resolving_{false};
  int64_t last_request_round_ms_ = 0;
  int64_t request_round_due_ms_ = 0;  // when the chain's next round is due; 0: none yet
  int64_t last_calculation_ms_ = 0;
  // Last: destroyed first, so no posted task outlives the members.
  rtc::AsyncInvoker invoker_;
};

#endif  // UA_API_SERVER_PROBER_TURN_SERVER_PROBER_H_
