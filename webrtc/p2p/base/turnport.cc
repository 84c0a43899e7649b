#include "webrtc/p2p/base/turnport.h"

#include <errno.h>

#include "webrtc/p2p/base/logprefix.h"

namespace cricket {

TurnPort::TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                   rtc::AsyncPacketSocket* socket, const std::string& username,
                   const std::string& password, const ProtocolAddress& server_address,
                   const RelayCredentials& credentials, int server_priority,
                   const std::string& origin)
    : Port(thread, RELAY_PORT_TYPE, factory, network, socket->GetLocalAddress().ipaddr(),
           username, password),
      server_address_(server_address),
      credentials_(credentials),
      server_priority_(server_priority),
      origin_(origin) {}

TurnPort::TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                   const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
                   const std::string& username, const std::string& password,
                   const ProtocolAddress& server_address, const RelayCredentials& credentials,
                   int server_priority, const std::string& origin)
    : Port(thread, RELAY_PORT_TYPE, factory, network, ip, min_port, max_port, username,
           password),
      server_address_(server_address),
      credentials_(credentials),
      server_priority_(server_priority),
      origin_(origin) {}

bool TurnPort::SupportsProtocol(const std::string& protocol) const {
  return protocol == UDP_PROTOCOL_NAME;
}

void TurnPort::PrepareAddress() {
  RTC_LOG_J(LS_ERROR, this) << "TURN allocation is not available yet";
  error_ = ENOTSUP;
  SignalPortError(this);
}

Connection* TurnPort::CreateConnection(const Candidate& /*remote_candidate*/,
                                       CandidateOrigin /*origin*/) {
  return nullptr;
}

int TurnPort::SetOption(rtc::Socket::Option /*opt*/, int /*value*/) { return -1; }

int TurnPort::GetOption(rtc::Socket::Option /*opt*/, int* /*value*/) { return -1; }

int TurnPort::SendTo(const void* /*data*/, size_t /*size*/, const rtc::SocketAddress& /*addr*/,
                     const rtc::PacketOptions& /*options*/, bool /*payload*/) {
  error_ = ENOTSUP;
  return -1;
}

void TurnPort::OnSentPacket(rtc::AsyncPacketSocket* /*socket*/, const rtc::SentPacket& sent) {
  SignalSentPacket(sent);
}

}  // namespace cricket
