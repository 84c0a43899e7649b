/*
 * Creates, hands out and destroys the voice, video and RTP data channels of a connection, and
 * reports which codecs and header extensions its engines support. Creation and destruction hop to
 * the worker thread by a blocking invoke, so the three channel lists are touched there alone. A
 * new channel is listed only once its setup has succeeded; callers get a plain pointer while the
 * list keeps ownership. The rtx switch has to be set before Init succeeds, and the success of Init
 * also decides whether the destructor shuts SRTP down.
 */
#include "webrtc/pc/channelmanager.h"

#include <algorithm>

#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/pc/srtpsession.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

namespace {

const char kNoMediaEngine[] = ": the channel manager was made without a media engine";
const char kNoDataEngine[] = ": the channel manager was made without a data engine";

// Removes |channel| from |channels| and destroys it; nothing when absent.
template <class Channel>
void DestroyListedChannel(std::vector<std::unique_ptr<Channel>>* channels,
                          Channel* channel) {
  // Only addresses are compared and |channel| is not dereferenced, so a pointer from another
  // manager just fails to match.
  auto it = std::find_if(
      channels->begin(), channels->end(),
      [channel](const std::unique_ptr<Channel>& c) { return c.get() == channel; });
  if (it == channels->end())
    return;
  // Ownership leaves the list before the erase, so the channel's destructor runs at the closing
  // brace, when the list no longer holds an entry for it.
  std::unique_ptr<Channel> doomed = std::move(*it);
  channels->erase(it);
}

// Destroys every channel, the last created first.
template <class Channel>
void DestroyAllListed(std::vector<std::unique_ptr<Channel>>* channels) {
  // Popping from the back fixes the order, which clear() would not promise: channels made as A, B,
  // C go as C, B, A.
  while (!channels->empty())
    channels->pop_back();
}

}  // namespace

// Only stores what it is given; no engine is started and no thread is entered until Init or a
// later call. The threads are borrowed, and must outlive the manager because the destructor still
// invokes on the worker.
ChannelManager::ChannelManager(
    std::unique_ptr<MediaEngineInterface> media_engine,
    std::unique_ptr<DataEngineInterface> data_engine,
    rtc::Thread* worker_thread, rtc::Thread* network_thread)
    : media_engine_(std::move(media_engine)),
      data_engine_(std::move(data_engine)),
      worker_thread_(worker_thread),
      network_thread_(network_thread) {}

ChannelManager::~ChannelManager() {
  if (init_done_) {
    // The invoke blocks until the channels are gone, which is what lets ShutdownSrtp follow
    // directly on the calling thread.
    worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Terminate"),
                                 [this] { DestroyAllChannels_w(); });
    init_done_ = false;
    // After every channel, so no SRTP session outlives the library.
    ShutdownSrtp();
  }
  // Runs whether or not Init succeeded. After the branch above the lists are already empty and
  // only the engine is left to delete. The data engine is not reset here: it goes with the other
  // members, on the thread that runs this destructor.
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("~ChannelManager"),
                               [this] {
                                 // Channels made without Init go on the
                                 // worker too, before their engine.
                                 DestroyAllChannels_w();
                                 media_engine_.reset();
                               });
}

// Must run on the worker thread. Calling it again is harmless, since emptied lists give the loops
// nothing to do.
void ChannelManager::DestroyAllChannels_w() {
  DestroyAllListed(&video_channels_);
  DestroyAllListed(&voice_channels_);
  // RTP data channels too: left to their sessions they would outlive
  // ShutdownSrtp with their SRTP sessions.
  DestroyAllListed(&data_channels_);
}

bool ChannelManager::SetVideoRtxEnabled(bool enable) {
  // A failed Init leaves init_done_ false, so the switch can still be changed before another
  // attempt.
  if (init_done_) {
    RTC_LOG(LS_WARNING) << "Cannot toggle rtx after initialization!";
    return false;
  }
  enable_rtx_ = enable;
  return true;
}

bool ChannelManager::Init() {
  // Keeps the engine from being started twice. After a failed attempt init_done_ is still false,
  // so a retry gets past this point.
  if (init_done_)
    return false;
  // Blocking calls are forbidden on the network thread from here on. When Init itself runs on that
  // thread the ban is skipped, because the invoke on the worker just below has to block it.
  if (!network_thread_->IsCurrent()) {
    network_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Init"), [this] {
      network_thread_->SetAllowBlockingCalls(false);
    });
  }
  // Having no media engine counts as success, so a manager with only a data engine, or with
  // neither, still becomes initialized.
  init_done_ = worker_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("Init"),
      [this] { return media_engine_ ? media_engine_->Init() : true; });
  // Here, not at the first call's keying: the destructor shuts it down.
  if (init_done_ && !InitSrtp())
    RTC_LOG(LS_WARNING) << "SRTP is set up at the first session instead";
  // Reflects the media engine alone: a failed InitSrtp is logged but does not turn the result into
  // false.
  return init_done_;
}

