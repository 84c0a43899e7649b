#ifndef UA_SIGNAL_QUORIX_QUORIX_JQ_CHECK_H_
#define UA_SIGNAL_QUORIX_QUORIX_JQ_CHECK_H_

// Test helper: asks jq, an independent JSON parser, whether a text is JSON.
// The text goes through jq's stdin, never through a shell.

#include <sys/wait.h>

#include <string>

#include "test/support/child_process.h"

inline bool JqAccepts(const std::string& text) {
  kiv_test::ChildProcess jq({"jq", "-e", "."});
  if (!jq.started() || !jq.Write(text))
    return false;
  jq.CloseStdin();
  jq.ReadAll();
  const int status = jq.Wait();
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif  // UA_SIGNAL_QUORIX_QUORIX_JQ_CHECK_H_
