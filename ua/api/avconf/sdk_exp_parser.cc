/*
 * Chooses a text from an expression by cutting it into units, parsing each into a condition and a
 * value, and letting the type of the first unit decide how the list is used: by a random draw, by
 * the first condition that holds, or by a selector field. Conditions go to ExpCalculator, which
 * works on strings with one stack for operands and one for operators. Keywords lead to field names
 * and these to values, both in process-wide maps, so SetKeywordValue has to run before the
 * evaluation that needs the value. A malformed unit makes the whole result empty.
 */
#include "ua/api/avconf/sdk_exp_parser.h"

#include <string.h>
#include <time.h>

#include <map>
#include <vector>

#include "ua/api/avconf/conf_text_utils.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/random.h"

#define EXP_LOG(sev) RTC_LOG_TAG(sev, "PASS_KIVSDK_EXP_PARSER") << "[EXP_PARSER]"

namespace {

// May stand anywhere in the text; Evaluate ignores what comes before the first one.
const char kMarker[] = "EXP=";

// The code selects the branch in Compute. A higher priority binds tighter: products 5, sums 4,
// comparisons 3, "&&" 2 and "||" 1.
struct Operator {
  const char* token;
  int code;
  int priority;
};

// In ascending byte order of the tokens: the last that matches at a
// position wins, so "<=" is taken over "<" and ">=" over ">".
constexpr Operator kOperators[] = {
    {"!=", 6, 3}, {"&&", 11, 2}, {"*", 3, 5}, {"+", 1, 4}, {"-", 2, 4},  {"/", 4, 5},
    {"<", 8, 3},  {"<=", 10, 3}, {"==", 5, 3}, {">", 7, 3}, {">=", 9, 3}, {"||", 12, 1},
};
// Must stay larger than the spread of the priorities above, so that an operator inside parentheses
// outranks those outside: "||" in one pair has 51, a "*" outside it 5.
constexpr int kParenthesisBias = 50;

const char* TokenOf(int code) {
  for (const Operator& op : kOperators)
    if (op.code == code) return op.token;
  return "";
}

// First step of a lookup, from keyword to field name; ValueOf takes the second, from field name to
// value. "SYN" is missing here because its field comes from the expression, through ChooseMulti.
std::map<std::string, std::string>& KeywordTable() {
  static std::map<std::string, std::string> table = {
      {"AID", "appid"}, {"GID", "groupid"}, {"VER", "version"},
      {"OST", "platform"}, {"BRD", "brand"}, {"MDL", "model"}};
  return table;
}

std::map<std::string, std::string>& KeywordValues() {
  static std::map<std::string, std::string> values;
  return values;
}

// A field's value, empty when it has none. Looking up does not add an
// entry: the field names come from the server's expressions, and the table
// must not grow with them.
std::string ValueOf(const std::string& field) {
  const std::map<std::string, std::string>& values = KeywordValues();
  auto it = values.find(field);
  return it == values.end() ? std::string() : it->second;
}

// Empty unless a test sets it; ChooseRandom then takes the clock.
std::function<uint32_t()>& SecondsSource() {
  static std::function<uint32_t()> source;
  return source;
}

// Integer results wrap to 32 bits; the 64-bit work before it wraps through
// unsigned arithmetic, and the quotient by -1 is a negation, so that no
// operand pair can trap. An operand beyond 64 bits counts as no number.
std::string Arithmetic(int code, const std::string& l, const std::string& r) {
  int64_t x, y;
  if (!ReadLeadingInteger(l, &x) || !ReadLeadingInteger(r, &y)) return std::string();
  const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
  uint64_t result;
  switch (code) {
    case 1: result = ux + uy; break;
    case 2: result = ux - uy; break;
    case 3: result = ux * uy; break;
    default:
      if (y == 0) return std::string();
      result = y == -1 ? 0 - ux : static_cast<uint64_t>(x / y);
      break;
  }
  // Keeps the low 32 bits as a signed number: 2147483647 + 1 gives "-2147483648".
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(result)));
}

std::string Boolean(bool value) { return value ? "true" : "false"; }

