/*
 * Collects flags in a linked list as they are constructed, then fills their variables from the
 * command line. For each argument the parser splits off the name, looks it up in the list, fetches
 * a separate value if one is needed and stores the converted result. It returns 0, or the index of
 * the argument it stopped at.
 */
#include "webrtc/rtc_base/flags.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace rtc {

// Initialized at compile time, so it is ready before the constructor of any global flag runs,
// whatever the order of the source files.
Flag* FlagList::list_ = nullptr;

Flag::Flag(const char* file, const char* name, const char* comment, Type type,
           void* variable, FlagValue default_value)
    : file_(file),
      name_(name),
      comment_(comment),
      type_(type),
      variable_(variable),
      default_(default_value),
      next_(FlagList::list_) {
  // The initializer of next_ has already saved the old head. Newer flags come first, so Lookup
  // finds the latest of two with the same name.
  FlagList::list_ = this;
}

const char* Flag::Type2String(Type type) {
  switch (type) {
    case BOOL:
      return "bool";
    case INT:
      return "int";
    case FLOAT:
      return "float";
    case STRING:
      return "string";
  }
  return "unknown";
}

Flag* FlagList::Lookup(const std::string& name) {
  for (Flag* flag = list_; flag; flag = flag->next()) {
    if (name == flag->name())
      return flag;
  }
  return nullptr;
}

void FlagList::SplitArgument(const char* arg, bool* has_name,
                             std::string* name, const char** value,
                             bool* is_negated) {
  *has_name = false;
  name->clear();
  *value = nullptr;
  *is_negated = false;
  if (*arg != '-')
    return;
  ++arg;
  if (*arg == '-')
    ++arg;
  // Whatever begins with "no" is read as a negation: --noverbose gives the name "verbose", and
  // --notes would look up "tes".
  if (arg[0] == 'n' && arg[1] == 'o') {
    arg += 2;
    *is_negated = true;
  }
  // The name is copied whatever its length: an overlong name simply matches
  // no flag.
  const char* equals = strchr(arg, '=');
  *has_name = true;
  if (equals) {
    // For --count=5 the name is "count" and the value points at the "5" inside the argument
    // itself.
    name->assign(arg, static_cast<size_t>(equals - arg));
    *value = equals + 1;
  } else {
    name->assign(arg);
  }
}

namespace {

// Stores the converted `value`; false when it is not wholly a number of the
// flag's type. Numbers beyond int are clamped and refused, never cast.
bool StoreValue(Flag* flag, bool is_negated, const char* value) {
  switch (flag->type()) {
    case Flag::BOOL:
      *flag->bool_variable() = !is_negated;
      // A bool takes no value, so --verbose=1 is refused, though the variable has been set by
      // then.
      return value == nullptr;
    case Flag::INT: {
      char* end = nullptr;
      // strtol sets errno on overflow but never clears it, so an older ERANGE would be mistaken
      // for a new one.
      errno = 0;
      const long number = strtol(value, &end, 10);
      const bool in_range = errno != ERANGE && number >= INT_MIN &&
                            number <= INT_MAX;
      *flag->int_variable() = in_range ? static_cast<int>(number)
                              : number < 0 ? INT_MIN
                                           : INT_MAX;
      // The first two tests on `end` refuse an empty text and a tail such as the "x" in "12x".
      return in_range && end != value && *end == '\0' && !is_negated;
    }
    case Flag::FLOAT: {
      char* end = nullptr;
      *flag->float_variable() = strtod(value, &end);
      return end != value && *end == '\0' && !is_negated;
    }
    case Flag::STRING:
      *flag->string_variable() = value;
      // The variable now points into the argument's own text, which must outlive its use.
      return !is_negated;
  }
  return false;
}

}  // namespace

int FlagList::SetFlagsFromCommandLine(int* argc, char** argv,
                                      bool remove_flags) {
  std::vector<bool> consumed(static_cast<size_t>(*argc), false);
  for (int i = 1; i < *argc;) {
    const int j = i;
    const char* arg = argv[i++];

    bool has_name;
    std::string name;
    const char* value;
    bool is_negated;
    SplitArgument(arg, &has_name, &name, &value, &is_negated);
    // Plain arguments are passed over, so flags after them are still parsed.
    if (!has_name)
      continue;

    Flag* flag = Lookup(name);
    if (!flag) {
      fprintf(stderr, "Error: unrecognized flag %s\n", arg);
      // Flags stored before this one keep their new values, and argv is not compacted.
      return j;
    }
    if (flag->type() != Flag::BOOL && value == nullptr) {
      if (i < *argc) {
        // The next argument is taken even if it starts with a dash, which lets --count -5 work.
        value = argv[i++];
      } else {
        fprintf(stderr, "Error: missing value for flag %s of type %s\n", arg,
                Flag::Type2String(flag->type()));
        return j;
      }
    }
    if (!StoreValue(flag, is_negated, value)) {
      fprintf(stderr, "Error: illegal value for flag %s of type %s\n", arg,
              Flag::Type2String(flag->type()));
      return j;
    }
    // Covers the flag and, if it was separate, its value.
    for (int k = j; k < i; ++k)
      consumed[static_cast<size_t>(k)] = true;
  }

  if (remove_flags) {
    int kept = 1;
    // Moves the kept arguments down: {prog, --count, 5, file} becomes {prog, file} with a count of
    // 2. `kept` never passes `i`, so no unread entry is overwritten.
    for (int i = 1; i < *argc; ++i) {
      if (!consumed[static_cast<size_t>(i)])
        argv[kept++] = argv[i];
    }
    *argc = kept;
  }
  return 0;
}

}  // namespace rtc
