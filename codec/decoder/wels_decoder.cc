/*
 * Runs H.264 decoding behind the public decoder calls and turns the context's error bits into
 * return states. Initialize builds a context; DecodeFrame2 and DecodeParser then pass through
 * StartDecodeCall, clear the per-call fields, hand the bytes to DecodeBitstreamBuffer and read the
 * results back from the context. The first serves picture output and the second parse-only mode,
 * and each refuses a context opened for the other. An oversized input or exhausted memory replaces
 * the whole context through ResetState, so no pointer into the old one may be used afterwards. The
 * trace and the slice stage are held by the object and outlive the context.
 */
#include "codec/decoder/wels_decoder.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#include "codec/api/codec_ver.h"
#include "codec/decoder/access_unit.h"
#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/decoder_memory.h"

namespace wels {

namespace {

constexpr int32_t kMaxConcealmentMethod = ERROR_CON_SLICE_MV_COPY_CROSS_IDR_FREEZE_RES_CHANGE;

// Wall-clock time in microseconds; the cast comes first so that the product is computed in 64
// bits. 2 s and 500 us give 2000500. Callers divide a difference by 1000.0 to add milliseconds to
// dDecTime.
int64_t NowUs() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

}  // namespace

CWelsDecoder::CWelsDecoder() : trace_(new WelsTrace()), slice_stage_(DefaultSliceStage()) {
  trace_->SetTraceLevel(WELS_LOG_ERROR);
  trace_->SetCodecInstance(this);
  WelsLogPrint(trace_->log_context(), WELS_LOG_INFO, "CWelsDecoder::CWelsDecoder() entry");
}

// The context goes first because UninitDecoder logs through trace_, which therefore has to be
// deleted last.
CWelsDecoder::~CWelsDecoder() {
  WelsLogPrint(trace_->log_context(), WELS_LOG_INFO, "CWelsDecoder::~CWelsDecoder()");
  UninitDecoder();
  trace_->SetTraceCallback(nullptr);
  delete trace_;
}

void CWelsDecoder::SetSliceStage(const SSliceStage* stage) {
  // Null restores the default stage. The choice is kept for later contexts, and a context that is
  // already open is switched at once. The table is held by pointer, so the caller must keep it
  // alive while the decoder uses it.
  slice_stage_ = stage != nullptr ? stage : DefaultSliceStage();
  if (ctx_ != nullptr) ctx_->pSliceStage = slice_stage_;
}

// Returns 0 once open, 1 for a null param and 3 when the context cannot be set up; other values
// come from ApplyDecodingParam. It may be called again on an open decoder, since InitDecoder
// closes the old context first.
long CWelsDecoder::Initialize(const SDecodingParam* param) {
  if (trace_ == nullptr) return 3;
  if (param == nullptr) {
    WelsLogPrint(trace_->log_context(), WELS_LOG_ERROR, "CWelsDecoder::Initialize(), invalid input argument.");
    return 1;
  }
  return InitDecoder(param);
}

long CWelsDecoder::Uninitialize() {
  UninitDecoder();
  return 0;
}

int32_t CWelsDecoder::InitDecoder(const SDecodingParam* param) {
  WelsLogPrint(trace_->log_context(), WELS_LOG_INFO,
               "CWelsDecoder::init_decoder(), openh264 codec version = %s, ParseOnly = %d", kCodecBuildText,
               param->bParseOnly);
  const SDecodingParam copy = *param;  // param may be the context's own record
  UninitDecoder();
  // The context cannot come from pAllocator, which is one of its own fields, so it is allocated
  // and freed separately and MemoryUsage does not count it.
  ctx_ = static_cast<PWelsDecoderContext>(AlignedAllocZeroed16(sizeof(SDecoderContext), "m_pDecContext"));
  if (ctx_ == nullptr) return 3;
  ctx_->pAllocator = new CMemoryAlign(16);
  SetDecoderDefaults(ctx_, trace_);
  ctx_->pSliceStage = slice_stage_;
  ctx_->pParam =
      static_cast<SDecodingParam*>(ctx_->pAllocator->AllocAlignedZeroed(sizeof(SDecodingParam), "SDecodingParam"));
  if (ctx_->pParam == nullptr) {
    UninitDecoder();
    return 3;
  }
  const int32_t applied = ApplyDecodingParam(ctx_, &copy);
  if (applied != 0) return applied;
  if (InitDecoderContext(ctx_, trace_) != 0) {
    UninitDecoder();
    return 3;
  }
  return 0;
}

int64_t CWelsDecoder::MemoryUsage() const {
  return ctx_ != nullptr && ctx_->pAllocator != nullptr ? ctx_->pAllocator->GetMemoryUsage() : 0;
}

// Does nothing without a context, so the failure paths, Uninitialize and the destructor may call
// it one after another. CloseDecoder has to run before the allocator is deleted, and the usage
// logged between the two shows bytes that were not given back.
void CWelsDecoder::UninitDecoder() {
  if (ctx_ == nullptr) return;
  WelsLogPrint(trace_->log_context(), WELS_LOG_INFO, "CWelsDecoder::UninitDecoder(), openh264 codec version = %s.",
               kCodecBuildText);
  CloseDecoder(ctx_);
  if (ctx_->pAllocator != nullptr) {
    WelsLogPrint(trace_->log_context(), WELS_LOG_INFO,
                 "CWelsDecoder::UninitDecoder(), verify memory usage (%d bytes) after free..",
                 ctx_->pAllocator->GetMemoryUsage());
    delete ctx_->pAllocator;
  }
  AlignedFree(ctx_, "m_pDecContext");
  ctx_ = nullptr;
}

// Builds a new context from the same parameters, so parameter sets, reference pictures and
// statistics are lost and decoding has to wait for an IDR. A concealment method set through
// SetOption is stored in pParam and carries over. If the rebuild fails, ctx_ ends up null and
// later decode calls report DecodeStatusInitExpected.
int32_t CWelsDecoder::ResetDecoder() {
  if (ctx_ == nullptr) {
    WelsLogPrint(trace_->log_context(), WELS_LOG_ERROR, "ResetDecoder() failed as decoder context null");
    return 13;
  }
  WelsLogPrint(trace_->log_context(), WELS_LOG_INFO, "ResetDecoder(), context error code is %d", ctx_->iErrorCode);
  const SDecodingParam param = *ctx_->pParam;
  if (InitDecoder(&param) != 0) {
    UninitDecoder();
    return 1;
  }
  return 13;
}

void CWelsDecoder::DecoderStatistics() {
  const SDecoderStatistics& s = ctx_->sDecoderStatistics;
  // The zero tests come first: an interval of 0 turns the log off and must not reach the modulo.
  // With an interval of 2 the line is written at counts 2, 4 and 6.
  if (s.uiDecodedFrameCount == 0 || s.iStatisticsLogInterval == 0 ||
      s.uiDecodedFrameCount % s.iStatisticsLogInterval != 0) {
    return;
  }
  WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_INFO,
               "DecoderStatistics: uiWidth=%d, uiHeight=%d, fAverageFrameSpeedInMs=%.1f, "
               "fActualAverageFrameSpeedInMs=%.1f,               uiDecodedFrameCount=%d, uiResolutionChangeTimes=%d, "
               "uiIDRCorrectNum=%d,               uiAvgEcRatio=%d, uiAvgEcPropRatio=%d, uiEcIDRNum=%d, "
               "uiEcFrameNum=%d,               uiIDRLostNum=%d, uiFreezingIDRNum=%d, uiFreezingNonIDRNum=%d, "
               "iAvgLumaQp=%d,               iSpsReportErrorNum=%d, iSubSpsReportErrorNum=%d, iPpsReportErrorNum=%d, "
               "iSpsNoExistNalNum=%d, iSubSpsNoExistNalNum=%d, iPpsNoExistNalNum=%d,               uiProfile=%d, "
               "uiLevel=%d,               iCurrentActiveSpsId=%d, iCurrentActivePpsId=%d,",
               s.uiWidth, s.uiHeight, s.fAverageFrameSpeedInMs, s.fActualAverageFrameSpeedInMs,
               s.uiDecodedFrameCount, s.uiResolutionChangeTimes, s.uiIDRCorrectNum, s.uiAvgEcRatio,
               s.uiAvgEcPropRatio, s.uiEcIDRNum, s.uiEcFrameNum, s.uiIDRLostNum, s.uiFreezingIDRNum,
               s.uiFreezingNonIDRNum, s.iAvgLumaQp, s.iSpsReportErrorNum, s.iSubSpsReportErrorNum,
               s.iPpsReportErrorNum, s.iSpsNoExistNalNum, s.iSubSpsNoExistNalNum, s.iPpsNoExistNalNum,
               s.uiProfile, s.uiLevel, s.iCurrentActiveSpsId, s.iCurrentActivePpsId);
}

