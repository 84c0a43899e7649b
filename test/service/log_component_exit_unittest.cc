// The core service program ending normally: its engine leaves a log manager
// alive as it is destroyed, main returns, one event is queued on the manager
// at exit, and the log component's exit handler, which the program registers
// at start and so runs after, ends the manager, so the event reaches the log
// service. The process is gone before the manager's producer would send the
// event on its own.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/service/service_process.h"
#include "test/service/service_test_client.h"
#include "test/support/log_service_standin.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"

namespace {

const char kServiceWithFakeEngine[] = KIV_FAKE_ENGINE_SERVICE_PATH;

TEST(LogComponentExitTest, AServiceThatEndsNormallySendsWhatItsLogManagersQueued) {
  kiv_test::LogServiceStandin log_service{"fake-key-id", "fake-key-secret"};
  const std::string port = std::to_string(FreeLoopbackPort());
  ServiceProcess service(kServiceWithFakeEngine, {"--minport=" + port, "--maxport=" + port},
                         {"EventLogPort=" + std::to_string(log_service.port())});
  ASSERT_TRUE(service.WaitReady());
  ServiceTestClient client;
  ASSERT_TRUE(client.Connect(service.pid(), service.port()));
  const uint32_t seq = client.Send(AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":1})");
  ServiceTestClient::Packet answer;
  ASSERT_TRUE(client.WaitFor(AGENT_ACK_SET_AUDIO_PROFILE, seq, &answer)) << "the engine runs";
  client.Close();  // the carrier releases; main returns
  EXPECT_EQ(0, service.WaitExit(20000)) << "the exit did not hang";
  EXPECT_TRUE(service.WaitForTrace("EventLog add=0 @exit")) << "the event was queued";

  ASSERT_TRUE(log_service.WaitForGroups(1, 5000));
  EXPECT_EQ(std::vector<std::string>{"engine destroyed"}, log_service.RecordValues("log"));
}

}  // namespace
