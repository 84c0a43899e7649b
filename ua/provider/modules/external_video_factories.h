#ifndef UA_PROVIDER_MODULES_EXTERNAL_VIDEO_FACTORIES_H_
#define UA_PROVIDER_MODULES_EXTERNAL_VIDEO_FACTORIES_H_

#include <memory>

#include "ua/provider/modules/external_video_codec.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"

// The engine's video codec factories over the application's codecs, each
// null when the codec mode asks for none.
struct ExternalVideoFactories {
  std::unique_ptr<cricket::WebRtcVideoEncoderFactory> encoder;
  std::unique_ptr<cricket::WebRtcVideoDecoderFactory> decoder;
};

// By codec mode: 4 an encoder factory when the record holds an encoder
// source; 5 both factories when it holds a decoder source; 6 a decoder
// factory when it holds a decoder source; else none. The sources wrapped
// are moved out of the record.
ExternalVideoFactories TakeExternalVideoFactories(ExternalCodecConfig* config);

#endif  // UA_PROVIDER_MODULES_EXTERNAL_VIDEO_FACTORIES_H_