void CWelsDecoder::CountDecodedFrame() {
  SDecoderStatistics& s = ctx_->sDecoderStatistics;
  // A count of 0 means "no frame yet" where averages are computed, so when the counter wraps the
  // record is reset and the current frame becomes number 1.
  if (++s.uiDecodedFrameCount == 0) {
    ResetDecoderStatistics(&s);
    s.uiDecodedFrameCount = 1;
  }
}

// ResetDecoder returns a non-zero value on each of its paths, so the caller gets
// DecodeStatusOutOfMemory whether or not the rebuild worked.
int32_t CWelsDecoder::ResetState() { return ResetDecoder() != 0 ? DecodeStatusOutOfMemory : 0; }

int32_t CWelsDecoder::StartDecodeCall(const unsigned char* src, int length) {
  if (CheckAccessUnitSize(ctx_, length) != 0) return -1;
  // Null data or a length of 0 is a flush: it marks the end of the stream and asks for pending
  // output at once. bDecodeWithoutDelay holds for this one call, as both decode methods clear it
  // afterwards.
  if (length > 0 && src != nullptr) {
    ctx_->bEndOfStream = false;
  } else {
    ctx_->bEndOfStream = true;
    ctx_->bDecodeWithoutDelay = true;
  }
  return 0;
}

