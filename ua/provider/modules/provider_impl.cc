/*
 * Puts a mostly blocking front over the media provider's threads. Create builds an instance on the
 * SignalingThread, and most public calls then run a matching Body function there, while audio
 * settings and audio data observers go to the WorkerThread. The constructor wires the signal
 * client, live signalling, observers and stats routine around one PCClientManager and one
 * InvokeContextManager, and posts the making of a certificate to the routine thread. Later
 * outcomes reach the ProviderEventListener. InitMediaProvider comes before Create, and Destroy is
 * the last call on an instance.
 */
#include "ua/provider/modules/provider_impl.h"

#include <string.h>

#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/live_signaling.h"
#include "ua/provider/modules/message_channel.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_client_observers.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/provider_flag.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/routine_thread_holder.h"
#include "ua/provider/modules/rtc_stats_routine.h"
#include "ua/provider/modules/rtp_extension_observer_sink.h"
#include "ua/provider/modules/rtp_frame_observer_manager.h"
#include "ua/provider/modules/rtp_packet_observer.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "ua/provider/modules/sync_event.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/output_mixer.h"
#include "webrtc/voice_engine/transmit_mixer.h"

// The function name is passed in rather than taken from the compiler, so AUDIO_SETTING can supply
// its stringised method name. rtc::Location keeps the pointer and not a copy, so pass a string
// literal.
#define PROVIDER_HERE(name) \
  rtc::Location(name, "ua/provider/modules/provider_impl")

// Shared by the provider and the task that makes the certificate, so that the task can store its
// result without touching the provider. The slot's mutex is needed because the task writes on the
// routine thread while Certificate() may read on another.
struct MediaProviderImpl::CertificateSlot {
  mutable rtc::Mutex mutex;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate RTC_GUARDED_BY(mutex);
};

namespace {

// Runs |body| on |thread|, blocking the caller, and returns its result.
template <class Result, class Body>
Result RunOn(rtc::Thread* thread, const rtc::Location& location, Body body) {
  // Invoke runs the body directly when the caller is already on that thread, so a listener
  // callback on the SignalingThread can call back into the provider without blocking itself. The
  // thread must exist: Create and Destroy test for that, the other methods rely on it.
  return thread->Invoke<Result>(location, std::move(body));
}

// Looked up at each call instead of being cached, since its lifetime belongs to SharedData. Create
// takes null to mean that the provider is not initialised.
rtc::Thread* SignalingThread() {
  return SharedData::Instance()->GetSignalingThread();
}

rtc::Thread* WorkerThread() {
  return SharedData::Instance()->GetWorkerThread();
}

// What a LeaveChannelSync call waits for. Each call has its own, so a late
// answer to an earlier call can neither release nor answer a later one.
struct LeaveSyncWait {
  rtc::Mutex mutex;
  // Set by the waiting caller when it stops waiting, not by the completion when it answers.
  bool done RTC_GUARDED_BY(mutex) = false;
  // Starting from the time-out code means that a wait that ends without an answer returns the
  // right value with no test of how the wait ended.
  int32_t result RTC_GUARDED_BY(mutex) = kLeaveSyncTimedOut;
  rtc::scoped_refptr<SyncEvent> event = new rtc::RefCountedObject<SyncEvent>();
};

}  // namespace

// Sets up the process-wide SharedData that supplies the threads and voice engine to every
// provider, and returns its status unchanged.
int InitMediaProvider(const webrtc::AudioConfig* audio_config,
                      ExternalCodecConfig* codec_config,
                      const GlobalConfigRecord* global_config) {
  RTC_LOG(LS_INFO) << "media provider init...";
  return SharedData::Instance()->Init(audio_config, codec_config,
                                      global_config);
}

// Destroy the providers first: their destructor still uses the signalling thread that SharedData
// supplies.
int UninitMediaProvider() {
  RTC_LOG(LS_INFO) << "media provider uninit...";
  return SharedData::Instance()->Uninit();
}

// Blocks until the constructor has run on the SignalingThread. Construction, the Body functions
// and destruction then share one thread and cannot overlap. The caller owns the result and gives
// it back through Destroy; null means that there was no thread to build it on.
MediaProviderImpl* Create(ProviderEventListener* listener,
                          const ClientDeviceInfo& device_info,
                          int signal_mode) {
  rtc::Thread* thread = SignalingThread();
  if (!thread) {
    RTC_LOG(LS_ERROR) << "create media provider instance failed: the media "
                         "provider is not initialized";
    return nullptr;
  }
  ClientDeviceInfo info = device_info;
  return RunOn<MediaProviderImpl*>(
      thread, PROVIDER_HERE("Create"), [listener, info, signal_mode] {
        RTC_LOG(LS_INFO) << "create media provider instance...";
        return new MediaProviderImpl(SharedData::Instance(), listener, info,
                                     signal_mode);
      });
}

