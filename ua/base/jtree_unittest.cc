/*
 * Exercises the JSON tree library through its public functions: parsing, reading, writing and
 * building. Most tests parse a text into an owning Tree handle, then look at the nodes or write
 * the tree back and compare the text. Tables of cases pair inputs with expected outcomes, and the
 * size and depth limits are probed on both sides of the boundary. The tests also read the struct
 * fields directly, so parent links, capacities and member order are part of what they pin down.
 */
#include "ua/base/jtree.h"

#include <cmath>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace {

// Lets unique_ptr free a whole tree through its root. Only roots may be held this way; a value
// inserted into a container is freed with that container.
struct TreeDeleter {
  void operator()(JTreeValue* value) const { jtree_free(value); }
};
using Tree = std::unique_ptr<JTreeValue, TreeDeleter>;

// A failed parse gives an empty handle, so the tests compare the result with null. The text is
// passed as a C string and would end at an embedded zero byte.
Tree Parse(const std::string& text) {
  return Tree(jtree_parse(text.c_str()));
}

// Copies the text so that the library's buffer can be released at once. A null result becomes a
// marker text, which lets a failure show up in an ordinary string comparison.
std::string WriteText(const JTreeValue* value, bool indented = false) {
  char* text = indented ? jtree_write_indented(value) : jtree_write(value);
  if (!text)
    return "<failed>";
  std::string result(text);
  jtree_free_text(text);
  return result;
}

// Nested(3, "1") gives [[[1]]].
std::string Nested(int levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(JTreeParseTest, AcceptsAndRefusesTexts) {
  struct Case {
    std::string text;
    bool parses;
  } cases[] = {
      {"{}", true},
      {"[]", true},
      {" \t\r\n\v\f[ 1 , 2 ]", true},
      {"\xEF\xBB\xBF{\"a\":1}", true},
      {"{\"a\":1} trailing garbage", true},
      {"truex", true},  // What follows a literal is not examined.
      {"[1,2,]", false},
      {"[1 2]", false},
      {"[1,", false},
      {"[1", false},
      {"{\"a\" 1}", false},
      {"{\"a\":1,}", false},
      {"{a:1}", false},
      {"{\"a\":1,\"a\":2}", false},
      {"\"unterminated", false},
      {"\"bad escape \\x\"", false},
      {"\"raw\ttab\"", false},
      {"tru", false},
      {"nul", false},
      {"+1", false},
      {"-", false},
      {"", false},
      {"   ", false},
      {Nested(20, ""), true},
      {Nested(20, "1"), false},
      {Nested(19, "1"), true},
      {"{\"a\":" + Nested(19, "") + "}", true},
      {"{\"a\":" + Nested(20, "") + "}", false},
  };
  // The depth cases sit on the limit of 19. In Nested(20, "1") the number is at depth 20 and
  // fails, while Nested(19, "1") puts it at 19. Wrapping in an object costs one level, so only 19
  // empty arrays fit inside it.
  for (const Case& c : cases)
    EXPECT_EQ(c.parses, Parse(c.text) != nullptr) << c.text;
  // Called directly, because the helper takes a std::string, which cannot be made from null.
  EXPECT_EQ(nullptr, jtree_parse(nullptr));
}

// "-inf" parses because the minus sign selects the number branch and strtod then reads the
// infinity. The expected value of "-0" compares equal to either zero, so its sign is not tested.
TEST(JTreeParseTest, NumberForms) {
  struct Case {
    const char* text;
    bool parses;
    double value;
  } cases[] = {
      {"0", true, 0},           {"-0", true, 0},
      {"0.5", true, 0.5},       {"-0.5", true, -0.5},
      {"-1.5e3", true, -1500},  {"123", true, 123},
      {"1E2", true, 100},       {"-inf", true, -INFINITY},
      {"01", false, 0},         {"-01", false, 0},
      {"00", false, 0},         {"0e5", false, 0},
      {"1e400", false, 0},      {"-1e400", false, 0},
      {"0x10", false, 0},       {"1x", true, 1},  // Stops before the x.
  };
  for (const Case& c : cases) {
    Tree tree = Parse(c.text);
    // An assertion rather than an expectation, since a wrong outcome would make the checks on the
    // tree pointless.
    ASSERT_EQ(c.parses, tree != nullptr) << c.text;
    if (tree) {
      ASSERT_EQ(kJTreeNumber, tree->kind) << c.text;
      EXPECT_EQ(c.value, tree->number) << c.text;
    }
  }
}

// The raw literals hand the backslashes to the parser untouched. The refused surrogate cases are a
// high half at the end, one followed by plain text, one followed by U+0041, and a low half on its
// own.
TEST(JTreeParseTest, StringEscapes) {
  struct Case {
    const char* text;
    const char* expected;  // Null when the parse must fail.
  } cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"\xC3\xA9 raw\"", "\xC3\xA9 raw"},
      {R"("\ud83d")", nullptr},
      {R"("\ud83dx")", nullptr},
      {R"("\ud83d\u0041")", nullptr},
      {R"("\ude00")", nullptr},
      {R"("\u12")", nullptr},
      {R"("\u12G4")", nullptr},
      {R"("\q")", nullptr},
  };
  for (const Case& c : cases) {
    Tree tree = Parse(c.text);
    if (!c.expected) {
      EXPECT_EQ(nullptr, tree) << c.text;
      continue;
    }
    ASSERT_NE(nullptr, tree) << c.text;
    ASSERT_EQ(kJTreeString, tree->kind);
    EXPECT_STREQ(c.expected, tree->text) << c.text;
  }
}