void ChannelManager::GetSupportedAudioSendCodecs(
    std::vector<AudioCodec>* codecs) const {
  // The assignment replaces whatever the caller's list held; nothing is appended.
  if (media_engine_)
    *codecs = media_engine_->audio_send_codecs();
}

void ChannelManager::GetSupportedAudioReceiveCodecs(
    std::vector<AudioCodec>* codecs) const {
  if (media_engine_)
    *codecs = media_engine_->audio_recv_codecs();
}

void ChannelManager::GetSupportedAudioRtpHeaderExtensions(
    std::vector<webrtc::RtpExtension>* extensions) const {
  if (media_engine_)
    *extensions = media_engine_->GetAudioCapabilities().header_extensions;
}

void ChannelManager::GetSupportedVideoCodecs(
    std::vector<VideoCodec>* codecs) const {
  // Leaves before the clear below, which is how the caller's list stays untouched without an
  // engine.
  if (!media_engine_)
    return;
  codecs->clear();
  for (const VideoCodec& codec : media_engine_->video_codecs()) {
    // The name match ignores case, so with rtx off a list of VP8, rtx, RTX comes out as VP8 alone.
    if (!enable_rtx_ && CodecNamesEq(codec.name, "rtx"))
      continue;
    RTC_LOG(LS_VERBOSE) << "GetSupportedVideoCodecs " << codec.ToString();
    // The flag is read on each call, so unlike the rtx switch it can change after Init and shape
    // the next answer. The codec has already been logged here, so a dropped one still shows in the
    // verbose log.
    if (codec.GetCodecType() == VideoCodec::CODEC_RSFEC &&
        GetH5CompatibleFlag()) {
      continue;
    }
    codecs->push_back(codec);
  }
}

void ChannelManager::GetSupportedVideoRtpHeaderExtensions(
    std::vector<webrtc::RtpExtension>* extensions) const {
  if (media_engine_)
    *extensions = media_engine_->GetVideoCapabilities().header_extensions;
}

void ChannelManager::GetSupportedDataCodecs(
    std::vector<DataCodec>* codecs) const {
  if (data_engine_)
    *codecs = data_engine_->data_codecs();
}

bool ChannelManager::SrtpRequired(bool srtp_required,
                                  const std::string& content_name) const {
  // A requirement of true is passed through as true. A requirement of false holds only when plain
  // RTP is allowed; otherwise it falls through, is logged and becomes true.
  if (srtp_required || plain_rtp_allowed_)
    return srtp_required;
  // Media never goes out unencrypted outside tests.
  RTC_LOG(LS_WARNING) << "Plain RTP refused: content " << content_name
                      << " requires SRTP";
  return true;
}

// The returned pointer is borrowed: it stays valid until DestroyVoiceChannel or the manager's
// destructor.
VoiceChannel* ChannelManager::CreateVoiceChannel(
    webrtc::Call* call, const MediaConfig& media_config,
    DtlsTransportInternal* rtp_transport, DtlsTransportInternal* rtcp_transport,
    rtc::Thread* signaling_thread, const std::string& content_name,
    bool srtp_required, const AudioOptions& options) {
  // Capturing by reference works because the invoke does not return before the lambda has finished
  // with the caller's arguments.
  return worker_thread_->Invoke<VoiceChannel*>(
      RTC_FROM_HERE_WITH_FUNCTION("CreateVoiceChannel"),
      [&]() -> VoiceChannel* {
        if (!media_engine_) {
          RTC_LOG(LS_ERROR) << "Cannot create voice channel " << content_name
                            << kNoMediaEngine;
          return nullptr;
        }
        std::unique_ptr<VoiceMediaChannel> media_channel =
            media_engine_->CreateChannel(call, media_config, options);
        if (!media_channel)
          return nullptr;
        // The media channel moves into the new channel, so from here one owner covers both. A null
        // RTCP transport turns into true for the multiplexing requirement.
        auto channel = std::make_unique<VoiceChannel>(
            worker_thread_, network_thread_, signaling_thread,
            std::move(media_channel), content_name, rtcp_transport == nullptr,
            SrtpRequired(srtp_required, content_name));
        // On failure the half-made channel is destroyed by its unique_ptr right here, on the
        // worker, without ever having been listed.
        if (!channel->Init_w(rtp_transport, rtcp_transport, rtp_transport,
                             rtcp_transport))
          return nullptr;
        voice_channels_.push_back(std::move(channel));
        // The address stays good when the vector grows, since only the owning pointers move and
        // not the channels.
        return voice_channels_.back().get();
      });
}