void MediaProviderImpl::Destroy(MediaProviderImpl* provider) {
  rtc::Thread* thread = SignalingThread();
  if (!thread) {
    delete provider;
    return;
  }
  // The delete takes its turn on the SignalingThread, so no Body function is halfway through when
  // the members go, and the caller continues only after the destructor has finished. A null
  // provider does no harm, as delete accepts it.
  RunOn<void>(thread, PROVIDER_HERE("Destroy"), [provider] {
    RTC_LOG(LS_INFO) << "destroy media provider instance...";
    delete provider;
  });
}

MediaProviderImpl::MediaProviderImpl(SharedData* shared_data,
                                     ProviderEventListener* listener,
                                     const ClientDeviceInfo& device_info,
                                     int signal_mode)
    : listener_(listener),
      shared_data_(shared_data),
      certificate_slot_(std::make_shared<CertificateSlot>()) {
  RTC_LOG(LS_INFO) << "MediaProviderImpl::ctor";
  // Raised before the certificate task is posted at the end of the constructor, because that task
  // generates nothing when it reads false.
  SetProviderFlag(true);
  // A provider made after an earlier one was destroyed on this thread.
  shared_data_->GetSignalingThread()->SetOwnerDestroyed(false);
  // These two come first because the objects built below take references to them: peer connection
  // clients and pending invokes are looked up in one place, whichever object handles an event.
  pc_client_manager_ = new rtc::RefCountedObject<PCClientManager>();
  invoke_context_manager_ = new rtc::RefCountedObject<InvokeContextManager>();
  leave_sync_event_ = new rtc::RefCountedObject<SyncEvent>();
  // The signal client and live signalling receive only a raw pointer to the notifier, and the
  // signal client is then registered with it as an observer. The notifier therefore has to exist
  // before them and stay for as long as they use it.
  stream_changed_notifier_ = std::make_shared<StreamChangedNotifier>();
  signal_client_ = new rtc::RefCountedObject<SignalClient>(
      listener_, pc_client_manager_, invoke_context_manager_,
      stream_changed_notifier_.get(), device_info, signal_mode);
  live_signaling_ = std::make_shared<LiveSignaling>(
      listener_, pc_client_manager_, invoke_context_manager_,
      stream_changed_notifier_.get());
  stream_changed_notifier_->AddObserver(signal_client_);
  rtc::Thread* signaling = shared_data_->GetSignalingThread();
  // Takes the safety flag along with the signalling thread, so that work posted there can be
  // dropped once the provider is gone. The frame manager and the extension sink get the same flag
  // for the same reason.
  rtp_packet_observer_ = new rtc::RefCountedObject<RtpPacketObserver>(
      pc_client_manager_, listener_, signaling, safety_.flag());
  stream_changed_notifier_->AddObserver(rtp_packet_observer_);
  // The track lookup captures the raw provider pointer, so it may run only while the provider
  // lives. It can be called from any thread, as GetVideoTrack moves to the SignalingThread by
  // itself and blocks until it has the track.
  rtp_frame_observer_manager_ = new rtc::RefCountedObject<RtpFrameObserverManager>(
      pc_client_manager_, [this](const StreamTrackTuple& tuple) { return GetVideoTrack(tuple); },
      listener_, signaling, /*worker=*/nullptr,  // the provider's worker, looked up at each change
      safety_.flag());
  stream_changed_notifier_->AddObserver(rtp_frame_observer_manager_);
  rtp_extension_sink_ = new rtc::RefCountedObject<RtpExtensionObserverSink>(
      listener_, signaling, safety_.flag());
  // WebRTC gets a bare pointer here and no reference. The destructor therefore has to take it back
  // before rtp_extension_sink_ releases the sink.
  webrtc::SetRtpPacketObserver(rtp_extension_sink_.get());
  pc_event_listener_ = new rtc::RefCountedObject<PCEventListener>(
      listener_, invoke_context_manager_, signal_client_);
  create_sdp_listener_ = new rtc::RefCountedObject<CreateSdpListener>(
      listener_, invoke_context_manager_, signal_client_, live_signaling_);
  message_channel_ = std::make_shared<MessageChannel>(signal_client_);
  // Shared with the stats routine below, which runs on another thread. The destructor sets it to
  // tell the routine that the provider is ending.
  stats_stop_event_ = new rtc::RefCountedObject<SyncEvent>();
  stats_call_id_list_ = new rtc::RefCountedObject<StatsCallIdList>();
  RoutineThreadHolder* routine = shared_data_->GetRoutineThread();
  // Only the lowest bit of the mode turns statistics off: modes 0 and 2 give 0 here and the
  // routine is posted, modes 1 and 3 give 1 and no periodic reports are collected.
  if ((webrtc::KivGlobalConfig::GetLowPerformanceMode() & 1) == 0) {
    // The routine is given the objects it works on, not the provider, so a run already under way
    // does not reach into a provider being destroyed. The listener is the exception in that it is
    // a plain pointer.
    routine->PostRepeatingTask(
        PROVIDER_HERE("MediaProviderImpl"),
        std::make_shared<RTCStatsRoutine>(stats_call_id_list_,
                                          pc_client_manager_, stats_stop_event_,
                                          listener_),
        RTCStatsRoutine::kIntervalMs);
  }
  // Weak: a task still queued when the provider is gone generates nothing.
  std::weak_ptr<CertificateSlot> slot = certificate_slot_;
  // Making the key on the routine thread keeps Create from waiting for it. The price is that the
  // provider is usable before it has a certificate.
  routine->GetThread()->PostTask(PROVIDER_HERE("MediaProviderImpl"), [slot] {
    // The flag is read and its lock released before the key is made: the
    // generation takes long, and a provider being made or destroyed on
    // another thread waits for the flag's lock. The slot stays alive through
    // `target` whatever happens to the provider meanwhile.
    bool provider_exists;
    {
      ProviderFlagLock lock;
      provider_exists = lock.flag();
    }
    RTC_LOG(LS_INFO)
        << "MediaProviderImpl::GenerateCertificate---provider_flag_static="
        << (provider_exists ? 1 : 0);
    // Both tests are needed. If this provider was destroyed and another created before the task
    // ran, the flag reads true again, but this provider's slot has expired and no key is made for
    // it.
    std::shared_ptr<CertificateSlot> target = slot.lock();
    if (!provider_exists || !target)
      return;
    // No expiry time is asked for, so the generator's default validity applies.
    rtc::scoped_refptr<rtc::RTCCertificate> certificate =
        rtc::RTCCertificateGenerator::GenerateCertificate(
            DtlsIdentityKeyParams(), std::nullopt);
    // Taken only for the store, after the slow part is over, so a reader in Certificate() waits
    // for a pointer assignment and not for a key.
    rtc::MutexLock guard(&target->mutex);
    target->certificate = certificate;
  });
}

