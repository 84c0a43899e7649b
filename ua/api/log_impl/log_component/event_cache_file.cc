#include "ua/api/log_impl/log_component/event_cache_file.h"

#include <cstring>

namespace {

constexpr char kFieldSeparator[] = "--||--";

}  // namespace

std::vector<std::string> SplitEventCacheLine(const std::string& line) {
  std::vector<std::string> fields;
  const size_t separator_length = strlen(kFieldSeparator);
  size_t start = 0;
  for (size_t at; (at = line.find(kFieldSeparator, start)) != std::string::npos;
       start = at + separator_length) {
    fields.push_back(line.substr(start, at - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

bool ReadEventCacheLines(FILE* file, const std::function<bool()>& stop,
                         const std::function<void(const std::vector<std::string>&)>& on_line) {
  std::string line;
  bool overlong = false;
  bool line_started = false;
  char chunk[4096];
  for (;;) {
    if (!line_started && stop()) return false;
    const size_t got = fread(chunk, 1, sizeof(chunk), file);
    for (size_t i = 0; i < got;) {
      line_started = true;
      const char* end = static_cast<const char*>(memchr(chunk + i, '\n', got - i));
      const size_t span = (end ? end - chunk : got) - i;
      if (!overlong && line.size() + span <= kMaxEventCacheLineBytes) {
        line.append(chunk + i, span);
      } else {
        overlong = true;
        line.clear();
      }
      i += span;
      if (!end) break;
      ++i;  // the line end
      if (!overlong) on_line(SplitEventCacheLine(line));
      line.clear();
      overlong = false;
      line_started = false;
      if (stop()) return false;
    }
    if (got < sizeof(chunk)) {
      if (ferror(file)) return false;
      // The last line may lack its line end.
      if (line_started && !overlong) on_line(SplitEventCacheLine(line));
      return true;
    }
  }
}
