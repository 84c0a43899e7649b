/*
 * Brings up the voice engine core, publishes the audio codec lists and creates voice channels over
 * the result. Init obtains the core and runs InitCodecsAndOptions, which builds the lists, starts
 * the core and applies the default options; only then are the devices chosen and the audio state
 * made. Reinitialize repeats just the InitCodecsAndOptions part on a running engine. The codec
 * lists are guarded by a mutex, while the other members rely on being used from one thread. Trace
 * lines of the core arrive in Print and go on to the log.
 */
#include "webrtc/media/engine/webrtcvoiceengine.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/media/engine/adm_helpers.h"
#include "webrtc/media/engine/payload_type_mapper.h"
#include "webrtc/media/engine/webrtcvoicemediachannel.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/audio_dynamic_control_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/transmit_mixer.h"

namespace cricket {
namespace {

// The core's trace lines while it initialises, then only warnings, errors,
// critical lines and terse info.
constexpr int kInitTraceFilter = 0x300F;
constexpr int kRunTraceFilter = 0x200E;

// The codec's log form: "opus/48000/2 { minptime=10 } (111)".
std::string CodecLogText(const AudioCodec& codec) {
  std::ostringstream os;
  os << codec.name << "/" << codec.clockrate << "/" << codec.channels;
  if (!codec.params.empty()) {
    os << " {";
    for (const auto& param : codec.params) os << " " << param.first << "=" << param.second;
    os << " }";
  }
  os << " (" << codec.id << ")";
  return os.str();
}

std::string FormatText(const webrtc::AudioSdpFormat& format) {
  std::ostringstream os;
  webrtc::AudioSdpFormat::Print(os, format);
  return os.str();
}

// Levels not named here, such as state or debug detail, fall to verbose.
rtc::LoggingSeverity TraceSeverity(webrtc::TraceLevel level) {
  switch (level) {
    case webrtc::kTraceStateInfo:
    case webrtc::kTraceInfo:
    case webrtc::kTraceTerseInfo:
      return rtc::LS_INFO;
    case webrtc::kTraceWarning:
      return rtc::LS_WARNING;
    case webrtc::kTraceError:
    case webrtc::kTraceCritical:
      return rtc::LS_ERROR;
    default:
      return rtc::LS_VERBOSE;
  }
}

}  // namespace

VoiceEngineWrapper::VoiceEngineWrapper()
    : engine_(webrtc::VoiceEngine::Create()), base_(webrtc::VoEBase::GetInterface(engine_)) {}

VoiceEngineWrapper::VoiceEngineWrapper(webrtc::VoiceEngine* engine, webrtc::VoEBase* base)
    : engine_(engine), base_(base) {}

// The base interface belongs to the core, so its reference is given back before the core is
// deleted. Either pointer may be null.
VoiceEngineWrapper::~VoiceEngineWrapper() {
  if (base_) base_->Release();
  if (engine_) webrtc::VoiceEngine::Delete(engine_);
}

WebRtcVoiceEngine::WebRtcVoiceEngine(
    const rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>& adm,
    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& encoder_factory,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& decoder_factory,
    const rtc::scoped_refptr<webrtc::AudioMixer>& audio_mixer,
    const rtc::scoped_refptr<webrtc::AudioProcessing>& audio_processing,
    std::unique_ptr<VoiceEngineWrapper> voe_wrapper)
    : adm_(adm),
      encoder_factory_(encoder_factory),
      decoder_factory_(decoder_factory),
      audio_mixer_(audio_mixer),
      apm_(audio_processing),
      voe_wrapper_(std::move(voe_wrapper)) {
  RTC_LOG(LS_INFO) << "WebRtcVoiceEngine::WebRtcVoiceEngine";
}

// Order matters: the core is terminated while its wrapper still exists, and the audio state, which
// was configured with the raw core pointer, is let go before the wrapper deletes that core. The
// trace callback is cleared under its own flag because a failed Init may have installed it without
// setting initialized_; otherwise Trace would keep a pointer to a destroyed engine.
WebRtcVoiceEngine::~WebRtcVoiceEngine() {
  RTC_LOG(LS_INFO) << "WebRtcVoiceEngine::~WebRtcVoiceEngine";
  if (initialized_) {
    StopAecDump();
    voe()->Terminate();
  }
  if (trace_installed_) webrtc::Trace::SetTraceCallback(nullptr);
  audio_state_ = nullptr;
  voe_wrapper_.reset();
}

bool WebRtcVoiceEngine::Init() {
  RTC_LOG(LS_INFO) << "WebRtcVoiceEngine::Init";
  low_priority_worker_queue_.reset(new rtc::TaskQueue("rtc-low-prio", rtc::TaskQueue::LOW));
  if (!voe_wrapper_) voe_wrapper_.reset(new VoiceEngineWrapper());
  // Must come before the device calls below: when no device module was given, this step adopts the
  // core's own.
  if (!InitCodecsAndOptions()) return false;
  webrtc::adm_helpers::SetRecordingDevice(adm_.get());
  apm_->Initialize();
  webrtc::adm_helpers::SetPlayoutDevice(adm_.get());
  webrtc::internal::AudioState::Config state_config;
  state_config.voice_engine = voice_engine();
  state_config.audio_mixer = audio_mixer_;
  // The new mixer goes into the state's configuration only; audio_mixer_ stays null.
  if (!state_config.audio_mixer) state_config.audio_mixer = webrtc::AudioMixer::Create();
  state_config.audio_processing = apm_;
  state_config.audio_dynamic_control = audio_dynamic_control_;
  audio_state_ = webrtc::internal::AudioState::Create(state_config);
  // Set last, so CreateChannel and Reinitialize refuse to work until each step above has
  // succeeded.
  initialized_ = true;
  return true;
}

bool WebRtcVoiceEngine::InitCodecsAndOptions() {
  // Checked first because the code below dereferences all three. A missing device module is no
  // error, as the core can supply one.
  if (!encoder_factory_ || !decoder_factory_ || !apm_) {
    RTC_LOG(LS_ERROR) << "WebRtcVoiceEngine: no audio codec factories or processing module; "
                         "voice channels are refused";
    return false;
  }
  std::vector<AudioCodec> send_codecs = CollectCodecs(encoder_factory_->GetSupportedEncoders());
  std::vector<AudioCodec> recv_codecs = CollectCodecs(decoder_factory_->GetSupportedDecoders());
  RTC_LOG(LS_INFO) << "Supported send codecs in order of preference:";
  for (const AudioCodec& codec : send_codecs) RTC_LOG(LS_INFO) << CodecLogText(codec);
  RTC_LOG(LS_INFO) << "Supported recv codecs in order of preference:";
  for (const AudioCodec& codec : recv_codecs) RTC_LOG(LS_INFO) << CodecLogText(codec);
  {
    // The lists are built and logged outside the lock and moved in together, so a reader on
    // another thread waits briefly and never sees a half-built list. They are published before the
    // core is tried, and so remain readable even if it fails to start.
    rtc::MutexLock lock(&codecs_mutex_);
    send_codecs_ = std::move(send_codecs);
    recv_codecs_ = std::move(recv_codecs);
  }

  channel_config_.enable_voice_pacing = true;
  channel_config_.red_level = audio_dynamic_control_;
  if (!voe()) {
    RTC_LOG(LS_ERROR) << "WebRtcVoiceEngine: no voice engine core; voice channels are refused";
    return false;
  }
  // Installed before the core's Init so that its start-up trace lines reach Print.
  webrtc::Trace::SetTraceCallback(this);
  trace_installed_ = true;
  webrtc::Trace::set_level_filter(kInitTraceFilter);
  char version[1024] = {};
  if (voe()->GetVersion(version) == 0) RTC_LOG(LS_INFO) << version;

  // A core that cannot initialise leaves the engine without voice channels
  // rather than ending the service.
  if (voe()->Init(adm_.get(), apm_.get(), decoder_factory_) != 0) {
    RTC_LOG(LS_ERROR) << "WebRtcVoiceEngine: the voice engine does not initialise, err="
                      << LastVoiceEngineError() << "; voice channels are refused";
    // The run filter is restored on this path too, as the callback stays installed after a
    // failure.
    webrtc::Trace::set_level_filter(kRunTraceFilter);
    return false;
  }
  webrtc::Trace::set_level_filter(kRunTraceFilter);
  if (!adm_) adm_ = voe()->audio_device_module();
  transmit_mixer_ = voe()->transmit_mixer();
  // Has to precede DefaultOptions, which copies its gain control values from this member.
  default_agc_config_ = webrtc::apm_helpers::GetAgcConfig(apm_.get());

  AudioOptions options = DefaultOptions();
  // Runs after the defaults are filled in, so that forced 3A choices replace them before they are
  // applied.
  Apply3AStates(&options);
  ApplyOptions(options);
  return true;
}

bool WebRtcVoiceEngine::Reinitialize() {
  RTC_LOG(LS_INFO) << "WebRtcVoiceEngine::Reinitialize";
  if (!initialized_) {
    RTC_LOG(LS_WARNING) << "WebRtcVoiceEngine::Reinitialize: the engine never initialised";
    return false;
  }
  return InitCodecsAndOptions();
}

// Turns the factory's formats into codecs with payload types, in the factory's order, then appends
// comfort noise and telephone-event entries. For example, opus at 48000 plus a 16000 Hz codec that
// allows comfort noise yields those two, then CN at 16000, then telephone-event at 48000 and
// 16000. The mapper is local, so each list is numbered independently of earlier calls.
std::vector<AudioCodec> WebRtcVoiceEngine::CollectCodecs(
    const std::vector<webrtc::AudioCodecSpec>& specs) const {
  PayloadTypeMapper mapper;
  // Highest rate first.
  std::map<int, bool, std::greater<int>> generate_cn = {{32000, false}, {16000, false}, {8000, false}};
  std::map<int, bool, std::greater<int>> generate_dtmf = {
      {48000, false}, {32000, false}, {16000, false}, {8000, false}};
  std::vector<AudioCodec> codecs;
  auto map_format = [&mapper](const webrtc::AudioSdpFormat& format) {
    std::optional<AudioCodec> codec = mapper.ToAudioCodec(format);
    if (!codec)
      RTC_LOG(LS_ERROR) << "Unable to assign payload type to format: " << FormatText(format);
    return codec;
  };
  for (const webrtc::AudioCodecSpec& spec : specs) {
    std::optional<AudioCodec> codec = map_format(spec.format);
    // A format without a payload type is logged and dropped, and its clock rate does not call for
    // a CN or telephone-event entry either.
    if (!codec) continue;
    if (spec.info.supports_network_adaption) codec->AddFeedbackParam(FeedbackParam("transport-cc", ""));
    // Read each time the lists are built, so a changed setting takes effect at the next
    // Reinitialize.
    if (webrtc::KivGlobalConfig::enable_audio_25k_3red_nack)
      codec->AddFeedbackParam(FeedbackParam("nack", ""));
    if (spec.info.allow_comfort_noise) {
      // Rates missing from the table are ignored: a 48000 Hz codec gets no CN entry even if it
      // allows comfort noise.
      auto cn = generate_cn.find(spec.format.clockrate_hz);
      if (cn != generate_cn.end()) cn->second = true;
    }
    auto dtmf = generate_dtmf.find(spec.format.clockrate_hz);
    if (dtmf != generate_dtmf.end()) dtmf->second = true;
    codecs.push_back(*codec);
  }
  for (const auto& cn : generate_cn) {
    if (!cn.second) continue;
    if (std::optional<AudioCodec> codec = map_format({"CN", cn.first, 1})) codecs.push_back(*codec);
  }
  for (const auto& dtmf : generate_dtmf) {
    if (!dtmf.second) continue;
    if (std::optional<AudioCodec> codec = map_format({"telephone-event", dtmf.first, 1}))
      codecs.push_back(*codec);
  }
  return codecs;
}

std::vector<AudioCodec> WebRtcVoiceEngine::send_codecs() const {
  rtc::MutexLock lock(&codecs_mutex_);
  return send_codecs_;
}

std::vector<AudioCodec> WebRtcVoiceEngine::recv_codecs() const {
  rtc::MutexLock lock(&codecs_mutex_);
  return recv_codecs_;
}

rtc::scoped_refptr<webrtc::AudioState> WebRtcVoiceEngine::GetAudioState() const {
  return audio_state_;
}

std::unique_ptr<VoiceMediaChannel> WebRtcVoiceEngine::CreateChannel(webrtc::Call* call,
                                                                    const MediaConfig& config,
                                                                    const AudioOptions& options) {
  if (!initialized_) {
    RTC_LOG(LS_ERROR) << "WebRtcVoiceEngine::CreateChannel, the voice engine is not initialised";
    return nullptr;
  }
  return std::unique_ptr<VoiceMediaChannel>(
      new WebRtcVoiceMediaChannel(this, config, options, call));
}

// Reads 0 until InitCodecsAndOptions has fetched the mixer from the core.
int WebRtcVoiceEngine::GetInputLevel() {
  return transmit_mixer_ ? transmit_mixer_->MicrophoneLevel() : 0;
}

RtpCapabilities WebRtcVoiceEngine::GetCapabilities() const {
  RtpCapabilities capabilities;
  capabilities.header_extensions.emplace_back(webrtc::RtpExtension::kAudioLevelUri, 1);
  capabilities.header_extensions.emplace_back(webrtc::RtpExtension::kAudioRankingLevelUri, 12);
  if (AudioBandwidthAdaptation())
    capabilities.header_extensions.emplace_back(webrtc::RtpExtension::kTransportSequenceNumberUri,
                                                5);
  return capabilities;
}

bool WebRtcVoiceEngine::StartAecDump(rtc::PlatformFile /* file */, int64_t /* max_size_bytes */) {
  // The dump factory of this system makes no writer.
  return false;
}

// Needs a processing module. The destructor calls it only after a good Init, which guarantees one.
void WebRtcVoiceEngine::StopAecDump() { apm_->DetachAecDump(); }

int WebRtcVoiceEngine::ResetRoutingMode() { return apm_->echo_control_mobile()->ReapplyConfig(); }

void WebRtcVoiceEngine::RegisterChannel(WebRtcVoiceMediaChannel* channel) {
  channels_.push_back(channel);
}

// Removes the first match only, and an unknown channel is ignored. The list holds plain pointers
// and owns nothing, so a channel has to be taken out before it is destroyed.
void WebRtcVoiceEngine::UnregisterChannel(WebRtcVoiceMediaChannel* channel) {
  auto it = std::find(channels_.begin(), channels_.end(), channel);
  if (it != channels_.end()) channels_.erase(it);
}

void WebRtcVoiceEngine::Print(webrtc::TraceLevel level, const char* message, int length) {
  const rtc::LoggingSeverity severity = TraceSeverity(level);
  // |length| counts the terminator; the line's last character is its newline.
  const int chars = length - 1;
  // Keeps the length below from going negative, which as an unsigned count would be huge. One
  // character more than the boilerplate is the shortest accepted line and gives an empty text,
  // since that character is the newline.
  if (chars <= webrtc::Trace::kBoilerplateLength) {
    RTC_LOG(LS_ERROR) << "Malformed webrtc log message: ";
    RTC_LOG_V(severity) << message;
    return;
  }
  std::string text(message + webrtc::Trace::kBoilerplateLength,
                   chars - webrtc::Trace::kBoilerplateLength - 1);
  RTC_LOG_V(severity) << "webrtc: " << text;
}

}  // namespace cricket