// The order of the steps counts. Sources of new work are cut off first, then the signalling
// session ends, and the peer connection clients go last because the packet observer is still
// attached to their senders and receivers until DetachAll.
MediaProviderImpl::~MediaProviderImpl() {
  RTC_LOG(LS_INFO) << "MediaProviderImpl::~dtor";
  // Lowered at once, so a certificate task that has not yet read the flag gives up before making a
  // key.
  SetProviderFlag(false);
  // Once this returns no receive path is inside the sink.
  webrtc::SetRtpPacketObserver(nullptr);
  stats_stop_event_->Set();
  shared_data_->GetSignalingThread()->SetOwnerDestroyed(true);
  // The session's threads end here: other holders of the signal client may
  // keep it after this, and its last reference may go on any thread.
  signal_client_->CloseSession();
  // This clears the provider's own pointer, which OnCollectStats tests. The objects built in the
  // constructor hold copies of their own and are not changed by it.
  listener_ = nullptr;
  // Its observers come off the senders and receivers while their channels
  // still stand.
  rtp_packet_observer_->DetachAll();
  // Done explicitly because the manager is reference-counted and shared with the signal client and
  // the observers: dropping the provider's reference alone might leave the clients in place.
  pc_client_manager_->ClearPCClients();
}

// Does not wait for the certificate task. A null result means that nothing has been stored yet or
// that generation failed, so callers have to test it. The copy holds its own reference and stays
// valid after the provider is gone.
rtc::scoped_refptr<rtc::RTCCertificate> MediaProviderImpl::Certificate()
    const {
  rtc::MutexLock guard(&certificate_slot_->mutex);
  return certificate_slot_->certificate;
}

// The caller shares ownership, so the channel can outlive the provider. The session of the signal
// client it was built on does not, as the destructor closes it.
std::shared_ptr<MessageChannel> MediaProviderImpl::GetMessageChannel() {
  return message_channel_;
}

// This is the pattern for the requests below: copy the arguments, run the Body function on the
// SignalingThread and return its code. That code covers only the start of the request; the outcome
// comes later through the listener with the same invoke_id.
int MediaProviderImpl::Gslb(const AuthInfo& auth,
                            const std::string& invoke_id) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Gslb"),
                    [this, auth, invoke_id] { return GslbBody(auth, invoke_id); });
}