DECODING_STATE CWelsDecoder::DecodeFrame2(const unsigned char* src, int length, unsigned char** planes,
                                          SWelsDecBufferInfo* info) {
  if (ctx_ == nullptr || ctx_->pParam == nullptr) {
    if (trace_ != nullptr) {
      WelsLogPrint(trace_->log_context(), WELS_LOG_ERROR, "Call DecodeFrame2 without Initialize.\n");
    }
    return DecodeStatusInitExpected;
  }
  if (ctx_->pParam->bParseOnly) {
    WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_ERROR, "bParseOnly should be false for this API calling! \n");
    ctx_->iErrorCode |= DecodeStatusInvalidArgument;
    return DecodeStatusInvalidArgument;
  }
  if (StartDecodeCall(src, length) != 0) return static_cast<DECODING_STATE>(ResetState());
  const int64_t start = NowUs();
  planes[0] = planes[1] = planes[2] = nullptr;
  ctx_->iErrorCode = 0;
  ctx_->iVclSeen = 2;
  // info is both input and output, so its time stamp is saved before the record is cleared and
  // then put back.
  const uint64_t in_time = info->uiInBsTimeStamp;
  *info = SWelsDecBufferInfo{};
  info->uiInBsTimeStamp = in_time;
  ctx_->bLtrMarkedInAu = false;
  ctx_->iLtrMarkedFrameNum = 0;
  ctx_->iFrameNum = -1;
  ctx_->iVclTemporalId = ctx_->iVclNalRefIdc = -1;
  ctx_->uiTimeStamp = in_time;
  DecodeBitstreamBuffer(ctx_, src, length, planes, info);
  ctx_->bDecodeWithoutDelay = false;
  SDecoderStatistics& stats = ctx_->sDecoderStatistics;
  if (ctx_->iErrorCode == 0) {
    if (info->iBufferStatus == 1) {
      CountDecodedFrame();
      DecoderStatistics();
    }
    ctx_->dDecTime += (NowUs() - start) / 1000.0;
    return DecodeStatusSuccess;
  }
  // This has to return before stats is used again, because ResetState frees the context that stats
  // refers to.
  if (ctx_->iErrorCode & DecodeStatusOutOfMemory) return static_cast<DECODING_STATE>(ResetState());
  const int32_t last_type = ctx_->sCurNalHead.eNalUnitType;
  const bool concealment = ctx_->pParam->eErrorConMethod != ERROR_CON_DISABLE;
  // In H.264, NAL types 7 and 8 are the sequence and picture parameter sets, 15 is the subset
  // sequence set and 5 an IDR slice. With concealment off, an error while one of these was the
  // current unit, or while eVideoType is 0, marks the parameter sets as lost.
  if ((last_type == 7 || last_type == 8 || last_type == 15 || last_type == 5 || ctx_->eVideoType == 0) &&
      !concealment) {
    ctx_->bParamSetsLost = true;
  }
  // The flag lets one message through and is then cleared; failures after that are counted
  // instead. The count restarts at INT_MAX because one more increment would overflow a signed int.
  if (ctx_->bTraceFrameErrors) {
    WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_INFO, "decode failed, failure type:%d \n", ctx_->iErrorCode);
    ctx_->bTraceFrameErrors = false;
  } else if (++ctx_->iIgnoredErrorPackets == INT_MAX) {
    WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_WARNING, "continuous error reached INT_MAX! Restart as 0.");
    ctx_->iIgnoredErrorPackets = 0;
  }
  if (concealment && info->iBufferStatus == 1) {
    ctx_->iErrorCode |= DecodeStatusDataConcealed;
    CountDecodedFrame();
    const uint32_t concealed = ctx_->iMbEcedNum + ctx_->iMbEcedPropNum;
    const uint32_t mbs = ctx_->iMbNum;
    // The old average times the old frame count restores the sum of percentages, so uiEcFrameNum
    // must not grow until both sums are taken. With an average of 20 over 3 frames and 6 of 12
    // macroblocks concealed, the sum is 60 + 50 = 110 and the new average 110 / 4 = 27. A picture
    // with nothing concealed leaves the count and the averages as they were.
    const uint64_t ec = static_cast<uint64_t>(stats.uiAvgEcRatio) * stats.uiEcFrameNum +
                        (mbs > 0 ? concealed * 100ull / mbs : 0);
    const uint64_t prop = static_cast<uint64_t>(stats.uiAvgEcPropRatio) * stats.uiEcFrameNum +
                          (mbs > 0 ? static_cast<uint32_t>(ctx_->iMbEcedPropNum) * 100ull / mbs : 0);
    if (concealed > 0) ++stats.uiEcFrameNum;
    stats.uiAvgEcRatio = stats.uiEcFrameNum > 0 ? static_cast<uint32_t>(ec / stats.uiEcFrameNum) : 0;
    stats.uiAvgEcPropRatio = stats.uiEcFrameNum > 0 ? static_cast<uint32_t>(prop / stats.uiEcFrameNum) : 0;
  }
  ctx_->dDecTime += (NowUs() - start) / 1000.0;
  DecoderStatistics();
  return static_cast<DECODING_STATE>(ctx_->iErrorCode);
}