TEST(JTreeParseTest, BuildsTreeWithParentsAndExactCapacity) {
  Tree tree = Parse(R"({"a":[1,"x",true,null,{}],"b":{"c":false}})");
  ASSERT_NE(nullptr, tree);
  EXPECT_EQ(nullptr, tree->parent);
  JTreeObject* root = jtree_value_object(tree.get());
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(2u, root->count);
  // Growing may leave spare room, so a capacity equal to the count shows that the parser trimmed
  // the object once it was complete.
  EXPECT_EQ(2u, root->capacity);
  EXPECT_STREQ("a", root->names[0]);

  JTreeArray* a = jtree_object_array(root, "a");
  ASSERT_EQ(5u, jtree_array_count(a));
  EXPECT_EQ(5u, a->capacity);
  // Parent links run between values, not between the object and array structs: the wrapper of the
  // array points to the root value, and each item points to that wrapper.
  EXPECT_EQ(tree.get(), a->wrapper->parent);
  EXPECT_EQ(a->wrapper, jtree_array_item(a, 0)->parent);
  EXPECT_EQ(1, jtree_array_item(a, 0)->number);
  EXPECT_STREQ("x", jtree_array_string(a, 1));
  EXPECT_EQ(nullptr, jtree_array_string(a, 0));
  EXPECT_EQ(kJTreeBoolean, jtree_array_item(a, 2)->kind);
  EXPECT_EQ(kJTreeNull, jtree_array_item(a, 3)->kind);
  EXPECT_NE(nullptr, jtree_array_object(a, 4));
  // The index equals the count, the first one out of range.
  EXPECT_EQ(nullptr, jtree_array_item(a, 5));
  // Here 0 means a member that is false; an absent one would give -1.
  EXPECT_EQ(0, jtree_path_boolean(root, "b.c"));
}

