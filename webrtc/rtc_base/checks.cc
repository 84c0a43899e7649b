/*
 * Ends the process with a report on stderr. A FatalMessage collects its text in stream_: the
 * constructors write the heading, callers may append through stream(), and the destructor prints
 * it all with a stack trace and aborts.
 */
#include "webrtc/rtc_base/checks.h"

#include <cxxabi.h>
#include <errno.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace rtc {
namespace {

// Writes `text` as it stands; a '%' in it is not a format directive.
void PrintError(const char* text) {
  fputs(text, stderr);
}

void DumpBacktrace() {
  PrintError("\n==== C stack trace ===============================\n\n");
  void* frames[100];
  int size = backtrace(frames, 100);
  if (size <= 0) {
    PrintError("(empty)\n");
    return;
  }
  char** symbols = backtrace_symbols(frames, size);
  if (!symbols) {
    PrintError("(no symbols)\n");
    return;
  }
  // Frame 0 is this function.
  for (int i = 1; i < size; ++i) {
    char mangled[201];
    // Extracts the symbol between '(' and '+' or ')': "app(_Z3foov+0x1a)" yields _Z3foov. An entry
    // without a name fails to match and is printed whole. The limit of 200 leaves room for the
    // terminator.
    if (sscanf(symbols[i], "%*[^(]%*[(]%200[^)+]", mangled) == 1) {
      fprintf(stderr, "%2d: ", i);
      int status = -1;
      char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      PrintError(status == 0 && demangled ? demangled : mangled);
      PrintError("\n");
      free(demangled);
    } else {
      PrintError(symbols[i]);
      PrintError("\n");
    }
  }
  // The strings lie in the same block as the array, so they are not freed singly.
  free(symbols);
}

}  // namespace

FatalMessage::FatalMessage(const char* file, int line) {
  Init(file, line);
}

FatalMessage::FatalMessage(const char* file, int line, std::string* result) {
  Init(file, line);
  stream_ << "Check failed: " << *result << std::endl << "# ";
  // Takes ownership: `result` must come from new.
  delete result;
}

FatalMessage::~FatalMessage() {
  fflush(stdout);
  fflush(stderr);
  stream_ << std::endl << "#" << std::endl;
  PrintError(stream_.str().c_str());
  DumpBacktrace();
  fflush(stderr);
  abort();
}

void FatalMessage::Init(const char* file, int line) {
  // Saved first, since the stream output below may change errno.
  const int last_error = errno;
  stream_ << std::endl
          << std::endl
          << "#" << std::endl
          << "# Fatal error in ";
  if (!file)
    return;
  stream_ << file << ", line " << line << std::endl
          << "# last system error: " << last_error << std::endl
          << "# ";
}

}  // namespace rtc

void rtc_FatalMessage(const char* file, int line, const char* msg) {
  // The temporary dies at the end of this statement, after `msg` is added, and its destructor
  // aborts; the call does not return.
  rtc::FatalMessage(file, line).stream() << msg;
}