// Equality and logic compare exact text, so "1.0" == "1.00" is false and only the text "true"
// counts as true. The four ordering operators compare version strings instead.
std::string Compute(int code, const std::string& l, const std::string& r) {
  if (code <= 4) return Arithmetic(code, l, r);
  if (code == 5) return Boolean(l == r);
  if (code == 6) return Boolean(l != r);
  if (code == 11) return Boolean(l == "true" && r == "true");
  if (code == 12) return Boolean(l == "true" || r == "true");
  const int c = CompareVersionStrings(l, r);
  // Marks a pair that cannot be ordered. It has to be caught before the switch, where a negative
  // number would pass as "less or equal".
  if (c == -100) return std::string();
  switch (code) {
    case 7: return Boolean(c == 1);
    case 8: return Boolean(c == -1);
    case 9: return Boolean(c >= 0);
    default: return Boolean(c <= 0);
  }
}

// A keyword becomes its field's value, which is empty while nothing is stored; other text is
// returned as a literal. With version 4.5.6 stored, "VER" gives "4.5.6" and "linux" stays "linux".
std::string ResolveKeyword(const std::string& operand) {
  std::map<std::string, std::string>& keywords = KeywordTable();
  if (operand == "SYN") return ValueOf(keywords[operand]);
  auto it = keywords.find(operand);
  return it == keywords.end() ? operand : ValueOf(it->second);
}

// Stands in for the "." of the patterns below, which does not match a line end. The range excludes
// "to".
bool HasLineTerminator(const std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (text[i] == '\n' || text[i] == '\r') return true;
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// The three unit forms, matched by hand against the whole text as these
// patterns would be (the standard regex engine recurses per character and
// overflows the stack on long units):
//   random     \[\(RND==([1-9]\d*)\):(.+)\]
//   condition  \[\((.+)\):(.+)\]      (the condition runs to the last "):")
//   multi      \[\(SYN==([^\|&:]+)\)\]
bool MatchRandom(const std::string& t, ExpUnit* unit) {
  // The first digit must be 1 to 9, so "[(RND==0):a]" fails here and is then read as a condition.
  const size_t start = strlen("[(RND==");
  if (!StartsWith(t, "[(RND==") || t.size() <= start || t[start] < '1' || t[start] > '9')
    return false;
  size_t end = start;
  while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
  if (t.compare(end, 2, "):") != 0 || t.back() != ']') return false;
  const size_t value = end + 2;
  // At least one character of value has to precede the final bracket. For "[(RND==30):a]" the
  // digits start at 7, the value at 11, and the size is 13, the smallest that passes.
  if (t.size() < value + 2 || HasLineTerminator(t, value, t.size() - 1)) return false;
  *unit = {t.substr(start, end - start), t.substr(value, t.size() - 1 - value), kRandom};
  return true;
}

bool MatchCondition(const std::string& t, ExpUnit* unit) {
  // Seven characters are the shortest match, "[(a):b]". The check also keeps the subtraction from
  // the size below from wrapping around.
  if (t.size() < 7 || !StartsWith(t, "[(") || t.back() != ']' ||
      HasLineTerminator(t, 2, t.size() - 1))
    return false;
  // The separator: the last "):" with a condition before it and a value
  // before the final "]".
  const size_t at = t.rfind("):", t.size() - 4);
  if (at == std::string::npos || at < 3) return false;
  *unit = {t.substr(2, at - 2), t.substr(at + 2, t.size() - 3 - at), kCondition};
  return true;
}

bool MatchMulti(const std::string& t, ExpUnit* unit) {
  const size_t start = strlen("[(SYN==");
  // The shortest match has one character of field and the closing ")]", as in "[(SYN==a)]".
  if (t.size() < start + 3 || !StartsWith(t, "[(SYN==") || t.compare(t.size() - 2, 2, ")]") != 0)
    return false;
  const std::string field = t.substr(start, t.size() - 2 - start);
  if (field.find_first_of("|&:") != std::string::npos) return false;
  *unit = {field, std::string(), kMulti};
  return true;
}

// A unit without a value never holds, which also passes over selector units. "ELS" holds without a
// calculation, so units behind it are not reached. A random unit in such a list never holds
// either, since "30" calculates to "30" and not to "true".
bool Holds(const ExpUnit& unit) {
  if (unit.exp.empty() || unit.value.empty()) return false;
  return unit.exp == "ELS" || ExpCalculator().Calculate(unit.exp) == "true";
}

// The start index lets ChooseMulti leave out its selector unit.
std::string FirstHolding(const std::vector<ExpUnit>& units, size_t from) {
  for (size_t i = from; i < units.size(); ++i)
    if (Holds(units[i])) return units[i].value;
  return std::string();
}

std::string ChooseRandom(const std::vector<ExpUnit>& units) {
  const std::function<uint32_t()>& source = SecondsSource();
  const uint32_t seconds = source ? source() : static_cast<uint32_t>(time(nullptr));
  // The seed is in whole seconds, so draws made within the same second are equal.
  webrtc::Random random(seconds);
  const int64_t r = random.Rand(1, 100);
  EXP_LOG(LS_INFO) << "random num is : " << r;
  // 128 bits: a sum of 64-bit percentages cannot overflow.
  __int128 low = 1;
  // Each unit covers the p numbers from low on. With 30 and 70 the first takes 1 to 30 and the
  // second 31 to 100, so a draw of 31 chooses the second. If the percentages add up to less than
  // 100, a draw above their sum chooses nothing.
  for (const ExpUnit& unit : units) {
    int64_t p;
    // A unit whose condition is not a number ends the walk with nothing chosen, unless an earlier
    // range already held the draw.
    if (!ReadLeadingInteger(unit.exp, &p)) return std::string();
    if (low <= r && r < low + p) {
      EXP_LOG(LS_INFO) << "chose is rate is " << unit.exp << " value is " << unit.value;
      return unit.value;
    }
    low += p;
  }
  return std::string();
}

std::string ChooseMulti(const std::vector<ExpUnit>& units) {
  KeywordTable().emplace("SYN", units[0].exp);
  // A selector on its own yields the stored value of its field: "[(SYN==model)]" gives the model.
  if (units.size() == 1) return ValueOf(units[0].exp);
  return FirstHolding(units, 1);
}

}  // namespace

