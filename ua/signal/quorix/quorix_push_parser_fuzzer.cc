// Feeds arbitrary long-poll answers through the data-list split, the message
// reader and the push parser of every push type: nothing may crash, and a
// push is told to the session at most once however often it is delivered
// (statusnotify and media reports excepted).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "ua/signal/quorix/quorix_null_transport_for_fuzzing.h"
#include "ua/signal/quorix/quorix_stack_test_support.h"
#include "ua/signal/quorix/quorix_uas_transaction.h"
#include "ua/signal/quorix/quorix_signal_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuorixFuzzingContext* context = new QuorixFuzzingContext;
  static RecordingTransactionListener* listener = new RecordingTransactionListener;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& entry : ParseLongPollDataList(text)) {
    QuorixMessage message;
    message.Parse(entry);
    for (int32_t type = 0; type < kQuorixUasTypeCount; ++type) {
      listener->Clear();
      QuorixUasTransaction push("tid", type, 1000, listener, context->transport,
                                context->looper, context->handle);
      push.onRequest(message);
      push.onRequest(message);
      const size_t told = listener->calls().size();
      if (type != kQuorixUasStatusNotify && type != kQuorixUasMediaStatusReport && told > 1)
        abort();
    }
  }
  return 0;
}
