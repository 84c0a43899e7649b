#ifndef WEBRTC_RTC_BASE_FLAGS_H_
#define WEBRTC_RTC_BASE_FLAGS_H_

// Typed command-line flags. A flag is a process-wide variable defined with
//
//   DEFINE_int(port, 0, "Listening port");        // int FLAG_port
//
// (also DEFINE_bool, DEFINE_float and DEFINE_string) and registered by static
// initialisation; rtc::FlagList::SetFlagsFromCommandLine parses the program's
// arguments into the variables. Accepted forms: "--name=value", "--name
// value", one dash in place of two, and "--name" / "--noname" for bools.

#include <string>

namespace rtc {

// The default value, interpreted by the flag's type.
union FlagValue {
  static FlagValue New_BOOL(bool b) {
    FlagValue v;
    v.b = b;
    return v;
  }
  static FlagValue New_INT(int i) {
    FlagValue v;
    v.i = i;
    return v;
  }
  static FlagValue New_FLOAT(double f) {
    FlagValue v;
    v.f = f;
    return v;
  }
  static FlagValue New_STRING(const char* s) {
    FlagValue v;
    v.s = s;
    return v;
  }

  bool b;
  int i;
  double f;
  const char* s;
};

// One registered flag; lives in static storage.
class Flag {
 public:
  enum Type { BOOL = 0, INT, FLOAT, STRING };

  // Registers the flag at the head of the registry.
  Flag(const char* file, const char* name, const char* comment, Type type,
       void* variable, FlagValue default_value);
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

  const char* file() const { return file_; }
  const char* name() const { return name_; }
  const char* comment() const { return comment_; }
  Type type() const { return type_; }
  FlagValue default_value() const { return default_; }
  Flag* next() const { return next_; }

  // The variable, by the flag's type.
  bool* bool_variable() const { return static_cast<bool*>(variable_); }
  int* int_variable() const { return static_cast<int*>(variable_); }
  double* float_variable() const { return static_cast<double*>(variable_); }
  const char** string_variable() const {
    return static_cast<const char**>(variable_);
  }

  // "bool", "int", "float" or "string".
  static const char* Type2String(Type type);

 private:
  friend class FlagList;

  const char* const file_;
  const char* const name_;
  const char* const comment_;
  const Type type_;
  void* const variable_;
  const FlagValue default_;
  Flag* next_;
};

class FlagList {
 public:
  // The most recently registered flag; the others follow through next().
  static Flag* list() { return list_; }
  // The most recently registered flag of exactly that name, or null.
  static Flag* Lookup(const std::string& name);

  // Splits one argument. An argument not starting with '-' has no name;
  // otherwise `name` is what follows one or two dashes (and a "no", which
  // sets `is_negated`) up to a '=', and `value` the text after the '='
  // (null without one).
  static void SplitArgument(const char* arg, bool* has_name, std::string* name,
                            const char** value, bool* is_negated);

  // Parses argv[1..*argc-1] into the flags. Returns 0, or the index of the
  // first offending argument after printing the error to standard error;
  // flags parsed before it keep their values. String flags point into
  // `argv`. With `remove_flags`, consumed arguments leave `argv` and *argc.
  static int SetFlagsFromCommandLine(int* argc, char** argv,
                                     bool remove_flags);

 private:
  friend class Flag;
  static Flag* list_;
};

}  // namespace rtc

#define RTC_DEFINE_FLAG(type, c_type, name, default_value, comment)      \
  /* The variable lives in its own namespace, imported below. */         \
  namespace rtc_flags_##name {                                           \
  c_type FLAG_##name = (default_value);                                  \
  static rtc::Flag flag_##name(__FILE__, #name, (comment),               \
                               rtc::Flag::type, &FLAG_##name,            \
                               rtc::FlagValue::New_##type(default_value)); \
  }                                                                      \
  using rtc_flags_##name::FLAG_##name

#define DEFINE_bool(name, default_value, comment) \
  RTC_DEFINE_FLAG(BOOL, bool, name, default_value, comment)
#define DEFINE_int(name, default_value, comment) \
  RTC_DEFINE_FLAG(INT, int, name, default_value, comment)
#define DEFINE_float(name, default_value, comment) \
  RTC_DEFINE_FLAG(FLOAT, double, name, default_value, comment)
#define DEFINE_string(name, default_value, comment) \
  RTC_DEFINE_FLAG(STRING, const char*, name, default_value, comment)

#endif  // WEBRTC_RTC_BASE_FLAGS_H_
