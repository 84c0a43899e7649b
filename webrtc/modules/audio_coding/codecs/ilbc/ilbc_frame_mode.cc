/*
 * Maps a frame length to a static size table, which the caller must not free.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"

const IlbcFrameMode* IlbcFrameModeFor(int frame_ms) {
  switch (frame_ms) {
    case 20:
      return &kIlbcMode20Ms;
    case 30:
      return &kIlbcMode30Ms;
    default:
      return nullptr;
  }
}
