/*
 * Builds a voice channel around its RTP/RTCP module and coding module, links it to the engine, and
 * carries its RTP/RTCP settings and congestion-control hookup. The order of use is construction,
 * SetEngineInformation, Init, then settings and traffic, then Terminate before destruction. The
 * constructor gives the RTP/RTCP module fixed pointers to forwarders owned by the channel; later
 * calls change only what a forwarder points at, so the module is never rebuilt. Settings for
 * outgoing packets go to that module, and those for incoming packets to the header parser, the
 * receive statistics or the coding module. State that several threads touch sits behind small
 * per-topic locks or in atomics.
 */
#include "webrtc/voice_engine/channel.h"

#include <string.h>
#include <strings.h>

#include <utility>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"
#include "webrtc/voice_engine/output_mixer.h"

namespace webrtc {
namespace voe {
namespace {

// Length of the window over which the limiter handed to the RTP/RTCP module measures
// retransmissions, in milliseconds.
constexpr int64_t kMaxRetransmissionWindowMs = 1000;
// How many sent packets the RTP/RTCP module keeps for resending while send-side congestion control
// is attached.
constexpr uint16_t kSendSideStoredPackets = 600;

}  // namespace

int32_t Channel::CreateChannel(Channel*& channel, int32_t channel_id, uint32_t instance_id,
                               const ChannelConfig& config) {
  // The trace id packs the instance into the upper bits and the channel into the lower 16:
  // instance 1, channel 3 gives 65536 + 3 = 65539.
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((instance_id << 16) + channel_id),
             "Channel::CreateChannel(channelId=%d, instanceId=%d)", channel_id, instance_id);
  channel = new Channel(channel_id, instance_id, config);
  return 0;
}

// C++ initialises members in the order the class declares them, whatever the order of this list.
// Several entries rely on that: the receiver takes the payload registry, the output file ids
// derive from the input one, and the RED sender loads through h5_compatible_, which may point at
// the channel's own copy. Moving those declarations in the class would read members before they
// are set. For instance 1, channel 2 the three file ids are 66562, 66563 and 66564.
Channel::Channel(int32_t channel_id, uint32_t instance_id, const ChannelConfig& config)
    : channel_id_(channel_id),
      instance_id_(instance_id),
      event_log_proxy_(new ChannelEventLogForwarder()),
      rtcp_rtt_stats_proxy_(new ChannelRttStatsForwarder()),
      rtp_header_parser_(RtpHeaderParser::Create()),
      rtp_payload_registry_(new RTPPayloadRegistry()),
      rtp_receive_statistics_(RtpReceiveStatistics::Create(Clock::GetRealTimeClock())),
      rtp_receiver_(RtpReceiverImpl::CreateAudioReceiver(Clock::GetRealTimeClock(), this, this,
                                                         rtp_payload_registry_.get())),
      input_file_player_id_(static_cast<int>((instance_id << 16) + channel_id + 1024)),
      output_file_player_id_(input_file_player_id_ + 1),
      output_file_recorder_id_(input_file_player_id_ + 2),
      ntp_estimator_(Clock::GetRealTimeClock()),
      rtcp_observer_(new ChannelRtcpObserver(
          field_trial::FindFullName("UseTwccPlrForAna") == "Enabled",
          [this](float fraction) { OnUplinkPacketLossRate(fraction); })),
      associate_send_channel_(nullptr),
      pacing_enabled_(config.enable_voice_pacing),
      feedback_observer_proxy_(new ChannelFeedbackForwarder()),
      seq_num_allocator_proxy_(new ChannelSequenceNumberForwarder()),
      rtp_packet_sender_proxy_(new ChannelPacketSenderForwarder()),
      retransmission_rate_limiter_(
          new RateLimiter(Clock::GetRealTimeClock(), kMaxRetransmissionWindowMs)),
      decoder_factory_(config.acm_config.decoder_factory),
      use_twcc_plr_for_ana_(field_trial::FindFullName("UseTwccPlrForAna") == "Enabled"),
      h5_compatible_at_construction_(GetH5CompatibleFlag()),
      h5_compatible_(config.h5_compatible ? config.h5_compatible
                                          : &h5_compatible_at_construction_),
      // The redundancy distances follow the process's RED-with-NACK switch as
      // it stands now; without a RED level source every frame goes alone.
      audio_red_sender_(new OrvaneAudioRedImpl(h5_compatible_->load(),
                                               KivGlobalConfig::enable_audio_25k_3red_nack.load(),
                                               config.red_level, nullptr)),
      audio_red_receiver_(new AudioRedReceiver()),
      received_packet_tracker_(new ReceivedPacketTracker()) {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "Channel::Channel() - ctor");
  // A copy, because the caller's configuration is const and the id and the muted-state setting are
  // particular to this channel.
  AcmConfig acm_config(config.acm_config);
  acm_config.id = static_cast<int32_t>((instance_id << 16) + channel_id);
  acm_config.neteq_config.enable_muted_state = true;
  // A factory in the configuration takes the place of the built-in coding module; either way the
  // adjusted copy is what it is built from.
  audio_coding_ = config.audio_coding_factory ? config.audio_coding_factory(acm_config)
                                              : CreateBuiltinChannelAudioCoding(acm_config);