int MediaProviderImpl::StsUpdate(const AuthInfo& auth,
                                 const std::string& invoke_id,
                                 bool request_vesk,
                                 bool request_brix) {
  StsUpdateFlags flags;
  flags.veskToken = request_vesk;
  flags.brixToken = request_brix;
  // Posted: the caller does not wait for the request. A refresh still queued
  // when the provider is destroyed (on this thread) is dropped.
  SignalingThread()->PostTask(
      PROVIDER_HERE("StsUpdate"),
      rtc::SafeTask(safety_.flag(), [this, auth, invoke_id, flags] {
        StsUpdateBody(auth, invoke_id, flags);
      }));
  // Zero says only that the refresh was queued. Whatever happens to it afterwards is for
  // OnStsUpdateResult to report.
  return 0;
}

int MediaProviderImpl::JoinChannel(const std::string& invoke_id,
                                   const JoinConfig& config) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("JoinChannel"),
                    [this, invoke_id, config] {
                      return JoinChannelBody(invoke_id, config);
                    });
}

int MediaProviderImpl::JoinChannelDirect(const std::string& invoke_id,
                                         const JoinDirectInfo& info) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("JoinChannelDirect"),
                    [this, invoke_id, info] {
                      return JoinChannelDirectBody(invoke_id, info);
                    });
}

int MediaProviderImpl::LeaveChannel(const std::string& invoke_id) {
  // Runs on the caller's thread, before the hop to the SignalingThread. The ring buffer is the
  // process-wide one that SendMediaExtensionMsg writes to, not one per provider, so this also
  // affects messages sent through another instance.
  MediaExtensionRingBuffer::Instance()->ReadToEnd();
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("LeaveChannel"),
                    [this, invoke_id] { return LeaveChannelBody(invoke_id); });
}

// The time-out is handed to the Body function. This method itself blocks only until that function
// returns, unlike LeaveChannelSync.
int MediaProviderImpl::LeaveChannel(const std::string& invoke_id,
                                    int64_t timeout_ms) {
  MediaExtensionRingBuffer::Instance()->ReadToEnd();
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("LeaveChannel"),
                    [this, invoke_id, timeout_ms] {
                      return LeaveChannelWithTimeoutBody(invoke_id, timeout_ms);
                    });
}

// Works in two stages: the leave is started on the SignalingThread, then the caller waits on its
// own thread for the completion. The wait stays outside RunOn so that the SignalingThread remains
// free to handle the answer, and for the same reason a non-zero time-out should not be used from
// that thread.
int MediaProviderImpl::LeaveChannelSync(int64_t timeout_ms) {
  MediaExtensionRingBuffer::Instance()->ReadToEnd();
  // A zero time-out means no waiting at all: no completion is passed, and the code returned is
  // that of starting the leave, not the server's answer.
  if (timeout_ms == 0) {
    return RunOn<int>(SignalingThread(), PROVIDER_HERE("LeaveChannelSync"),
                      [this] { return LeaveChannelSyncBody(nullptr); });
  }
  auto wait = std::make_shared<LeaveSyncWait>();
  // The completion keeps the wait alive until it has run or been dropped.
  std::function<void(int32_t)> completion = [wait](int32_t result) {
    rtc::MutexLock lock(&wait->mutex);
    if (wait->done)
      return;  // the caller gave up waiting
    // The result is stored before the event is set, so a caller woken by the event finds it in
    // place.
    wait->result = result;
    wait->event->Set();
  };
  const int refusal =
      RunOn<int>(SignalingThread(), PROVIDER_HERE("LeaveChannelSync"),
                 [this, completion] { return LeaveChannelSyncBody(completion); });
  // A non-zero code means that the leave was not started. Waiting would only use up the time-out,
  // so the code is returned at once.
  if (refusal != 0)
    return refusal;
  // The conversion to unsigned turns a negative time-out into a huge one, -1 becoming the largest
  // unsigned long, so callers pass positive values.
  wait->event->Wait(static_cast<unsigned long>(timeout_ms));  // NOLINT
  // The result is read under the lock and not judged by how the wait ended, so an answer that
  // arrives just after the time-out but before this line is still returned.
  rtc::MutexLock lock(&wait->mutex);
  // Closes the wait to late answers. With a time-out of 500 and an answer after 700, the caller
  // returns kLeaveSyncTimedOut at 500; the completion later sees done and changes nothing.
  wait->done = true;
  return wait->result;
}

int MediaProviderImpl::Publish(
    const std::string& invoke_id,
    const PublishConfig& config,
    const std::map<std::string, uint16_t>& track_types) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Publish"),
                    [this, invoke_id, config, track_types] {
                      return PublishBody(invoke_id, config, track_types);
                    });
}

int MediaProviderImpl::Republish(const std::string& invoke_id,
                                 const PublishConfig& config) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Republish"),
                    [this, invoke_id, config] {
                      return RepublishBody(invoke_id, config);
                    });
}

int MediaProviderImpl::Unpublish(const std::string& invoke_id) {
  MediaExtensionRingBuffer::Instance()->ReadToEnd();
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Unpublish"),
                    [this, invoke_id] { return UnpublishBody(invoke_id); });
}

