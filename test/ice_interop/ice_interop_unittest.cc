// The P2P transport channel on real UDP sockets across a veth pair between
// two network namespaces the test makes: two channels of this process, the
// spacing of their checks as tshark sees them on the wire, and aioice as an
// independent peer in both roles.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/test_ownership.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/p2p/client/p2ptransportchannel.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// Runs real ICE sessions between network namespaces on one machine and checks who connects, how
// often checks are sent and whether data arrives. The fixture builds the namespaces first, because
// a socket belongs to the namespace its thread is in when it is made. An agent gathers there,
// credentials and candidates are then handed over by direct calls or over a child's pipes, and the
// test pumps messages until a condition holds or its limit passes. The agents of this process
// share one thread, so a call that blocks that thread stalls them as well.
const char kSideAIp[] = "192.0.2.1";
const char kSideASecondIp[] = "192.0.2.3";
const char kSideBIp[] = "192.0.2.2";
// What is left is UDP host candidates, one for each address. Gather() counts on that: one address
// is waited for with 1, two addresses with 2.
const uint32_t kHostOnly = PORTALLOCATOR_DISABLE_STUN | PORTALLOCATOR_DISABLE_RELAY |
                           PORTALLOCATOR_DISABLE_TCP;
const int kWaitMs = 15000;
// tshark and python take seconds to start on a loaded machine.
const int kStartMs = 30000;

