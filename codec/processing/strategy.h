#ifndef CODEC_PROCESSING_STRATEGY_H_
#define CODEC_PROCESSING_STRATEGY_H_

// The base of every method object the framework hosts. The framework hands
// each method 0 as its own method argument and copies of the caller's
// picture records; a method writes only where the records point.

#include <stdint.h>

#include "codec/processing/video_processing.h"

namespace WelsVP {

// The sample at (x, y) of a picture's plane.
inline const uint8_t* SampleAt(const VpPicture& p, int plane, int32_t x, int32_t y) {
  return static_cast<const uint8_t*>(p.pPixel[plane]) + static_cast<intptr_t>(y) * p.iStride[plane] + x;
}

// A method's Set of a whole record: kVpInvalidParam for null.
template <typename Record>
int32_t CopyRecordIn(const void* param, Record* into) {
  if (param == nullptr)
    return kVpInvalidParam;
  *into = *static_cast<const Record*>(param);
  return kVpSuccess;
}

// A method's Get of a whole record: kVpInvalidParam for null.
template <typename Record>
int32_t CopyRecordOut(const Record& from, void* param) {
  if (param == nullptr)
    return kVpInvalidParam;
  *static_cast<Record*>(param) = from;
  return kVpSuccess;
}

class IStrategy : public IWelsVP {
 public:
  explicit IStrategy(int32_t method) : m_eMethod(method) {}
  IStrategy(const IStrategy&) = delete;
  IStrategy& operator=(const IStrategy&) = delete;

  int32_t Init(int32_t, void*) override { return kVpSuccess; }
  int32_t Uninit(int32_t) override { return kVpSuccess; }
  int32_t Flush(int32_t) override { return kVpSuccess; }
  int32_t Get(int32_t, void*) override { return kVpSuccess; }
  int32_t Set(int32_t, void*) override { return kVpSuccess; }
  int32_t SpecialFeature(int32_t, void*, void*) override { return kVpSuccess; }

  int32_t method() const { return m_eMethod; }

 protected:
  int32_t m_eMethod;
  int32_t m_eFormat = kVpFormatI420;
  int32_t m_iIndex = 0;
  bool m_bInit = false;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_STRATEGY_H_
