/*
 * Makes and destroys the processing framework behind an opaque handle, in a form chosen by the
 * version word. The object form hands out the IWelsVP itself; the table form hands out a
 * VpFunctionTable whose functions forward to the object in pCtx. The table owns that object, and
 * both go together on destruction.
 */
#include "codec/processing/video_processing.h"

#include <new>

#include "codec/processing/vp_framework.h"

namespace WelsVP {

namespace {

// The cast back is valid because pCtx was stored from an IWelsVP pointer, the same type.
IWelsVP* Object(void* ctx) { return static_cast<IWelsVP*>(ctx); }

int32_t TableInit(void* ctx, int32_t method, void* config) {
  return ctx ? Object(ctx)->Init(method, config) : kVpInvalidParam;
}
int32_t TableUninit(void* ctx, int32_t method) { return ctx ? Object(ctx)->Uninit(method) : kVpInvalidParam; }
int32_t TableFlush(void* ctx, int32_t method) { return ctx ? Object(ctx)->Flush(method) : kVpInvalidParam; }
int32_t TableProcess(void* ctx, int32_t method, VpPicture* src, VpPicture* dst) {
  return ctx ? Object(ctx)->Process(method, src, dst) : kVpInvalidParam;
}
int32_t TableGet(void* ctx, int32_t method, void* param) {
  return ctx ? Object(ctx)->Get(method, param) : kVpInvalidParam;
}
int32_t TableSet(void* ctx, int32_t method, void* param) {
  return ctx ? Object(ctx)->Set(method, param) : kVpInvalidParam;
}
int32_t TableSpecialFeature(void* ctx, int32_t method, void* in, void* out) {
  return ctx ? Object(ctx)->SpecialFeature(method, in, out) : kVpInvalidParam;
}

// 0 with *out set, or the framework's failure with nothing made.
int32_t CreateFramework(IWelsVP** out) {
  int32_t result = kVpFailed;
  // The constructor reports through result, so both a null pointer and a failure code have to be
  // checked.
  CVpFrameWork* vp = new (std::nothrow) CVpFrameWork(1, &result);
  if (vp == nullptr)
    return kVpOutOfMemory;
  if (result != kVpSuccess) {
    delete vp;
    return result;
  }
  *out = vp;
  return kVpSuccess;
}

}  // namespace

int32_t CreateVideoProcessInterface(void** handle, int32_t version) {
  if (handle == nullptr)
    return kVpInvalidParam;
  *handle = nullptr;
  // Tested before anything is allocated. A version with only higher bits, such as 0x10000, is
  // refused.
  if ((version & kVpVersionObject) == 0 && (version & kVpVersionTableMask) == 0)
    return kVpInvalidParam;
  IWelsVP* vp = nullptr;
  const int32_t result = CreateFramework(&vp);
  if (result != kVpSuccess)
    return result;
  // Bit 15 wins over the lower bits: 0x8001 gives the object form.
  if (version & kVpVersionObject) {
    *handle = vp;
    return kVpSuccess;
  }
  VpFunctionTable* table = new (std::nothrow)
      VpFunctionTable{vp, TableInit, TableUninit, TableFlush, TableProcess, TableGet, TableSet, TableSpecialFeature};
  if (table == nullptr) {
    // No handle refers to the framework yet, so it is released here.
    delete vp;
    return kVpOutOfMemory;
  }
  *handle = table;
  return kVpSuccess;
}

int32_t DestroyVideoProcessInterface(void* handle, int32_t version) {
  // The version decides how the handle is cast, so it must select the same form as at creation.
  if (version & kVpVersionObject) {
    delete static_cast<IWelsVP*>(handle);
    return kVpSuccess;
  }
  if ((version & kVpVersionTableMask) == 0)
    return kVpInvalidParam;
  VpFunctionTable* table = static_cast<VpFunctionTable*>(handle);
  if (table != nullptr) {
    // The object goes first, since its pointer is read from the table.
    delete static_cast<IWelsVP*>(table->pCtx);
    delete table;
  }
  return kVpSuccess;
}

}  // namespace WelsVP