// The calling thread in a new namespace (side A, veth end "kivia") and a
// named namespace for side B ("kivib"), 192.0.2.0/24 between them. Removed
// on destruction, also after a failed assertion.
class VethPair {
 public:
  // A failure leaves ok_ false and the failed step in error_ instead of asserting, so that the
  // fixture can turn a machine without the needed rights or tools into a skip.
  VethPair() : a_(std::make_unique<kiv_test::ScopedNetNamespace>()) {
    if (!a_->ok()) {
      error_ = a_->error();
      return;
    }
    // The process id keeps test programs running in parallel apart, the counter keeps fixtures of
    // one process apart: process 4321 makes kivice-4321-0, then kivice-4321-1.
    static std::atomic<int> counter{0};
    name_ = "kivice-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    kiv_test::NoteNamespace(name_);
    if (!a_->Run({"ip", "netns", "add", name_})) {
      error_ = "cannot add a named network namespace (ip netns add)";
      // The destructor takes a non-empty name as a namespace to delete, so the name must not
      // outlive a failed add.
      name_.clear();
      return;
    }
    // The chain stops at the first command that fails, and its order matters: the link must exist
    // before it gets addresses. "kivib" is created directly inside the named namespace, so its
    // commands go through InB(). The /24 on both ends gives each side a direct route to the other,
    // and no further routes are added.
    ok_ = a_->Run({"ip", "link", "set", "lo", "up"}) &&
          a_->Run({"ip", "link", "add", "kivia", "type", "veth", "peer", "name", "kivib", "netns",
                   name_}) &&
          a_->Run({"ip", "addr", "add", std::string(kSideAIp) + "/24", "dev", "kivia"}) &&
          a_->Run({"ip", "addr", "add", std::string(kSideASecondIp) + "/24", "dev", "kivia"}) &&
          a_->Run({"ip", "link", "set", "kivia", "up"}) &&
          a_->Run(InB({"ip", "link", "set", "lo", "up"})) &&
          a_->Run(InB({"ip", "addr", "add", std::string(kSideBIp) + "/24", "dev", "kivib"})) &&
          a_->Run(InB({"ip", "link", "set", "kivib", "up"}));
    if (!ok_)
      error_ = "cannot build the veth pair";
  }
  ~VethPair() {
    // The delete runs through a_, so it has to come before a_ is released. Removing the namespace
    // destroys "kivib", and a veth end takes its partner "kivia" with it.
    if (!name_.empty())
      a_->Run({"ip", "netns", "del", name_});
    a_.reset();
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  kiv_test::ScopedNetNamespace* a() { return a_.get(); }
  // |argv| prefixed to run in side B.
  std::vector<std::string> InB(const std::vector<std::string>& argv) const {
    // This just builds the argument list; the caller decides what runs it. {"ip", "link"} becomes
    // ip netns exec <name_> ip link.
    std::vector<std::string> full = {"ip", "netns", "exec", name_};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
  }
  // Runs |fn| with the calling thread in side B: sockets it makes stay there.
  template <class Fn>
  bool RunInB(Fn fn) {
    // A network namespace is a property of the thread. /proc/self would name the main thread's,
    // which may be another one, and the way back would then lead to the wrong place.
    const int self = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int b = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    // The switch is tried only with both descriptors open, since without the first there would be
    // no way back. If it fails, fn does not run and the result is false.
    bool entered = self >= 0 && b >= 0 && setns(b, CLONE_NEWNET) == 0;
    if (entered) {
      fn();
      // The result is reused for the way back: false can also mean that fn did run but the thread
      // is still in side B.
      entered = setns(self, CLONE_NEWNET) == 0;
    }
    if (self >= 0)
      close(self);
    if (b >= 0)
      close(b);
    return entered;
  }

 private:
  std::unique_ptr<kiv_test::ScopedNetNamespace> a_;
  std::string name_;
  bool ok_ = false;
  std::string error_;
};

// One channel of this process with a host-only allocator on the given
// addresses (one network each).
class Agent : public sigslot::has_slots<> {
 public:
  // Must run on the rtc::Thread that will later be pumped, since the socket factory is tied to the
  // current one. The signals are connected here, before Gather() can start anything, so no
  // candidate is missed.
  Agent(const std::vector<std::string>& ips, const std::string& ufrag, const std::string& pwd,
        IceRole role, uint64_t tiebreaker)
      : factory_(rtc::Thread::Current()), allocator_(&networks_, &factory_) {
    int n = 0;
    // The names veth0, veth1 and so on just keep the fake networks distinct; they are not the
    // kernel's device names. What ties a network to the real link is its address.
    for (const std::string& ip : ips)
      networks_.AddNetwork("veth" + std::to_string(n++), ip, rtc::ADAPTER_TYPE_ETHERNET);
    allocator_.set_flags(kHostOnly);
    allocator_.set_step_delay(50);
    channel_ = std::make_unique<P2PTransportChannel>("audio", 1, &allocator_);
    channel_->SetIceRole(role);
    channel_->SetIceTiebreaker(tiebreaker);
    // ICE asks for at least 4 characters of ufrag and 22 of password; "ufra" has 4 and
    // "password-of-side-a-12345" has 24. Exchange() repeats these literals for the other side, so
    // a change here must be made there too.
    channel_->SetIceCredentials(ufrag, pwd);
    channel_->SignalCandidateGathered.connect(this, &Agent::OnCandidate);
    channel_->SignalReadPacket.connect(this, &Agent::OnReadPacket);
  }
  // Members die in reverse order, which would take received_ and candidates_ before the channel
  // whose signals write to them. Resetting the channel first ends that while its targets still
  // exist.
  ~Agent() override { channel_.reset(); }

  // Gathers until every address has its candidate.
  bool Gather(size_t count) {
    // The sink lives just as long as this call, and its lines are printed only after a timeout, so
    // a successful run stays quiet.
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    // Gathering needs the local credentials, which the constructor has already set.
    channel_->MaybeStartGathering();
    if (kiv_test::PumpUntil([&] { return candidates_.size() >= count; }, kWaitMs))
      return true;
    for (const std::string& line : log.lines())
      ADD_FAILURE() << "gathering: " << line;
    return false;
  }
  P2PTransportChannel* channel() { return channel_.get(); }
  const std::vector<Candidate>& candidates() const { return candidates_; }
  const std::vector<std::string>& received() const { return received_; }