// Takes the call id of the remote publisher. Resubscribe and Unsubscribe take the call id of the
// local subscription instead, and as both are plain strings a mix-up compiles.
int MediaProviderImpl::Subscribe(const std::string& invoke_id,
                                 const std::string& remote_pub_call_id,
                                 const SubscribeConfig& config) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Subscribe"),
                    [this, invoke_id, remote_pub_call_id, config] {
                      return SubscribeBody(invoke_id, remote_pub_call_id,
                                           config);
                    });
}

int MediaProviderImpl::Resubscribe(const std::string& invoke_id,
                                   const std::string& local_sub_call_id,
                                   const SubscribeConfig& config) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Resubscribe"),
                    [this, invoke_id, local_sub_call_id, config] {
                      return ResubscribeBody(invoke_id, local_sub_call_id,
                                             config);
                    });
}

int MediaProviderImpl::Unsubscribe(const std::string& invoke_id,
                                   const std::string& local_sub_call_id) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("Unsubscribe"),
                    [this, invoke_id, local_sub_call_id] {
                      return UnsubscribeBody(invoke_id, local_sub_call_id);
                    });
}

int MediaProviderImpl::Reserved() {
  return 0;
}

int MediaProviderImpl::UpdateRole(const std::string& invoke_id,
                                  int client_role) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("UpdateRole"),
                    [this, invoke_id, client_role] {
                      return UpdateRoleBody(invoke_id, client_role);
                    });
}

// The local and remote versions share one Body function. True selects the local side, where the id
// is that of a publish call; false selects the remote side, where it is that of a subscribe call.
bool MediaProviderImpl::IsLocalMediaEnabled(const std::string& pub_call_id,
                                            const std::string& track_label) {
  return RunOn<bool>(SignalingThread(), PROVIDER_HERE("IsLocalMediaEnabled"),
                     [this, pub_call_id, track_label] {
                       return IsMediaEnabledBody(true, pub_call_id,
                                                 track_label);
                     });
}

int MediaProviderImpl::SetLocalMediaEnabled(const std::string& pub_call_id,
                                            const std::string& track_label,
                                            int enable) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("SetLocalMediaEnabled"),
                    [this, pub_call_id, track_label, enable] {
                      return SetMediaEnabledBody(true, pub_call_id,
                                                 track_label, enable);
                    });
}

bool MediaProviderImpl::IsRemoteMediaEnabled(const std::string& sub_call_id,
                                             const std::string& track_label) {
  return RunOn<bool>(SignalingThread(), PROVIDER_HERE("IsRemoteMediaEnabled"),
                     [this, sub_call_id, track_label] {
                       return IsMediaEnabledBody(false, sub_call_id,
                                                 track_label);
                     });
}

int MediaProviderImpl::SetRemoteMediaEnabled(const std::string& sub_call_id,
                                             const std::string& track_label,
                                             int enable) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("SetRemoteMediaEnabled"),
                    [this, sub_call_id, track_label, enable] {
                      return SetMediaEnabledBody(false, sub_call_id,
                                                 track_label, enable);
                    });
}

// Empties the list that the stats routine was given at construction. The routine itself stays
// scheduled.
void MediaProviderImpl::ClearStatsList() {
  RunOn<void>(SignalingThread(), PROVIDER_HERE("ClearStatsList"),
              [this] { stats_call_id_list_->Clear(); });
}

int MediaProviderImpl::StartLiveStreaming(const std::string& invoke_id,
                                          const std::string& pull_stream,
                                          const std::string& mode) {
  // The texts are borrowed: the caller waits until the body has run.
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("StartLiveStreaming"),
                    [this, &invoke_id, &pull_stream, &mode] {
                      return StartLiveStreamingBody(invoke_id, pull_stream,
                                                    mode);
                    });
}

int MediaProviderImpl::StopLiveStreaming() {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("StopLiveStreaming"),
                    [this] { return StopLiveStreamingBody(); });
}

// Needs no thread change: the message is packed into a record on the caller's thread and written
// to the process-wide ring buffer.
int MediaProviderImpl::SendMediaExtensionMsg(const uint8_t* payload,
                                             uint32_t length,
                                             int repeat_count) {
  // The limit is the size of the record's fixed array, which keeps the copy below inside it. A
  // message of exactly that size is accepted; a longer one is refused whole, not cut.
  if (length > sizeof(MediaExtensionRecord::data))
    return -2;
  // Zeroed first, so the bytes after a short payload are 0 rather than stack contents. With a null
  // payload and a length of 8, the record carries eight zero bytes.
  MediaExtensionRecord record = {};
  if (payload && length > 0)
    memcpy(record.data, payload, length);
  record.length = length;
  // Pass no negative count: the conversion wraps, and -1 would be stored as 4294967295.
  record.repeat_count = static_cast<uint32_t>(repeat_count);
  return MediaExtensionRingBuffer::Instance()->Write(&record);
}

