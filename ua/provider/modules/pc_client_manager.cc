/*
 * Keeps the PC clients in a map from call id to owning pointer and hands out raw pointers that
 * last until the client is removed. Both public ways of getting a client end in GetOrCreate, which
 * looks the id up first and otherwise makes a client through the replaceable creator or directly.
 * Removal takes clients out of the map before deleting them, so a destructor that calls back sees
 * a consistent map. The peak count and the creator are global to the process, not to a manager.
 */
#include "ua/provider/modules/pc_client_manager.h"

#include <atomic>

#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/live_pc_client.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "webrtc/rtc_base/logging.h"

namespace {

std::atomic<size_t> g_max_client_count{0};

// A static inside the function is built on first use, so the slot is ready even for a caller that
// runs during static initialisation. It stays empty until a test fills it.
PCClientManager::ClientCreator& ClientCreatorSlot() {
  static PCClientManager::ClientCreator creator;
  return creator;
}

}  // namespace

size_t GetMaxClientCount() {
  return g_max_client_count.load();
}

void PCClientManager::SetClientCreatorForTesting(ClientCreator creator) {
  ClientCreatorSlot() = std::move(creator);
}

PCClientManager::PCClientManager() {
  g_max_client_count = 0;
  RTC_LOG(LS_INFO) << "PCClientManager::ctor default";
}

PCClientManager::~PCClientManager() {
  ClearPCClients();
  g_max_client_count = 0;
  RTC_LOG(LS_INFO) << "PCClientManager::~dtor";
}

PCClient* PCClientManager::GetOrCreatePCClient(
    rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
    const std::string& call_id,
    rtc::scoped_refptr<PCEventListener> event_listener,
    rtc::scoped_refptr<CreateSdpListener> sdp_listener) {
  return GetOrCreate(std::move(factory), call_id, std::move(event_listener),
                     std::move(sdp_listener), false);
}

PCClient* PCClientManager::GetOrCreateLivePCClient(
    rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
    const std::string& call_id,
    rtc::scoped_refptr<PCEventListener> event_listener,
    rtc::scoped_refptr<CreateSdpListener> sdp_listener) {
  return GetOrCreate(std::move(factory), call_id, std::move(event_listener),
                     std::move(sdp_listener), true);
}

PCClient* PCClientManager::GetOrCreate(
    rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
    const std::string& call_id,
    rtc::scoped_refptr<PCEventListener> event_listener,
    rtc::scoped_refptr<CreateSdpListener> sdp_listener,
    bool live) {
  auto it = clients_.find(call_id);
  // The id alone decides: an existing client is returned even when |live| differs from how it was
  // made.
  if (it != clients_.end())
    return it->second.get();
  const ClientCreator& creator = ClientCreatorSlot();
  std::unique_ptr<PCClient> client;
  if (creator) {
    client = creator(std::move(factory), call_id, std::move(event_listener),
                     std::move(sdp_listener), live);
  } else if (live) {
    client.reset(new LivePCClient(std::move(factory), call_id,
                                  std::move(event_listener),
                                  std::move(sdp_listener)));
  } else {
    client.reset(new PCClient(std::move(factory), call_id,
                              std::move(event_listener),
                              std::move(sdp_listener)));
  }
  // Taken before the move below, which leaves |client| null.
  PCClient* raw = client.get();
  clients_[call_id] = std::move(client);
  // The peak only rises here: with three clients, removing one and adding another leaves it at 3.
  if (clients_.size() > g_max_client_count)
    g_max_client_count = clients_.size();
  return raw;
}

// Only the find reads |call_id|, so the string may belong to the very client that is deleted here.
void PCClientManager::RemovePCClient(const std::string& call_id) {
  auto it = clients_.find(call_id);
  if (it == clients_.end())
    return;
  // Out of the map before it is deleted, so its destructor finds it gone.
  std::unique_ptr<PCClient> doomed = std::move(it->second);
  clients_.erase(it);
}

void PCClientManager::RemovePCClientByClient(PCClient* client) {
  if (client)
    RemovePCClient(client->call_id());
}

void PCClientManager::ClearPCClients() {
  std::map<std::string, std::unique_ptr<PCClient>> doomed;
  // After the swap the member map is empty before the first destructor runs, so a destructor that
  // looks up or removes a client cannot disturb the loop.
  doomed.swap(clients_);
  for (auto& entry : doomed)
    entry.second.reset();
}

// Walks the member map itself, so closing a connection must not remove that client from the
// manager during the loop.
void PCClientManager::CloseAllPeerConnections() {
  for (auto& entry : clients_)
    entry.second->ClosePeerConnection();
}

PCClient* PCClientManager::FindPCClient(const std::string& call_id) const {
  auto it = clients_.find(call_id);
  return it == clients_.end() ? nullptr : it->second.get();
}

// The list is not cleared first: with two entries already in it and three clients, the result is
// 5.
size_t PCClientManager::GetPCClients(std::vector<PCClient*>* clients) const {
  for (const auto& entry : clients_)
    clients->push_back(entry.second.get());
  return clients->size();
}
