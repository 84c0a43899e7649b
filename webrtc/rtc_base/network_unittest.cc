/*
 * Checks the network managers at two levels: hand-made networks pushed straight into the merge,
 * and real interfaces read inside a network namespace that the fixture builds. In the second kind
 * StartUpdating only queues work on the current thread, DispatchDue runs it, a ChangeRecorder
 * counts the signals, and Keys turns the resulting list into text to compare. Later periodic
 * updates need the fake clock moved on by 2000 ms before DispatchDue finds them due. Networks
 * belong to their manager, so the raw pointers that the tests hold are good for as long as that
 * manager lives.
 */
#include "webrtc/rtc_base/network.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_net_namespace.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On text that does
// not parse, the test is marked failed but goes on with whatever address is left in the result.
IPAddress Ip(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// Exposes the merge, for tests that feed it networks of their own.
class TestNetworkManager : public BasicNetworkManager {
 public:
  using NetworkManagerBase::MergeNetworkList;
};

// Counts the signals but keeps the argument of the latest one alone, so a test has to look at it
// before the next update. The has_slots base disconnects on destruction, which lets a recorder go
// out of scope before its manager.
class ChangeRecorder : public sigslot::has_slots<> {
 public:
  explicit ChangeRecorder(NetworkManager* manager) {
    manager->SignalNetworksChanged.connect(this, &ChangeRecorder::OnChanged);
  }
  void OnChanged(bool default_ipv4_changed) {
    ++count;
    last_default_ipv4_changed = default_ipv4_changed;
  }
  int count = 0;
  bool last_default_ipv4_changed = false;
};

class TypeChangeRecorder : public sigslot::has_slots<> {
 public:
  void OnTypeChanged(const Network*) { ++count; }
  int count = 0;
};

// Runs what is due on this thread now, without waiting.
void DispatchDue() {
  Thread* thread = Thread::Current();
  Message msg;
  // A wait of 0 makes Get return false once nothing is due. The manager's next periodic update
  // lies 2000 ms ahead, so it stays queued and the loop ends.
  while (thread->Get(&msg, 0))
    thread->Dispatch(&msg);
}

// Keeps the order of GetNetworks, best first, so comparing the result with a list checks the
// ranking as well as the membership.
std::vector<std::string> Keys(const NetworkManager& manager) {
  NetworkManager::NetworkList list;
  manager.GetNetworks(&list);
  std::vector<std::string> keys;
  for (const Network* network : list)
    keys.push_back(network->key());
  return keys;
}

Network* NewNetwork(const std::string& name,
                    const std::string& address,
                    int prefix_length,
                    AdapterType type = ADAPTER_TYPE_UNKNOWN) {
  const IPAddress ip = Ip(address);
  Network* network = new Network(name, name, TruncateIP(ip, prefix_length),
                                 prefix_length, type);
  network->AddIP(InterfaceAddress(ip));
  return network;
}

// --- Networks fed to the merge ---------------------------------------------

TEST(NetworkMergeTest, RanksUpTo128NetworksAndKeepsTheRestAtZero) {
  TestNetworkManager manager;
  NetworkManager::NetworkList fresh;
  for (int i = 0; i < 130; ++i) {
    std::ostringstream address;
    address << "10." << i / 200 << "." << i % 200 << ".1";
    fresh.push_back(NewNetwork("eth" + std::to_string(i), address.str(), 24));
  }
  kiv_test::CapturingLogSink log;
  bool changed = false;
  manager.MergeNetworkList(fresh, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(1, log.CountExact("Too many network interfaces to handle!"));

  NetworkManager::NetworkList list;
  manager.GetNetworks(&list);
  ASSERT_EQ(130u, list.size());
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < list.size(); ++i) {
    // Index 0 has preference 127 and index 127 has 0. Indexes 128 and 129 get 0 too instead of
    // going negative, so the last three networks share that value.
    EXPECT_EQ(i < 128 ? 127 - static_cast<int>(i) : 0, list[i]->preference())
        << i;
    EXPECT_TRUE(list[i]->active());
    ids.push_back(list[i]->id());
  }
  // The list is in rank order, which need not be the order of numbering, hence the sort. With 130
  // ids, a lowest of 1, a highest of 130 and no equal neighbours, the ids are exactly 1 to 130.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(1, ids.front());
  EXPECT_EQ(130, ids.back());
  EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end()));
}