std::vector<std::string> MediaProviderImpl::GetTurnServerAddress() {
  return RunOn<std::vector<std::string>>(
      SignalingThread(), PROVIDER_HERE("GetTurnServerAddress"), [this] {
        RTC_LOG(LS_INFO) << "get turn server address";
        std::shared_ptr<TurnServerInfo> info = signal_client_->join_info();
        // An empty list can mean that there is no join information yet or that it names no
        // servers; callers cannot tell the two apart.
        return info ? info->servers : std::vector<std::string>();
      });
}

// This and the two methods below use audio_map_mutex_ instead of the SignalingThread, so they do
// not wait for signalling work. RemoveRemoteCallid leaves this value alone, so it may still name
// the SSRC of a removed call.
uint32_t MediaProviderImpl::GetLastRemoteSsrc() {
  rtc::MutexLock lock(&audio_map_mutex_);
  return last_remote_audio_ssrc_;
}

std::string MediaProviderImpl::GetRemoteCallIdBySsrc(uint32_t ssrc) {
  rtc::MutexLock lock(&audio_map_mutex_);
  // An SSRC that is not in the map gives an empty string, not an error.
  auto it = remote_ssrc_map_.find(ssrc);
  return it == remote_ssrc_map_.end() ? std::string() : it->second;
}

// Two maps mirror each other, call id to SSRC and SSRC to call id, and both are changed under one
// lock so that readers do not see them half updated. An unknown call id is ignored, so removing
// twice is harmless.
void MediaProviderImpl::RemoveRemoteCallid(const std::string& remote_call_id) {
  rtc::MutexLock lock(&audio_map_mutex_);
  auto call = remote_call_map_.find(remote_call_id);
  if (call == remote_call_map_.end())
    return;
  // Copied because the erase below invalidates the iterator, and the SSRC is still needed for the
  // log line.
  const uint32_t ssrc = call->second;
  auto entry = remote_ssrc_map_.find(ssrc);
  if (entry == remote_ssrc_map_.end())
    return;
  // For example, if calls A and B were both recorded with SSRC 100, B last, the SSRC map holds 100
  // for B. Removing A erases only A's own entry, and a lookup of 100 still finds B.
  remote_call_map_.erase(call);
  // The SSRC may have been recorded for another call since: that call keeps
  // its entry.
  if (entry->second != remote_call_id)
    return;
  remote_ssrc_map_.erase(entry);
  RTC_LOG(LS_INFO) << "[audio] RemoveRemoteCallid:: erase remote_ssrc = "
                   << ssrc << ", callid = " << remote_call_id;
}

// The audio settings reach the voice engine's mixers on the WorkerThread;
// while there is none, they say that nothing took them.
#define AUDIO_SETTING(name, signature, text, action)                        \
  void MediaProviderImpl::name signature {                                   \
    RunOn<void>(WorkerThread(), PROVIDER_HERE(#name), [=] {                  \
      webrtc::VoEBase* base = SharedData::Instance()->GetVoiceEngineBase();  \
      if (!base) {                                                           \
        RTC_LOG(LS_WARNING) << "[audio] " #name " " << text                  \
                            << ": no initialised voice engine";    \
        return;                                                              \
      }                                                                      \
      RTC_LOG(LS_INFO) << "[audio] " #name " " << text;                      \
      action;                                                                \
    });                                                                      \
  }

// Each use expands to a method that blocks until the WorkerThread has run the action, in which
// base is the engine found by the macro. Nothing is remembered: a setting made while there is no
// engine has to be made again later. Here the value of on goes only into the log, and either value
// leads to the same ReinitAec call.
AUDIO_SETTING(SetSpeakerStatus, (bool on), "SetSpeakerStatus = " << (on ? 1 : 0),
              base->ReinitAec())
AUDIO_SETTING(SetRecordingVolume, (int volume), "volume = " << volume,
              base->transmit_mixer()->SetRecordingVolumePercent(volume))
AUDIO_SETTING(SetPlayoutVolume, (int volume), "volume = " << volume,
              base->output_mixer()->SetPlayoutVolumePercent(volume))
AUDIO_SETTING(SetAudioEffectReverbMode, (int mode), "mode = " << mode,
              base->transmit_mixer()->SetAudioEffectReverbMode(mode))
AUDIO_SETTING(SetAudioEffectReverbParamType,
              (int type, float value),
              "type = " << type << ", value = " << value,
              base->transmit_mixer()->SetAudioEffectReverbParamType(type, value))
AUDIO_SETTING(SetAudioEffectVoiceChangerMode, (int mode), "mode = " << mode,
              base->transmit_mixer()->SetVoiceChangerPreMode(mode))
