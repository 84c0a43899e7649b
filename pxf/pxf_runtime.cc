#include "pxf/pxf_runtime.h"

#include <stdio.h>

#include <atomic>

namespace pxf {
namespace {

constexpr int kMajor = 1;
constexpr int kMinor = 2;
constexpr int kRevision = 1;
constexpr int kBuildDate = 210224;
constexpr int kBuildNumber = 1;

// Set by any encoder or decoder thread that installs a trace sink.
std::atomic<PxfLogCallback> g_log_callback{nullptr};

struct VersionText {
  char text[32];
  VersionText() { snprintf(text, sizeof(text), "%d.%d.%d.%d%03d", kMajor, kMinor, kRevision, kBuildDate, kBuildNumber); }
};

}  // namespace

void pxf_set_log_callback(PxfLogCallback callback) { g_log_callback.store(callback); }

PxfLogCallback pxf_get_log_callback() { return g_log_callback.load(); }

const char* pxf_get_version() {
  static const VersionText version;
  return version.text;
}

}  // namespace pxf