 private:
  void OnCandidate(IceTransportInternal*, const Candidate& candidate) {
    candidates_.push_back(candidate);
  }
  void OnReadPacket(rtc::PacketTransportInternal*, const char* data, size_t len,
                    const rtc::PacketTime&, int) {
    // Built from pointer and length, so the bytes are copied out of the callback's buffer and a
    // NUL inside the packet does not cut it short.
    received_.emplace_back(data, len);
  }

  // The allocator is constructed with pointers to networks_ and factory_, so both must stay
  // declared before it: built earlier and destroyed later.
  rtc::FakeNetworkManager networks_;
  rtc::BasicPacketSocketFactory factory_;
  BasicPortAllocator allocator_;
  std::unique_ptr<P2PTransportChannel> channel_;
  std::vector<Candidate> candidates_;
  std::vector<std::string> received_;
};

bool Send(P2PTransportChannel* channel, const std::string& text) {
  // SendPacket() returns the number of bytes sent or a negative value. Comparing with the full
  // size makes both an error and a short send come out as false.
  return channel->SendPacket(text.data(), text.size(), rtc::PacketOptions(), 0) ==
         static_cast<int>(text.size());
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// tshark on "kivia" printing the time of every binding request from
// 192.0.2.0/24 side A's addresses. Null when it cannot capture.
class CheckCapture {
 public:
  static std::unique_ptr<CheckCapture> Start(std::string* why_not) {
    // The ports are ephemeral, so -d has tshark decode any UDP port as STUN. Type 0x0001 is a
    // binding request; side A's answers to B's checks have another type and stay out. -l flushes
    // line by line. The times count from the first captured frame, which need not be a request, so
    // differences between them are what can be compared.
    auto capture = std::unique_ptr<CheckCapture>(new CheckCapture(
        {"tshark", "-l", "-i", "kivia", "-f", "udp and (src host 192.0.2.1 or src host 192.0.2.3)",
         "-d", "udp.port==1-65535,stun", "-Y", "stun.type == 0x0001", "-T", "fields", "-e",
         "frame.time_relative"}));
    std::string line;
    // Returning before tshark reports that it is capturing could lose the first checks. The limit
    // applies to each line, not to the whole start. When the loop ends without that line, the
    // capture object is destroyed here and its destructor stops the child.
    while (capture->tshark_.started() && capture->tshark_.ReadLine(&line, kStartMs)) {
      if (line.find("Capture started") != std::string::npos)
        return capture;
    }
    *why_not = "tshark cannot capture on the veth";
    return nullptr;
  }
  ~CheckCapture() {
    // Also runs after Finish(), which sends the signal but does not wait for the process; the
    // waiting is done here.
    tshark_.Signal(SIGINT);
    tshark_.Wait(kWaitMs);
  }
  // Ends the capture; the request times in ms.
  std::vector<double> Finish() {
    // The signal goes first, so that the output comes to an end and the loop below can drain it.
    // Lines printed during the test have been waiting in the pipe and are read now.
    tshark_.Signal(SIGINT);
    std::vector<double> times;
    std::string line;
    while (tshark_.ReadLine(&line, kWaitMs)) {
      // Field lines are bare times ("0.048335"); the closing summary
      // ("11 packets captured") is not.
      std::istringstream in(line);
      double seconds = 0;
      std::string rest;
      if (line.find('.') != std::string::npos && (in >> seconds) && !(in >> rest))
        times.push_back(seconds * 1000);
    }
    return times;
  }

 private:
  explicit CheckCapture(const std::vector<std::string>& argv) : tshark_(argv, true) {}
  kiv_test::ChildProcess tshark_;
};

class IceInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standard RTC mode gathers relayed candidates only.
    saved_rtc_ = webrtc::KivGlobalConfig::connect_to_which_rtc_;
    // This setting is global to the process, so it is changed before an agent exists and put back
    // in TearDown(), which googletest also runs after a skip in SetUp().
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = webrtc::KivGlobalConfig::kZephrinStandardRtc;
    veth_ = std::make_unique<VethPair>();
    if (!veth_->ok())
      GTEST_SKIP() << veth_->error();
  }
  void TearDown() override {
    // Agents and captures are locals of the test body and are gone by now, so no socket of theirs
    // keeps side B's namespace alive.
    veth_.reset();
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = saved_rtc_;
  }

