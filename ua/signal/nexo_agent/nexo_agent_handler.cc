/*
 * Turns the application's calls into IPC packets and the IPC module's callbacks into signals, for
 * the connecting end and the listening end. Outgoing text, audio and data frames share one path:
 * check the size, take a buffer from the module's pool, fill in header and payload, then pass it
 * to SendPacketBuffer. The connecting end owns one module between Init and Close. The listening
 * end owns a server and keeps a pointer to the session last reported by OnClientConnect, which its
 * sends load. Sends return kAgentNotConnected while that module or session is null.
 */
#include "ua/signal/nexo_agent/nexo_agent_handler.h"

#include <unistd.h>

#include <cstdio>

#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_module_factory.h"
#include "ua/signal/nexo_agent/nexo_agent_server_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Builds one text packet in the module's pool and sends it. `seq` 0 takes a
// new sequence number.
int SendText(AgentClientImpl* module, uint16_t cmd, const std::string& text,
             bool new_seq, uint32_t seq, int delay_ms) {
  if (module == nullptr)
    return kAgentNotConnected;
  // Checked before the cast below, which would cut a size of 4 GB or more down to its low 32 bits.
  if (text.size() > kAgentMaxPayloadSize)
    return kAgentNoBuffer;
  const uint32_t size = static_cast<uint32_t>(text.size());
  AgentPacketPool* pool = module->pool();
  AgentPacketBuffer* buffer = pool->AllocAgentPacketBuffer(size, new_seq, 1);
  if (buffer == nullptr)
    return kAgentNoBuffer;
  AGENT_HEADER* header = buffer->header();
  header->cmd = cmd;
  header->relativeTime = static_cast<uint64_t>(rtc::TimeMillis());
  // `new_seq` alone decides: when it is false, `seq` is written even if it is 0.
  if (!new_seq)
    header->seq = seq;
  if (!buffer->CopyData(text.data(), size, 1)) {
    pool->FreeAgentPacketBuffer(buffer);
    return kAgentNoBuffer;
  }
  // SendPacketBuffer takes the buffer over even when it fails, so only the failed copy above frees
  // it by hand. 0 means sent or queued, not received.
  return module->SendPacketBuffer(buffer, delay_ms) == 0 ? 0 : kAgentNotQueued;
}

}  // namespace

// ---- AgentClientHandler ----

AgentClientHandler::~AgentClientHandler() {
  if (client_impl_ != nullptr) {
    client_impl_->Release();
    client_impl_ = nullptr;
  }
}

// 0 means only that connecting has started; the outcome arrives later as a signal. After -2 or -3
// client_impl_ is null again, so Init can be retried.
int AgentClientHandler::Init(const std::string& host, int port, pid_t service_pid) {
  RTC_LOG(LS_INFO) << "Init";
  if (client_impl_ != nullptr) {
    RTC_LOG(LS_ERROR) << "Init" << " client_impl_ is already exist.";
    return -1;
  }
  AgentClientImpl* module = AgentModuleFactory::Instance()->CreateAgentClientImpl(this);
  if (module == nullptr) {
    RTC_LOG(LS_ERROR) << "Init" << " CreateAgentClientimpl faild.";
    return -2;
  }
  module->pool()->SetBufferReturnedEvent(buffer_returned_);
  // Known before the connect completes: its events may come at once.
  client_impl_ = module;
  if (module->ConnectServer(host, port, service_pid) != 0) {
    RTC_LOG(LS_ERROR) << "Init" << " ConnectServer error.";
    // Cleared before Release deletes the module, so a late OnConnectSucc finds null and raises no
    // signal.
    client_impl_ = nullptr;
    module->Release();
    return -3;
  }
  return 0;
}

int AgentClientHandler::Close() {
  RTC_LOG(LS_INFO) << "Close";
  if (client_impl_ == nullptr)
    return -1;
  client_impl_->Close();
  client_impl_->Release();
  client_impl_ = nullptr;
  return 0;
}

