#ifndef CODEC_PROCESSING_UNAVAILABLE_STRATEGY_H_
#define CODEC_PROCESSING_UNAVAILABLE_STRATEGY_H_

// The stand-in of a method that is not built yet (denoising, rotation, the
// pxf filters): Set and Process answer kVpNotSupported, the first of them
// with an error line on standard error naming the method.

#include "codec/common/trace.h"
#include "codec/processing/strategy.h"

namespace WelsVP {

class CUnavailableStrategy : public IStrategy {
 public:
  explicit CUnavailableStrategy(int32_t method) : IStrategy(method) {}

  int32_t Process(int32_t, VpPicture*, VpPicture*) override { return Refuse("Process"); }
  int32_t Set(int32_t, void*) override { return Refuse("Set"); }

 private:
  int32_t Refuse(const char* operation);

  wels::WelsTrace trace_;
  bool logged_ = false;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_UNAVAILABLE_STRATEGY_H_