TEST(NetworkMergeTest, SameNetworksAgainChangeNothingAndGoneOnesComeBack) {
  TestNetworkManager manager;
  // Builds new objects on each call, as a real enumeration does. A list cannot be used for two
  // merges, because the first one takes ownership of its networks.
  auto enumerate = [](bool with_eth1) {
    NetworkManager::NetworkList list = {NewNetwork("eth0", "10.0.0.1", 24)};
    if (with_eth1)
      list.push_back(NewNetwork("eth1", "10.0.1.1", 24));
    return list;
  };
  bool changed = false;
  manager.MergeNetworkList(enumerate(true), &changed);
  ASSERT_TRUE(changed);
  NetworkManager::NetworkList first;
  manager.GetNetworks(&first);
  ASSERT_EQ(2u, first.size());
  Network* eth1 = first[1]->name() == "eth1" ? first[1] : first[0];
  const uint16_t eth1_id = eth1->id();

  // The same enumeration again: the known objects stay, nothing changed.
  manager.MergeNetworkList(enumerate(true), &changed);
  // The flag still holds true from the merge before, so this also shows that the merge writes
  // false when nothing changed and does not just leave the variable alone.
  EXPECT_FALSE(changed);
  NetworkManager::NetworkList again;
  manager.GetNetworks(&again);
  // Compares pointers, not contents: the objects from the first merge must be the ones listed, in
  // the same order.
  EXPECT_EQ(first, again);

  // eth1 disappears: the list shrinks, the network waits inactive.
  manager.MergeNetworkList(enumerate(false), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(std::vector<std::string>{"eth0%10.0.0.0/24"}, Keys(manager));
  // Reading eth1 here is valid although it has left the list, since the manager keeps one object
  // per key for its whole lifetime.
  EXPECT_FALSE(eth1->active());

  // It returns as the same object with its id.
  manager.MergeNetworkList(enumerate(true), &changed);
  EXPECT_TRUE(changed);
  NetworkManager::NetworkList back;
  manager.GetNetworks(&back);
  EXPECT_NE(back.end(), std::find(back.begin(), back.end(), eth1));
  EXPECT_TRUE(eth1->active());
  EXPECT_EQ(eth1_id, eth1->id());
}

TEST(NetworkMergeTest, AddressesAndTypesOfAKnownNetworkAreUpdated) {
  TestNetworkManager manager;
  bool changed = false;
  manager.MergeNetworkList({NewNetwork("eth0", "10.0.0.1", 24)}, &changed);
  NetworkManager::NetworkList list;
  manager.GetNetworks(&list);
  Network* eth0 = list[0];
  TypeChangeRecorder types;
  // Connected after the first merge, so the count covers only type changes made to the known
  // object from here on.
  eth0->SignalTypeChanged.connect(&types, &TypeChangeRecorder::OnTypeChanged);

  // Two objects with one key merge into one network with both addresses.
  Network* second = NewNetwork("eth0", "10.0.0.2", 24);
  // Both objects are handed over here, so the result is read through eth0, the object known since
  // the first merge, and not through the second pointer.
  manager.MergeNetworkList({NewNetwork("eth0", "10.0.0.1", 24), second},
                           &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(2u, eth0->GetIPs().size());
  // The cast to the base class compares the bare address and leaves the IPv6 flags of
  // InterfaceAddress out of it.
  EXPECT_EQ(Ip("10.0.0.2"), static_cast<const IPAddress&>(eth0->GetIPs()[1]));

  // A known type replaces Unknown; Unknown never replaces a known type.
  manager.MergeNetworkList(
      {NewNetwork("eth0", "10.0.0.1", 24, ADAPTER_TYPE_ETHERNET)}, &changed);
  // Two things differ from the previous list: the addresses shrink from two to one, and the type
  // becomes known. The flag cannot tell them apart, so the type and the signal count are checked
  // separately.
  EXPECT_TRUE(changed);
  EXPECT_EQ(ADAPTER_TYPE_ETHERNET, eth0->type());
  EXPECT_EQ(1, types.count);
  manager.MergeNetworkList({NewNetwork("eth0", "10.0.0.1", 24)}, &changed);
  // The address is the same as in the merge before and only the type differs, so an Unknown type
  // does not count as a change.
  EXPECT_FALSE(changed);
  EXPECT_EQ(ADAPTER_TYPE_ETHERNET, eth0->type());
  EXPECT_EQ(1, types.count);
}

TEST(NetworkMergeTest, GetNetworksReportsAtMostFiveIpv6Networks) {
  TestNetworkManager manager;
  NetworkManager::NetworkList fresh;
  for (int i = 0; i < 3; ++i)
    fresh.push_back(NewNetwork("v4_" + std::to_string(i),
                               "10.0." + std::to_string(i) + ".1", 24));
  for (int i = 0; i < 7; ++i)
    fresh.push_back(NewNetwork("v6_" + std::to_string(i),
                               "2001:db8:" + std::to_string(i) + "::1", 64));
  bool changed = false;
  manager.MergeNetworkList(fresh, &changed);

  // Lifts the limit to see all 3 + 7 = 10 networks in rank order; that order is the basis for the
  // expected list below.
  manager.set_max_ipv6_networks(100);
  NetworkManager::NetworkList all;
  manager.GetNetworks(&all);
  ASSERT_EQ(10u, all.size());
  NetworkManager::NetworkList expected;
  int ipv6 = 0;
  for (Network* network : all) {
    // The counter rises for IPv6 networks only, so IPv4 ones pass at any position while the sixth
    // and seventh IPv6 networks are dropped. This keeps the relative order without assuming how
    // the families are ranked: 3 + 5 = 8 remain.
    if (network->prefix().family() == AF_INET6 && ++ipv6 > 5)
      continue;
    expected.push_back(network);
  }
  manager.set_max_ipv6_networks(5);
  NetworkManager::NetworkList limited;
  manager.GetNetworks(&limited);
  EXPECT_EQ(expected, limited);
  EXPECT_EQ(8u, limited.size());
}

TEST(NetworkTest, BestAddress) {
  struct Case {
    const char* name;
    std::vector<InterfaceAddress> ips;
    const char* best;  // Empty: unspecified.
  };
  const auto v6 = [](const char* text, int flags) {
    return InterfaceAddress(Ip(text), flags);
  };
  // The cases pin down ties as well as precedence. Among equal candidates the later one wins, as
  // 2001:db8::2 does over ::1, but a temporary address wins at once, even when a plain one
  // follows. A unique-local address loses to a global one on either side of it, and a deprecated
  // address is not used even when it is the only one.
  const Case cases[] = {
      {"none", {}, ""},
      {"global", {v6("2001:db8::1", 0), v6("2001:db8::2", 0)}, "2001:db8::2"},
      {"temporary ends the walk",
       {v6("2001:db8::1", IPV6_ADDRESS_FLAG_TEMPORARY), v6("2001:db8::2", 0)},
       "2001:db8::1"},
      {"deprecated skipped",
       {v6("2001:db8::1", 0), v6("2001:db8::2", IPV6_ADDRESS_FLAG_DEPRECATED)},
       "2001:db8::1"},
      {"unique-local only as fallback",
       {v6("fd00::1", 0), v6("2001:db8::1", 0), v6("fd00::2", 0)},
       "2001:db8::1"},
      {"last unique-local", {v6("fd00::1", 0), v6("fd00::2", 0)}, "fd00::2"},
      {"only deprecated",
       {v6("2001:db8::1", IPV6_ADDRESS_FLAG_DEPRECATED)}, ""},
  };
  for (const Case& c : cases) {
    // The prefix is the same for every case although the fd00 addresses lie outside it, so the
    // choice depends on the address list and not on a match with the prefix.
    Network network("eth0", "eth0", Ip("2001:db8::"), 32);
    network.SetIPs(c.ips, false);
    EXPECT_EQ(c.best, network.GetBestIP().ToString()) << c.name;
  }
  Network ipv4("eth0", "eth0", Ip("10.0.0.0"), 24);
  ipv4.AddIP(InterfaceAddress(Ip("10.0.0.7")));
  ipv4.AddIP(InterfaceAddress(Ip("10.0.0.3")));
  EXPECT_EQ("10.0.0.7", ipv4.GetBestIP().ToString());
}

TEST(NetworkTest, KeysAndTexts) {
  EXPECT_EQ("eth0%192.168.1.0/24",
            MakeNetworkKey("eth0", Ip("192.168.1.0"), 24));
  EXPECT_EQ("eth0%2001:db8::/32", MakeNetworkKey("eth0", Ip("2001:db8::"), 32));

  Network network("eth0", "eth0 primary port", Ip("192.168.1.0"), 24,
                  ADAPTER_TYPE_ETHERNET);
  EXPECT_EQ("Net[eth0:192.168.1.x/24:Ethernet]", network.ToString());
  EXPECT_EQ("eth0%192.168.1.0/24", network.key());

  // The types are plain ints so that the table can hold values outside the named ones, such as 3,
  // which combines the bits of Ethernet (1) and Wifi (2).
  const struct {
    int type;
    const char* text;
  } types[] = {{0, "Unknown"}, {1, "Ethernet"}, {2, "Wifi"}, {4, "Cellular"},
               {8, "VPN"},     {16, "Loopback"}, {3, ""},    {32, ""}};
  for (const auto& t : types)
    EXPECT_EQ(t.text, AdapterTypeToString(static_cast<AdapterType>(t.type)));
}

TEST(NetworkTest, AnyAddressNetworks) {
  // The manager is never started: the any-address networks do not depend on an enumeration.
  BasicNetworkManager manager;
  NetworkManager::NetworkList list;
  manager.GetAnyAddressNetworks(&list);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("any%0.0.0.0/0", list[0]->key());
  EXPECT_EQ("any%::/0", list[1]->key());
  for (const Network* network : list) {
    EXPECT_EQ("any", network->description());
    ASSERT_EQ(1u, network->GetIPs().size());
    EXPECT_EQ(network->prefix(),
              static_cast<const IPAddress&>(network->GetIPs()[0]));
    EXPECT_EQ(&manager, network->default_local_address_provider());
  }
  // The same objects every time; IPv6 only while enabled.
  NetworkManager::NetworkList again;
  manager.set_ipv6_enabled(false);
  manager.GetAnyAddressNetworks(&again);
  // IPv6 was switched off after its network had been handed out, so the setting takes effect on
  // the next call, while the IPv4 entry is still the same pointer.
  EXPECT_EQ(NetworkManager::NetworkList{list[0]}, again);
}

// --- The host's interfaces, inside a network namespace of the test's own ---

// A namespace with loopback, a veth pair a0/a1 with three IPv4 addresses in
// two subnets and a unique-local IPv6 address on a0, a stand-alone interface
// d0 (a dummy where the kernel has them, else one end of a veth pair), and
// interfaces that must never become networks.
class NetworkNamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns_.reset(new kiv_test::ScopedNetNamespace());
    if (!ns_->ok())
      GTEST_SKIP() << ns_->error();
    // The order matters: a link must exist before it is brought up or given an address. With nodad
    // the IPv6 address is usable at once instead of staying tentative during duplicate address
    // detection. The setup yields seven networks: three on a0 (two IPv4 subnets and one IPv6), one
    // each on a1 and d0, and two on loopback.
    for (const char* command : {
             "link set lo up",
             "link add a0 type veth peer name a1",
             "link set a0 up",
             "link set a1 up",
             "addr add 10.1.0.1/24 dev a0",
             "addr add 10.1.0.2/24 dev a0",
             "addr add 10.2.0.1/24 dev a0",
             "addr add fd00:1::1/64 dev a0 nodad",
             "addr add 10.1.0.9/24 dev a1",
             // Up, but its peer is down: not running.
             "link add b0 type veth peer name b1",
             "link set b0 up",
             "addr add 10.4.0.1/24 dev b0",
             // Virtual machine adapters, and a 0.x address.
             "link add vmnet8 type veth peer name vnic0",
             "link set vmnet8 up",
             "link set vnic0 up",
             "addr add 10.5.0.1/24 dev vmnet8",
             "addr add 10.6.0.1/24 dev vnic0",
             "link add vboxnet0 type veth peer name z0",
             "link set vboxnet0 up",
             "link set z0 up",
             "addr add 10.7.0.1/24 dev vboxnet0",
             "addr add 0.1.2.3/8 dev z0",
         }) {
      ASSERT_TRUE(RunIp(command)) << command;
    }
    // A kernel without dummy interfaces makes this command fail, which is expected and so not
    // reported. The fallback must also bring up d0peer, because a veth end whose peer is down is
    // not running and d0 would be left out, like b0.
    if (!ns_->Run({"ip", "link", "add", "d0", "type", "dummy"},
                  /*report_failure=*/false)) {
      ASSERT_TRUE(RunIp("link add d0 type veth peer name d0peer"));
      ASSERT_TRUE(RunIp("link set d0peer up"));
    }
    ASSERT_TRUE(RunIp("link set d0 up"));
    ASSERT_TRUE(RunIp("addr add 10.8.0.1/24 dev d0"));
  }

  void TearDown() override { ns_.reset(); }

  // Runs `ip` with the blank-separated |args| in the namespace.
  bool RunIp(const std::string& args) {
    // The words go to the command as separate arguments without a shell, so quoting has no effect
    // and an argument cannot contain a blank.
    std::vector<std::string> argv = {"ip"};
    std::istringstream words(args);
    std::string word;
    while (words >> word)
      argv.push_back(word);
    return ns_->Run(argv);
  }

  // Starts |manager| and runs its first update.
  void Start(BasicNetworkManager* manager, ChangeRecorder* changes) {
    // StartUpdating alone signals nothing yet; the dispatch does the first enumeration. The
    // recorder must be connected and still at 0. A failed ASSERT leaves only this helper, which is
    // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    manager->StartUpdating();
    DispatchDue();
    ASSERT_EQ(1, changes->count);
  }

  std::unique_ptr<kiv_test::ScopedNetNamespace> ns_;
};

