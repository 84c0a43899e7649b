// Feeds arbitrary replies to a sent request of every type, as direct answer
// and through the long poll: nothing may crash, and once a reply ends a
// request nothing more is reported for it.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "ua/signal/quorix/quorix_null_transport_for_fuzzing.h"
#include "ua/signal/quorix/quorix_stack_test_support.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_uac_transaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuorixFuzzingContext* context = new QuorixFuzzingContext;
  static RecordingTransactionListener* listener = new RecordingTransactionListener;
  auto message = std::make_shared<QuorixMessage>();
  message->Parse(std::string(reinterpret_cast<const char*>(data), size));
  for (int32_t type = 0; type < kQuorixUacTypeCount; ++type) {
    for (bool long_poll : {false, true}) {
      listener->Clear();
      QuorixUacTransaction request("call", "TransactionA", "invoke", type, {8000}, listener,
                                   context->transport, context->looper, context->handle);
      if (!request.send("http://server", "", "q=1", "", "", "")) abort();
      request.onResponse(message, long_poll);
      const bool ended = request.state() == 2;
      const size_t reported = listener->calls().size();
      request.onResponse(message, long_poll);
      if (ended && listener->calls().size() != reported) abort();
    }
  }
  return 0;
}
