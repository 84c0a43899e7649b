/*
 * Enumerates the host's interfaces with getifaddrs, turns them into Network objects and keeps a
 * ranked list that listeners can follow. StartUpdating posts a message to the calling thread, and
 * handling it runs an update and posts the next one 2000 ms later; a network monitor, where there
 * is one, triggers extra updates in between. An update builds fresh networks, merges them into the
 * known ones so that objects and ids survive from pass to pass, probes the default local addresses
 * and then signals if needed. networks_map_ owns the merged networks, while networks_ lists just
 * the current ones.
 */
#include "webrtc/rtc_base/network.h"

#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <sstream>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/socketaddress.h"
#include "webrtc/rtc_base/stream.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {

// Reads the addresses and masks of getifaddrs records.
class IfAddrsConverter {
 public:
  // Both ifa_addr and ifa_netmask are dereferenced, so the caller must have checked them for null.
  // On false, *ip and *mask are left as they were and the record is to be skipped.
  bool ConvertIfAddrsToIPAddress(const struct ifaddrs* interface,
                                 InterfaceAddress* ip,
                                 IPAddress* mask) {
    switch (interface->ifa_addr->sa_family) {
      case AF_INET:
        *ip = InterfaceAddress(IPAddress(
            reinterpret_cast<const sockaddr_in*>(interface->ifa_addr)
                ->sin_addr));
        *mask = IPAddress(
            reinterpret_cast<const sockaddr_in*>(interface->ifa_netmask)
                ->sin_addr);
        return true;
      case AF_INET6: {
        int ip_attributes = IPV6_ADDRESS_FLAG_NONE;
        if (!ConvertNativeAttributesToIPAttributes(interface, &ip_attributes))
          return false;
        *ip = InterfaceAddress(
            IPAddress(reinterpret_cast<const sockaddr_in6*>(interface->ifa_addr)
                          ->sin6_addr),
            ip_attributes);
        *mask = IPAddress(
            reinterpret_cast<const sockaddr_in6*>(interface->ifa_netmask)
                ->sin6_addr);
        return true;
      }
      default:
        return false;
    }
  }

  // getifaddrs carries no IPv6 address flags on this platform.
  bool ConvertNativeAttributesToIPAttributes(const struct ifaddrs* /*interface*/,
                                             int* ip_attributes) {
    *ip_attributes = IPV6_ADDRESS_FLAG_NONE;
    return true;
  }
};

namespace {

constexpr uint32_t kUpdateNetworksMessage = 1;
constexpr uint32_t kSignalNetworksMessage = 2;
constexpr int kNetworksUpdateIntervalMs = 2000;
constexpr int kHighestNetworkPreference = 127;
constexpr int kProbePort = 53;

// A total order that keeps networks of one key together.
bool CompareNetworks(const Network* a, const Network* b) {
  // Compares the same three fields that make up the key, so networks of one key end up next to
  // each other.
  if (a->name() != b->name())
    return a->name() < b->name();
  if (a->prefix_length() != b->prefix_length())
    return a->prefix_length() < b->prefix_length();
  return a->prefix() < b->prefix();
}

// Preferred networks first: lower adapter type, then a better address.
bool SortNetworks(const Network* a, const Network* b) {
  if (a->type() != b->type())
    return a->type() < b->type();
  const int precedence_a = IPAddressPrecedence(a->GetBestIP());
  const int precedence_b = IPAddressPrecedence(b->GetBestIP());
  if (precedence_a != precedence_b)
    return precedence_a > precedence_b;
  // Keys are unique in the merged list, so this tie-break gives one fixed order even though
  // std::sort is not stable.
  return a->key() < b->key();
}

}  // namespace

std::string MakeNetworkKey(const std::string& name,
                           const IPAddress& prefix,
                           int prefix_length) {
  std::ostringstream key;
  key << name << "%" << prefix.ToString() << "/" << prefix_length;
  return key.str();
}

// ---------------------------------------------------------------------------
// NetworkManagerBase