TEST_F(NetworkNamespaceTest, EnumeratesRunningInterfacesRankedAndFiltered) {
  BasicNetworkManager manager;
  ChangeRecorder changes(&manager);
  ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
  EXPECT_FALSE(changes.last_default_ipv4_changed);

  // Unknown adapters before loopback; then the better address first
  // (unique-local IPv6 before IPv4, IPv6 loopback before IPv4 loopback);
  // then by key.
  const std::vector<std::string> expected = {
      "a0%fd00:1::/64", "a0%10.1.0.0/24", "a0%10.2.0.0/24", "a1%10.1.0.0/24",
      "d0%10.8.0.0/24", "lo%::1/128",     "lo%127.0.0.0/8"};
  // Besides the order, this exact comparison proves that b0, vmnet8, vnic0, vboxnet0 and z0 were
  // filtered out, and that no link-local fe80 network is listed.
  EXPECT_EQ(expected, Keys(manager));

  NetworkManager::NetworkList list;
  manager.GetNetworks(&list);
  ASSERT_EQ(expected.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const Network* network = list[i];
    // With seven networks the preferences run from 127 for the unique-local network on a0 down to
    // 121 for IPv4 loopback.
    EXPECT_EQ(127 - static_cast<int>(i), network->preference());
    EXPECT_EQ(network->name() == "lo" ? ADAPTER_TYPE_LOOPBACK
                                      : ADAPTER_TYPE_UNKNOWN,
              network->type());
    EXPECT_EQ(network->name(), network->description());
    EXPECT_EQ(&manager, network->default_local_address_provider());
    EXPECT_TRUE(network->active());
  }
  // Two addresses of one subnet make one network.
  ASSERT_EQ(2u, list[1]->GetIPs().size());
  EXPECT_EQ(Ip("10.1.0.1"), static_cast<const IPAddress&>(list[1]->GetIPs()[0]));
  EXPECT_EQ(Ip("10.1.0.2"), static_cast<const IPAddress&>(list[1]->GetIPs()[1]));

  kiv_test::CapturingLogSink log;
  manager.DumpNetworks();
  EXPECT_EQ(1, log.CountExact("NetworkManager detected 7 networks:"));
  EXPECT_EQ(1, log.CountExact(
                   "Net[a0:10.1.0.x/24:Unknown]: a0, active ? 1"));
  manager.StopUpdating();
}

