#ifndef WEBRTC_P2P_CLIENT_RELAYPORTFACTORYINTERFACE_H_
#define WEBRTC_P2P_CLIENT_RELAYPORTFACTORYINTERFACE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/p2p/base/turnport.h"
#include "webrtc/p2p/client/portallocator.h"

namespace cricket {

// What an allocation sequence knows when it makes a TURN port.
struct CreateRelayPortArgs {
  rtc::Thread* network_thread = nullptr;
  rtc::PacketSocketFactory* socket_factory = nullptr;
  rtc::Network* network = nullptr;
  // The sequence's shared UDP socket for a UDP server, else none.
  rtc::AsyncPacketSocket* shared_socket = nullptr;
  rtc::IPAddress ip;
  uint16_t min_port = 0;
  uint16_t max_port = 0;
  std::string username;
  std::string password;
  ProtocolAddress server;
  const RelayServerConfig* config = nullptr;
  std::string origin;
};

// Makes the TURN ports of the allocation sequences.
class RelayPortFactoryInterface {
 public:
  virtual ~RelayPortFactoryInterface() = default;
  virtual std::unique_ptr<TurnPort> Create(const CreateRelayPortArgs& args) = 0;
};

// The TurnPort of this library.
class TurnPortFactory : public RelayPortFactoryInterface {
 public:
  std::unique_ptr<TurnPort> Create(const CreateRelayPortArgs& args) override {
    if (args.shared_socket) {
      return std::make_unique<TurnPort>(args.network_thread, args.socket_factory, args.network,
                                        args.shared_socket, args.username, args.password,
                                        args.server, args.config->credentials,
                                        args.config->priority, args.origin);
    }
    return std::make_unique<TurnPort>(args.network_thread, args.socket_factory, args.network,
                                      args.ip, args.min_port, args.max_port, args.username,
                                      args.password, args.server, args.config->credentials,
                                      args.config->priority, args.origin);
  }
};

}  // namespace cricket

#endif  // WEBRTC_P2P_CLIENT_RELAYPORTFACTORYINTERFACE_H_
