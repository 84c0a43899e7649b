#ifndef UA_API_AVCONF_CONF_TEXT_UTILS_H_
#define UA_API_AVCONF_CONF_TEXT_UTILS_H_

#include <stdint.h>

#include <string>
#include <vector>

// Small text helpers of the configuration code. Stateless, any thread.

// The pieces of `text` between the occurrences of `delimiter`, empty pieces
// included; the piece after the last delimiter is always added.
void SplitString(const std::string& text, char delimiter, std::vector<std::string>* pieces);

// True when a floating-point number (as a stream reads it: sign, digits,
// fraction, exponent) starts the text after leading white space and only
// white space follows it.
bool IsNumericString(const std::string& text);

// The leading decimal integer of a numeric text (IsNumericString); false
// when the text is not numeric or the integer does not fit 64 bits.
bool ReadLeadingInteger(const std::string& text, int64_t* value);

// 1 when `a` is the greater dotted version, -1 when `b` is, 0 when equal;
// -100 when either is empty or a compared piece is not numeric or does not
// fit 64 bits. Pieces compare as numbers; with equal pieces the one with
// more pieces is greater.
int CompareVersionStrings(const std::string& a, const std::string& b);

// Removes spaces (only spaces) at both ends.
void TrimSpaces(std::string* text);

// Removes every space, single quote and double quote.
void RemoveBlanksAndQuotes(std::string* text);

#endif  // UA_API_AVCONF_CONF_TEXT_UTILS_H_
