// Feeds arbitrary received text to the long-poll splitter and the message
// reader, as both signalling sessions do, then writes what was read with both
// writers. Checks what must hold for any input: the splitter never returns an
// empty list, Parse is true exactly when a code was read, a clone shares
// every member, and the writers of a parsed message produce JSON text.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "ua/base/jtree.h"
#include "ua/signal/quorix/quorix_message.h"

namespace {

void CheckIsJson(const std::string& text) {
  if (text.empty())
    return;  // A writer gives up on memory exhaustion only.
  JTreeValue* tree = jtree_parse(text.c_str());
  if (!tree)
    abort();
  jtree_free(tree);
}

void ReadAndWrite(const std::string& text) {
  QuorixMessage message;
  const bool parsed = message.Parse(text);
  if (parsed != (message.GetCode() != nullptr))
    abort();
  std::shared_ptr<QuorixMessage> clone = message.Clone();
  if (clone->GetData() != message.GetData() ||
      clone->GetCandidate() != message.GetCandidate())
    abort();
  CheckIsJson(message.ToJson(false));
  CheckIsJson(message.ToBodyJson(false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> messages = ParseLongPollDataList(text);
  if (messages.empty())
    abort();
  for (const std::string& message : messages)
    ReadAndWrite(message);
  if (messages.size() > 1 || messages[0] != text)
    ReadAndWrite(text);
  return 0;
}
