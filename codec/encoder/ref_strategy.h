#ifndef CODEC_ENCODER_REF_STRATEGY_H_
#define CODEC_ENCODER_REF_STRATEGY_H_

// How the references of a picture are chosen and filed, by content: camera
// video by temporal layer, screen content plainly or with every coded
// picture a long-term reference (lossless links). The context owns one
// instance and calls it at fixed points of every picture.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

class IWelsReferenceStrategy {
 public:
  virtual ~IWelsReferenceStrategy() = default;
  // Fills the current picture's reference list: true with at least one
  // reference, or for an I picture.
  virtual bool BuildRefList(int32_t poc) = 0;
  virtual void MarkPic() = 0;
  // Files the coded picture: false without the layer's list, pool or record,
  // or when no buffer is left for the next picture.
  virtual bool UpdateRefList() = 0;
  virtual bool SelectNextBuffer() = 0;
  virtual void AnalyseRefList() = 0;
  virtual void Init(sWelsEncCtx* context) { context_ = context; }

 protected:
  sWelsEncCtx* context_ = nullptr;
};

// The strategy for usage type and the long-term switch; null when the heap
// is exhausted.
IWelsReferenceStrategy* NewReferenceStrategy(sWelsEncCtx* context, int32_t usage_type, bool ltr);

}  // namespace wels

#endif  // CODEC_ENCODER_REF_STRATEGY_H_