AUDIO_SETTING(SetPitchValue, (double pitch), "pitch = " << pitch,
              base->transmit_mixer()->SetPitchValue(pitch))

// The new modes reach the voice engine when it builds its codec lists and
// applies its options again, on the WorkerThread where it runs.
void MediaProviderImpl::SetAudioProfile(int engine_mode, int scene_mode) {
  RunOn<void>(WorkerThread(), PROVIDER_HERE("SetAudioProfile"),
              [engine_mode, scene_mode] {
                SharedData* data = SharedData::Instance();
                // Stored before the engine is looked up, so modes chosen early are kept for an
                // engine made later, unlike the settings above. It also has to precede
                // Reinitialize, which is what makes a running engine pick them up.
                data->AuidoConfiguration(engine_mode, scene_mode);
                cricket::WebRtcVoiceEngine* engine = data->GetVoiceEngine();
                if (!engine) {
                  RTC_LOG(LS_WARNING)
                      << "[audio] SetAudioProfile: no initialised voice engine (no peer "
                         "connection factory, or its voice engine did not initialise); the "
                         "modes apply when one is made";
                  return;
                }
                engine->Reinitialize();
              });
}

// Shares its Body function with the frame rate version below. The closing 0 and false stand for no
// frame rate given, where the other passes its value and true.
int MediaProviderImpl::SetMaxBitrateBps(const std::string& stream_label,
                                        const std::string& track_label,
                                        int max_bitrate_bps) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("SetMaxBitrateBps"),
                    [this, stream_label, track_label, max_bitrate_bps] {
                      return SetMaxBitrateBody(stream_label, track_label,
                                               max_bitrate_bps, 0, false);
                    });
}

bool MediaProviderImpl::SetMaxBitrateBpsandMaxFramerate(
    const std::string& stream_label,
    const std::string& track_label,
    int max_bitrate_bps,
    int max_framerate) {
  const int code = RunOn<int>(
      SignalingThread(), PROVIDER_HERE("SetMaxBitrateBpsandMaxFramerate"),
      [this, stream_label, track_label, max_bitrate_bps, max_framerate] {
        return SetMaxBitrateBody(stream_label, track_label, max_bitrate_bps,
                                 max_framerate, true);
      });
  // Code 0 becomes false and any other value true, negative ones included. SetMaxBitrateBps
  // returns the same Body function's code as it is.
  return code != 0;
}

bool MediaProviderImpl::IsDownlinkSimulcastCamera(
    const std::string& sub_call_id) {
  return RunOn<bool>(SignalingThread(),
                     PROVIDER_HERE("IsDownlinkSimulcastCamera"),
                     [this, sub_call_id] {
                       return IsDownlinkSimulcastCameraBody(sub_call_id);
                     });
}

// Asks the manager to close the connections but does not clear its clients, which the destructor
// does with ClearPCClients.
void MediaProviderImpl::ClosePeerConnections() {
  RunOn<void>(SignalingThread(), PROVIDER_HERE("ClosePeerConnections"),
              [this] {
                if (!pc_client_manager_)
                  return;
                RTC_LOG(LS_INFO) << "ClosePeerConnections";
                pc_client_manager_->CloseAllPeerConnections();
              });
}

// Despite the name, the answer is the signal client's connection information. It is returned by
// value, so it is a snapshot that does not follow later changes.
QuorixConnectInfo MediaProviderImpl::GetEngineStats() {
  return RunOn<QuorixConnectInfo>(SignalingThread(),
                                  PROVIDER_HERE("GetEngineStats"), [this] {
                                    RTC_LOG(LS_INFO) << "Get Engine Stats";
                                    return signal_client_->GetConnectInfo();
                                  });
}

// Forwards on the calling thread with no hop to the SignalingThread. Once the destructor has
// cleared listener_, reports are dropped with a log line.
void MediaProviderImpl::OnCollectStats(
    const std::string& call_id,
    const std::vector<CollectedStatsReport>* reports) {
  if (!listener_) {
    RTC_LOG(LS_INFO) << "release it ";
    return;
  }
  listener_->OnCollectStats(call_id, reports);
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> MediaProviderImpl::GetVideoTrack(
    const StreamTrackTuple& tuple) {
  return RunOn<rtc::scoped_refptr<webrtc::VideoTrackInterface>>(
      SignalingThread(), PROVIDER_HERE("GetVideoTrack"), [this, tuple] {
        // The client is a raw pointer, so it is used only inside this body: clients are cleared on
        // this same thread and cannot vanish between the lookup and the use. The returned track is
        // reference-counted and may be kept longer.
        PCClient* client = pc_client_manager_->FindPCClient(tuple.call_id);
        if (!client) {
          RTC_LOG(LS_WARNING) << "it's not found pc client by call_id, call_id:"
                              << tuple.call_id;
          // The type is spelled out because the lambda's return type is deduced and both returns
          // must agree; a bare nullptr would not compile.
          return rtc::scoped_refptr<webrtc::VideoTrackInterface>();
        }
        return client->GetVideoTrack(tuple.stream_label, tuple.track_label);
      });
}

uint32_t MediaProviderImpl::GetSsrcByStreamTrackTuple(
    const StreamTrackTuple& tuple) {
  return RunOn<uint32_t>(SignalingThread(),
                         PROVIDER_HERE("GetSsrcByStreamTrackTuple"),
                         [this, tuple] {
                           return GetSsrcByStreamTrackTupleBody(tuple);
                         });
}

// In spite of the name, neither the call id nor the SSRC is returned separately; the caller gets
// the Body function's single int.
int MediaProviderImpl::GetRemoteCallidAndSsrc(const StreamTrackTuple& tuple) {
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("GetRemoteCallidAndSsrc"),
                    [this, tuple] { return GetRemoteCallidAndSsrcBody(tuple); });
}