TEST_F(NetworkNamespaceTest, IgnoreListAndDefaultRouteRule) {
  {
    BasicNetworkManager manager;
    manager.set_network_ignore_list({"a1", "d0"});
    ChangeRecorder changes(&manager);
    ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
    EXPECT_EQ((std::vector<std::string>{"a0%fd00:1::/64", "a0%10.1.0.0/24",
                                        "a0%10.2.0.0/24", "lo%::1/128",
                                        "lo%127.0.0.0/8"}),
              Keys(manager));
  }
  // The gateway need not exist; it only has to lie in a subnet of a0. The rule works per
  // interface, so this one IPv4 route keeps all three networks of a0, even the IPv6 one, while a1,
  // d0 and loopback drop out.
  ASSERT_TRUE(RunIp("route add default via 10.1.0.254 dev a0"));
  BasicNetworkManager manager;
  manager.set_ignore_non_default_routes(true);
  ChangeRecorder changes(&manager);
  ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
  EXPECT_EQ((std::vector<std::string>{"a0%fd00:1::/64", "a0%10.1.0.0/24",
                                      "a0%10.2.0.0/24"}),
            Keys(manager));
}

TEST_F(NetworkNamespaceTest, ChangesAreSignalledAndNetworksKeepTheirIds) {
  // Installed before the manager starts, so that its delayed updates are timed by the fake clock
  // and the test need not wait.
  ScopedFakeClock clock;
  BasicNetworkManager manager;
  ChangeRecorder changes(&manager);
  ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
  const auto update = [&] {
    // Matches the update period: a shorter step would leave the next update not yet due, and
    // DispatchDue would find nothing.
    clock.AdvanceTimeMillis(2000);
    DispatchDue();
  };

  // Nothing changed: nothing signalled.
  update();
  EXPECT_EQ(1, changes.count);

  ASSERT_TRUE(RunIp("addr add 10.3.0.1/24 dev a1"));
  update();
  EXPECT_EQ(2, changes.count);
  NetworkManager::NetworkList list;
  manager.GetNetworks(&list);
  Network* added = nullptr;
  for (Network* network : list) {
    if (network->key() == "a1%10.3.0.0/24")
      added = network;
  }
  ASSERT_NE(nullptr, added);
  const uint16_t id = added->id();

  // Gone: the list shrinks; the network is kept, inactive.
  ASSERT_TRUE(RunIp("addr del 10.3.0.1/24 dev a1"));
  update();
  EXPECT_EQ(3, changes.count);
  // Back to the seven networks that the fixture sets up.
  EXPECT_EQ(7u, Keys(manager).size());
  EXPECT_FALSE(added->active());

  // Back with its id.
  ASSERT_TRUE(RunIp("addr add 10.3.0.1/24 dev a1"));
  update();
  EXPECT_EQ(4, changes.count);
  EXPECT_TRUE(added->active());
  EXPECT_EQ(id, added->id());

  // A second user hears the current list at once; updates go on until
  // the last user stops.
  manager.StartUpdating();
  DispatchDue();
  EXPECT_EQ(5, changes.count);
  EXPECT_FALSE(changes.last_default_ipv4_changed);
  manager.StopUpdating();
  ASSERT_TRUE(RunIp("addr del 10.3.0.1/24 dev a1"));
  update();
  EXPECT_EQ(6, changes.count);
  manager.StopUpdating();
  EXPECT_FALSE(manager.started());
  // Puts back an address that the last update saw removed, so an update still running would find a
  // change and raise the count to 7.
  ASSERT_TRUE(RunIp("addr add 10.3.0.1/24 dev a1"));
  update();
  update();
  EXPECT_EQ(6, changes.count);
}