int AgentClientHandler::Send(uint16_t cmd, const std::string& text) {
  return SendText(client_impl_, cmd, text, true, 0, 0);
}

// Empty text keeps the previous info. Close leaves it in place too, so it can be sent again after
// another Init.
void AgentClientHandler::SetJoinInfo(const std::string& text) {
  if (!text.empty())
    join_info_ = text;
}

int AgentClientHandler::SendJoinInfo() {
  if (join_info_.empty())
    return kAgentNotConnected;
  return Send(AGENT_CMD_JOIN_CHANNEL, join_info_);
}

void AgentClientHandler::OnConnectSucc() {
  if (client_impl_ == nullptr) {
    RTC_LOG(LS_ERROR) << "OnConnectSucc" << " client_impl_ is nullptr";
    return;
  }
  SignalConnectSucc();
}

void AgentClientHandler::OnClientConnect(AgentClientImpl*) {
  SignalClientConnect();
}

void AgentClientHandler::OnProcessPacket(const AGENT_HEADER& header,
                                         const uint8_t* payload, uint32_t length) {
  SignalProcessPacket(header, payload, length);
}

// Raised from inside the keepalive tick, which closes the socket once this returns, so a slot must
// not call Close() here: that would delete the module still running. It is raised again on later
// ticks while the silence lasts.
void AgentClientHandler::OnTimeOut() {
  SignalTimeOut();
}

void AgentClientHandler::OnError(int code) {
  SignalError(code);
}

// Can come without a connect signal before it: a peer that is not the expected process is closed
// and reported this way.
void AgentClientHandler::OnDisconnect() {
  SignalDisconnect();
}

// ---- AgentServerHandler ----

AgentServerHandler::~AgentServerHandler() {
  Close();
}

// Admits the parent process as the peer. getppid() is read now, so the parent must still be
// running; otherwise the id is that of the process that adopted this one.
int AgentServerHandler::InitServer(int port) {
  return InitServer(port, getppid());
}

int AgentServerHandler::InitServer(int port, pid_t allowed_peer_pid) {
  if (server_impl_ != nullptr)
    return -1;
  server_impl_ =
      AgentModuleFactory::Instance()->CreateAgentServerImpl(port, this, allowed_peer_pid);
  return server_impl_ != nullptr ? 0 : -2;
}

int AgentServerHandler::Close() {
  if (server_impl_ == nullptr)
    return -1;
  AgentServerImpl* server = server_impl_;
  server_impl_ = nullptr;
  // The session belongs to the server, so the pointer is cleared before the delete; sends that
  // start later get kAgentNotConnected.
  session_.store(nullptr);
  delete server;
  return 0;
}

int AgentServerHandler::port() const {
  return server_impl_ != nullptr ? server_impl_->port() : 0;
}

// `delay_ms` is no minimum wait: an earlier drain of the queue takes this packet along, and on the
// network thread an unblocked socket gets it at once.
int AgentServerHandler::SendAnswer(uint32_t seq, uint16_t cmd, const std::string& text,
                                   int delay_ms) {
  return SendText(session_.load(), cmd, text, false, seq, delay_ms);
}

int AgentServerHandler::SendNotify(uint16_t cmd, const std::string& text) {
  return SendText(session_.load(), cmd, text, true, 0, 0);
}