  // The controlled agent of side B with its host candidate; null when it
  // could not gather.
  std::unique_ptr<Agent> GatherSideB() {
    std::unique_ptr<Agent> b;
    bool gathered = false;
    // The agent is built and gathers inside side B, so its sockets belong there and keep working
    // after the thread has gone back. Gathering pumps the shared thread, so another agent that is
    // still gathering could open its sockets in side B as well. Side A must therefore finish its
    // own gathering before this is called.
    const bool ran = veth_->RunInB([&] {
      b = std::make_unique<Agent>(std::vector<std::string>{kSideBIp}, "ufrb",
                                  "password-of-side-b-67890", ICEROLE_CONTROLLED, 2222);
      gathered = b->Gather(1);
    });
    return ran && gathered ? std::move(b) : nullptr;
  }
  // Signalling between the two agents: credentials, then candidates.
  static void Exchange(Agent* a, Agent* b) {
    // Each side gets the other's credentials before its candidates, because checks towards a
    // candidate are built from them. The lists are copied once, so both agents must have finished
    // gathering; a later candidate would not be passed on.
    a->channel()->SetRemoteIceParameters(
        IceParameters("ufrb", "password-of-side-b-67890", false));
    b->channel()->SetRemoteIceParameters(
        IceParameters("ufra", "password-of-side-a-12345", false));
    for (const Candidate& c : b->candidates())
      a->channel()->AddRemoteCandidate(c);
    for (const Candidate& c : a->candidates())
      b->channel()->AddRemoteCandidate(c);
  }

  std::unique_ptr<VethPair> veth_;
  int saved_rtc_ = 0;
};

TEST_F(IceInteropTest, TwoChannelsConnectAcrossTheVethAndCarryPackets) {
  Agent a({kSideAIp}, "ufra", "password-of-side-a-12345", ICEROLE_CONTROLLING, 1111);
  ASSERT_TRUE(a.Gather(1));
  std::unique_ptr<Agent> b = GatherSideB();
  ASSERT_TRUE(b);
  EXPECT_EQ(LOCAL_PORT_TYPE, a.candidates()[0].type());
  EXPECT_EQ(kSideBIp, b->candidates()[0].address().ipaddr().ToString());

  Exchange(&a, b.get());
  // Writable means that a side's own check was answered, so waiting for both proves both
  // directions.
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] { return a.channel()->writable() && b->channel()->writable(); }, kWaitMs));
  ASSERT_NE(nullptr, a.channel()->selected_connection());
  ASSERT_NE(nullptr, b->channel()->selected_connection());
  EXPECT_EQ(kSideBIp,
            a.channel()->selected_connection()->remote_candidate().address().ipaddr().ToString());
  // The controlled side learns of the nomination from a check of the controlling side, which may
  // come after it is already writable, hence a wait of its own. The selected connection is looked
  // up on each poll because it may change.
  EXPECT_TRUE(kiv_test::PumpUntil(
      [&] { return b->channel()->selected_connection()->nominated(); }, kWaitMs));

  ASSERT_TRUE(Send(a.channel(), "from-a"));
  ASSERT_TRUE(Send(b->channel(), "from-b"));
  EXPECT_TRUE(kiv_test::PumpUntil(
      [&] { return Contains(a.received(), "from-b") && Contains(b->received(), "from-a"); },
      kWaitMs));
  b.reset();
}

