/*
 * Provides two trace hooks and the recorder they feed. The first hook gives each category name a
 * byte whose address stands for that category; the second turns such an address back into the
 * name, copies the arguments and passes the event to the current recorder. The category map and
 * the recorder pointer are shared by all threads and guarded by one mutex.
 */
#include "test/support/recorded_trace_events.h"

#include <stdint.h>

#include <map>

#include "webrtc/rtc_base/event_tracer.h"
#include "webrtc/rtc_base/mutex.h"

namespace kiv_test {
namespace {

rtc::Mutex& HookMutex() {
  // Allocated once and not deleted, so trace sites that still run during static destruction can
  // lock it.
  static rtc::Mutex* const mutex = new rtc::Mutex();
  return *mutex;
}

// One enabled byte per category name; map nodes keep their addresses.
std::map<std::string, unsigned char>& Categories() RTC_EXCLUSIVE_LOCKS_REQUIRED(HookMutex()) {
  static auto* const categories = new std::map<std::string, unsigned char>();
  return *categories;
}

RecordedTraceEvents* recorder RTC_GUARDED_BY(HookMutex()) = nullptr;

const unsigned char* EnabledCategory(const char* name) {
  rtc::MutexLock lock(&HookMutex());
  // emplace leaves an existing entry alone, so a repeated name gets the same address back. The
  // value 1 makes the category read as enabled.
  return &Categories().emplace(name, 1).first->second;
}

void RecordEvent(char phase, const unsigned char* category_enabled, const char* name,
                 unsigned long long /* id */, int num_args, const char** arg_names,
                 const unsigned char* arg_types, const unsigned long long* arg_values,
                 unsigned char /* flags */) {
  rtc::MutexLock lock(&HookMutex());
  if (!recorder) return;
  RecordedTraceEvent event{phase, "", name, {}};
  // The event carries only the byte's address, so the name is found by comparing addresses, not
  // values, which are all 1.
  for (const auto& category : Categories()) {
    if (&category.second == category_enabled) event.category = category.first;
  }
  for (int i = 0; i < num_args; ++i) {
    // The cast reads the 64 bits as signed: an argument of -5 that arrives as 2^64 - 5 is stored
    // as -5 again.
    RecordedTraceEvent::Arg arg{arg_names[i], arg_types[i], static_cast<long long>(arg_values[i]),
                                std::string()};
    if (arg.type == rtc::tracing::kTraceValueString ||
        arg.type == rtc::tracing::kTraceValueCopyString) {
      // For text types the value holds a pointer. The text is copied now, as the caller's buffer
      // may not outlive the call; null becomes an empty text.
      const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(arg_values[i]));
      arg.text = text ? text : "";
    }
    event.args.push_back(std::move(arg));
  }
  // Still under the hook mutex, which the recorder's destructor also takes, so the recorder cannot
  // go away during Add.
  recorder->Add(std::move(event));
}

}  // namespace

bool InstallTraceRecordingHooks() {
  static const bool installed = [] {
    webrtc::SetTraceHooks(&EnabledCategory, &RecordEvent);
    return true;
  }();
  return installed;
}

RecordedTraceEvents::RecordedTraceEvents() {
  rtc::MutexLock lock(&HookMutex());
  recorder = this;
}

RecordedTraceEvents::~RecordedTraceEvents() {
  rtc::MutexLock lock(&HookMutex());
  // A recorder made later has taken the pointer over, and must keep it when this one ends first.
  if (recorder == this) recorder = nullptr;
}

std::string RecordedTraceEvent::ToString() const {
  std::string text = std::string(1, phase) + " " + category + " " + name;
  for (const Arg& arg : args) {
    std::string type = std::to_string(arg.type);
    if (arg.type == rtc::tracing::kTraceValueInt) type = "i";
    if (arg.type == rtc::tracing::kTraceValueUint) type = "u";
    // The type is tested as well as the text, so an empty text value prints as "name:s=" and not
    // as its pointer number.
    if (!arg.text.empty() || arg.type == rtc::tracing::kTraceValueString ||
        arg.type == rtc::tracing::kTraceValueCopyString) {
      text += " " + arg.name + ":s=" + arg.text;
      continue;
    }
    text += " " + arg.name + ":" + type + "=" + std::to_string(arg.value);
  }
  return text;
}

std::vector<std::string> RecordedTraceEvents::TextsNamed(const std::string& part) const {
  std::vector<std::string> texts;
  for (const RecordedTraceEvent& event : events_.All()) {
    if (event.name.find(part) != std::string::npos) texts.push_back(event.ToString());
  }
  return texts;
}

std::vector<std::string> RecordedTraceEvents::Texts() const {
  std::vector<std::string> texts;
  for (const RecordedTraceEvent& event : events_.All()) texts.push_back(event.ToString());
  return texts;
}

}  // namespace kiv_test