  // What is set below is mostly raw pointers to this channel or its members. The module does not
  // own them, so they have to outlive it.
  RtpRtcpModuleConfig rtp_config;
  rtp_config.audio = true;
  // Finished packets come back to this channel through its Transport methods, SendRtp and
  // SendRtcp.
  rtp_config.outgoing_transport = this;
  rtp_config.overhead_observer = this;
  rtp_config.receive_statistics = rtp_receive_statistics_.get();
  rtp_config.bandwidth_callback = rtcp_observer_.get();
  // Only a paced channel hands these three forwarders to the module. They exist in either case, so
  // attaching and detaching congestion control can set their targets without checking for pacing.
  if (pacing_enabled_) {
    rtp_config.paced_sender = rtp_packet_sender_proxy_.get();
    rtp_config.transport_sequence_number_allocator = seq_num_allocator_proxy_.get();
    rtp_config.transport_feedback_callback = feedback_observer_proxy_.get();
  }
  rtp_config.event_log = event_log_proxy_.get();
  rtp_config.rtt_stats = rtcp_rtt_stats_proxy_.get();
  rtp_config.retransmission_rate_limiter = retransmission_rate_limiter_.get();
  rtp_config.audio_red = audio_red_sender_.get();
  // The sender rebases each frame's time to the packet's timestamp and
  // reports its send: the encoder's record of each frame is matched and
  // dropped there (unmatched, it stayed for the whole call).
  rtp_config.audio_chain_stats = AudioChainStatsImpl::Global();
  // The flags are passed as addresses of atomics, so a later store, such as the one in
  // SetRedAccepted, reaches the reader without another call into the module.
  rtp_config.flags.h5_compatible = h5_compatible_;
  rtp_config.flags.red_accepted = &red_accepted_;
  // Without a switch of its own in the configuration, the channel follows the process-wide one.
  rtp_config.flags.enable_audio_bw_adpt = config.enable_audio_bw_adpt
                                              ? config.enable_audio_bw_adpt
                                              : &GetCallServerSwitches().enable_audio_bw_adpt;
  rtp_rtcp_module_ = RtpRtcpModule::Create(rtp_config);
  // Matches the channel's own state, which starts with sending false.
  rtp_rtcp_module_->SetSendingMediaStatus(false);
  // Wraps the raw module pointer for the process thread, which is why the destructor drops this
  // wrapper before the module.
  rtp_rtcp_process_module_.reset(new RtpRtcpModuleProcess(rtp_rtcp_module_.get()));
  received_packet_tracker_->SetMode(1);
}