// The DROP rule is in side B's INPUT chain, so the requests still leave through "kivia" and are
// captured there. The rule disappears with the namespace. The capture starts before the agents
// exist, so that it sees the first check.
TEST_F(IceInteropTest, ChecksOnTheWireComeAt48MsWhileWeakThenAt480Ms) {
  // The second address of side A reaches B only one way: B drops what
  // comes from it, so its pairs stay unanswered and are checked on.
  if (!veth_->a()->Run(veth_->InB({"iptables", "-A", "INPUT", "-s", kSideASecondIp, "-j", "DROP"})))
    GTEST_SKIP() << "iptables does not work here";
  std::string why_not;
  std::unique_ptr<CheckCapture> capture = CheckCapture::Start(&why_not);
  if (!capture)
    GTEST_SKIP() << why_not;

  Agent a({kSideAIp, kSideASecondIp}, "ufra", "password-of-side-a-12345", ICEROLE_CONTROLLING,
          1111);
  ASSERT_TRUE(a.Gather(2));
  std::unique_ptr<Agent> b = GatherSideB();
  ASSERT_TRUE(b);
  Exchange(&a, b.get());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return a.channel()->writable(); }, kWaitMs));
  // Let the strong channel check on for a while.
  const int64_t until = rtc::TimeMillis() + 3000;
  // A plain sleep would stop the checks, as they are sent from this thread. The condition is just
  // the clock, with 5000 ms as an outer limit over the 3000 ms wanted.
  kiv_test::PumpUntil([&] { return rtc::TimeMillis() >= until; }, 5000);
  const std::vector<double> times = capture->Finish();
  b.reset();

  std::ostringstream all;
  for (double t : times)
    all << " " << t;
  SCOPED_TRACE("check times (ms):" + all.str());
  // With six times the two gaps below share no check: the first uses indexes 1 and 2, the last at
  // least 4 and 5.
  ASSERT_GE(times.size(), 6u);
  // The first checks: 48 ms apart; the last ones about 480 ms, on the 250 ms
  // tick. The bounds leave room for a loaded machine's scheduling, not for
  // the other interval.
  const double first_gap = times[2] - times[1];
  EXPECT_GE(first_gap, 40);
  EXPECT_LT(first_gap, 240);
  // An interval of 480 ms that is looked at every 250 ms falls due on the second tick, so a gap of
  // about 500 ms is normal here. The lower bound of 440 still rules out the 48 ms pace.
  const double last_gap = times.back() - times[times.size() - 2];
  EXPECT_GE(last_gap, 440);
  EXPECT_LT(last_gap, 1200);
}

// The fields of an SDP candidate line ("candidate:" optional).
bool ParseCandidate(const std::string& sdp, Candidate* c) {
  std::string text = sdp;
  if (text.rfind("candidate:", 0) == 0)
    text = text.substr(10);
  std::istringstream in(text);
  std::string foundation, transport, ip, typ, type;
  int component = 0, port = 0;
  uint32_t priority = 0;
  if (!(in >> foundation >> component >> transport >> priority >> ip >> port >> typ >> type))
    return false;
  rtc::IPAddress address;
  if (!rtc::IPFromString(ip, &address))
    return false;
  c->set_foundation(foundation);
  c->set_component(component);
  c->set_protocol(transport == "UDP" || transport == "udp" ? UDP_PROTOCOL_NAME : transport);
  c->set_priority(priority);
  c->set_address(rtc::SocketAddress(address, port));
  // SDP says "host" where this library has its own name for the type; other types pass through
  // unchanged.
  c->set_type(type == "host" ? LOCAL_PORT_TYPE : type);
  return true;
}

std::string ToSdp(const Candidate& c) {
  std::ostringstream out;
  // The type is fixed because the agents here gather host candidates only. The field order is the
  // one ParseCandidate() reads.
  out << c.foundation() << " " << c.component() << " " << c.protocol() << " " << c.priority()
      << " " << c.address().ipaddr().ToString() << " " << c.address().port() << " typ host";
  return out.str();
}

// The parameter is the role of the channel in this process; the aioice peer is started with the
// opposite one.
class AioiceInteropTest : public IceInteropTest,
                          public ::testing::WithParamInterface<IceRole> {};