// Each limit is tested with the largest size that parses and with one more.
TEST(JTreeParseTest, ContainerSizeLimits) {
  auto object_text = [](int members) {
    std::string text = "{";
    // object_text(2) gives {"m0":0,"m1":0}. The names must differ, because a duplicate would fail
    // the parse before the limit is reached.
    for (int i = 0; i < members; ++i)
      text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
    return text + "}";
  };
  auto array_text = [](int items) {
    std::string text = "[";
    for (int i = 0; i < items; ++i)
      text += i ? ",0" : "0";
    return text + "]";
  };
  EXPECT_NE(nullptr, Parse(object_text(960)));
  EXPECT_EQ(nullptr, Parse(object_text(961)));
  EXPECT_NE(nullptr, Parse(array_text(122880)));
  EXPECT_EQ(nullptr, Parse(array_text(122881)));
}

TEST(JTreeReadTest, MembersAndPaths) {
  Tree tree = Parse(R"({"a":{"b":7,"s":"t","arr":[1],"f":true},"n":5})");
  JTreeObject* root = jtree_value_object(tree.get());
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(7, jtree_path_number(root, "a.b"));
  EXPECT_STREQ("t", jtree_path_string(root, "a.s"));
  EXPECT_EQ(1u, jtree_array_count(jtree_path_array(root, "a.arr")));
  EXPECT_EQ(1, jtree_path_boolean(root, "a.f"));
  EXPECT_EQ(1, jtree_path_has_kind(root, "a.arr", kJTreeArray));
  EXPECT_EQ(0, jtree_path_has_kind(root, "a.arr", kJTreeObject));
  EXPECT_EQ(5, jtree_path_number(root, "n"));  // A path of one segment.

  // Absent results: missing members, wrong kinds, a non-object on the way.
  EXPECT_EQ(0, jtree_path_number(root, "n.b"));
  // A number reader gives 0 for a wrong kind, the same as for a stored 0; the has_kind functions
  // tell the two apart.
  EXPECT_EQ(0, jtree_path_number(root, "a.s"));
  // A missing boolean is -1, which keeps it distinct from false.
  EXPECT_EQ(-1, jtree_path_boolean(root, "a.missing"));
  EXPECT_EQ(-1, jtree_path_boolean(root, "x.y.z"));
  EXPECT_EQ(nullptr, jtree_path_string(root, "a.b"));
  EXPECT_EQ(nullptr, jtree_object_string(root, "a"));
  EXPECT_EQ(0, jtree_object_number(root, "a"));
  EXPECT_EQ(-1, jtree_object_boolean(root, "n"));
  EXPECT_EQ(nullptr, jtree_object_array(root, "n"));
  EXPECT_EQ(1, jtree_object_has_kind(root, "n", kJTreeNumber));
  EXPECT_EQ(0, jtree_object_has_kind(root, "missing", kJTreeNumber));

  // Null arguments.
  EXPECT_EQ(nullptr, jtree_value_object(nullptr));
  // The argument is not null here but of the wrong kind: the root is an object.
  EXPECT_EQ(nullptr, jtree_value_array(tree.get()));
  EXPECT_EQ(nullptr, jtree_object_string(nullptr, "a"));
  EXPECT_EQ(nullptr, jtree_object_string(root, nullptr));
  EXPECT_EQ(0, jtree_path_number(nullptr, "a.b"));
  EXPECT_EQ(0u, jtree_array_count(nullptr));
  EXPECT_EQ(nullptr, jtree_array_item(nullptr, 0));
}