DECODING_STATE CWelsDecoder::DecodeFrameNoDelay(const unsigned char* src, int length, unsigned char** planes,
                                                SWelsDecBufferInfo* info) {
  const int32_t with_data = DecodeFrame2(src, length, planes, info);
  // Both states mean the call was refused, and a flush would be refused in the same way.
  if (with_data & (DecodeStatusInitExpected | DecodeStatusInvalidArgument)) {
    return static_cast<DECODING_STATE>(with_data);
  }
  // The picture the data completed is flushed at once.
  const int32_t flushed = info->iBufferStatus == 1 ? 0 : DecodeFrame2(nullptr, 0, planes, info);
  // States are bit sets, so the errors of both calls are reported together.
  return static_cast<DECODING_STATE>(with_data | flushed);
}

DECODING_STATE CWelsDecoder::DecodeFrame(const unsigned char* src, int length, unsigned char** planes,
                                         int* strides, int& width, int& height) {
  SWelsDecBufferInfo info = {};
  info.iStride[0] = strides[0];
  info.iStride[1] = strides[1];
  info.iWidth = width;
  info.iHeight = height;
  const DECODING_STATE state = DecodeFrame2(src, length, planes, &info);
  // Strides and sizes are handed back on full success alone; with another state, a concealed
  // picture included, the caller's values stay.
  if (state == DecodeStatusSuccess) {
    strides[0] = info.iStride[0];
    strides[1] = info.iStride[1];
    width = info.iWidth;
    height = info.iHeight;
  }
  return state;
}