TEST_P(AioiceInteropTest, ChecksSucceedAPairIsNominatedAndDataFlowsBothWays) {
  if (kiv_test::ChildProcess({"/usr/bin/python3", "-c", "import aioice"}).Wait(kStartMs) != 0)
    GTEST_SKIP() << "python3-aioice is not installed";
  const IceRole role = GetParam();
  kiv_test::ChildProcess peer(
      veth_->InB({"/usr/bin/python3", kiv_test::FixturePath("aioice_peer.py"),
                  role == ICEROLE_CONTROLLING ? "controlled" : "controlling"}),
      true);
  std::string line;
  std::string ufrag, pwd;
  std::vector<Candidate> remote;
  // The peer lists its credentials and candidates and ends with END. A line of another kind, such
  // as a Python traceback, becomes a test failure with its text. A timeout or an early exit also
  // ends the loop, which is why both results are checked afterwards.
  while (peer.ReadLine(&line, kStartMs) && line != "END") {
    if (line.rfind("LOCAL ", 0) == 0) {
      std::istringstream in(line.substr(6));
      in >> ufrag >> pwd;
    } else if (line.rfind("CAND ", 0) == 0) {
      Candidate c;
      ASSERT_TRUE(ParseCandidate(line.substr(5), &c)) << line;
      remote.push_back(c);
    } else {
      ADD_FAILURE() << "peer: " << line;
    }
  }
  ASSERT_FALSE(ufrag.empty());
  ASSERT_FALSE(remote.empty());

  Agent agent({kSideAIp}, "ufra", "password-of-side-a-12345", role, 1111);
  ASSERT_TRUE(agent.Gather(1));
  agent.channel()->SetRemoteIceParameters(IceParameters(ufrag, pwd, false));
  for (const Candidate& c : remote)
    agent.channel()->AddRemoteCandidate(c);
  ASSERT_TRUE(peer.Write("REMOTE ufra password-of-side-a-12345\n"));
  for (const Candidate& c : agent.candidates())
    ASSERT_TRUE(peer.Write("CAND " + ToSdp(c) + "\n"));
  ASSERT_TRUE(peer.Write("END\n"));

  ASSERT_TRUE(kiv_test::PumpUntil([&] { return agent.channel()->writable(); }, kWaitMs));
  Connection* selected = agent.channel()->selected_connection();
  ASSERT_NE(nullptr, selected);
  EXPECT_EQ(kSideBIp, selected->remote_candidate().address().ipaddr().ToString());
  // The peer reports its connect() done once a pair is nominated.
  std::string connected;
  // The peer's output is polled for 1 ms at a time, because a longer read would block the thread
  // that has to answer the peer's checks. An ERROR line ends the wait too, so the comparison below
  // shows the peer's message instead of a bare timeout.
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] {
        std::string l;
        if (peer.ReadLine(&l, 1) && (l == "CONNECTED" || l.rfind("ERROR", 0) == 0))
          connected = l;
        return !connected.empty();
      },
      kWaitMs));
  EXPECT_EQ("CONNECTED", connected);
  // As controlled agent the channel depends on the peer to nominate, so this is where the peer's
  // nomination can be seen arriving.
  if (role == ICEROLE_CONTROLLED) {
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return selected->nominated(); }, kWaitMs));
  }
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] { return Contains(agent.received(), "hello-from-aioice"); }, kWaitMs));
  ASSERT_TRUE(Send(agent.channel(), "from-channel"));
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] { return Contains(agent.received(), "echo:from-channel"); }, kWaitMs));
  std::string recv;
  // A blocking read will do here: the echo has arrived, so the channel has nothing left to do for
  // this line. The poll above stopped at CONNECTED, so no later line was thrown away.
  ASSERT_TRUE(peer.ReadLine(&recv, kWaitMs));
  EXPECT_EQ("RECV from-channel", recv);
  peer.CloseStdin();
  peer.Wait(kWaitMs);
}

INSTANTIATE_TEST_SUITE_P(BothRoles, AioiceInteropTest,
                         ::testing::Values(ICEROLE_CONTROLLING, ICEROLE_CONTROLLED));

}  // namespace
}  // namespace cricket
