/*
 * Speaks the agent protocol to a service from a test, turning callbacks into calls that block. The
 * callbacks set flags or queue packets under one mutex and signal one condition variable, on which
 * the waiting methods sleep. Connect has to succeed before sending; a send returns the sequence
 * number to pass to WaitFor for the matching answer.
 */
#include "test/service/service_test_client.h"

#include <chrono>

#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_module_factory.h"
#include "webrtc/rtc_base/timeutils.h"

ServiceTestClient::~ServiceTestClient() { Close(); }

bool ServiceTestClient::Connect(pid_t service_pid, int port, int timeout_ms) {
  module_ = AgentModuleFactory::Instance()->CreateAgentClientImpl(this);
  if (!module_) return false;
  if (module_->ConnectServer("127.0.0.1", port, service_pid) != 0) return false;
  // A disconnect also ends the wait, so a refused connection fails at once instead of using up the
  // time-out.
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [this] { return connected_ || disconnected_; }) &&
         connected_;
}

uint32_t ServiceTestClient::Send(uint16_t cmd, const std::string& body) {
  if (!module_) return 0;
  AgentPacketBuffer* buffer = module_->pool()->AllocAgentPacketBuffer(
      static_cast<uint32_t>(body.size()), true, 1);
  if (!buffer) return 0;
  buffer->header()->cmd = cmd;
  buffer->header()->relativeTime = static_cast<uint64_t>(rtc::TimeMillis());
  if (!buffer->CopyData(body.c_str(), static_cast<uint32_t>(body.size()), 1)) {
    // The buffer has not been handed to the send yet, so it is returned to the pool here.
    module_->pool()->FreeAgentPacketBuffer(buffer);
    return 0;
  }
  // The number is read before the send, after which the buffer is not touched again. Zero is the
  // failure value.
  uint32_t seq = buffer->header()->seq;
  return module_->SendPacketBuffer(buffer, 0) == 0 ? seq : 0;
}

uint32_t ServiceTestClient::SendRaw(uint16_t cmd, const void* bytes, uint32_t length) {
  if (!module_) return 0;
  AgentPacketBuffer* buffer = module_->pool()->AllocAgentPacketBuffer(length, true, 0);
  if (!buffer) return 0;
  buffer->header()->cmd = cmd;
  buffer->header()->relativeTime = static_cast<uint64_t>(rtc::TimeMillis());
  // With a length of 0 the copy is skipped, so `bytes` may be null for a packet without a body.
  if (length > 0 && !buffer->CopyData(bytes, length, 0)) {
    module_->pool()->FreeAgentPacketBuffer(buffer);
    return 0;
  }
  uint32_t seq = buffer->header()->seq;
  return module_->SendPacketBuffer(buffer, 0) == 0 ? seq : 0;
}

bool ServiceTestClient::WaitFor(uint16_t cmd, uint32_t seq, Packet* packet, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    for (auto it = packets_.begin(); it != packets_.end(); ++it) {
      // A sequence of 0 accepts any packet with this command. Others stay queued in order: with
      // sequences 3 and 5 waiting, asking for 5 leaves 3 for a later call.
      if (it->header.cmd == cmd && (seq == 0 || it->header.seq == seq)) {
        *packet = std::move(*it);
        packets_.erase(it);
        return true;
      }
    }
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return false;
  }
}

// Takes the oldest packet whatever its command, including ones WaitFor passed over.
bool ServiceTestClient::Next(Packet* packet, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [this] { return !packets_.empty(); }))
    return false;
  *packet = std::move(packets_.front());
  packets_.pop_front();
  return true;
}

bool ServiceTestClient::Empty() {
  std::lock_guard<std::mutex> lock(mutex_);
  return packets_.empty();
}

bool ServiceTestClient::WaitDisconnected(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [this] { return disconnected_; });
}

// The mutex is not held here, so a callback that locks it can finish during the close. Clearing
// the pointer makes a second call, such as the destructor's, do nothing; queued packets remain
// readable.
void ServiceTestClient::Close() {
  if (!module_) return;
  module_->Close();
  module_->Release();
  module_ = nullptr;
}

void ServiceTestClient::OnConnectSucc() {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = true;
  changed_.notify_all();
}

void ServiceTestClient::OnClientConnect(AgentClientImpl*) {}

void ServiceTestClient::OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                                        uint32_t length) {
  // Keepalives are dropped so that they do not turn up in Next or make Empty return false.
  if (header.cmd == AGENT_KEEPALIVE) return;
  Packet packet;
  packet.header = header;
  // The bytes are copied into the packet, so the payload pointer is not needed after this
  // callback. A null or empty payload leaves an empty string.
  if (payload && length > 0) packet.payload.assign(reinterpret_cast<const char*>(payload), length);
  std::lock_guard<std::mutex> lock(mutex_);
  packets_.push_back(std::move(packet));
  changed_.notify_all();
}

void ServiceTestClient::OnTimeOut() {}

void ServiceTestClient::OnError(int) {}

// Wakes both WaitDisconnected and a Connect still waiting for its outcome.
void ServiceTestClient::OnDisconnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  disconnected_ = true;
  changed_.notify_all();
}