DECODING_STATE CWelsDecoder::DecodeParser(const unsigned char* src, int length, SParserBsInfo* info) {
  if (ctx_ == nullptr || ctx_->pParam == nullptr) {
    WelsLogPrint(trace_->log_context(), WELS_LOG_ERROR, "Call DecodeParser without Initialize.\n");
    return DecodeStatusInitExpected;
  }
  if (!ctx_->pParam->bParseOnly) {
    WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_ERROR, "bParseOnly should be true for this API calling! \n");
    ctx_->iErrorCode |= DecodeStatusInvalidArgument;
    return DecodeStatusInvalidArgument;
  }
  if (StartDecodeCall(src, length) != 0) return static_cast<DECODING_STATE>(ResetState());
  const int64_t start = NowUs();
  ctx_->iErrorCode = 0;
  ctx_->pParam->eErrorConMethod = ERROR_CON_DISABLE;
  ctx_->iVclNalRefIdc = -1;
  SParserBsInfo* own = ctx_->pParserBsInfo;
  // While a picture is pending, own holds the units gathered so far and this call adds to them;
  // clearing it then would lose the start of the picture.
  if (!ctx_->bFramePending) {
    own->iNalNum = 0;
    memset(own->pNalLenInByte, 0, ctx_->iMaxNalNum * sizeof(int));
  }
  info->iNalNum = 0;
  info->iSpsWidthInPixel = info->iSpsHeightInPixel = 0;
  ctx_->uiTimeStamp = info->uiInBsTimeStamp;
  info->uiOutBsTimeStamp = 0;
  unsigned char* planes[3] = {};
  SWelsDecBufferInfo unused = {};
  DecodeBitstreamBuffer(ctx_, src, length, planes, &unused);
  if (ctx_->iErrorCode & DecodeStatusOutOfMemory) return static_cast<DECODING_STATE>(ResetState());
  // Units are handed out once the picture is complete; until then info reports 0 of them. The
  // record is copied with its pointers, so the caller reads the decoder's own length array, which
  // a later call clears.
  if (!ctx_->bFramePending && own->iNalNum > 0) {
    *info = *own;
    if (ctx_->iErrorCode == 0) CountDecodedFrame();
  }
  ctx_->bDecodeWithoutDelay = false;
  if (ctx_->iErrorCode != 0 && ctx_->bTraceFrameErrors) {
    WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_INFO, "decode failed, failure type:%d \n", ctx_->iErrorCode);
    ctx_->bTraceFrameErrors = false;
  }
  ctx_->dDecTime += (NowUs() - start) / 1000.0;
  return static_cast<DECODING_STATE>(ctx_->iErrorCode);
}

