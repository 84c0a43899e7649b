/*
 * Takes a connection from construction through setup, reconfiguration and closing to destruction.
 * Initialize configures the port allocator, builds the session on top of it and connects the
 * session's signals last. SetConfiguration checks a request in full before the allocator sees it,
 * and records it only once it has been applied. Close gives up the call and the event log but
 * keeps the session object, so the bitrate and logging methods test those two for null. The
 * destructor takes the session down before the objects it points to.
 */
#include "webrtc/pc/peerconnection.h"

#include <utility>

#include "webrtc/api/peerconnectionproxy.h"
#include "webrtc/call/call.h"
#include "webrtc/pc/iceserverparsing.h"
#include "webrtc/pc/peerconnection_allocator.h"
#include "webrtc/pc/peerconnection_bitrate.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/rtcstatscollector.h"
#include "webrtc/pc/statscollector.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

const size_t kRtcpCnameLength = 16;
// Candidate pool sizes beyond this are refused, negative ones included.
const unsigned kMaxCandidatePoolSize = 65535;
// The address family counter of the metrics observer: IPv4 0, IPv6 1.
const int kAddressFamilyIPv4 = 0;
const int kAddressFamilyIPv6 = 1;
const int kAddressFamilyBoundary = 4;

// Writes only the type, keeping the message the caller put there.
bool SetErrorType(RTCErrorType type, RTCError* error) {
  // A caller that passes no error object still learns the outcome from the return value: true for
  // NONE, false for any other type. This lets the callers record and return a result in one
  // statement.
  if (error)
    error->set_type(type);
  return type == RTCErrorType::NONE;
}

// Carries over just these three settings; the rest of the media configuration keeps its defaults.
cricket::MediaConfig MediaConfigOf(const RTCConfiguration& configuration) {
  cricket::MediaConfig media_config;
  media_config.enable_dscp = configuration.enable_dscp;
  media_config.video.enable_cpu_overuse_detection = configuration.enable_cpu_overuse_detection;
  media_config.video.suspend_below_min_bitrate = configuration.suspend_below_min_bitrate;
  return media_config;
}

}  // namespace

PeerConnection::PeerConnection(PeerConnectionFactory* factory,
                               std::unique_ptr<RtcEventLog> event_log,
                               std::unique_ptr<Call> call)
    : factory_(factory),
      event_log_(std::move(event_log)),
      local_streams_(StreamCollection::Create()),
      remote_streams_(StreamCollection::Create()),
      call_(std::move(call)) {
  if (!rtc::CreateRandomString(kRtcpCnameLength, &rtcp_cname_))
    RTC_LOG(LS_ERROR) << "Failed to generate CNAME.";
}

PeerConnection::~PeerConnection() {
  PC_TRACE_SCOPE("PeerConnection::~PeerConnection");
  // What the teardown below makes the session emit must not reach members
  // that are already gone.
  destroying_ = true;
  // Stopped explicitly because the proxies are reference counted: a caller of GetSenders or
  // GetReceivers may still hold one, so dropping the vectors alone need not end them.
  for (const auto& sender : senders_)
    sender->internal()->Stop();
  for (const auto& receiver : receivers_)
    receiver->internal()->Stop();
  DestroyStatsCollectors();
  // The session was given raw pointers to the allocator and the call, so it has to go before both.
  session_.reset();
  // Invoke blocks until the lambda has run, so capturing this is valid even inside the destructor.
  factory_->network_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("~PeerConnection"),
                                            [this] { port_allocator_.reset(); });
  factory_->worker_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("~PeerConnection"),
                                           [this] { call_.reset(); });
}

