#ifndef UA_PROVIDER_MODULES_EXTERNAL_CODEC_SETTINGS_H_
#define UA_PROVIDER_MODULES_EXTERNAL_CODEC_SETTINGS_H_

#include "ua/provider/modules/external_video_codec.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"

// The engine's codec settings in the application codec's record: size,
// the four bitrates, the H.264 key-frame interval, maximum QP and frame
// rate, codec type and mode.
void FillExternalCodecSettings(const webrtc::VideoCodecSettings& settings,
                               ExternalVideoCodecSettings* external);

#endif  // UA_PROVIDER_MODULES_EXTERNAL_CODEC_SETTINGS_H_
