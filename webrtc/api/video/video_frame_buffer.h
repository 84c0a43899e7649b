#ifndef WEBRTC_API_VIDEO_VIDEO_FRAME_BUFFER_H_
#define WEBRTC_API_VIDEO_VIDEO_FRAME_BUFFER_H_

#include <stdint.h>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class I420Buffer;

// A picture shared by reference count between threads. Its pixels are
// written only before it is shared.
class VideoFrameBuffer : public rtc::RefCountInterface {
 public:
  enum class Type {
    kNative = 0,  // Not in memory; no planes to read.
    kI420 = 1,
  };

  virtual Type type() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // A reference to an I420 form of the picture.
  virtual rtc::scoped_refptr<VideoFrameBuffer> ToI420() = 0;
  virtual int ChromaWidth() const = 0;
  virtual int ChromaHeight() const = 0;
  virtual const uint8_t* DataY() const = 0;
  virtual const uint8_t* DataU() const = 0;
  virtual const uint8_t* DataV() const = 0;
  virtual int StrideY() const = 0;
  virtual int StrideU() const = 0;
  virtual int StrideV() const = 0;
  // True while the caller holds the only reference.
  virtual bool HasOneRef() const = 0;

  // The buffer as an I420 buffer; a fatal check for any other type.
  I420Buffer* GetI420();
  const I420Buffer* GetI420() const;

 protected:
  ~VideoFrameBuffer() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_VIDEO_FRAME_BUFFER_H_
