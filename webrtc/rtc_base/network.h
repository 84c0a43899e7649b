#ifndef WEBRTC_RTC_BASE_NETWORK_H_
#define WEBRTC_RTC_BASE_NETWORK_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/ipaddress.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/networkmonitor.h"
#include "webrtc/rtc_base/sigslot.h"

struct ifaddrs;

namespace rtc {

class IfAddrsConverter;
class Network;
class Thread;

// Flag bits of an IPv6 interface address.
enum IPv6AddressFlag {
  IPV6_ADDRESS_FLAG_NONE = 0x00,
  IPV6_ADDRESS_FLAG_TEMPORARY = 0x01,
  IPV6_ADDRESS_FLAG_DEPRECATED = 0x02,
};

// "name%prefix/length", the identity of a network across updates.
std::string MakeNetworkKey(const std::string& name,
                           const IPAddress& prefix,
                           int prefix_length);

class DefaultLocalAddressProvider {
 public:
  virtual ~DefaultLocalAddressProvider() = default;
  // The address the host sends from by default for |family|; false when
  // unknown.
  virtual bool GetDefaultLocalAddress(int family, IPAddress* ipaddr) const = 0;
};

// Tells which local networks exist. Used on one thread.
class NetworkManager : public DefaultLocalAddressProvider {
 public:
  typedef std::vector<Network*> NetworkList;

  enum EnumerationPermission {
    ENUMERATION_ALLOWED = 0,
    ENUMERATION_BLOCKED = 1,
  };

  NetworkManager() = default;
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;
  ~NetworkManager() override = default;

  bool GetDefaultLocalAddress(int /*family*/,
                              IPAddress* /*ipaddr*/) const override {
    return false;
  }
  virtual void Initialize() {}
  // Updates run and signal from now until the matching StopUpdating; the
  // calls nest.
  virtual void StartUpdating() = 0;
  virtual void StopUpdating() = 0;
  // The current networks, best first; the manager keeps ownership.
  virtual void GetNetworks(NetworkList* networks) const = 0;
  virtual EnumerationPermission enumeration_permission() const {
    return ENUMERATION_ALLOWED;
  }
  // Networks standing for the any-addresses, for gathering without
  // enumeration.
  virtual void GetAnyAddressNetworks(NetworkList* /*networks*/) {}
  // Logs the current networks.
  virtual void DumpNetworks() {}

  // The network list changed; true when the default local IPv4 address
  // changed too.
  sigslot::signal1<bool> SignalNetworksChanged;
  // Enumeration failed.
  sigslot::signal0<> SignalError;
};

// Keeps one network object per key for the manager's lifetime, merges each
// enumeration into them, numbers and ranks them.
class NetworkManagerBase : public NetworkManager {
 public:
  NetworkManagerBase();
  ~NetworkManagerBase() override;

  void GetNetworks(NetworkList* networks) const override;
  void GetAnyAddressNetworks(NetworkList* networks) override;
  EnumerationPermission enumeration_permission() const override {
    return enumeration_permission_;
  }
  bool GetDefaultLocalAddress(int family, IPAddress* ipaddr) const override;

  bool ipv6_enabled() const { return ipv6_enabled_; }
  void set_ipv6_enabled(bool enabled) { ipv6_enabled_ = enabled; }
  // How many IPv6 networks GetNetworks reports at most.
  void set_max_ipv6_networks(int count) { max_ipv6_networks_ = count; }

 protected:
  // Takes ownership of |new_networks| and folds them into the known
  // networks; |*changed| tells whether the current list changed.
  void MergeNetworkList(const NetworkList& new_networks, bool* changed);
  // Keeps each address whose family it has.
  void set_default_local_addresses(const IPAddress& ipv4,
                                   const IPAddress& ipv6);
  // The current network holding |ip|, or null.
  Network* GetNetworkFromAddress(const IPAddress& ip) const;

