#include "ua/base/masked_url.h"

namespace {

// Masks the values of the '&'-separated parameters in [begin, end) of `text`
// and returns the new end.
size_t MaskParameters(std::string* text, size_t begin, size_t end) {
  size_t start = begin;
  while (start < end) {
    size_t stop = text->find('&', start);
    if (stop == std::string::npos || stop > end) stop = end;
    const size_t equals = text->find('=', start);
    const size_t value = (equals != std::string::npos && equals < stop) ? equals + 1 : start;
    if (value < stop) {
      text->replace(value, stop - value, kUrlCredentialMask);
      const size_t masked_stop = value + sizeof(kUrlCredentialMask) - 1;
      end = end - stop + masked_stop;
      stop = masked_stop;
    }
    start = stop + 1;
  }
  return end;
}

}  // namespace

std::string MaskedUrl(const std::string& path_or_url) {
  std::string text = path_or_url;
  const size_t scheme_end = text.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0 ||
      text.find_first_of("/?#") < scheme_end) {
    return text;
  }
  const size_t authority = scheme_end + 3;
  size_t authority_end = text.find_first_of("/?#", authority);
  if (authority_end == std::string::npos) authority_end = text.size();
  // The last '@' ends the user information: a password may hold one.
  const size_t at = text.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
  if (at != std::string::npos && at >= authority) {
    text.replace(authority, at - authority, kUrlCredentialMask);
  }
  const size_t query = text.find('?', authority);
  size_t fragment = text.find('#', authority);
  if (query != std::string::npos && (fragment == std::string::npos || query < fragment)) {
    const size_t query_end = fragment == std::string::npos ? text.size() : fragment;
    const size_t new_end = MaskParameters(&text, query + 1, query_end);
    if (fragment != std::string::npos) fragment = new_end;
  }
  if (fragment != std::string::npos) MaskParameters(&text, fragment + 1, text.size());
  return text;
}