// Whole numbers are written without decimals while they fit the integer forms; everything else
// finite gets six decimals. Negative values leave the integer form earlier: 3000000000 is written
// whole, -3000000000 is not.
TEST(JTreeWriteTest, Numbers) {
  struct Case {
    double number;
    const char* text;
  } cases[] = {
      {3, "3"},
      {-3, "-3"},
      {0, "0"},
      {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {3000000000.0, "3000000000"},    // By %u.
      {4294967295.0, "4294967295"},    // By %u.
      {10000000000.0, "10000000000"},  // By %llu.
      {1e19, "10000000000000000000"},  // Beyond int64, by %llu.
      {-3000000000.0, "-3000000000.000000"},
      {2.5, "2.500000"},
      {0.5, "0.500000"},
      {-0.25, "-0.250000"},
      // Beyond every integer range: no conversion may be attempted.
      {1e20, "100000000000000000000.000000"},
      {-1e19, "-10000000000000000000.000000"},
      {INFINITY, "inf"},
  };
  for (const Case& c : cases) {
    // The value lives on the stack and owns nothing, so it must not be passed to jtree_free.
    JTreeValue value = {};
    value.kind = kJTreeNumber;
    value.number = c.number;
    EXPECT_EQ(c.text, WriteText(&value)) << c.number;
  }
  JTreeValue huge = {};
  huge.kind = kJTreeNumber;
  huge.number = -1.7976931348623157e308;
  // The longest finite text: a sign, 309 digits, the point and six decimals make 1 + 309 + 1 + 6 =
  // 317 characters. A writer with a smaller fixed buffer would fail here.
  EXPECT_EQ(317u, WriteText(&huge).size());
}

TEST(JTreeWriteTest, StringEscapes) {
  // The string goes inside an array because the interface has no function that makes a lone string
  // value.
  Tree array(jtree_new_array());
  ASSERT_EQ(0, jtree_array_append_string(jtree_value_array(array.get()),
                                         "a/b\t\x01\"\\\x7F\xC3\xA9\n\r\b\f"));
  EXPECT_EQ(R"(["a\/b\t\u0001\"\\)" "\x7F\xC3\xA9" R"(\n\r\b\f"])",
            WriteText(array.get()));
}

TEST(JTreeWriteTest, CompactAndIndentedForms) {
  const char* text = R"({"a":[1,2],"b":{}})";
  Tree tree = Parse(text);
  ASSERT_NE(nullptr, tree);
  EXPECT_EQ(text, WriteText(tree.get()));
  // An empty container stays on one line as {}, even in the indented form.
  EXPECT_EQ(
      "{\n"
      "    \"a\": [\n"
      "        1,\n"
      "        2\n"
      "    ],\n"
      "    \"b\": {}\n"
      "}",
      WriteText(tree.get(), /*indented=*/true));
  Tree empty = Parse("[]");
  EXPECT_EQ("[]", WriteText(empty.get(), true));
  EXPECT_EQ("<failed>", WriteText(nullptr));
}

TEST(JTreeWriteTest, RoundTripsParsedText) {
  // The text is already in the writer's own form, with six decimals and no spaces, so it must come
  // back byte for byte. A fraction written as 0.125 would return as 0.125000.
  const char* text =
      R"({"s":"x\"y","n":-12,"f":0.125000,"t":true,"z":null,)"
      R"("arr":[[],{},[1,{"k":"v"}]],"o":{"p":{"q":4294967295}}})";
  Tree tree = Parse(text);
  ASSERT_NE(nullptr, tree);
  const std::string written = WriteText(tree.get());
  EXPECT_EQ(text, written);
  // The indented text is read back and written compactly, which shows that the added space changes
  // nothing in the tree.
  Tree reparsed = Parse(WriteText(tree.get(), true));
  ASSERT_NE(nullptr, reparsed);
  EXPECT_EQ(written, WriteText(reparsed.get()));
}