 private:
  EnumerationPermission enumeration_permission_ = ENUMERATION_ALLOWED;
  NetworkList networks_;
  int max_ipv6_networks_ = 5;
  std::map<std::string, Network*> networks_map_;  // Owns the networks.
  bool ipv6_enabled_ = true;
  std::unique_ptr<Network> ipv4_any_address_network_;
  std::unique_ptr<Network> ipv6_any_address_network_;
  IPAddress default_local_ipv4_address_;
  IPAddress default_local_ipv6_address_;
  uint16_t next_available_network_id_ = 1;
};

// Reads the host's interfaces (getifaddrs) every 2000 ms on the thread that
// started it.
class BasicNetworkManager : public NetworkManagerBase,
                            public MessageHandler,
                            public sigslot::has_slots<> {
 public:
  BasicNetworkManager();
  ~BasicNetworkManager() override;

  void StartUpdating() override;
  void StopUpdating() override;
  void DumpNetworks() override;
  void OnMessage(Message* msg) override;

  bool started() const { return start_count_ > 0; }

  // Interfaces by name that never become networks.
  void set_network_ignore_list(const std::vector<std::string>& list) {
    network_ignore_list_ = list;
  }
  // Only interfaces that carry a default route become networks.
  void set_ignore_non_default_routes(bool value) {
    ignore_non_default_routes_ = value;
  }
  // Where the default local addresses are looked for: the route towards
  // these addresses (port 53) tells the address the host would send from.
  // No datagram is sent. Unset (the default), the default local addresses
  // stay unknown.
  void set_default_route_probe_addresses(const IPAddress& ipv4,
                                         const IPAddress& ipv6) {
    ipv4_probe_address_ = ipv4;
    ipv6_probe_address_ = ipv6;
  }

 protected:
  // Converts the interface records into new networks appended to
  // |networks|; false when getifaddrs fails.
  bool CreateNetworks(bool include_ignored, NetworkList* networks) const;
  void ConvertIfAddrs(struct ifaddrs* interfaces,
                      IfAddrsConverter* converter,
                      bool include_ignored,
                      NetworkList* networks) const;
  bool IsIgnoredNetwork(const Network& network) const;
  // Whether /proc/net/route has a default route through the interface
  // (true when the table cannot be read).
  bool IsDefaultRoute(const std::string& interface_name) const;
  // The local address of a datagram socket connected towards the probe
  // address of |family|; unspecified when unknown.
  IPAddress QueryDefaultLocalAddress(int family) const;

 private:
  void UpdateNetworksOnce();
  void UpdateNetworksContinually();
  void StartNetworkMonitor();
  void StopNetworkMonitor();
  void OnNetworksChanged();

  Thread* thread_ = nullptr;
  bool sent_first_update_ = false;
  int start_count_ = 0;
  std::vector<std::string> network_ignore_list_;
  bool ignore_non_default_routes_ = false;
  std::unique_ptr<NetworkMonitorInterface> network_monitor_;
  IPAddress ipv4_probe_address_;
  IPAddress ipv6_probe_address_;
};

// One network: an interface name with one address prefix, and the
// interface's addresses in it.
class Network {
 public:
  Network(const std::string& name,
          const std::string& description,
          const IPAddress& prefix,
          int prefix_length,
          AdapterType type = ADAPTER_TYPE_UNKNOWN);
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;
  ~Network();

  // The adapter type changed to a different value.
  sigslot::signal1<const Network*> SignalTypeChanged;

  const DefaultLocalAddressProvider* default_local_address_provider() const {
    return default_local_address_provider_;
  }
  void set_default_local_address_provider(
      const DefaultLocalAddressProvider* provider) {
    default_local_address_provider_ = provider;
  }

  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const IPAddress& prefix() const { return prefix_; }
  int prefix_length() const { return prefix_length_; }
  const std::string& key() const { return key_; }

  // The address to gather on: the first for IPv4; for IPv6 a temporary
  // address first, then any other that is not deprecated, then a
  // unique-local one. Unspecified without addresses.
  IPAddress GetBestIP() const;

  void AddIP(const InterfaceAddress& ip) { ips_.push_back(ip); }
  // Replaces the addresses. Returns |already_changed|, or whether the new
  // addresses differ from the old ones when it is false.
  bool SetIPs(const std::vector<InterfaceAddress>& ips, bool already_changed);
  const std::vector<InterfaceAddress>& GetIPs() const { return ips_; }
  void ClearIPs() { ips_.clear(); }

  int scope_id() const { return scope_id_; }
  void set_scope_id(int id) { scope_id_ = id; }
  bool ignored() const { return ignored_; }
  void set_ignored(bool ignored) { ignored_ = ignored; }
  AdapterType type() const { return type_; }
  void set_type(AdapterType type);
  // 127 for the best network, down to 0.
  int preference() const { return preference_; }
  void set_preference(int preference) { preference_ = preference; }
  // False while the network is gone from the host.
  bool active() const { return active_; }
  void set_active(bool active) { active_ = active; }
  // Given once by the manager; kept while the network is gone.
  uint16_t id() const { return id_; }
  void set_id(uint16_t id) { id_ = id; }

  // "Net[eth0:192.168.1.x/24:Ethernet]".
  std::string ToString() const;

 private:
  const DefaultLocalAddressProvider* default_local_address_provider_ =
      nullptr;
  std::string name_;
  std::string description_;
  IPAddress prefix_;
  int prefix_length_;
  std::string key_;
  std::vector<InterfaceAddress> ips_;
  int scope_id_ = 0;
  bool ignored_ = false;
  AdapterType type_;
  int preference_ = 0;
  bool active_ = true;
  uint16_t id_ = 0;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_NETWORK_H_
