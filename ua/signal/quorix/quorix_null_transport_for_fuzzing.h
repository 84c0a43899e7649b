#ifndef UA_SIGNAL_QUORIX_QUORIX_NULL_TRANSPORT_FOR_FUZZING_H_
#define UA_SIGNAL_QUORIX_QUORIX_NULL_TRANSPORT_FOR_FUZZING_H_

// Fuzzing helper (header only): a transport that takes every request and
// sends nothing, and a looper that never runs, so that transactions can be
// driven on the fuzzer's thread without network or timers.

#include <memory>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_signal_transport.h"

class QuorixNullTransport : public QuorixSignalTransport {
 public:
  QuorixNullTransport() : QuorixSignalTransport(0, {}, {"", "", "", ""}) {}
  bool sendMessage(const std::string&, const std::string&, const std::string&,
                   const std::string&, int64_t, const std::string&) override {
    return true;
  }
  bool sendSyncMessage(const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, int64_t) override {
    return true;
  }
  void cancel(const std::string&) override {}
};

struct QuorixFuzzingContext {
  std::shared_ptr<QuorixSignalTransport> transport = std::make_shared<QuorixNullTransport>();
  std::shared_ptr<Looper> looper = std::make_shared<Looper>("Looper");  // never started
  std::shared_ptr<LooperHandle> handle =
      std::make_shared<LooperHandle>(LooperHandle{looper.get()});
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_NULL_TRANSPORT_FOR_FUZZING_H_