// Terminate must have run first if Init registered the modules: the process thread holds plain
// pointers to this channel and to the process wrapper, and nothing here takes them off it.
Channel::~Channel() {
  // Reverse order of construction; the RTP/RTCP module goes before the
  // objects it borrows.
  rtp_rtcp_process_module_.reset();
  rtp_rtcp_module_.reset();
  audio_coding_.reset();
}

// A channel id of -1 is shown as 99. Added as it is, -1 would borrow from the instance bits:
// instance 1 would give 65535, which reads as instance 0, instead of 65635.
int32_t Channel::TraceId() const {
  return static_cast<int32_t>((instance_id_ << 16) + (channel_id_ == -1 ? 99 : channel_id_));
}

// Before SetEngineInformation there is nowhere to store the error, so it is dropped. The method
// can be const because it changes the engine's statistics, not the channel.
void Channel::SetLastError(int32_t error, TraceLevel level, const char* message) const {
  if (engine_statistics_) engine_statistics_->SetLastError(error, level, message);
}

// Stores borrowed pointers, so the engine's objects have to outlive their use here. Only the
// observer is written under a lock, since it can be replaced later while other threads call it;
// the rest are plain writes, so this call belongs before Init and before other threads use the
// channel. The observer may be null.
int32_t Channel::SetEngineInformation(VoiceStatistics& engine_statistics,
                                      OutputMixer& output_mixer,
                                      ProcessThread& module_process_thread,
                                      AudioDeviceModuleImpl& audio_device_module,
                                      VoiceEngineObserver* voice_engine_observer,
                                      rtc::CriticalSection* callback_cs,
                                      rtc::TaskQueue* encoder_queue) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetEngineInformation()");
  engine_statistics_ = &engine_statistics;
  output_mixer_ = &output_mixer;
  module_process_thread_ = &module_process_thread;
  audio_device_module_ = &audio_device_module;
  {
    rtc::CritScope lock(&callback_lock_);
    voice_engine_observer_ = voice_engine_observer;
  }
  callback_cs_ = callback_cs;
  encoder_queue_ = encoder_queue;
  return 0;
}

// A failure after the modules are registered returns -1 and leaves them registered, so Terminate
// is still needed then. Trouble with a single codec in the loop below is only traced and does not
// make Init fail.
int32_t Channel::Init() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::Init()");
  {
    rtc::CritScope lock(&state_lock_);
    state_ = ChannelStateFlags();
  }
  // The reason goes to the trace because the engine's last error may be the very link that is
  // absent.
  if (!engine_statistics_ || !module_process_thread_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "Channel::Init() must call SetEngineInformation() first");
    return -1;
  }
  module_process_thread_->RegisterModule(
      rtp_rtcp_process_module_.get(), rtc::Location("Init", "webrtc/voice_engine/channel:1031"));
  // The channel is a module too: its Process is the NACK pass.
  module_process_thread_->RegisterModule(
      this, rtc::Location("Init", "webrtc/voice_engine/channel:1032"));
  modules_registered_ = true;

  if (audio_coding_->InitializeReceiver() == -1) {
    SetLastError(10027, kTraceError, "Channel::Init() unable to initialize the ACM - 1");
    return -1;
  }
  rtp_receiver_->audio_strategy()->SetTelephoneEventForwardToDecoder(true);
  // RTCP starts switched on; SetRTCPStatus can turn it off later.
  rtp_rtcp_module_->SetRTCPStatus(RtcpMode::kCompound);
  // From here on the coding module delivers encoded frames to this channel's SendData, until
  // Terminate clears the callback.
  if (audio_coding_->RegisterTransportCallback(this) == -1) {
    SetLastError(10032, kTraceError, "Channel::Init() callbacks not registered");
    return -1;
  }

  // Goes through the coding module's whole codec list, so a name listed at several clock rates is
  // handled once for each entry. Names are compared without regard to case.
  for (int idx = 0; idx < audio_coding_->NumberOfCodecs(); ++idx) {
    CodecInst codec;
    // The index is below NumberOfCodecs, so a failure here means the list contradicts itself, and
    // the process is stopped.
    RTC_CHECK_EQ(0, audio_coding_->Codec(idx, &codec));
    // The channel count matters: an entry with the same name but more channels must not become the
    // default send codec.
    if (strcasecmp(codec.plname, "PCMU") == 0 && codec.channels == 1) {
      SetSendCodec(codec);
    } else if (strcasecmp(codec.plname, "telephone-event") == 0) {
      // Telephone events travel as RTP payloads of their own, so only the RTP/RTCP module needs
      // the type and the coding module gets no send codec for it.
      if (RegisterSendPayloadWithRetry(codec) != 0) {
        Trace::Add(kTraceError, kTraceVoice, TraceId(),
                   "Channel::Init() failed to register outband 'telephone-event' (%d/%d) correctly",
                   codec.pltype, codec.plfreq);
      }
    } else if (strcasecmp(codec.plname, "CN") == 0) {
      // Comfort noise has to be known to both sides. If the coding module refuses it, the || stops
      // there and the RTP/RTCP module is not asked.
      if (!audio_coding_->RegisterSendCodec(codec) || RegisterSendPayloadWithRetry(codec) != 0) {
        Trace::Add(kTraceError, kTraceVoice, TraceId(),
                   "Channel::Init() failed to register CN (%d/%d) correctly - 1", codec.pltype,
                   codec.plfreq);
      }
    }
  }
  return 0;
}