bool PeerConnection::Initialize(const RTCConfiguration& configuration,
                                std::unique_ptr<cricket::PortAllocator> allocator,
                                std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
                                PeerConnectionObserver* observer) {
  PC_TRACE_SCOPE("PeerConnection::Initialize");
  if (!allocator) {
    RTC_LOG(LS_ERROR) << "PeerConnection initialized without a PortAllocator? "
                      << "This shouldn't happen if using PeerConnectionFactory.";
    return false;
  }
  if (!observer) {
    RTC_LOG(LS_ERROR) << "PeerConnection initialized without a "
                      << "PeerConnectionObserver";
    return false;
  }
  observer_ = observer;
  port_allocator_ = std::move(allocator);
  // Runs before the session is built, so a refused server list ends the setup with no session
  // made.
  if (!factory_->network_thread()->Invoke<bool>(
          RTC_FROM_HERE_WITH_FUNCTION("Initialize"),
          [this, &configuration] {
            return ConfigurePortAllocator_n(configuration, port_allocator_.get());
          })) {
    return false;
  }

  // The call, the event log and the allocator are passed as raw pointers and stay owned here.
  // Whoever releases one of them must first close or destroy the session, as Close and the
  // destructor do.
  session_.reset(new WebRtcSession(
      call_.get(), factory_->channel_manager(), MediaConfigOf(configuration), event_log_.get(),
      factory_->network_thread(), factory_->worker_thread(), factory_->signaling_thread(),
      port_allocator_.get(),
      factory_->CreateTransportController(port_allocator_.get(),
                                          configuration.redetermine_role_on_ice_restart,
                                          configuration.call_id),
      nullptr));
  CreateStatsCollectors();
  if (!session_->Initialize(factory_->options(), std::move(cert_generator), configuration))
    return false;

  // Connected only after the session has initialised, so nothing it emits during that step reaches
  // the handlers of this object, and a failed setup leaves none attached.
  session_->set_ice_observer(this);
  session_->SignalStateChanged.connect(this, &PeerConnection::OnSessionStateChange);
  session_->SignalVoiceChannelCreated.connect(this, &PeerConnection::OnVoiceChannelCreated);
  session_->SignalVoiceChannelDestroyed.connect(this, &PeerConnection::OnVoiceChannelDestroyed);
  session_->SignalVideoChannelCreated.connect(this, &PeerConnection::OnVideoChannelCreated);
  session_->SignalVideoChannelDestroyed.connect(this, &PeerConnection::OnVideoChannelDestroyed);
  session_->SignalDataChannelCreated.connect(this, &PeerConnection::OnDataChannelCreated);
  session_->SignalDataChannelDestroyed.connect(this, &PeerConnection::OnDataChannelDestroyed);
  session_->SignalDataChannelOpenMessage.connect(this, &PeerConnection::OnDataChannelOpenMessage);
  // The baseline against which SetConfiguration later measures every change.
  configuration_ = configuration;
  return true;
}

// Returns a copy of the last configuration that was accepted; a refused SetConfiguration does not
// show here.
RTCConfiguration PeerConnection::GetConfiguration() {
  return configuration_;
}

bool PeerConnection::SetConfiguration(const RTCConfiguration& configuration, RTCError* error) {
  PC_TRACE_SCOPE("PeerConnection::SetConfiguration");
  // Once a local description exists, the pool size may be repeated but not changed.
  if (session_->local_description() &&
      configuration.ice_candidate_pool_size != configuration_.ice_candidate_pool_size) {
    RTC_LOG(LS_ERROR) << "Can't change candidate pool size after calling SetLocalDescription.";
    return SetErrorType(RTCErrorType::INVALID_MODIFICATION, error);
  }
  // Everything but these five must stay as it was, the call id included.
  RTCConfiguration modified = configuration_;
  modified.servers = configuration.servers;
  modified.type = configuration.type;
  modified.ice_candidate_pool_size = configuration.ice_candidate_pool_size;
  modified.prune_turn_ports = configuration.prune_turn_ports;
  modified.ice_check_min_interval = configuration.ice_check_min_interval;
  // The copy holds the old values everywhere except in the five fields, so any difference left is
  // a forbidden one. A new server list alone compares equal and passes; a new call_id is missing
  // from the copy and is refused.
  if (configuration != modified) {
    RTC_LOG(LS_ERROR) << "Modifying the configuration in an unsupported way.";
    return SetErrorType(RTCErrorType::INVALID_MODIFICATION, error);
  }
  // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is refused, while 0
  // and 65535 pass.
  if (static_cast<unsigned>(configuration.ice_candidate_pool_size) > kMaxCandidatePoolSize)
    return SetErrorType(RTCErrorType::INVALID_RANGE, error);

  cricket::ServerAddresses stun_servers;
  std::vector<cricket::RelayServerConfig> turn_servers;
  // Parsed before the hop to the network thread, so a malformed server list leaves the allocator
  // untouched.
  RTCErrorType parse_error = ParseIceServers(configuration.servers, &stun_servers, &turn_servers);
  if (parse_error != RTCErrorType::NONE)
    return SetErrorType(parse_error, error);

  // The lambda may capture locals by reference because Invoke does not return until it has
  // finished.
  if (!factory_->network_thread()->Invoke<bool>(
          RTC_FROM_HERE_WITH_FUNCTION("SetConfiguration"), [&] {
            port_allocator_->set_candidate_filter(CandidateFilterFor(modified.type));
            return port_allocator_->SetConfiguration(stun_servers, turn_servers,
                                                     modified.ice_candidate_pool_size,
                                                     modified.prune_turn_ports);
          })) {
    RTC_LOG(LS_ERROR) << "Failed to apply configuration to PortAllocator.";
    return SetErrorType(RTCErrorType::INTERNAL_ERROR, error);
  }

  // These three affect how candidates are gathered, so a change asks for an ICE restart; a new
  // pool size or check interval alone does not. The comparison needs the old configuration_, which
  // is why that is overwritten only below.
  if (modified.servers != configuration_.servers || modified.type != configuration_.type ||
      modified.prune_turn_ports != configuration_.prune_turn_ports) {
    session_->SetNeedsIceRestartFlag();
  }
  if (modified.ice_check_min_interval != configuration_.ice_check_min_interval)
    session_->SetIceConfig(session_->ParseIceConfig(modified));
  configuration_ = modified;
  return SetErrorType(RTCErrorType::NONE, error);
}