int AgentServerHandler::SendAudioData(const void* data, uint32_t samples_per_channel,
                                      uint32_t bytes_per_sample, uint32_t channels,
                                      uint32_t sample_rate) {
  // Loaded once, so that the pool, the buffer and the send all belong to the same session even if
  // session_ changes meanwhile.
  AgentClientImpl* session = session_.load();
  if (session == nullptr)
    return kAgentNotConnected;
  // 480 samples of 2 bytes in 2 channels give 1,920 bytes; null data gives 0 whatever the counts
  // say.
  const uint64_t size = data == nullptr ? 0
                                        : static_cast<uint64_t>(samples_per_channel) *
                                              bytes_per_sample * channels;
  if (size > kAgentMaxPayloadSize)
    return kAgentNoBuffer;
  AgentPacketPool* pool = session->pool();
  AgentPacketBuffer* buffer =
      pool->AllocAgentPacketBuffer(static_cast<uint32_t>(size), false, 0);
  if (buffer == nullptr)
    return kAgentNoBuffer;
  AGENT_HEADER* header = buffer->header();
  header->cmd = AGENT_MEDIA_AUDIO_FRAME;
  header->relativeTime = static_cast<uint64_t>(rtc::TimeMillis());
  header->param2 = channels & 0xFFFF;
  header->param1 = sample_rate;
  if (!buffer->CopyData(data, static_cast<uint32_t>(size), 0)) {
    pool->FreeAgentPacketBuffer(buffer);
    return kAgentNoBuffer;
  }
  // Also fails when the packet would take the waiting bytes past kMaxQueuedMediaBytes; the frame
  // is then dropped.
  return session->SendPacketBuffer(buffer, 0) == 0 ? 0 : kAgentNotQueued;
}

int AgentServerHandler::SendVideoData(const std::string& text, uint32_t value,
                                      const void* data, uint32_t length) {
  AgentClientImpl* session = session_.load();
  if (session == nullptr)
    return kAgentNotConnected;
  const uint64_t n = data == nullptr ? 0 : length;
  // Summed in 64 bits: a length of 4,294,967,295 with 10 bytes of text would wrap to 14 in 32 bits
  // and pass the limit check.
  const uint64_t size = text.size() + n + 5;
  if (size > kAgentMaxPayloadSize)
    return kAgentNoBuffer;
  AgentPacketPool* pool = session->pool();
  AgentPacketBuffer* buffer =
      pool->AllocAgentPacketBuffer(static_cast<uint32_t>(size), false, 0);
  if (buffer == nullptr)
    return kAgentNoBuffer;
  AGENT_HEADER* header = buffer->header();
  header->cmd = AGENT_MEDIA_DATA_FRAME;
  header->relativeTime = static_cast<uint64_t>(rtc::TimeMillis());
  header->param2 = value;
  // The text goes in first, then the data; without data the packet carries the text alone.
  if (!buffer->WriteChunkBuffer(text.data(), static_cast<uint32_t>(text.size())) ||
      (n > 0 && !buffer->CopyData(data, static_cast<uint32_t>(n), 0))) {
    pool->FreeAgentPacketBuffer(buffer);
    return kAgentNoBuffer;
  }
  return session->SendPacketBuffer(buffer, 0) == 0 ? 0 : kAgentNotQueued;
}

void AgentServerHandler::OnConnectSucc() {
  SignalConnectSucc();
  RTC_LOG(LS_INFO) << "AgentClientImpl::OnConnect";
}

void AgentServerHandler::OnClientConnect(AgentClientImpl* session) {
  // Stored before the signal, so a slot can already send to the new session.
  session_.store(session);
  SignalClientConnect();
}

void AgentServerHandler::OnProcessPacket(const AGENT_HEADER& header,
                                         const uint8_t* payload, uint32_t length) {
  SignalProcessPacket(header, payload, length);
}

void AgentServerHandler::OnTimeOut() {
  std::printf("timeout!\n");
  // Flushed at once, since stdout is fully buffered when it is a pipe or a file.
  std::fflush(stdout);
  RTC_LOG(LS_INFO) << "timeout";
  SignalTimeOut();
}

void AgentServerHandler::OnError(int code) {
  std::printf("OnError %d!\n", code);
  std::fflush(stdout);
  SignalError(code);
}

// session_ stays set, so later sends still go to this session instead of returning
// kAgentNotConnected.
void AgentServerHandler::OnDisconnect() {
  RTC_LOG(LS_INFO) << "Disconnectout";
  SignalDisconnect();
}