// A codec the receiver refuses is traced and skipped, and the loop goes on with the rest. A
// refused telephone-event or CN entry gets a second, more specific line.
void Channel::RegisterDefaultReceiveCodecs() {
  for (int idx = 0; idx < audio_coding_->NumberOfCodecs(); ++idx) {
    CodecInst codec;
    RTC_CHECK_EQ(0, audio_coding_->Codec(idx, &codec));
    if (rtp_receiver_->RegisterReceivePayload(codec) == -1) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "Channel::Init() unable to register %s (%d/%d/%zu/%d) to RTP/RTCP receiver",
                 codec.plname, codec.pltype, codec.plfreq, codec.channels, codec.rate);
      if (strcasecmp(codec.plname, "telephone-event") == 0) {
        Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                   "Channel::Init() failed to register inband 'telephone-event' (%d/%d) correctly",
                   codec.pltype, codec.plfreq);
      } else if (strcasecmp(codec.plname, "CN") == 0) {
        Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                   "Channel::Init() failed to register CN (%d/%d) correctly - 1", codec.pltype,
                   codec.plfreq);
      }
    } else {
      Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
                 "Channel::Init() %s (%d/%d/%zu/%d) has been added to the RTP/RTCP receiver",
                 codec.plname, codec.pltype, codec.plfreq, codec.channels, codec.rate);
    }
  }
}

// The order counts: traffic stops first, then callbacks into the channel are cleared, and last the
// process thread lets go of it. Failures along the way are only traced, so the later steps still
// run.
void Channel::Terminate() {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "Channel::Terminate");
  rtp_receive_statistics_->RegisterRtcpStatisticsCallback(nullptr);
  // Returns only when queued encode tasks have finished, so the transport callback cleared further
  // down is no longer needed by an encode.
  StopSend();
  StopPlayout();
  {
    rtc::CritScope lock(&file_lock_);
    if (input_file_player_) {
      // The callback is cleared before the stop, so stopping the player cannot report back into a
      // channel that is shutting down. The other player and the recorder follow the same order.
      input_file_player_->RegisterModuleFileCallback(nullptr);
      input_file_player_->StopPlayingFile();
    }
    if (output_file_player_) {
      output_file_player_->RegisterModuleFileCallback(nullptr);
      output_file_player_->StopPlayingFile();
    }
    if (output_file_recorder_) {
      output_file_recorder_->RegisterModuleFileCallback(nullptr);
      output_file_recorder_->StopRecording();
    }
  }
  if (audio_coding_->RegisterTransportCallback(nullptr) == -1) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "Terminate() failed to de-register transport callback (Audio coding module)");
  }
  if (audio_coding_->RegisterVADCallback(nullptr) == -1) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "Terminate() failed to de-register VAD callback (Audio coding module)");
  }
  // False when Init never got as far as registering, in which case module_process_thread_ may be
  // null. Clearing it afterwards lets a second Terminate skip this part.
  if (modules_registered_) {
    module_process_thread_->DeRegisterModule(rtp_rtcp_process_module_.get());
    module_process_thread_->DeRegisterModule(this);
    modules_registered_ = false;
  }
}