// Takes the same steps as CreateVoiceChannel, with the engine's video factory and the video list;
// the same lifetime rule holds for the result.
VideoChannel* ChannelManager::CreateVideoChannel(
    webrtc::Call* call, const MediaConfig& media_config,
    DtlsTransportInternal* rtp_transport, DtlsTransportInternal* rtcp_transport,
    rtc::Thread* signaling_thread, const std::string& content_name,
    bool srtp_required, const VideoOptions& options) {
  return worker_thread_->Invoke<VideoChannel*>(
      RTC_FROM_HERE_WITH_FUNCTION("CreateVideoChannel"),
      [&]() -> VideoChannel* {
        if (!media_engine_) {
          RTC_LOG(LS_ERROR) << "Cannot create video channel " << content_name
                            << kNoMediaEngine;
          return nullptr;
        }
        std::unique_ptr<VideoMediaChannel> media_channel =
            media_engine_->CreateVideoChannel(call, media_config, options);
        if (!media_channel)
          return nullptr;
        auto channel = std::make_unique<VideoChannel>(
            worker_thread_, network_thread_, signaling_thread,
            std::move(media_channel), content_name, rtcp_transport == nullptr,
            SrtpRequired(srtp_required, content_name));
        if (!channel->Init_w(rtp_transport, rtcp_transport, rtp_transport,
                             rtcp_transport))
          return nullptr;
        video_channels_.push_back(std::move(channel));
        return video_channels_.back().get();
      });
}

// Depends on the data engine alone, so it can succeed where voice and video are refused for want
// of a media engine. Each way of failing logs its own line.
RtpDataChannel* ChannelManager::CreateRtpDataChannel(
    const MediaConfig& media_config, DtlsTransportInternal* rtp_transport,
    DtlsTransportInternal* rtcp_transport, rtc::Thread* signaling_thread,
    const std::string& content_name, bool srtp_required) {
  return worker_thread_->Invoke<RtpDataChannel*>(
      RTC_FROM_HERE_WITH_FUNCTION("CreateRtpDataChannel"),
      [&]() -> RtpDataChannel* {
        if (!data_engine_) {
          RTC_LOG(LS_ERROR) << "Cannot create data channel " << content_name
                            << kNoDataEngine;
          return nullptr;
        }
        std::unique_ptr<DataMediaChannel> media_channel =
            data_engine_->CreateChannel(media_config);
        if (!media_channel) {
          RTC_LOG(LS_WARNING) << "Failed to create RTP data channel.";
          return nullptr;
        }
        auto channel = std::make_unique<RtpDataChannel>(
            worker_thread_, network_thread_, signaling_thread,
            std::move(media_channel), content_name, rtcp_transport == nullptr,
            SrtpRequired(srtp_required, content_name));
        if (!channel->Init_w(rtp_transport, rtcp_transport, rtp_transport,
                             rtcp_transport)) {
          RTC_LOG(LS_WARNING) << "Failed to init data channel.";
          return nullptr;
        }
        data_channels_.push_back(std::move(channel));
        return data_channels_.back().get();
      });
}

void ChannelManager::DestroyVoiceChannel(VoiceChannel* channel) {
  // Opened before the null check, so a call with null still records this span, though not the
  // inner one.
  PC_TRACE_SCOPE("ChannelManager::DestroyVoiceChannel");
  if (!channel)
    return;
  // Blocks until the worker is done, so a listed channel is fully destroyed on return and the
  // caller's pointer must not be used again.
  worker_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("DestroyVoiceChannel"), [&] {
        PC_TRACE_SCOPE("ChannelManager::DestroyVoiceChannel_w");
        DestroyListedChannel(&voice_channels_, channel);
      });
}

void ChannelManager::DestroyVideoChannel(VideoChannel* channel) {
  PC_TRACE_SCOPE("ChannelManager::DestroyVideoChannel");
  if (!channel)
    return;
  worker_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("DestroyVideoChannel"), [&] {
        PC_TRACE_SCOPE("ChannelManager::DestroyVideoChannel_w");
        DestroyListedChannel(&video_channels_, channel);
      });
}

void ChannelManager::DestroyRtpDataChannel(RtpDataChannel* channel) {
  PC_TRACE_SCOPE("ChannelManager::DestroyRtpDataChannel");
  if (!channel)
    return;
  worker_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("DestroyRtpDataChannel"), [&] {
        // Opened inside the invoke, so it nests in the outer span and encloses the channel's own
        // destruction.
        PC_TRACE_SCOPE("ChannelManager::DestroyRtpDataChannel_w");
        DestroyListedChannel(&data_channels_, channel);
      });
}

bool ChannelManager::StartAecDump(rtc::PlatformFile file,
                                  int64_t max_size_bytes) {
  return worker_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("StartAecDump"), [&] {
        // Short-circuits to false without an engine, leaving |file| unused. Init is not checked,
        // so a dump may be requested before it.
        return media_engine_ &&
               media_engine_->StartAecDump(file, max_size_bytes);
      });
}

void ChannelManager::StopAecDump() {
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("StopAecDump"),
                               [this] {
                                 if (media_engine_)
                                   media_engine_->StopAecDump();
                               });
}

void ChannelManager::ResetRoutingMode() {
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("ResetRoutingMode"),
                               [this] {
                                 if (media_engine_)
                                   media_engine_->ResetRoutingMode();
                               });
}

}  // namespace cricket