DECODING_STATE CWelsDecoder::DecodeFrameEx(const unsigned char*, int, unsigned char*, int, int&, int&, int&, int&) {
  return DecodeStatusSuccess;
}

long CWelsDecoder::SetOption(EWelsDecoderOption id, void* value) {
  // The three trace options act on trace_, which exists from construction on; the other options
  // need a context.
  if (ctx_ == nullptr && id != DECODER_OPTION_TRACE_LEVEL && id != DECODER_OPTION_TRACE_CALLBACK &&
      id != DECODER_OPTION_TRACE_CALLBACK_CONTEXT) {
    return DecodeStatusInitExpected;
  }
  switch (id) {
    case DECODER_OPTION_END_OF_STREAM:
      if (value == nullptr) return 1;
      ctx_->bEndOfStream = *static_cast<int*>(value) != 0;
      return 0;
    case DECODER_OPTION_ERROR_CON_IDC: {
      if (value == nullptr) return 1;
      int method = *static_cast<int*>(value);
      // The range is applied before the parse-only test, so in that mode -3 becomes 0 and is
      // accepted, while 12 becomes 7 and is refused.
      method = method < 0 ? 0 : (method > kMaxConcealmentMethod ? kMaxConcealmentMethod : method);
      if (ctx_->pParam->bParseOnly && method != 0) {
        WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_INFO,
                     "CWelsDecoder::SetOption for ERROR_CON_IDC = %d not allowd for parse only!.", method);
        return 1;
      }
      ctx_->pParam->eErrorConMethod = method;
      SelectConcealmentCopiers(ctx_);
      WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_INFO, "CWelsDecoder::SetOption for ERROR_CON_IDC = %d.", method);
      return 0;
    }
    case DECODER_OPTION_TRACE_LEVEL:
      if (trace_ != nullptr && value != nullptr) trace_->SetTraceLevel(*static_cast<int*>(value));
      return 0;
    case DECODER_OPTION_TRACE_CALLBACK:
      if (trace_ != nullptr) {
        WelsTraceCallback sink = nullptr;
        // value points to a variable that holds the callback, not to the function itself; a null
        // value removes the callback.
        if (value != nullptr) memcpy(&sink, value, sizeof(sink));
        trace_->SetTraceCallback(sink);
        WelsLogPrint(trace_->log_context(), WELS_LOG_INFO,
                     "CWelsDecoder::SetOption():DECODER_OPTION_TRACE_CALLBACK callback = %p.",
                     reinterpret_cast<void*>(sink));
      }
      return 0;
    case DECODER_OPTION_TRACE_CALLBACK_CONTEXT:
      if (trace_ != nullptr) trace_->SetTraceCallbackContext(value != nullptr ? *static_cast<void**>(value) : nullptr);
      return 0;
    case DECODER_OPTION_GET_STATISTICS:
      WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_WARNING,
                   "CWelsDecoder::SetOption():DECODER_OPTION_GET_STATISTICS: this option is get-only!");
      return 1;
    case DECODER_OPTION_GET_SAR_INFO:
      WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_WARNING,
                   "CWelsDecoder::SetOption():DECODER_OPTION_GET_SAR_INFO: this option is get-only!");
      return 1;
    case DECODER_OPTION_STATISTICS_LOG_INTERVAL:
      if (value == nullptr) return 1;
      ctx_->sDecoderStatistics.iStatisticsLogInterval = *static_cast<uint32_t*>(value);
      return 0;
    default:
      return 1;
  }
}

