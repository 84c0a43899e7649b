#ifndef WEBRTC_P2P_CLIENT_FAKE_NETWORK_MANAGER_H_
#define WEBRTC_P2P_CLIENT_FAKE_NETWORK_MANAGER_H_

// A network manager for tests: the networks it is given, any-address
// networks of both families, and a default local address. Header-only.

#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {

class FakeNetworkManager : public NetworkManager, public MessageHandler {
 public:
  FakeNetworkManager()
      : ipv4_any_("any", "any", IPAddress(INADDR_ANY), 0),
        ipv6_any_("any", "any", IPAddress(in6addr_any), 0) {
    ipv4_any_.AddIP(InterfaceAddress(IPAddress(INADDR_ANY)));
    ipv6_any_.AddIP(InterfaceAddress(IPAddress(in6addr_any)));
    ipv4_any_.set_default_local_address_provider(this);
    ipv6_any_.set_default_local_address_provider(this);
  }
  ~FakeNetworkManager() override { Thread::Current()->Clear(this); }

  // A network with one address; the manager owns it.
  Network* AddNetwork(const std::string& name, const std::string& ip_text, AdapterType type) {
    IPAddress ip;
    IPFromString(ip_text, &ip);
    auto network = std::make_unique<Network>(name, name, TruncateIP(ip, 16), 16, type);
    network->AddIP(InterfaceAddress(ip));
    networks_.push_back(std::move(network));
    return networks_.back().get();
  }
  void set_default_local_ipv4(const IPAddress& ip) { default_ipv4_ = ip; }
  void set_enumeration_permission(EnumerationPermission permission) { permission_ = permission; }
  // Whether StartUpdating posts the first networks-changed signal.
  void set_signal_on_start(bool signal) { signal_on_start_ = signal; }
  int start_count() const { return start_count_; }

  void StartUpdating() override {
    ++start_count_;
    if (signal_on_start_)
      Thread::Current()->Post(RTC_FROM_HERE, this, 0);
  }
  void StopUpdating() override { --start_count_; }
  void GetNetworks(NetworkList* networks) const override {
    networks->clear();
    for (const auto& network : networks_)
      networks->push_back(network.get());
  }
  void GetAnyAddressNetworks(NetworkList* networks) override {
    networks->push_back(&ipv4_any_);
    networks->push_back(&ipv6_any_);
  }
  EnumerationPermission enumeration_permission() const override { return permission_; }
  bool GetDefaultLocalAddress(int family, IPAddress* ip) const override {
    if (family != AF_INET || IPIsUnspec(default_ipv4_))
      return false;
    *ip = default_ipv4_;
    return true;
  }
  void OnMessage(Message* /*msg*/) override { SignalNetworksChanged(false); }

 private:
  std::vector<std::unique_ptr<Network>> networks_;
  Network ipv4_any_;
  Network ipv6_any_;
  IPAddress default_ipv4_;
  EnumerationPermission permission_ = ENUMERATION_ALLOWED;
  bool signal_on_start_ = true;
  int start_count_ = 0;
};

}  // namespace rtc

#endif  // WEBRTC_P2P_CLIENT_FAKE_NETWORK_MANAGER_H_
