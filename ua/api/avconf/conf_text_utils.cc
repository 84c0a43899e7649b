#include "ua/api/avconf/conf_text_utils.h"

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>

void SplitString(const std::string& text, char delimiter, std::vector<std::string>* pieces) {
  pieces->clear();
  size_t start = 0;
  for (size_t at = text.find(delimiter); at != std::string::npos;
       at = text.find(delimiter, start)) {
    pieces->push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces->push_back(text.substr(start));
}

bool IsNumericString(const std::string& text) {
  std::istringstream in(text);
  double value;
  in >> value;
  if (in.fail()) return false;
  in >> std::ws;
  return in.eof();
}

bool ReadLeadingInteger(const std::string& text, int64_t* value) {
  if (!IsNumericString(text)) return false;
  errno = 0;
  const long long parsed = strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  *value = parsed;
  return true;
}

int CompareVersionStrings(const std::string& a, const std::string& b) {
  constexpr int kIncomparable = -100;
  if (a.empty() || b.empty()) return kIncomparable;
  std::vector<std::string> pa, pb;
  SplitString(a, '.', &pa);
  SplitString(b, '.', &pb);
  for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    int64_t x, y;
    if (!ReadLeadingInteger(pa[i], &x) || !ReadLeadingInteger(pb[i], &y)) return kIncomparable;
    if (x != y) return x > y ? 1 : -1;
  }
  if (pa.size() == pb.size()) return 0;
  return pa.size() > pb.size() ? 1 : -1;
}

void TrimSpaces(std::string* text) {
  const size_t first = text->find_first_not_of(' ');
  if (first == std::string::npos) {
    text->clear();
    return;
  }
  text->erase(text->find_last_not_of(' ') + 1);
  text->erase(0, first);
}

void RemoveBlanksAndQuotes(std::string* text) {
  text->erase(std::remove_if(text->begin(), text->end(),
                             [](char c) { return c == ' ' || c == '\'' || c == '"'; }),
              text->end());
}
