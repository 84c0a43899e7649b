#include "ua/provider/modules/external_codec_settings.h"

void FillExternalCodecSettings(const webrtc::VideoCodecSettings& settings,
                               ExternalVideoCodecSettings* external) {
  external->width = settings.width;
  external->height = settings.height;
  external->start_bitrate_kbps = settings.start_bitrate_kbps;
  external->max_bitrate_kbps = settings.max_bitrate_kbps;
  external->min_bitrate_kbps = settings.min_bitrate_kbps;
  external->target_bitrate_kbps = settings.target_bitrate_kbps;
  external->key_frame_interval = settings.codec_specific.H264.key_frame_interval;
  external->max_qp = settings.qp_max;
  external->max_framerate = settings.max_framerate;
  external->codec_type = settings.codec_type;
  external->mode = settings.mode;
}