// There is room for one observer: a second registration fails with -1 and the first stays. Check
// and store share the lock, so two callers at once cannot both succeed.
int32_t Channel::RegisterVoiceEngineObserver(VoiceEngineObserver& observer) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "Channel::RegisterVoiceEngineObserver()");
  rtc::CritScope lock(&callback_lock_);
  if (voice_engine_observer_) {
    SetLastError(8088, kTraceError, "RegisterVoiceEngineObserver() observer already enabled");
    return -1;
  }
  voice_engine_observer_ = &observer;
  return 0;
}

int32_t Channel::DeRegisterVoiceEngineObserver() {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "Channel::DeRegisterVoiceEngineObserver()");
  rtc::CritScope lock(&callback_lock_);
  if (!voice_engine_observer_) {
    // Removing an observer that is not there is only a warning, and the call still answers 0.
    SetLastError(8088, kTraceWarning, "DeRegisterVoiceEngineObserver() observer already disabled");
  }
  voice_engine_observer_ = nullptr;
  return 0;
}

// A payload type that is already taken can make the first attempt fail. The type is then freed and
// registration tried once more: if 13 is held by another codec, that entry is removed and this one
// put in its place. The answer is that of the last attempt.
int Channel::RegisterSendPayloadWithRetry(const CodecInst& codec) {
  auto register_payload = [&] {
    return rtp_rtcp_module_->RegisterSendPayload(codec.plname, static_cast<int8_t>(codec.pltype),
                                                 static_cast<uint32_t>(codec.plfreq),
                                                 codec.channels, codec.rate);
  };
  if (register_payload() == 0) return 0;
  rtp_rtcp_module_->DeRegisterSendPayload(static_cast<int8_t>(codec.pltype));
  return register_payload();
}

// RTP/RTCP settings.

int32_t Channel::SetLocalSSRC(unsigned int ssrc) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetLocalSSRC()");
  // The SSRC identifies the stream to the peer, so it may change only while nothing is being sent.
  if (Sending()) {
    SetLastError(8018, kTraceError, "SetLocalSSRC() already sending");
    return -1;
  }
  rtp_rtcp_module_->SetSSRC(ssrc);
  return 0;
}

int32_t Channel::GetLocalSSRC(unsigned int& ssrc) const {
  ssrc = rtp_rtcp_module_->SSRC();
  return 0;
}

int32_t Channel::GetRemoteSSRC(unsigned int& ssrc) const {
  ssrc = rtp_receiver_->SSRC();
  return 0;
}

void Channel::SetRTCPStatus(bool enable) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetRTCPStatus()");
  rtp_rtcp_module_->SetRTCPStatus(enable ? RtcpMode::kCompound : RtcpMode::kOff);
}

int32_t Channel::GetRTCPStatus(bool& enabled) const {
  // Any mode other than off counts as enabled, not just the compound mode that SetRTCPStatus sets.
  enabled = rtp_rtcp_module_->RTCP() != RtcpMode::kOff;
  return 0;
}

int32_t Channel::SetRTCP_CNAME(const char c_name[256]) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetRTCP_CNAME()");
  if (rtp_rtcp_module_->SetCNAME(c_name) != 0) {
    SetLastError(10026, kTraceError, "SetRTCP_CNAME() failed to set RTCP CNAME");
    return -1;
  }
  return 0;
}