TEST_F(NetworkNamespaceTest, DefaultLocalAddressFollowsTheConfiguredProbe) {
  // The probes are routed inside the namespace; no datagram is sent.
  ASSERT_TRUE(RunIp("route add 10.9.0.0/16 dev a0 src 10.1.0.2"));
  ASSERT_TRUE(RunIp("-6 route add fd00:9::/64 dev a0 src fd00:1::1"));
  ScopedFakeClock clock;
  {
    // Without probe addresses the default addresses stay unknown.
    BasicNetworkManager manager;
    ChangeRecorder changes(&manager);
    ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
    IPAddress address;
    EXPECT_FALSE(manager.GetDefaultLocalAddress(AF_INET, &address));
    EXPECT_FALSE(manager.GetDefaultLocalAddress(AF_INET6, &address));
  }
  {
    // An unreachable probe is not an error worth a line.
    kiv_test::CapturingLogSink log;
    BasicNetworkManager manager;
    // No route in the namespace covers these two addresses and there is no default route, so
    // connecting towards them fails.
    manager.set_default_route_probe_addresses(Ip("10.200.0.1"),
                                              Ip("fd00:200::1"));
    ChangeRecorder changes(&manager);
    ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
    IPAddress address;
    EXPECT_FALSE(manager.GetDefaultLocalAddress(AF_INET, &address));
    EXPECT_FALSE(log.Contains("Connect failed with "));
  }

  BasicNetworkManager manager;
  manager.set_default_route_probe_addresses(Ip("10.9.0.1"), Ip("fd00:9::1"));
  ChangeRecorder changes(&manager);
  ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
  // The first update learns the addresses; that is no change.
  EXPECT_FALSE(changes.last_default_ipv4_changed);
  IPAddress ipv4, ipv6;
  ASSERT_TRUE(manager.GetDefaultLocalAddress(AF_INET, &ipv4));
  EXPECT_EQ(Ip("10.1.0.2"), ipv4);
  ASSERT_TRUE(manager.GetDefaultLocalAddress(AF_INET6, &ipv6));
  EXPECT_EQ(Ip("fd00:1::1"), ipv6);

  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(RunIp("route replace 10.9.0.0/16 dev a0 src 10.1.0.1"));
  // The signal stands for a changed network list and carries the address change as its argument.
  // Adding a network in the same period makes the list change, so that there is a signal to carry
  // it.
  ASSERT_TRUE(RunIp("addr add 10.3.0.1/24 dev a1"));
  clock.AdvanceTimeMillis(2000);
  DispatchDue();
  EXPECT_EQ(2, changes.count);
  EXPECT_TRUE(changes.last_default_ipv4_changed);
  // The line gives both families before and after the arrow, although only the IPv4 address
  // differs.
  EXPECT_TRUE(log.Contains(
      "BasicNetworkManager::UpdateNetworksOnce client's local address changed "
      "10.1.0.2 fd00:1::1 => 10.1.0.1 fd00:1::1"));
  ASSERT_TRUE(manager.GetDefaultLocalAddress(AF_INET, &ipv4));
  EXPECT_EQ(Ip("10.1.0.1"), ipv4);
}