bool ExpParser::IsExpression(const std::string& text) {
  return text.find(kMarker) != std::string::npos;
}

// The order matters: a random unit also fits the condition form and would be taken for one if that
// were tried first. The unit is written only on a match.
bool ExpParser::ParseUnit(const std::string& text, ExpUnit* unit) {
  if (MatchRandom(text, unit)) {
    EXP_LOG(LS_INFO) << "random match success, result count is: ";
  } else if (MatchCondition(text, unit)) {
    EXP_LOG(LS_INFO) << "condition match success, result count is: " << 3;
  } else if (MatchMulti(text, unit)) {
    EXP_LOG(LS_INFO) << "multi match success, result count is: " << 2;
    EXP_LOG(LS_INFO) << "ExpUnit.exp=" << unit->exp;
    return true;
  } else {
    EXP_LOG(LS_ERROR) << "match failed";
    return false;
  }
  EXP_LOG(LS_INFO) << "ExpUnit.exp=" << unit->exp << " ExpUnit.value=" << unit->value;
  return true;
}

std::string ExpParser::Evaluate(const std::string& text) {
  const size_t marker = text.find(kMarker);
  if (marker == std::string::npos) {
    EXP_LOG(LS_ERROR) << "sub str list is null";
    return std::string();
  }
  std::string expression = text.substr(marker + strlen(kMarker));
  // Done before the matching because the unit forms compare exact characters and accept no blank
  // inside a prefix such as "[(RND==".
  RemoveBlanksAndQuotes(&expression);
  std::vector<std::string> pieces;
  SplitString(expression, ',', &pieces);
  std::vector<ExpUnit> units(pieces.size());
  // Every unit is parsed before one is chosen, so a malformed last unit empties the result even
  // when the first would have held.
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXP_LOG(LS_INFO) << pieces[i];
    if (!ParseUnit(pieces[i], &units[i])) {
      EXP_LOG(LS_ERROR) << "sub str unit is null";
      return std::string();
    }
  }
  std::string result;
  // Only the first unit's type counts; the others are read in the manner it sets.
  switch (units[0].type) {
    case kRandom: result = ChooseRandom(units); break;
    case kCondition: result = FirstHolding(units, 0); break;
    default: result = ChooseMulti(units); break;
  }
  EXP_LOG(LS_INFO) << "all exp process finish ret = " << result;
  return result;
}

// Replaces an earlier value. Storing an empty value reads the same as storing none, and refusing
// the empty field name keeps a lookup of it empty.
void ExpParser::SetKeywordValue(const std::string& field, const std::string& value) {
  if (field.empty()) {
    EXP_LOG(LS_ERROR) << "inert null keyword!";
    return;
  }
  KeywordValues()[field] = value;
}