bool PeerConnection::SetConfiguration(const RTCConfiguration& configuration) {
  return SetConfiguration(configuration, nullptr);
}

void PeerConnection::RegisterUMAObserver(MetricsObserverInterface* observer) {
  PC_TRACE_SCOPE("PeerConnection::RegisterUmaObserver");
  uma_observer_ = observer;
  if (session_) {
    session_->set_metrics_observer(observer);
    session_->transport_controller()->SetMetricsObserver(observer);
  }
  if (!observer)
    return;
  // One blocking hop both hands over the observer and reads the flags, since the allocator belongs
  // to the network thread.
  uint32_t flags = factory_->network_thread()->Invoke<uint32_t>(
      RTC_FROM_HERE_WITH_FUNCTION("RegisterUMAObserver"), [this, observer] {
        port_allocator_->set_metrics_observer(observer);
        return port_allocator_->flags();
      });
  // Counts one sample per registration of a non-null observer: 1 if the allocator has IPv6
  // enabled, otherwise 0.
  observer->IncrementEnumCounter(
      kEnumCounterAddressFamily,
      (flags & cricket::PORTALLOCATOR_ENABLE_IPV6) ? kAddressFamilyIPv6 : kAddressFamilyIPv4,
      kAddressFamilyBoundary);
}

RTCError PeerConnection::SetBitrate(const BitrateParameters& bitrate) {
  rtc::Thread* worker = factory_->worker_thread();
  // Off the worker thread the method calls itself there and waits; the second entry finds the
  // thread current and goes on. The reference to the parameters stays valid through the wait.
  if (!worker->IsCurrent()) {
    return worker->Invoke<RTCError>(RTC_FROM_HERE_WITH_FUNCTION("SetBitrate"),
                                    [this, &bitrate] { return SetBitrate(bitrate); });
  }
  RTCError error = CheckBitrateParameters(bitrate);
  if (!error.ok())
    return error;
  // The call is null after Close, or if none was supplied. Valid parameters then return OK without
  // any effect, while invalid ones are still refused above.
  if (call_) {
    Call::Config::BitrateConfigMask mask;
    mask.min_bitrate_bps = bitrate.min_bitrate_bps;
    // What the interface names the current bitrate is the start bitrate of the call's mask.
    mask.start_bitrate_bps = bitrate.current_bitrate_bps;
    mask.max_bitrate_bps = bitrate.max_bitrate_bps;
    call_->SetBitrateConfigMask(mask);
  }
  return RTCError::OK();
}

bool PeerConnection::StartRtcEventLog(int file_descriptor, int64_t max_size_bytes) {
  return factory_->worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("StartRtcEventLog"), [&] {
        // False when there is no log, as after Close.
        return event_log_ && event_log_->StartLogging(file_descriptor, max_size_bytes);
      });
}

void PeerConnection::StopRtcEventLog() {
  factory_->worker_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("StopRtcEventLog"), [this] {
    if (event_log_)
      event_log_->StopLogging();
  });
}

void PeerConnection::Close() {
  // Needs the session that Initialize creates. It is closed first because it was built with
  // pointers to the call and the event log, both released below.
  PC_TRACE_SCOPE("PeerConnection::Close");
  // The session turns the signalling state to closed and reports it.
  session_->Close();
  if (stats_)
    stats_->OnSessionClosed();
  factory_->network_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Close"),
                                            [this] { port_allocator_->DiscardCandidatePool(); });
  // Destroyed on the thread that uses it, so the release cannot overlap a SetBitrate running
  // there.
  factory_->worker_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Close"),
                                           [this] { call_.reset(); });
  // After the call, which logs to it.
  event_log_.reset();
}

cricket::VideoChannel* PeerConnection::GetVideoChannel() {
  // Null until Initialize has built the session.
  return session_ ? session_->video_channel() : nullptr;
}

void PeerConnection::SetAudioTargetBps(uint32_t ssrc, int32_t target_bps) {
  // Without a session the target is dropped, not kept for later.
  if (session_)
    session_->SetAudioTargetBps(ssrc, target_bps);
}

}  // namespace webrtc