NetworkManagerBase::NetworkManagerBase() = default;

// The pointers in networks_ are also in the map, so deleting through the map frees each network
// once.
NetworkManagerBase::~NetworkManagerBase() {
  for (const auto& entry : networks_map_)
    delete entry.second;
}

// Copies the ranked list but stops taking IPv6 networks after max_ipv6_networks_ of them; as the
// list is ranked, the best ones get through. With a limit of 1, the list v6-a, v4, v6-b becomes
// v6-a, v4. The manager keeps ownership of the pointers.
void NetworkManagerBase::GetNetworks(NetworkList* networks) const {
  networks->clear();
  int ipv6_networks = 0;
  for (Network* network : networks_) {
    if (network->prefix().family() == AF_INET6) {
      if (ipv6_networks >= max_ipv6_networks_)
        continue;
      ++ipv6_networks;
    }
    networks->push_back(network);
  }
}

// Appends to *networks without clearing it, unlike GetNetworks. The wildcard networks are made on
// first use and kept outside networks_map_, so merging never ranks them or marks them inactive,
// and later calls return the same objects.
void NetworkManagerBase::GetAnyAddressNetworks(NetworkList* networks) {
  if (!ipv4_any_address_network_) {
    const IPAddress ipv4_any(INADDR_ANY);
    ipv4_any_address_network_.reset(
        new Network("any", "any", ipv4_any, 0, ADAPTER_TYPE_UNKNOWN));
    ipv4_any_address_network_->set_default_local_address_provider(this);
    ipv4_any_address_network_->AddIP(InterfaceAddress(ipv4_any));
  }
  networks->push_back(ipv4_any_address_network_.get());

  if (ipv6_enabled()) {
    if (!ipv6_any_address_network_) {
      const IPAddress ipv6_any(in6addr_any);
      ipv6_any_address_network_.reset(
          new Network("any", "any", ipv6_any, 0, ADAPTER_TYPE_UNKNOWN));
      ipv6_any_address_network_->set_default_local_address_provider(this);
      ipv6_any_address_network_->AddIP(InterfaceAddress(ipv6_any));
    }
    networks->push_back(ipv6_any_address_network_.get());
  }
}

// Takes over the networks in |new_networks|: each one either enters networks_map_ or is deleted
// here, so the caller must not use its list afterwards. *changed tells whether the current list,
// an address set or a type differs from the last pass.
void NetworkManagerBase::MergeNetworkList(const NetworkList& new_networks,
                                          bool* changed) {
  *changed = false;

  // Gather the addresses of each key; the first network of a key stands
  // for it, the later ones are dropped.
  struct AddressList {
    Network* network = nullptr;
    std::vector<InterfaceAddress> ips;
  };
  NetworkList list(new_networks);
  // A stable sort keeps networks of equal key in the order they were found, which decides the one
  // that stands for the key.
  std::stable_sort(list.begin(), list.end(), CompareNetworks);
  std::map<std::string, AddressList> consolidated;
  for (Network* network : list) {
    AddressList& entry = consolidated[network->key()];
    for (const InterfaceAddress& ip : network->GetIPs())
      entry.ips.push_back(ip);
    if (entry.network == nullptr)
      entry.network = network;
    else
      delete network;
  }

  NetworkList merged_list;
  for (auto& kv : consolidated) {
    Network* network = kv.second.network;
    auto existing = networks_map_.find(kv.first);
    if (existing == networks_map_.end()) {
      merged_list.push_back(network);
      networks_map_[kv.first] = network;
      // An id is given out once per key. A network that vanishes and comes back is found in the
      // map and takes the other path, keeping its id and its object.
      network->set_id(next_available_network_id_++);
      network->SetIPs(kv.second.ips, false);
      *changed = true;
      continue;
    }
    // The known network stays; it takes the new addresses.
    Network* known = existing->second;
    *changed = known->SetIPs(kv.second.ips, *changed);
    merged_list.push_back(known);
    // An unknown type carries no information, so it does not replace a type learned in an earlier
    // pass.
    if (network->type() != ADAPTER_TYPE_UNKNOWN &&
        network->type() != known->type()) {
      known->set_type(network->type());
      *changed = true;
    }
    // A known but inactive network has come back, which changes the list even when its addresses
    // are the same as before.
    if (!known->active())
      *changed = true;
    // The pointers are equal if the caller passed in an object that the map already holds;
    // deleting it would leave the map dangling.
    if (known != network)
      delete network;
  }

  // New and returning networks have set the flag above, so a different size here means that some
  // vanished. If three were listed and two of them are found again unaltered, only this test
  // notices.
  if (merged_list.size() != networks_.size())
    *changed = true;
  if (!*changed)
    return;

  networks_ = merged_list;
  // Networks that disappeared stay known, inactive, with their id.
  for (const auto& kv : networks_map_) {
    kv.second->set_active(std::find(networks_.begin(), networks_.end(),
                                    kv.second) != networks_.end());
  }
  std::sort(networks_.begin(), networks_.end(), SortNetworks);
  int preference = kHighestNetworkPreference;
  for (Network* network : networks_) {
    // The first network gets 127, the second 126 and so on. The 128th gets 0, where the loop logs
    // and stops, so networks after it keep the preference they had.
    network->set_preference(preference);
    if (preference > 0) {
      --preference;
    } else {
      RTC_LOG(LS_ERROR) << "Too many network interfaces to handle!";
      break;
    }
  }
}

