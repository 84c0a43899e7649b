/*
 * Checks the manager's bookkeeping: one client per call id, listing order, and the peak count
 * across two managers. Those tests install scripted clients, so null factories and listeners are
 * enough; the last test leaves them out and drives a real client that never gets a peer
 * connection.
 */
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "ua/provider/test_support/scripted_pc_client.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// The manager's destructor is protected and its reference counting abstract; RefCountedObject
// supplies the counting and deletes it with the last reference.
rtc::scoped_refptr<PCClientManager> NewManager() {
  return new rtc::RefCountedObject<PCClientManager>();
}

TEST(PCClientManagerTest, OneClientPerCallId) {
  // Declared before the manager, so it is destroyed after the manager has let go of its clients.
  ScopedScriptedPCClients scripted;
  auto manager = NewManager();
  PCClient* first = manager->GetOrCreatePCClient(nullptr, "b", nullptr, nullptr);
  EXPECT_EQ(first, manager->GetOrCreatePCClient(nullptr, "b", nullptr, nullptr));
  // A live client under a call id that has an ordinary one is that client.
  EXPECT_EQ(first, manager->GetOrCreateLivePCClient(nullptr, "b", nullptr, nullptr));
  EXPECT_EQ(1u, manager->GetPCClientCount());
  EXPECT_EQ(first, manager->FindPCClient("b"));
  EXPECT_EQ(nullptr, manager->FindPCClient("c"));
  manager->RemovePCClient("c");
  EXPECT_EQ(1u, manager->GetPCClientCount());
}

TEST(PCClientManagerTest, ListsInCallIdOrderAndCountsTheMaximum) {
  ScopedScriptedPCClients scripted;
  auto manager = NewManager();
  for (const char* id : {"c", "a", "b"})
    manager->GetOrCreatePCClient(nullptr, id, nullptr, nullptr);
  // Two null entries stand in for earlier content: 2 + 3 clients gives 5, and the new ones start
  // at index 2.
  std::vector<PCClient*> clients(2, nullptr);
  EXPECT_EQ(5u, manager->GetPCClients(&clients));
  EXPECT_EQ("a", clients[2]->call_id());
  EXPECT_EQ("b", clients[3]->call_id());
  EXPECT_EQ("c", clients[4]->call_id());
  manager->CloseAllPeerConnections();
  EXPECT_EQ(3u, manager->GetPCClientCount());
  manager->RemovePCClient("a");
  manager->RemovePCClientByClient(manager->FindPCClient("b"));
  EXPECT_EQ(1u, manager->GetPCClientCount());
  EXPECT_EQ(3u, GetMaxClientCount());
  // A new manager starts counting again.
  auto second = NewManager();
  // The count is shared, so it reads 0 although the first manager still holds "c".
  EXPECT_EQ(0u, GetMaxClientCount());
  manager->ClearPCClients();
  EXPECT_EQ(0u, manager->GetPCClientCount());
}

// Initialize fails without its arguments, and the calls after it must report errors instead of
// reaching for a peer connection that does not exist.
TEST(PCClientManagerTest, ProductionClientsHaveNoPeerConnection) {
  auto manager = NewManager();
  PCClient* client = manager->GetOrCreatePCClient(nullptr, "x", nullptr, nullptr);
  EXPECT_EQ(kInitFailed, client->Initialize(nullptr, nullptr));
  EXPECT_NE(0, client->AddLocalStreams(PublishConfig()));
  EXPECT_EQ(kNoSender, client->SetLocalTrackEnabled("quorix_audio", true));
  EXPECT_EQ(kNoReceiver, client->SetRemoteTrackEnabled("quorix_audio", true));
  std::string error;
  EXPECT_NE(0, client->ApplyRemoteAnswer("", "answer", "v=0", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
