#ifndef UA_PROVIDER_TEST_SUPPORT_SCRIPTED_PC_CLIENT_H_
#define UA_PROVIDER_TEST_SUPPORT_SCRIPTED_PC_CLIENT_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ua/provider/modules/pc_client.h"

// What the scripted PC clients do; shared by every client made while the
// installer lives.
struct PCClientScript {
  int32_t init_result = 0;
  int32_t add_streams_result = 0;
  std::string offer_sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n";
  std::string answer_sdp = "v=0\r\no=- 2 2 IN IP4 127.0.0.1\r\n";
  // When set, creating the offer or the answer fails with this error text.
  std::optional<std::string> offer_failure;
  std::optional<std::string> answer_failure;
  // A remote description containing this text does not parse.
  std::string unparsable_marker = "unparsable";
  // SSRC of a track label (any call).
  std::map<std::string, uint32_t> ssrcs;
  bool sender_exists = true;
  // Candidates the client gathers while it creates its offer, before the
  // offer reaches the SDP listener.
  std::vector<std::string> candidates_before_offer;
  // Runs inside a client's statistics request with its call id, where a
  // real client waits for the network and worker threads and so runs the
  // requests other threads make of the SignalingThread meanwhile.
  std::function<void(const std::string&)> while_collecting_stats;
};

// A PC client without a peer connection that answers as the script says:
// its offers and answers reach the SDP listener on the SignalingThread, the
// way a real client's do.
class ScriptedPCClient : public PCClient {
 public:
  ScriptedPCClient(
      rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
      const std::string& call_id,
      rtc::scoped_refptr<PCEventListener> event_listener,
      rtc::scoped_refptr<CreateSdpListener> sdp_listener,
      std::shared_ptr<PCClientScript> script,
      bool live);
  ~ScriptedPCClient() override;

  int32_t Initialize(std::shared_ptr<TurnServerInfo> turn_servers,
               rtc::scoped_refptr<rtc::RTCCertificate> certificate) override;
  void CreateLocalOffer(const std::string& invoke_id) override;
  int32_t AddLocalStreams(const PublishConfig& config) override;
  int32_t SetLocalTrackEnabled(const std::string& track_label,
                               bool enable) override;
  uint32_t GetSsrcByTrackLabel(const std::string& stream_label,
                               const std::string& track_label) override;
  bool SetSenderMaxBitrate(const std::string& stream_label,
                        const std::string& track_label,
                        int max_bitrate_bps) override;
  bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                       const std::string& track_label,
                                       int max_bitrate_bps,
                                       int max_framerate) override;
  int32_t ApplyRemoteAnswer(const std::string& unused,
                               const std::string& type,
                               const std::string& sdp,
                               std::string* error) override;
  int32_t ApplyRemoteDescription(const std::string& invoke_id,
                                 const std::string& type,
                                 const std::string& sdp,
                                 std::string* error) override;
  int32_t ApplyRemoteOffer(const std::string& invoke_id, const std::string& type,
                      const std::string& sdp, bool receive_audio,
                      bool receive_video, std::string* error) override;
  void ClearPacketsBySsrc(uint32_t ssrc, int64_t ignore_ms) override;
  void CollectStats() override;

  // Gathered candidates as a real client reports them.
  void EmitCandidate(const std::string& candidate_json);
  void EmitGatheringComplete();
  // Runs |work| with the live client of |call_id| on the SignalingThread;
  // false when there is none.
  static bool RunOnClient(const std::string& call_id,
                          std::function<void(ScriptedPCClient*)> work);

  // Every scripted client's calls, "call_id op args", in order.
  static std::vector<std::string> Log();
  static void ClearLog();
  // The TURN record the client of |call_id| was initialised with.
  static std::shared_ptr<TurnServerInfo> TurnServersOf(
      const std::string& call_id);

 private:
  void Note(const std::string& text);

  const std::shared_ptr<PCClientScript> script_;
  const bool live_;
};

// Makes the PC client manager build scripted clients for its lifetime.
class ScopedScriptedPCClients {
 public:
  ScopedScriptedPCClients();
  ~ScopedScriptedPCClients();
  PCClientScript& script() { return *script_; }

 private:
  std::shared_ptr<PCClientScript> script_;
};

#endif  // UA_PROVIDER_TEST_SUPPORT_SCRIPTED_PC_CLIENT_H_