std::string ExpParser::KeywordField(const std::string& keyword) {
  const std::map<std::string, std::string>& keywords = KeywordTable();
  auto it = keywords.find(keyword);
  return it == keywords.end() ? std::string() : it->second;
}

bool ExpParser::ParseInt(const std::string& text, int* value) {
  int64_t parsed;
  if (!ReadLeadingInteger(text, &parsed)) return false;
  // Rejects instead of wrapping as Arithmetic does: 2147483648 does not convert. The check has to
  // come before the cast.
  if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int>(parsed);
  return true;
}

bool ExpParser::ParseBool(const std::string& text, bool* value) {
  // Only these exact spellings convert; "True" and "1" do not.
  if (text != "true" && text != "false") return false;
  *value = text == "true";
  return true;
}

bool ExpParser::ParseText(const std::string& text, std::string* value) {
  *value = text;
  return true;
}

// Passing an empty function brings the clock back.
void ExpParser::SetSecondsForTesting(std::function<uint32_t()> seconds) {
  SecondsSource() = std::move(seconds);
}

// Empty pieces arise between a closing parenthesis and the next operator, as in "(a)==b"; pushed,
// they would be taken for operands.
void ExpCalculator::PushOperand(std::string piece) {
  TrimSpaces(&piece);
  if (!piece.empty()) operands_.push_back(std::move(piece));
}

// Takes the operator off before looking at the operands, so the loops in Calculate end even when
// operands are missing.
void ExpCalculator::ApplyTop() {
  const PendingOperator op = operators_.back();
  operators_.pop_back();
  if (operands_.size() < 2) {
    EXP_LOG(LS_ERROR) << "error of oper";
    return;
  }
  // The right operand was pushed last. It stays literal while the left one is resolved, so
  // "OST==linux" looks up the platform and "linux==OST" compares two plain words.
  const std::string right = operands_.back();
  operands_.pop_back();
  const std::string left = ResolveKeyword(operands_.back());
  operands_.pop_back();
  std::string result = Compute(op.code, left, right);
  EXP_LOG(LS_INFO) << "Exe: [" << left << " " << TokenOf(op.code) << " " << right
                   << "] = " << result;
  operands_.push_back(std::move(result));
}

// In "OST==linux&&BRD==kiv" the "==" waits until "&&" arrives with a lower priority, then it is
// applied; the second "==" binds tighter than "&&" and is applied first at the end.
std::string ExpCalculator::Calculate(const std::string& t) {
  operands_.clear();
  operators_.clear();
  // Overlapping tokens ("<==") can put the segment start past the scan.
  auto segment = [&t](size_t from, size_t to) {
    return from < to ? t.substr(from, to - from) : std::string();
  };
  size_t start = 0;
  int bias = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '(') {
      bias += kParenthesisBias;
      start = i + 1;
      continue;
    }
    if (t[i] == ')') {
      bias -= kParenthesisBias;
      PushOperand(segment(start, i));
      start = i + 1;
      continue;
    }
    // An operator character splits wherever it stands, so an operand cannot contain one: "a-b" is
    // a subtraction, not a name.
    const Operator* match = nullptr;
    for (const Operator& op : kOperators)
      if (t.compare(i, strlen(op.token), op.token) == 0) match = &op;
    if (match == nullptr) continue;
    PushOperand(segment(start, i));
    // Waiting operators of equal priority are applied first, which groups from the left: 8-3-2
    // gives 3, not 7.
    const int priority = match->priority + bias;
    while (!operators_.empty() && operators_.back().priority >= priority) ApplyTop();
    operators_.push_back({match->code, priority});
    // Only the segment start skips the token; the scan itself moves on by one character and looks
    // at the token's second character too.
    start = i + strlen(match->token);
  }
  PushOperand(segment(start, t.size()));
  while (!operators_.empty()) ApplyTop();
  if (bias > 0) EXP_LOG(LS_ERROR) << "error of parentheses open/close pair!";
  if (operands_.size() != 1) EXP_LOG(LS_ERROR) << "error evaluration result!";
  // A condition without operators comes back as it is: "VER" stays "VER", since keywords are
  // resolved only when an operator is applied. With several operands left, the last one is the
  // result.
  const std::string result = operands_.empty() ? std::string() : operands_.back();
  EXP_LOG(LS_INFO) << "-----------Final Result: " << result;
  return result;
}
