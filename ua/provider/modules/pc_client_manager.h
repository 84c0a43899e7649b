#ifndef UA_PROVIDER_MODULES_PC_CLIENT_MANAGER_H_
#define UA_PROVIDER_MODULES_PC_CLIENT_MANAGER_H_

#include <stddef.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/provider/modules/pc_client.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// The provider's PC clients, one per call id, owned here. Used on the
// SignalingThread only; no lock.
class PCClientManager : public rtc::RefCountInterface {
 public:
  // Makes the client of a call; |live| asks for the live pull variant.
  using ClientCreator = std::function<std::unique_ptr<PCClient>(
      rtc::scoped_refptr<ProviderPeerConnectionFactory>,
      const std::string& call_id,
      rtc::scoped_refptr<PCEventListener>,
      rtc::scoped_refptr<CreateSdpListener>,
      bool live)>;

  PCClientManager();
  PCClientManager(const PCClientManager&) = delete;
  PCClientManager& operator=(const PCClientManager&) = delete;

  // The client of |call_id|; made (and counted) when there is none, the other
  // arguments being ignored otherwise.
  PCClient* GetOrCreatePCClient(
      rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
      const std::string& call_id,
      rtc::scoped_refptr<PCEventListener> event_listener,
      rtc::scoped_refptr<CreateSdpListener> sdp_listener);
  // The same for a live pull client.
  PCClient* GetOrCreateLivePCClient(
      rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
      const std::string& call_id,
      rtc::scoped_refptr<PCEventListener> event_listener,
      rtc::scoped_refptr<CreateSdpListener> sdp_listener);
  // Deletes the client of |call_id|, if any.
  void RemovePCClient(const std::string& call_id);
  void RemovePCClientByClient(PCClient* client);
  // Deletes every client, in call id order.
  void ClearPCClients();
  // Closes every client's peer connection; the clients stay.
  void CloseAllPeerConnections();
  size_t GetPCClientCount() const { return clients_.size(); }
  PCClient* FindPCClient(const std::string& call_id) const;
  // Appends every client in call id order; returns the list's new size.
  size_t GetPCClients(std::vector<PCClient*>* clients) const;

  // Replaces how clients are made (null: production clients), for tests.
  static void SetClientCreatorForTesting(ClientCreator creator);

 protected:
  ~PCClientManager() override;

 private:
  PCClient* GetOrCreate(
      rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
      const std::string& call_id,
      rtc::scoped_refptr<PCEventListener> event_listener,
      rtc::scoped_refptr<CreateSdpListener> sdp_listener,
      bool live);

  std::map<std::string, std::unique_ptr<PCClient>> clients_;
};

// The largest number of clients held at once since a manager was last made
// or destroyed.
size_t GetMaxClientCount();

#endif  // UA_PROVIDER_MODULES_PC_CLIENT_MANAGER_H_
