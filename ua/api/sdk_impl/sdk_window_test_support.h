#ifndef UA_API_SDK_IMPL_SDK_WINDOW_TEST_SUPPORT_H_
#define UA_API_SDK_IMPL_SDK_WINDOW_TEST_SUPPORT_H_

// Tests only: the window requests and the frame the display-window tests use.

#include <stdint.h>

#include "ua/api/sdk_impl/sdk_render_ctl.h"
#include "ua/video_process/raw_video_frame.h"

namespace sdk_test {

// A 64 x 32 frame record without pixels: renderers only count it.
inline RawVideoFrame WindowFrame() {
  RawVideoFrame frame;
  frame.width = 64;
  frame.height = 32;
  return frame;
}

// A window of its own view that changes neither mode nor rotation.
inline VideoViewConfig View(int64_t render_id) {
  VideoViewConfig view;
  view.view = reinterpret_cast<void*>(0x1000 + render_id);
  view.render_id = render_id;
  view.mode = SdkRenderCtl::kKeepMode;
  view.rotation = -1;
  return view;
}

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_SDK_WINDOW_TEST_SUPPORT_H_