int MediaProviderImpl::GetCallIdBySsrc(uint32_t ssrc, std::string* call_id) {
  // Zero is treated as no SSRC and refused before the thread hop, leaving *call_id untouched. For
  // other values the raw call_id pointer can cross threads because RunOn blocks until the body has
  // finished with it.
  if (ssrc == 0) {
    RTC_LOG(LS_WARNING) << "GetCallIdBySsrc" << " ssrc = 0";
    return -1;
  }
  return RunOn<int>(SignalingThread(), PROVIDER_HERE("GetCallIdBySsrc"),
                    [this, ssrc, call_id] {
                      return GetCallIdBySsrcBody(ssrc, call_id);
                    });
}

// Works on the process-wide voice engine and uses nothing of this instance. Destroying the
// provider does not unregister the observer, so keep it alive until UnRegistSubAudioDataObserver
// has been called with the same type.
int MediaProviderImpl::RegistSubAudioDataObserver(int type, AudioDeviceDataObserver* observer) {
  return RunOn<int>(WorkerThread(), PROVIDER_HERE("RegistSubAudioDataObserver"), [type, observer] {
    webrtc::VoEBase* base = SharedData::Instance()->GetVoiceEngineBase();
    if (!base) {
      RTC_LOG(LS_WARNING) << "[audio] RegistSubAudioDataObserver " << type
                          << ": no initialised voice engine";
      return -1;
    }
    // The mixer treats a null observer as a fatal fault.
    if (!observer) {
      RTC_LOG(LS_ERROR) << "[audio] RegistSubAudioDataObserver " << type << ": no observer";
      return -1;
    }
    return base->output_mixer()->RegistDataOberver(type, observer);
  });
}

// The type alone says which registration to remove. The call blocks until the WorkerThread has
// done it, and gives -1 when there is no voice engine.
int MediaProviderImpl::UnRegistSubAudioDataObserver(int type) {
  return RunOn<int>(WorkerThread(), PROVIDER_HERE("UnRegistSubAudioDataObserver"), [type] {
    webrtc::VoEBase* base = SharedData::Instance()->GetVoiceEngineBase();
    if (!base) {
      RTC_LOG(LS_WARNING) << "[audio] UnRegistSubAudioDataObserver " << type
                          << ": no initialised voice engine";
      return -1;
    }
    RTC_LOG(LS_INFO) << "[audio] UnRegistSubAudioDataObserver " << type;
    return base->output_mixer()->UnRegistDataOberver(type);
  });
}

// This and the three functions below accept a null provider, so a caller need not test for one;
// here null gives 0, the value GetCallIdBySsrc treats as no SSRC. A pointer to a destroyed
// provider is not detected.
uint32_t ProviderGetSsrcByStreamTrackTuple(MediaProviderImpl* provider,
                                           const StreamTrackTuple& tuple) {
  return provider ? provider->GetSsrcByStreamTrackTuple(tuple) : 0;
}

int ProviderGetRemoteCallidAndSsrc(MediaProviderImpl* provider,
                                   const StreamTrackTuple& tuple) {
  return provider ? provider->GetRemoteCallidAndSsrc(tuple) : 0;
}

void ProviderRemoveRemoteCallid(MediaProviderImpl* provider,
                                const std::string& remote_call_id) {
  if (provider)
    provider->RemoveRemoteCallid(remote_call_id);
}

int ProviderGetCallIdBySsrc(MediaProviderImpl* provider,
                            uint32_t ssrc,
                            std::string* call_id) {
  // Testing the SSRC here as well returns -1 for zero without the warning that GetCallIdBySsrc
  // would log. *call_id keeps its old value, so check the code before using it.
  if (!provider || ssrc == 0)
    return -1;
  return provider->GetCallIdBySsrc(ssrc, call_id);
}