// An address whose family does not match its slot, such as an unspecified one, leaves the stored
// default in place.
void NetworkManagerBase::set_default_local_addresses(const IPAddress& ipv4,
                                                     const IPAddress& ipv6) {
  if (ipv4.family() == AF_INET)
    default_local_ipv4_address_ = ipv4;
  if (ipv6.family() == AF_INET6)
    default_local_ipv6_address_ = ipv6;
}

// Returns false and leaves *ipaddr alone when no default of this family is stored. Only current
// networks are searched for the IPv6 default; if none holds it, the stored address itself is
// returned.
bool NetworkManagerBase::GetDefaultLocalAddress(int family,
                                                IPAddress* ipaddr) const {
  if (family == AF_INET && !IPIsUnspec(default_local_ipv4_address_)) {
    *ipaddr = default_local_ipv4_address_;
    return true;
  }
  if (family == AF_INET6 && !IPIsUnspec(default_local_ipv6_address_)) {
    // Prefer the best address of the network holding the default one.
    Network* network = GetNetworkFromAddress(default_local_ipv6_address_);
    *ipaddr = network ? network->GetBestIP() : default_local_ipv6_address_;
    return true;
  }
  return false;
}

Network* NetworkManagerBase::GetNetworkFromAddress(const IPAddress& ip) const {
  for (Network* network : networks_) {
    for (const InterfaceAddress& address : network->GetIPs()) {
      // The cast compares the bare addresses, leaving the IPv6 flags out of the match.
      if (static_cast<const IPAddress&>(address) == ip)
        return network;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// BasicNetworkManager

BasicNetworkManager::BasicNetworkManager() = default;

BasicNetworkManager::~BasicNetworkManager() = default;

void BasicNetworkManager::ConvertIfAddrs(struct ifaddrs* interfaces,
                                         IfAddrsConverter* converter,
                                         bool include_ignored,
                                         NetworkList* networks) const {
  // The networks made in this pass, by key.
  std::map<std::string, Network*> current_networks;
  for (struct ifaddrs* cursor = interfaces; cursor != nullptr;
       cursor = cursor->ifa_next) {
    // Some getifaddrs records carry no address, so this test must come before the family and the
    // mask are read.
    if (cursor->ifa_addr == nullptr || cursor->ifa_netmask == nullptr)
      continue;
    if ((cursor->ifa_flags & IFF_RUNNING) == 0)
      continue;
    const int family = cursor->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
      continue;
    if (family == AF_INET6 && !ipv6_enabled())
      continue;

    InterfaceAddress ip;
    IPAddress mask;
    if (!converter->ConvertIfAddrsToIPAddress(cursor, &ip, &mask))
      continue;
    int scope_id = 0;
    if (family == AF_INET6) {
      // These addresses are dropped before a network is made, so an interface with no other IPv6
      // address yields no IPv6 network at all.
      if (IPIsLinkLocalV6(ip) || IPIsMacBased(ip))
        continue;
      if ((ip.ipv6_flags() & IPV6_ADDRESS_FLAG_DEPRECATED) != 0)
        continue;
      scope_id = static_cast<int>(
          reinterpret_cast<const sockaddr_in6*>(cursor->ifa_addr)
              ->sin6_scope_id);
    }

    // The loopback flag wins over the monitor's answer. Without a monitor the type of other
    // interfaces stays unknown.
    AdapterType adapter_type = ADAPTER_TYPE_UNKNOWN;
    if ((cursor->ifa_flags & IFF_LOOPBACK) != 0)
      adapter_type = ADAPTER_TYPE_LOOPBACK;
    else if (network_monitor_)
      adapter_type = network_monitor_->GetAdapterType(cursor->ifa_name);

    const int prefix_length = CountIPMaskBits(mask);
    const IPAddress prefix = TruncateIP(ip, prefix_length);
    const std::string key =
        MakeNetworkKey(cursor->ifa_name, prefix, prefix_length);
    auto existing = current_networks.find(key);
    if (existing != current_networks.end()) {
      existing->second->AddIP(ip);
      if (adapter_type != ADAPTER_TYPE_UNKNOWN)
        existing->second->set_type(adapter_type);
      continue;
    }
    std::unique_ptr<Network> network(new Network(
        cursor->ifa_name, cursor->ifa_name, prefix, prefix_length,
        adapter_type));
    network->set_default_local_address_provider(this);
    network->set_scope_id(scope_id);
    network->AddIP(ip);
    network->set_ignored(IsIgnoredNetwork(*network));
    // A network left out here is freed by the unique_ptr at the end of the iteration. It is not
    // entered in current_networks either, so a further address with the same key is judged afresh.
    if (include_ignored || !network->ignored()) {
      current_networks[key] = network.get();
      networks->push_back(network.release());
    }
  }
}

bool BasicNetworkManager::CreateNetworks(bool include_ignored,
                                         NetworkList* networks) const {
  struct ifaddrs* interfaces = nullptr;
  const int error = getifaddrs(&interfaces);
  if (error != 0) {
    RTC_LOG_ERRNO(LS_ERROR)
        << "getifaddrs failed to gather interface data: " << error;
    return false;
  }
  IfAddrsConverter converter;
  ConvertIfAddrs(interfaces, &converter, include_ignored, networks);
  // The records point into this one allocation, so it must outlive the conversion.
  freeifaddrs(interfaces);
  return true;
}

// Looks for a default route through the interface in the kernel's IPv4 routing table, which is
// read again on each call. If the table cannot be opened the answer is true, so that no interface
// gets ignored for that reason.
bool BasicNetworkManager::IsDefaultRoute(
    const std::string& interface_name) const {
  FileStream routes;
  if (!routes.Open("/proc/net/route", "r", nullptr)) {
    RTC_LOG(LS_WARNING) << "Couldn't read /proc/net/route, skipping default "
                        << "route check (assuming everything is a default "
                           "route).";
    return true;
  }
  std::string line;
  // A gateway route with flags 0003 and mask 00000000 matches, since 3 & 5 is 1. A host route with
  // flags 0005 gives 5 and does not.
  while (routes.ReadLine(&line) == SR_SUCCESS) {
    char name[256];
    unsigned int destination, gateway, flags, mask;
    // The width 255 leaves room for the terminator in name. Starred fields are skipped and not
    // counted, so a full row yields 5. The heading row yields 2: "De" of "Destination" reads as
    // hexadecimal, then "stination" stops the scan.
    if (sscanf(line.c_str(), "%255s %8X %8X %4X %*d %*u %*d %8X", name,
               &destination, &gateway, &flags, &mask) != 5) {
      continue;
    }
    // Up (bit 1) and not a host route (bit 4), with an empty mask.
    if (interface_name == name && mask == 0 && (flags & 5) == 1)
      return true;
  }
  return false;
}

// The name tests come first, so the routing table is read only for networks that pass them, and
// only when ignore_non_default_routes_ is set.
bool BasicNetworkManager::IsIgnoredNetwork(const Network& network) const {
  if (std::find(network_ignore_list_.begin(), network_ignore_list_.end(),
                network.name()) != network_ignore_list_.end()) {
    return true;
  }
  // Virtual machine adapters.
  for (const char* prefix : {"vmnet", "vnic", "vboxnet"}) {
    // Matches at the start of the name only: "vmnet8" is ignored, "my-vmnet" is not.
    if (network.name().compare(0, strlen(prefix), prefix) == 0)
      return true;
  }
  if (ignore_non_default_routes_ && !IsDefaultRoute(network.name()))
    return true;
  // 0.x.x.x is "this network", never a real one.
  return network.prefix().family() == AF_INET &&
         (network.prefix().ipv4_host_order() >> 24) == 0;
}

// Counts its callers; only the first starts the update chain and the monitor. A caller that joins
// before the first update has been signalled needs no message of its own, as that signal is still
// to come.
void BasicNetworkManager::StartUpdating() {
  // Messages and probe sockets go through this thread, so it has to be one that processes its
  // message queue.
  thread_ = Thread::Current();
  RTC_LOG(LS_VERBOSE) << "BasicNetworkManager::StartUpdating";
  if (start_count_ == 0) {
    thread_->Post(RTC_FROM_HERE, this, kUpdateNetworksMessage);
    StartNetworkMonitor();
  } else if (sent_first_update_) {
    // A new listener receives the current list.
    thread_->Post(RTC_FROM_HERE, this, kSignalNetworksMessage);
  }
  ++start_count_;
}

// Undoes one StartUpdating; surplus calls do nothing. Only the last caller's stop ends the
// updates, and the networks found so far stay in place.
void BasicNetworkManager::StopUpdating() {
  if (start_count_ == 0)
    return;
  --start_count_;
  if (start_count_ == 0) {
    // The pending timed message has to go: handling it would post the next one, and after a
    // restart two chains would run side by side.
    thread_->Clear(this);
    // Makes the next start signal its first update even if the list is the same as before the
    // stop.
    sent_first_update_ = false;
    StopNetworkMonitor();
  }
}

void BasicNetworkManager::StartNetworkMonitor() {
  RTC_LOG(LS_VERBOSE) << "BasicNetworkManager::StartNetworkMonitor";
  NetworkMonitorFactory* factory = NetworkMonitorFactory::GetFactory();
  if (factory == nullptr)
    return;
  // The monitor is created once and reused, so its signal is connected once; connecting on each
  // start would run OnNetworksChanged several times per change. With no factory or no monitor, the
  // timed updates alone find changes.
  if (!network_monitor_) {
    network_monitor_.reset(factory->CreateNetworkMonitor());
    if (!network_monitor_)
      return;
    network_monitor_->SignalNetworksChanged.connect(
        this, &BasicNetworkManager::OnNetworksChanged);
  }
  network_monitor_->Start();
}

void BasicNetworkManager::StopNetworkMonitor() {
  if (network_monitor_)
    network_monitor_->Stop();
}

// Updates at once and leaves the timed chain as it is, posting no further message.
void BasicNetworkManager::OnNetworksChanged() {
  RTC_LOG(LS_INFO) << "Network change was observed";
  UpdateNetworksOnce();
}

void BasicNetworkManager::OnMessage(Message* msg) {
  switch (msg->message_id) {
    case kUpdateNetworksMessage:
      UpdateNetworksContinually();
      break;
    case kSignalNetworksMessage:
      RTC_LOG(LS_VERBOSE)
          << "BasicNetworkManager::OnMessage SignalNetworksChanged";
      // Reaches all connected listeners, not just the one that joined. The argument is false
      // because no new default address was looked for.
      SignalNetworksChanged(false);
      break;
    default:
      break;
  }
}

// Finds the local address the system would use towards the configured probe address. Returns an
// unspecified address when no probe of this family is set, no socket can be made or there is no
// route. Needs thread_, so StartUpdating must have run.
IPAddress BasicNetworkManager::QueryDefaultLocalAddress(int family) const {
  const IPAddress& probe =
      family == AF_INET ? ipv4_probe_address_ : ipv6_probe_address_;
  if (probe.family() != family)
    return IPAddress();  // Not configured.
  std::unique_ptr<AsyncSocket> socket(
      thread_->socketserver()->CreateAsyncSocket(family, SOCK_DGRAM));
  if (!socket) {
    RTC_LOG_ERRNO(LS_ERROR) << "Socket creation failed";
    return IPAddress();
  }
  // Connecting a datagram socket picks the route; nothing is sent.
  if (socket->Connect(SocketAddress(probe, kProbePort)) < 0) {
    // These two errors just mean that the family has no route, as on a host without IPv6
    // connectivity, so they are not logged.
    if (socket->GetError() != ENETUNREACH &&
        socket->GetError() != EHOSTUNREACH) {
      RTC_LOG(LS_INFO) << "Connect failed with " << socket->GetError();
    }
    return IPAddress();
  }
  return socket->GetLocalAddress().ipaddr();
}

void BasicNetworkManager::UpdateNetworksOnce() {
  // Ignores a change report that arrives while nobody is listening.
  if (start_count_ == 0)
    return;
  RTC_LOG(LS_VERBOSE) << "BasicNetworkManager::UpdateNetworksOnce";

  NetworkList list;
  // On failure the previous list stays in use; a timed update still posts its successor, so the
  // next attempt follows by itself.
  if (!CreateNetworks(false, &list)) {
    SignalError();
    return;
  }
  bool changed;
  MergeNetworkList(list, &changed);

  const IPAddress ipv4 = QueryDefaultLocalAddress(AF_INET);
  const IPAddress ipv6 = QueryDefaultLocalAddress(AF_INET6);
  bool default_ipv4_changed = false;
  IPAddress previous_ipv4;
  // Compares against the stored default, so this must run before set_default_local_addresses
  // replaces it. On the first pass nothing is stored and the flag stays false; a failed probe does
  // not count as a change either.
  if (GetDefaultLocalAddress(AF_INET, &previous_ipv4) && !IPIsUnspec(ipv4) &&
      !IPIsAny(ipv4) && ipv4 != previous_ipv4) {
    default_ipv4_changed = true;
    IPAddress previous_ipv6;
    const std::string previous_ipv6_text =
        GetDefaultLocalAddress(AF_INET6, &previous_ipv6)
            ? previous_ipv6.ToString()
            : std::string();
    RTC_LOG(LS_INFO)
        << "BasicNetworkManager::UpdateNetworksOnce client's local address "
           "changed "
        << previous_ipv4.ToString() << " " << previous_ipv6_text << " => "
        << ipv4.ToString() << " " << ipv6.ToString();
  }
  set_default_local_addresses(ipv4, ipv6);

  // The first update after a start is signalled even when nothing changed, so that listeners also
  // learn of an empty list.
  if (changed || !sent_first_update_) {
    RTC_LOG(LS_VERBOSE)
        << "BasicNetworkManager::UpdateNetworksOnce SignalNetworksChanged";
    SignalNetworksChanged(default_ipv4_changed);
    sent_first_update_ = true;
  }
}

void BasicNetworkManager::UpdateNetworksContinually() {
  RTC_LOG(LS_VERBOSE) << "BasicNetworkManager::UpdateNetworksContinually";
  UpdateNetworksOnce();
  // Posted after the update, so the interval runs from the end of one pass and slow passes do not
  // pile up.
  thread_->PostDelayed(RTC_FROM_HERE, kNetworksUpdateIntervalMs, this,
                       kUpdateNetworksMessage);
}

void BasicNetworkManager::DumpNetworks() {
  // Goes through GetNetworks, so the IPv6 limit applies and networks that have disappeared are not
  // logged.
  NetworkList list;
  GetNetworks(&list);
  RTC_LOG(LS_INFO) << "NetworkManager detected " << list.size()
                   << " networks:";
  for (const Network* network : list) {
    RTC_LOG(LS_INFO) << network->ToString() << ": " << network->description()
                     << ", active ? " << network->active()
                     << (network->ignored() ? ", Ignored" : "");
  }
}

// ---------------------------------------------------------------------------
// Network

Network::Network(const std::string& name,
                 const std::string& description,
                 const IPAddress& prefix,
                 int prefix_length,
                 AdapterType type)
    : name_(name),
      description_(description),
      prefix_(prefix),
      prefix_length_(prefix_length),
      key_(MakeNetworkKey(name, prefix, prefix_length)),
      type_(type) {}

Network::~Network() = default;

// Stores |ips| and returns whether the set differs or |already_changed| was true. Order does not
// count: going from {A, B} to {B, A} returns false, though the new order is stored, while {A, C}
// returns true. The size comparison catches removals, which the search for new addresses would
// miss.
bool Network::SetIPs(const std::vector<InterfaceAddress>& ips,
                     bool already_changed) {
  bool changed = already_changed;
  if (!changed) {
    changed = ips.size() != ips_.size() ||
              std::any_of(ips.begin(), ips.end(),
                          [this](const InterfaceAddress& ip) {
                            return std::find(ips_.begin(), ips_.end(), ip) ==
                                   ips_.end();
                          });
  }
  ips_ = ips;
  return changed;
}

void Network::set_type(AdapterType type) {
  if (type_ == type)
    return;
  type_ = type;
  // Sent after the new type is stored, so receivers read the new value, and not sent when the type
  // stays the same.
  SignalTypeChanged(this);
}

// For IPv4 returns the first address. For IPv6 the first usable temporary address wins, otherwise
// the last usable one that is not unique-local, otherwise the last unique-local one. Deprecated
// addresses are passed over, so the result is unspecified if there is nothing else.
IPAddress Network::GetBestIP() const {
  if (ips_.empty())
    return IPAddress();
  if (prefix_.family() == AF_INET)
    return static_cast<const IPAddress&>(ips_.at(0));

  InterfaceAddress selected;
  InterfaceAddress ula;
  bool has_ula = false;
  for (const InterfaceAddress& ip : ips_) {
    if ((ip.ipv6_flags() & IPV6_ADDRESS_FLAG_DEPRECATED) != 0)
      continue;
    // Unique-local addresses only when nothing else is there.
    if (IPIsULA(ip)) {
      ula = ip;
      has_ula = true;
      continue;
    }
    // Later addresses replace earlier ones until a temporary one ends the search: global A,
    // temporary T, global B gives T, while A, B gives B.
    selected = ip;
    if ((ip.ipv6_flags() & IPV6_ADDRESS_FLAG_TEMPORARY) != 0)
      break;
  }
  if (IPIsUnspec(selected) && has_ula)
    return static_cast<const IPAddress&>(ula);
  return static_cast<const IPAddress&>(selected);
}

std::string Network::ToString() const {
  std::ostringstream text;
  // Only the first word of the description is shown; without a space, find returns npos and substr
  // takes the whole text.
  text << "Net[" << description_.substr(0, description_.find(' ')) << ":"
       << prefix_.ToSensitiveString() << "/" << prefix_length_ << ":"
       << AdapterTypeToString(type_) << "]";
  return text.str();
}

}  // namespace rtc