// The caller's buffer must hold RTCPReceiver::kCnameSize bytes, because strncpy pads a short name
// with zeros up to that length.
int32_t Channel::GetRemoteRTCP_CNAME(char c_name[256]) {
  if (c_name == nullptr) {
    SetLastError(8005, kTraceError, "GetRemoteRTCP_CNAME() invalid CNAME input buffer");
    return -1;
  }
  char remote_name[RTCPReceiver::kCnameSize];
  // The name is looked up by the SSRC the receiver reports at this moment, so it belongs to the
  // stream now being received.
  if (rtp_rtcp_module_->RemoteCNAME(rtp_receiver_->SSRC(), remote_name) != 0) {
    SetLastError(9025, kTraceError, "GetRemoteRTCP_CNAME() failed to retrieve remote RTCP CNAME");
    return -1;
  }
  strncpy(c_name, remote_name, RTCPReceiver::kCnameSize);
  // strncpy writes no terminator when the source fills the whole length, so the last byte is set
  // by hand.
  c_name[RTCPReceiver::kCnameSize - 1] = '\0';
  return 0;
}

// Covers both directions: the store of sent packets that answers the peer's requests, and the
// receive side's reordering limit and list of missing packets. The count is narrowed to 16 bits
// for the store and widened to size_t for the coding module, so it should lie between 0 and 65535.
void Channel::SetNACKStatus(bool enable, int max_number_of_packets) {
  // With pacing, attaching and detaching congestion control decides about the store. Setting it
  // here as well would replace that size or switch the store off.
  if (!pacing_enabled_) {
    rtp_rtcp_module_->SetStorePacketsStatus(enable, static_cast<uint16_t>(max_number_of_packets));
  }
  // Applied when NACK is turned off too, so the count passed then still matters.
  rtp_receive_statistics_->SetMaxReorderingThreshold(max_number_of_packets);
  if (enable) {
    audio_coding_->EnableNack(static_cast<size_t>(max_number_of_packets));
  } else {
    audio_coding_->DisableNack();
  }
  // The NACK pass waits while NACK is off: it starts at once.
  if (!nack_enabled_.exchange(enable) && enable && module_process_thread_ != nullptr)
    module_process_thread_->WakeUp(this);
}

void Channel::SetRedAccepted(bool accepted) {
  // exchange returns the old value, so repeating a setting ends here and only real changes are
  // logged. The flag starts true, so a first call with true logs nothing.
  if (red_accepted_.exchange(accepted) == accepted) return;
  RTC_LOG(LS_INFO) << "Channel " << channel_id_ << ": audio frames go "
                   << (accepted ? "in RED packets" : "plain: the answer accepted no RED");
}

// The old registration is dropped first in either case, so enabling again under another id
// replaces the earlier one. Turning the extension off answers 0. The other send-extension setters
// work the same way.
int32_t Channel::SetSendAudioLevelIndicationStatus(bool enable, unsigned char id) {
  include_audio_level_indication_ = enable;
  rtp_rtcp_module_->DeregisterSendRtpHeaderExtension(kRtpExtensionAudioLevel);
  return enable ? rtp_rtcp_module_->RegisterSendRtpHeaderExtension(kRtpExtensionAudioLevel, id) : 0;
}

// The receive setters act on the header parser instead, whose registration answers a bool that is
// turned into 0 or -1. After a failure the extension is unregistered, since the earlier entry is
// already gone.
int32_t Channel::SetReceiveAudioLevelIndicationStatus(bool enable, unsigned char id) {
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionAudioLevel);
  if (enable && !rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, id)) {
    return -1;
  }
  return 0;
}

