#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_CLIENT_IMPL_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_CLIENT_IMPL_H_

// One end of the IPC connection: the engine library's client (its own network
// thread) or the core service's session of the accepted connection (the
// server's thread). It owns the packet pool and the send queue, sends from
// any thread, and keeps the connection alive: a keepalive as soon as the
// client's connection is checked and every 800 ms, and a time-out report on
// every tick that finds 2,401 ms or more of silence (a session allows its
// peer kAgentStartUpTimeoutMs until its first packet). A peer is silent only
// while no byte arrives: a large frame still on its way on a busy machine
// counts as hearing from it.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ua/signal/nexo_agent/nexo_agent_module.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_builder.h"
#include "ua/signal/nexo_agent/nexo_agent_socket_owner.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/socketaddress.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AgentClientBase;

class AgentClientImpl : public AgentModule,
                        public AgentSocketOwner,
                        public rtc::MessageHandler {
 public:
  enum : uint32_t { kAgentMsgKeepalive = 1, kAgentMsgSend = 2 };
  // Packets a drain sends at most.
  static constexpr int kMaxPacketsPerDrain = 16;
  // Media data for the library (decoded frames, PCM) waits for a peer that
  // does not read only while everything queued stays within this; the pool's
  // buffer count alone would let 4K frames pin over a gigabyte.
  static constexpr size_t kMaxQueuedMediaBytes = 32 * 1024 * 1024;

  explicit AgentClientImpl(AgentModuleObserver* observer);
  ~AgentClientImpl() override;

  // Client side: starts the own network thread and makes the socket.
  // 0; -1 when a network thread exists; -2 when it did not start or no
  // socket could be made.
  int CreateConnectAsyncSocket();
  int SyncInitConnectAsyncSocket();
  // Starts connecting to host:port from 127.0.0.1. The connection counts only
  // when the peer is process `peer_pid` (the service this library started);
  // any other peer is closed and reported as a disconnect. 0 when the
  // connect started, -1 without a socket or when the socket refused.
  int ConnectServer(const std::string& host, int port, pid_t peer_pid);

  // Stamps the direction mark and sends `buffer` (network thread) or queues
  // it for the network thread, after at most `delay_ms` (a drain sends
  // everything queued before it). The buffer returns to the pool in every
  // case. 0 when sent or queued; -1 when it could not be (no network thread,
  // the thread is ending, the socket dropped it, a media packet found the
  // queue full: dropped and counted).
  int SendPacketBuffer(AgentPacketBuffer* buffer, int delay_ms);
  AgentPacketPool* pool() { return &pool_; }

  // Sends what is queued, then closes the socket on the network thread. 0, or
  // -1 without a network thread. Destruction sends what is queued as well.
  int Close();
  // Deletes a client-side module; a session is owned by its server.
  void Release();
  // Client side: closes the socket, stops the network thread, frees both.
  int DestroyConnectAsyncSocket();

  bool client_side() const { return client_side_; }
  bool has_socket() const { return socket_ != nullptr; }

  // AgentSocketOwner: from the socket wrapper, network thread.
  void OnConnect() override;
  void OnBytesReceived() override;
  void OnPacket(const AGENT_HEADER& header, const uint8_t* payload,
                uint32_t length) override;
  void OnDisconnect() override;
  void OnWritable() override;
  void OnMessage(rtc::Message* message) override;

  // Server side, network thread: the session takes `socket` (null: none).
  // The first attach gives it `thread` and starts its keepalive.
  void AttachSocket(AgentClientBase* socket, rtc::Thread* thread);
  // Server side, network thread: the current socket, closed and given up
  // (the caller deletes it), with every queued packet dropped.
  AgentClientBase* DetachSocket();
  AgentClientBase* socket() { return socket_.get(); }

 private:
  int SendNow(AgentPacketBuffer* buffer);
  static constexpr int kDrainAll = -1;
  // Sends up to `max_packets` queued packets (kDrainAll: every one).
  void DrainSendQueue(int max_packets);
  void DropSendQueue();
  // Queues `buffer`; false (buffer untouched) for a media packet that would
  // pass kMaxQueuedMediaBytes.
  bool Enqueue(AgentPacketBuffer* buffer);
  static void LogDroppedMedia(uint64_t dropped);
  void CheckKeepalive();
  // Something came from the peer now: its silence starts again.
  void RestartSilence();
  void SendKeepalive(int64_t now);
  uint16_t mark() const { return client_side_ ? kAgentClientMark : kAgentServerMark; }
  // The client sends nothing, not a byte, before the peer check passed: a
  // listener that is not our service must never see the join and its token.
  bool may_send() const { return !client_side_ || peer_verified_; }
  // The socket keeps bytes it could not send yet.
  bool backed_up() const;

  AgentPacketPool pool_;
  rtc::Mutex send_queue_mutex_;
  std::deque<AgentPacketBuffer*> send_queue_ RTC_GUARDED_BY(send_queue_mutex_);
  size_t queued_bytes_ RTC_GUARDED_BY(send_queue_mutex_) = 0;
  // Media packets dropped since the queue last emptied.
  uint64_t dropped_media_ RTC_GUARDED_BY(send_queue_mutex_) = 0;
  int64_t last_receive_time_ = -1;
  // Network thread: when the last keepalive tick ran, and how late the ticks
  // since the last receive came in all (time this side was held up).
  int64_t last_tick_time_ = -1;
  int64_t held_up_ms_ = 0;
  std::unique_ptr<AgentClientBase> socket_;
  bool client_side_ = false;
  pid_t peer_pid_ = 0;
  bool peer_verified_ = false;  // Network thread.
  // Server side: a packet came on the current connection (network thread).
  bool heard_from_peer_ = false;
  int failed_sends_ = 0;        // Network thread: failures since the last send.
  rtc::SocketAddress local_address_;
  rtc::SocketAddress remote_address_;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_CLIENT_IMPL_H_
