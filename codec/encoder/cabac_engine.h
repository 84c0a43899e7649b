#ifndef CODEC_ENCODER_CABAC_ENGINE_H_
#define CODEC_ENCODER_CABAC_ENGINE_H_

// The CABAC arithmetic encoder (H.264 clause 9.3.4) under the macroblock
// syntax writer: context initialisation, decisions, the terminate bin,
// bypass bins and exp-Golomb suffixes, output through a 64-bit low register
// written six bytes at a time with carries into the bytes already out, the
// final flush, and saving and restoring the whole state. Context states are
// bytes 2 x pStateIdx + valMPS.

#include <stdint.h>

namespace wels {

constexpr int32_t kCabacContextCount = 481;
constexpr int32_t kCabacModels = 4;  // I slices, then cabac_init_idc 0..2

// The initial states of every model, slice QP and context.
struct SCabacInitTable {
  uint8_t uiStates[kCabacModels][52][kCabacContextCount];
};

struct SCabacEngineState {
  uint64_t uiLow;
  int32_t iLowBitCnt;  // valid bits in uiLow
  int32_t iRenormCnt;  // doublings not yet applied to uiLow
  uint32_t uiRange;
  uint8_t uiStates[kCabacContextCount];
  uint8_t* pBufStart;
  uint8_t* pBufEnd;
  uint8_t* pBufCur;
};

struct SCabacEncEngine : SCabacEngineState {
  SCabacEngineState sSaved;
  bool bEstimation;  // only measuring: carries leave the written bytes alone
  bool bOverflow;    // a byte did not fit the buffer (sticky until the reset)
};

// State byte of an (m, n) pair at a slice QP (clause 9.3.1.1).
uint8_t CabacInitState(int32_t m, int32_t n, int32_t qp);
void CabacBuildInitTable(SCabacInitTable* table);
// The table built once for every encoder of the process.
const SCabacInitTable& CabacSharedInitTable();
// Model 0 for I slices, else cabac_init_idc + 1.
void CabacLoadContexts(const SCabacInitTable* table, SCabacEncEngine* engine, bool intra_slice, int32_t cabac_init_idc,
                       int32_t qp);
void CabacEngineReset(SCabacEncEngine* engine, uint8_t* start, uint8_t* end);

void CabacCodeLps(SCabacEncEngine* engine, int32_t ctx);
// A bin in context ctx: the most probable symbol narrows the range here,
// the least probable one goes through CabacCodeLps.
void CabacCodeDecision(SCabacEncEngine* engine, int32_t ctx, uint32_t bin);
void CabacCodeBypass(SCabacEncEngine* engine, uint32_t bin);
void CabacCodeTerminateBin(SCabacEncEngine* engine, uint32_t bin);
void CabacCodeUegkSuffix(SCabacEncEngine* engine, int32_t k, uint32_t value);
// Terminate bin 1 and the flush; pBufCur ends after the last byte.
void CabacFinishSlice(SCabacEncEngine* engine);
inline uint8_t* CabacWritePos(const SCabacEncEngine* engine) { return engine->pBufCur; }
void CabacSaveEngine(SCabacEncEngine* engine);
void CabacRestoreEngine(SCabacEncEngine* engine);

// The engine as the macroblock syntax writer drives it.
class CabacEngineCoder {
 public:
  explicit CabacEngineCoder(SCabacEncEngine* engine) : engine_(engine) {}
  void Decision(int32_t ctx, uint32_t bin) { CabacCodeDecision(engine_, ctx, bin); }
  void Bypass(uint32_t bin) { CabacCodeBypass(engine_, bin); }
  void Terminate(uint32_t bin) { CabacCodeTerminateBin(engine_, bin); }
  void UegkSuffix(int32_t k, uint32_t value) { CabacCodeUegkSuffix(engine_, k, value); }
  bool Estimating() const { return engine_->bEstimation; }

 private:
  SCabacEncEngine* engine_;
};

}  // namespace wels

#endif  // CODEC_ENCODER_CABAC_ENGINE_H_