int32_t Channel::SetSendAudioRankingLevelStatus(bool enable, unsigned char id) {
  include_audio_ranking_level_ = enable;
  rtp_rtcp_module_->DeregisterSendRtpHeaderExtension(kRtpExtensionAudioRankingLevel);
  return enable ? rtp_rtcp_module_->RegisterSendRtpHeaderExtension(kRtpExtensionAudioRankingLevel,
                                                                    id)
                : 0;
}

int32_t Channel::SetReceiveAudioRankingLevelStatus(bool enable, unsigned char id) {
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionAudioRankingLevel);
  if (enable &&
      !rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionAudioRankingLevel, id)) {
    return -1;
  }
  return 0;
}

// Unlike the two level extensions, this one keeps no include flag in the channel; registration
// alone switches it.
int32_t Channel::SetSendMediaExtensionDataStatus(bool enable, unsigned char id) {
  rtp_rtcp_module_->DeregisterSendRtpHeaderExtension(kRtpExtensionMediaExtensionData);
  return enable ? rtp_rtcp_module_->RegisterSendRtpHeaderExtension(
                      kRtpExtensionMediaExtensionData, id)
                : 0;
}

int32_t Channel::SetReceiveMediaExtensionDataStatus(bool enable, unsigned char id) {
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionMediaExtensionData);
  if (enable &&
      !rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionMediaExtensionData, id)) {
    return -1;
  }
  return 0;
}

// Calling again with a new id moves the extension to it. The id is narrowed to 8 bits and the
// registration's result is not reported, so the caller has to pass a valid id.
void Channel::EnableSendTransportSequenceNumber(int id) {
  rtp_rtcp_module_->DeregisterSendRtpHeaderExtension(kRtpExtensionTransportSequenceNumber);
  rtp_rtcp_module_->RegisterSendRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   static_cast<uint8_t>(id));
}

// The same replacement on the parser that reads incoming headers, again without reporting a
// result.
void Channel::EnableReceiveTransportSequenceNumber(int id) {
  rtp_header_parser_->DeregisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber);
  rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                 static_cast<uint8_t>(id));
}

// Both output pointers must be non-null. The channel keeps ownership, so what is handed out is
// valid only while the channel lives.
int Channel::GetRtpRtcp(RtpRtcpModule** rtp_rtcp_module, RtpReceiverImpl** rtp_receiver) const {
  *rtp_rtcp_module = rtp_rtcp_module_.get();
  *rtp_receiver = rtp_receiver_.get();
  return 0;
}

void Channel::SetSendAssociation(const VoiceChannelOwner& channel) {
  // The handle has a lock of its own, so it can be swapped while another thread is using the
  // association.
  rtc::CritScope lock(&assoc_send_channel_lock_);
  associate_send_channel_ = channel;
}

void Channel::ClearSendAssociation(int32_t channel_id) {
  rtc::CritScope lock(&assoc_send_channel_lock_);
  Channel* channel = associate_send_channel_.channel();
  // With channel 5 associated, a call for 3 changes nothing and a call for 5 clears it. The null
  // test covers a channel with no association.
  if (channel && channel->ChannelId() == channel_id) {
    associate_send_channel_ = VoiceChannelOwner(nullptr);
  }
}

void Channel::OnIncomingSSRCChanged(uint32_t ssrc) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::OnIncomingSSRCChanged(SSRC=%d)", ssrc);
  // Passes the new stream's id on, so that RTCP sent from here refers to the stream now being
  // received.
  rtp_rtcp_module_->SetRemoteSSRC(ssrc);
}

void Channel::OnIncomingCSRCChanged(uint32_t csrc, bool added) {
  // Changes in the contributing sources are only traced; no channel state depends on them here.
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::OnIncomingCSRCChanged(CSRC=%d, added=%d)",
             csrc, added);
}

// Congestion control.

