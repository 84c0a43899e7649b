#ifndef TEST_NETEQ_INTEROP_TSHARK_COLUMNS_H_
#define TEST_NETEQ_INTEROP_TSHARK_COLUMNS_H_

#include <algorithm>
#include <string>

namespace webrtc {
namespace test {

// A word of `row` in a tshark "-z" table whose values are right-aligned
// under the titles of `titles` (a long one may overhang): the word ending
// under `title`, or with `words_back` 1 the one before it ("Lost" reads
// "8 (1.6%)"). Empty when there is none.
inline std::string ColumnValue(const std::string& titles, const std::string& row,
                               const std::string& title, int words_back = 0) {
  const size_t title_at = titles.find(title);
  if (title_at == std::string::npos) return "";
  size_t end = title_at + title.size();
  while (end < row.size() && row[end] != ' ') ++end;
  end = std::min(end, row.size());
  for (;;) {
    size_t begin = end;
    while (begin > 0 && row[begin - 1] != ' ') --begin;
    if (words_back-- == 0) return row.substr(begin, end - begin);
    end = begin;
    while (end > 0 && row[end - 1] == ' ') --end;
    if (end == 0) return "";
  }
}

}  // namespace test
}  // namespace webrtc

#endif  // TEST_NETEQ_INTEROP_TSHARK_COLUMNS_H_
