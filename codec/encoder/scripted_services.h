/*
 * Implements the encoder services for tests. A test names a step in `fail`, runs encoder code
 * against the object, then inspects `calls` and the recorded sizes. A typical override records its
 * name first and then asks Fails with the same name, so a step made to fail still counts as
 * called. Blocks are taken from the context's allocator and handed back by the matching release or
 * free method, which also nulls the pointer.
 */
#ifndef CODEC_ENCODER_SCRIPTED_SERVICES_H_
#define CODEC_ENCODER_SCRIPTED_SERVICES_H_

// Test helper (header only): encoder services that allocate what the stages
// still to come would own, record their calls and fail on request.

#include <string.h>

#include <new>
#include <vector>

#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/encoder_services.h"
#include "codec/encoder/param_svc.h"

namespace wels_test {

using wels::ENC_RETURN_MEMALLOCERR;
using wels::ENC_RETURN_SUCCESS;
using wels::SDqLayer;
using wels::sWelsEncCtx;

// Gives the size of the zeroed block that is handed out as SFeatureSearchPreparation. With 64-bit
// pointers that struct in screen_feature_storage.h also takes 32 bytes.
struct SFeatureStandIn {
  uint8_t bytes[32];
};

// Each request takes its block from the context's allocator, so a leak
// shows in the allocator's count. Calls are recorded without allocating, so
// the failing heap can run through them.
class ScriptedServices : public wels::IWelsEncoderServices {
 public:
  // Record appends only below this capacity, so the vector never grows during a run; calls beyond
  // it are dropped.
  ScriptedServices() { calls.reserve(64); }

  int32_t RequestMtResource(sWelsEncCtx* context, int32_t frame_bytes, int32_t slice_bytes, bool) override {
    Record("RequestMtResource");
    // The sizes are kept before the failure test, so they can be checked after a forced failure
    // too.
    mt_frame_bytes = frame_bytes;
    mt_slice_bytes = slice_bytes;
    if (Fails("RequestMtResource")) return fail_code;
    threads = context->pMemAlign->AllocAlignedZeroed(64, "pSliceThreading");
    return threads == nullptr ? ENC_RETURN_MEMALLOCERR : ENC_RETURN_SUCCESS;
  }
  void JoinSliceThreads(sWelsEncCtx*) override { Record("JoinSliceThreads"); }
  void ReleaseMtResource(sWelsEncCtx* context) override {
    Record("ReleaseMtResource");
    context->pMemAlign->FreeAligned(threads, "pSliceThreading");
    threads = nullptr;
  }
  int32_t AttachThreadBsBuffer(sWelsEncCtx*, int32_t, wels::SSlice*) override {
    Record("AttachThreadBsBuffer");
    return Fails("AttachThreadBsBuffer") ? fail_code : ENC_RETURN_SUCCESS;
  }
  // *size is set even when the call is made to fail.
  int32_t WriteSliceBs(sWelsEncCtx*, wels::SWelsSliceBs*, int32_t, int32_t* size) override {
    Record("WriteSliceBs");
    *size = written_slice_bytes;
    return Fails("WriteSliceBs") ? fail_code : ENC_RETURN_SUCCESS;
  }
  int32_t UpdateSliceMbMap(wels::SDqLayer*, int32_t) override {
    Record("UpdateSliceMbMap");
    return ENC_RETURN_SUCCESS;
  }
  int32_t RequestVaa(sWelsEncCtx* context, int32_t mbs) override {
    Record("RequestVaa");
    vaa_mbs = mbs;
    if (Fails("RequestVaa")) return fail_code;
    // The block is zeroed, so pointers read from it are null until something sets them.
    context->pVaa = static_cast<wels::SVAAFrameInfo*>(context->pMemAlign->AllocAlignedZeroed(328, "pVaa"));
    return context->pVaa == nullptr ? ENC_RETURN_MEMALLOCERR : ENC_RETURN_SUCCESS;
  }
  void FreeVaa(sWelsEncCtx* context) override {
    Record("FreeVaa");
    context->pMemAlign->FreeAligned(context->pVaa, "pVaa");
    context->pVaa = nullptr;
  }
  // Does not ask Fails: an error comes only from the allocator, and naming this step in `fail` has
  // no effect. The same holds for UpdateSliceMbMap and FillMvdCostTable, which always succeed.
  int32_t RequestFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer* layer) override {
    Record("RequestFeatureSearchPreparation");
    layer->pFeatureSearchPreparation = reinterpret_cast<wels::SFeatureSearchPreparation*>(
        context->pMemAlign->AllocAlignedZeroed(sizeof(SFeatureStandIn), "pFeatureSearchPreparation"));
    return layer->pFeatureSearchPreparation == nullptr ? ENC_RETURN_MEMALLOCERR : ENC_RETURN_SUCCESS;
  }
  void FreeFeatureSearchPreparation(sWelsEncCtx* context, SDqLayer* layer) override {
    Record("FreeFeatureSearchPreparation");
    context->pMemAlign->FreeAligned(layer->pFeatureSearchPreparation, "pFeatureSearchPreparation");
    layer->pFeatureSearchPreparation = nullptr;
  }
  int32_t FillMvdCostTable(sWelsEncCtx*) override {
    Record("FillMvdCostTable");
    return ENC_RETURN_SUCCESS;
  }
  int32_t InitEntropyTables(sWelsEncCtx*) override {
    Record("InitEntropyTables");
    return Fails("InitEntropyTables") ? fail_code : ENC_RETURN_SUCCESS;
  }
  int32_t CreatePreprocess(sWelsEncCtx*) override {
    Record("CreatePreprocess");
    return Fails("CreatePreprocess") ? fail_code : ENC_RETURN_SUCCESS;
  }
  void DestroyPreprocess(sWelsEncCtx*) override { Record("DestroyPreprocess"); }
  // No decision function is supplied, so code that would call the result has to cope with null.
  wels::PInterMdFunc InterMbDecision() override { return nullptr; }

  // Compares the text, not the pointers, so a literal from another source file matches as well.
  bool Called(const char* name) const {
    for (const char* call : calls) {
      if (strcmp(call, name) == 0) return true;
    }
    return false;
  }

  // Holds the pointers, not copies, so the names must outlive the object; string literals do.
  std::vector<const char*> calls;
  // The step to fail, spelled exactly as its method records it.
  const char* fail = "";
  // Returned for forced failures; a real allocation failure reports ENC_RETURN_MEMALLOCERR
  // whatever is set here.
  int32_t fail_code = ENC_RETURN_MEMALLOCERR;
  int32_t fail_after = 0;  // the named step succeeds this many times first
  void* threads = nullptr;
  int32_t mt_frame_bytes = 0;
  int32_t mt_slice_bytes = 0;
  int32_t written_slice_bytes = 0;  // what WriteSliceBs reports
  int32_t vaa_mbs = 0;

 private:
  void Record(const char* name) {
    if (calls.size() < calls.capacity()) calls.push_back(name);
  }
  // Counts down on each matching query, so a step must ask once per call. With fail_after = 2 the
  // answers are false, false, then true from there on. Other names leave the counter alone.
  bool Fails(const char* name) {
    if (strcmp(fail, name) != 0) return false;
    return fail_after-- <= 0;
  }
};

}  // namespace wels_test

#endif  // CODEC_ENCODER_SCRIPTED_SERVICES_H_