void Channel::AttachSendCongestionControl(PacedSender* packet_sender,
                                          TransportFeedbackObserver* feedback_observer,
                                          RtpModuleRouter* packet_router,
                                          TransportSequenceNumberAllocator* sequence_number_allocator,
                                          RtcpBandwidthObserver* bandwidth_observer) {
  // The forwarders get their targets before the module is added to the router, so by the time the
  // router can use the module its observers and packet sender are in place.
  rtcp_observer_->SetBandwidthObserver(bandwidth_observer);
  feedback_observer_proxy_->SetTransportFeedbackObserver(feedback_observer);
  seq_num_allocator_proxy_->SetSequenceNumberAllocator(sequence_number_allocator);
  rtp_packet_sender_proxy_->SetPacketSender(packet_sender);
  rtp_rtcp_module_->SetStorePacketsStatus(true, kSendSideStoredPackets);
  if (packet_router) packet_router->AddSendRtpModule(rtp_rtcp_module_.get());
  // Kept so that detaching can take the module off the same router. The receive side uses this
  // field as well, so a channel should be attached for one direction at a time: a second attach
  // would overwrite the router that the first detach needs.
  packet_router_ = packet_router;
}

// Detaching without a router, or twice, is harmless to the router step: it is skipped when the
// pointer is null, and the forwarders are simply set to null again.
void Channel::DetachSendCongestionControl() {
  rtp_rtcp_module_->SetStorePacketsStatus(false, kSendSideStoredPackets);
  rtcp_observer_->SetBandwidthObserver(nullptr);
  feedback_observer_proxy_->SetTransportFeedbackObserver(nullptr);
  seq_num_allocator_proxy_->SetSequenceNumberAllocator(nullptr);
  if (packet_router_) packet_router_->RemoveSendRtpModule(rtp_rtcp_module_.get());
  packet_router_ = nullptr;
  // The packet sender is cut off last, after the module has left the router.
  rtp_packet_sender_proxy_->SetPacketSender(nullptr);
}

void Channel::AttachReceiveCongestionControl(RtpModuleRouter* packet_router) {
  // Receiving needs only the router; the send-side forwarders and the packet store are left as
  // they are.
  if (packet_router) packet_router->AddReceiveRtpModule(rtp_rtcp_module_.get());
  packet_router_ = packet_router;
}

void Channel::DetachReceiveCongestionControl() {
  if (packet_router_) packet_router_->RemoveReceiveRtpModule(rtp_rtcp_module_.get());
  packet_router_ = nullptr;
}

void Channel::SetTransportOverhead(size_t transport_overhead_per_packet) {
  // The transport's share of the overhead and the RTP share below come from different callers, so
  // one lock covers both numbers.
  rtc::CritScope lock(&overhead_lock_);
  transport_overhead_per_packet_ = transport_overhead_per_packet;
}

// Called by the RTP/RTCP module, which got this channel as its overhead observer in the
// constructor.
void Channel::OnOverheadChanged(size_t overhead_bytes_per_packet) {
  rtc::CritScope lock(&overhead_lock_);
  rtp_overhead_per_packet_ = overhead_bytes_per_packet;
}

// The module holds the forwarder, not the log itself, so the log can be changed while the channel
// runs.
void Channel::SetRtcEventLog(RtcEventLog* event_log) { event_log_proxy_->SetEventLog(event_log); }

void Channel::SetRtcpRttStats(RtcpRttStats* rtcp_rtt_stats) {
  rtcp_rtt_stats_proxy_->SetRttStats(rtcp_rtt_stats);
}

// Reached from the RTCP observer through the lambda given to it in the constructor. The encoder is
// touched only inside ModifyEncoder, which lends it for the length of the callback; with no
// encoder set, the loss value is dropped.
void Channel::OnUplinkPacketLossRate(float packet_loss_rate) {
  audio_coding_->ModifyEncoder([packet_loss_rate](std::unique_ptr<AudioEncoder>* encoder) {
    if (*encoder) (*encoder)->OnReceivedUplinkPacketLossFraction(packet_loss_rate);
  });
}

}  // namespace voe
}  // namespace webrtc