// A monitor that knows a0 as Wifi, and loopback as Ethernet.
class FakeMonitor : public NetworkMonitorInterface {
 public:
  void Start() override { ++starts; }
  void Stop() override { ++stops; }
  AdapterType GetAdapterType(const std::string& name) override {
    if (name == "a0")
      return ADAPTER_TYPE_WIFI;
    return name == "lo" ? ADAPTER_TYPE_ETHERNET : ADAPTER_TYPE_UNKNOWN;
  }
  int starts = 0;
  int stops = 0;
};

class FakeMonitorFactory : public NetworkMonitorFactory {
 public:
  NetworkMonitorInterface* CreateNetworkMonitor() override {
    last = new FakeMonitor();
    return last;
  }
  // Does not own the monitor, which the manager holds; it must not be used once that manager is
  // destroyed.
  FakeMonitor* last = nullptr;
};

TEST_F(NetworkNamespaceTest, MonitorTypesInterfacesAndTriggersUpdates) {
  FakeMonitorFactory* factory = new FakeMonitorFactory();
  // The factory is global to the process and has to be in place before the manager starts, since
  // starting is what creates the monitor.
  NetworkMonitorFactory::SetFactory(factory);
  {
    BasicNetworkManager manager;
    ChangeRecorder changes(&manager);
    ASSERT_NO_FATAL_FAILURE(Start(&manager, &changes));
    ASSERT_NE(nullptr, factory->last);
    FakeMonitor* monitor = factory->last;
    EXPECT_EQ(1, monitor->starts);

    NetworkManager::NetworkList list;
    manager.GetNetworks(&list);
    for (const Network* network : list) {
      if (network->name() == "a0") {
        EXPECT_EQ(ADAPTER_TYPE_WIFI, network->type());
      } else if (network->name() == "lo") {
        // Loopback whatever the monitor says.
        EXPECT_EQ(ADAPTER_TYPE_LOOPBACK, network->type());
      }
    }

    kiv_test::CapturingLogSink log;
    ASSERT_TRUE(RunIp("addr add 10.3.0.1/24 dev a1"));
    // Neither the clock nor DispatchDue is involved here, and the count is already 2 right after:
    // the manager updates inside the signal call instead of waiting for its next period.
    monitor->SignalNetworksChanged();
    EXPECT_TRUE(log.Contains("Network change was observed"));
    EXPECT_EQ(2, changes.count);

    manager.StopUpdating();
    // The monitor is still readable at this point, as stopping does not destroy it.
    EXPECT_EQ(1, monitor->stops);
  }
  // Comes after the inner scope, so the manager and its monitor are gone first. Without it,
  // managers in later tests of the same process would get fake monitors too.
  NetworkMonitorFactory::ReleaseFactory(factory);
  EXPECT_EQ(nullptr, NetworkMonitorFactory::GetFactory());
}

}  // namespace
}  // namespace rtc