// Returns 4 when the context, or the parameter set an option reads, does not exist yet, and 1 for
// a null value or an unknown option. value must point to an int, except for the statistics and
// aspect-ratio options, which fill their own records.
long CWelsDecoder::GetOption(EWelsDecoderOption id, void* value) {
  if (ctx_ == nullptr) return 4;
  if (value == nullptr) return 1;
  int* out = static_cast<int*>(value);
  const SSps* sps = ctx_->pSps;
  switch (id) {
    case DECODER_OPTION_END_OF_STREAM:
      *out = ctx_->bEndOfStream;
      return 0;
    case DECODER_OPTION_VCL_NAL:
      *out = ctx_->iVclSeen;
      return 0;
    case DECODER_OPTION_TEMPORAL_ID:
      *out = ctx_->iVclTemporalId;
      return 0;
    case DECODER_OPTION_FRAME_NUM:
      *out = ctx_->iFrameNum;
      return 0;
    case DECODER_OPTION_IDR_PIC_ID:
      *out = ctx_->uiCurIdrPicId;
      return 0;
    case DECODER_OPTION_PPS_ID:
      if (ctx_->pPps == nullptr) {
        WelsLogPrint(&ctx_->sLogCtx, WELS_LOG_WARNING,
                     "CWelsDecoder::SetOption():DECODER_OPTION_PPS_ID: !m_pDecContext || !m_pDecContext->pPps!");
        return 4;
      }
      *out = static_cast<int>(ctx_->pPps->iPpsId);
      return 0;
    case DECODER_OPTION_LTR_MARKING_FLAG:
      *out = ctx_->bLtrMarkedInAu;
      return 0;
    case DECODER_OPTION_LTR_MARKED_FRAME_NUM:
      *out = ctx_->iLtrMarkedFrameNum;
      return 0;
    case DECODER_OPTION_ERROR_CON_IDC:
      *out = ctx_->pParam->eErrorConMethod;
      return 0;
    case DECODER_OPTION_GET_STATISTICS: {
      SDecoderStatistics* stats = static_cast<SDecoderStatistics*>(value);
      *stats = ctx_->sDecoderStatistics;
      // The averages are worked out in the caller's copy and skipped at a count of 0, which would
      // be the divisor. With 100 ms spent, 8 frames decoded and 2 frozen, they are 12.5 and 10 ms.
      if (stats->uiDecodedFrameCount != 0) {
        stats->fAverageFrameSpeedInMs = static_cast<float>(ctx_->dDecTime / stats->uiDecodedFrameCount);
        stats->fActualAverageFrameSpeedInMs =
            static_cast<float>(ctx_->dDecTime / (static_cast<double>(stats->uiDecodedFrameCount) +
                                                 stats->uiFreezingIDRNum + stats->uiFreezingNonIDRNum));
      }
      return 0;
    }
    case DECODER_OPTION_GET_SAR_INFO: {
      if (sps == nullptr) return 4;
      SVuiSarInfo* sar = static_cast<SVuiSarInfo*>(value);
      sar->uiSarWidth = sps->sVui.uiSarWidth;
      sar->uiSarHeight = sps->sVui.uiSarHeight;
      sar->bOverscanAppropriateFlag = sps->sVui.bOverscanAppropriateFlag;
      return 0;
    }
    case DECODER_OPTION_PROFILE:
      if (sps == nullptr) return 4;
      *out = sps->uiProfileIdc;
      return 0;
    case DECODER_OPTION_LEVEL:
      if (sps == nullptr) return 4;
      *out = sps->uiLevelIdc;
      return 0;
    case DECODER_OPTION_STATISTICS_LOG_INTERVAL:
      *out = static_cast<int>(ctx_->sDecoderStatistics.iStatisticsLogInterval);
      return 0;
    // Gives 1 for a reference slice, 0 for a non-reference one, and -1 while the current decode
    // call has set no value.
    case DECODER_OPTION_IS_REF_PIC:
      *out = ctx_->iVclNalRefIdc > 0 ? 1 : ctx_->iVclNalRefIdc;
      return 0;
    default:
      return 1;
  }
}

}  // namespace wels
