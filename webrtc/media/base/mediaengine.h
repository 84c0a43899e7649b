#ifndef WEBRTC_MEDIA_BASE_MEDIAENGINE_H_
#define WEBRTC_MEDIA_BASE_MEDIAENGINE_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/audiooptions.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/rtc_base/platform_file.h"

namespace webrtc {
class AudioState;
class Call;
}

namespace cricket {

// The RTP header extensions an engine supports.
struct RtpCapabilities {
  std::vector<webrtc::RtpExtension> header_extensions;
};

// The voice and video engines together, as the channel manager owns them.
// Used on the worker thread, apart from the codec and capability lists.
class MediaEngineInterface {
 public:
  virtual ~MediaEngineInterface() = default;

  virtual bool Init() = 0;
  // The audio state every call of the engine's peer connections shares,
  // borrowed (a caller that keeps it takes a reference); null when the
  // engine has none.
  virtual webrtc::AudioState* GetAudioState() = 0;
  // New media channels, owned by the caller; null when none can be made.
  virtual std::unique_ptr<VoiceMediaChannel> CreateChannel(
      webrtc::Call* call, const MediaConfig& config,
      const AudioOptions& options) = 0;
  virtual std::unique_ptr<VideoMediaChannel> CreateVideoChannel(
      webrtc::Call* call, const MediaConfig& config,
      const VideoOptions& options) = 0;

  // Copies: the voice engine may build its lists again meanwhile.
  virtual std::vector<AudioCodec> audio_send_codecs() = 0;
  virtual std::vector<AudioCodec> audio_recv_codecs() = 0;
  virtual RtpCapabilities GetAudioCapabilities() = 0;
  // Built anew on each call.
  virtual std::vector<VideoCodec> video_codecs() = 0;
  virtual RtpCapabilities GetVideoCapabilities() = 0;

  // Writes an echo-canceller dump to |file|; false when no writer was made.
  virtual bool StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes) = 0;
  virtual void StopAecDump() = 0;
  // Applies the stored routing mode again to every echo-control instance.
  virtual void ResetRoutingMode() = 0;
};

// The engine of RTP data channels.
class DataEngineInterface {
 public:
  virtual ~DataEngineInterface() = default;

  // A new data media channel owned by the caller, or null.
  virtual std::unique_ptr<DataMediaChannel> CreateChannel(
      const MediaConfig& config) = 0;
  virtual const std::vector<DataCodec>& data_codecs() = 0;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_MEDIAENGINE_H_