TEST(JTreeBuildTest, SetReplacesInPlaceAndRefusesParentedValues) {
  Tree root(jtree_new_object());
  JTreeObject* object = jtree_value_object(root.get());
  EXPECT_EQ(0, jtree_object_set_number(object, "x", 1));
  EXPECT_EQ(0, jtree_object_set_string(object, "y", "text"));
  EXPECT_EQ(0, jtree_object_set_number(object, "x", 2));
  EXPECT_EQ(0, jtree_object_set_boolean(object, "b", 5));
  // The second x replaced the first and kept its place ahead of y, and the 5 was stored as plain
  // true.
  EXPECT_EQ(R"({"x":2,"y":"text","b":true})", WriteText(root.get()));

  JTreeValue* child = jtree_new_array();
  ASSERT_EQ(0, jtree_object_set(object, "arr", child));
  EXPECT_EQ(root.get(), child->parent);
  // Already inserted: neither a second object nor an array may take it.
  EXPECT_EQ(-1, jtree_object_set(object, "again", child));
  Tree other(jtree_new_array());
  // A refused value stays with its first owner. Were it accepted, both handles would free it at
  // the end of the test.
  EXPECT_EQ(-1, jtree_array_append(jtree_value_array(other.get()), child));
  // A container cannot be inserted into itself.
  EXPECT_EQ(-1, jtree_array_append(jtree_value_array(other.get()),
                                   other.get()));
  // The root has no parent, so the rule about parented values alone would not refuse it.
  EXPECT_EQ(-1, jtree_object_set(object, "self", root.get()));

  EXPECT_EQ(-1, jtree_object_set(nullptr, "a", child));
  EXPECT_EQ(-1, jtree_object_set(object, nullptr, child));
  EXPECT_EQ(-1, jtree_object_set(object, "a", nullptr));
  EXPECT_EQ(-1, jtree_object_set_string(object, "a", nullptr));
  EXPECT_EQ(-1, jtree_array_append_string(nullptr, "a"));
  // The same text as before plus the one array shows that the refused calls left nothing behind.
  EXPECT_EQ(R"({"x":2,"y":"text","b":true,"arr":[]})", WriteText(root.get()));
}

TEST(JTreeBuildTest, StringsMustBeValidUtf8) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF.
      {"\x80", false},             // Stray continuation byte.
      {"\xC1\xBF", false},         // Over-long two-byte form.
      {"\xE0\x9F\xBF", false},     // Over-long three-byte form.
      {"\xF0\x8F\xBF\xBF", false}, // Over-long four-byte form.
      {"\xED\xA0\x80", false},     // Surrogate U+D800.
      {"\xF4\x90\x80\x80", false}, // Above U+10FFFF.
      {"\xF5\x80\x80\x80", false},
      {"\xC3", false},             // Truncated.
      {"\xC3\x41", false},
  };
  // Over-long forms are refused although their bits give a valid code: C1 BF would decode to 0x7F,
  // which fits in one byte. F4 90 80 80 would decode to 0x110000, one past the last code point.
  for (const Case& c : cases) {
    // New containers for each case keep an earlier insertion from affecting the result, and both
    // insertion functions must agree on it.
    Tree root(jtree_new_object());
    Tree array(jtree_new_array());
    const int expected = c.valid ? 0 : -1;
    EXPECT_EQ(expected,
              jtree_object_set_string(jtree_value_object(root.get()), "k",
                                      c.text))
        << c.text;
    EXPECT_EQ(expected,
              jtree_array_append_string(jtree_value_array(array.get()), c.text))
        << c.text;
  }
}

TEST(JTreeBuildTest, ContainersRefuseGrowthBeyondLimits) {
  Tree root(jtree_new_object());
  JTreeObject* object = jtree_value_object(root.get());
  for (int i = 0; i < 960; ++i)
    ASSERT_EQ(0, jtree_object_set_number(object, std::to_string(i).c_str(), i));
  // Growth must end at the limit itself and not overshoot it.
  EXPECT_EQ(960u, object->capacity);
  EXPECT_EQ(-1, jtree_object_set_number(object, "960", 960));
  // Replacing an existing member still works when full.
  EXPECT_EQ(0, jtree_object_set_number(object, "0", -1));

  Tree array_root(jtree_new_array());
  JTreeArray* array = jtree_value_array(array_root.get());
  for (int i = 0; i < 122880; ++i)
    ASSERT_EQ(0, jtree_array_append_string(array, "v"));
  // The refused append releases the string value it had made, and the count below confirms that
  // the array did not change.
  EXPECT_EQ(-1, jtree_array_append_string(array, "v"));
  EXPECT_EQ(122880u, jtree_array_count(array));
}

}  // namespace
