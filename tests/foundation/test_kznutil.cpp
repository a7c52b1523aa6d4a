/*
 * Tests TKZNUtil's string and number helpers through case tables run in loops. It covers number
 * and boolean texts, splitting into a fixed number of parts plus a rest, and CR LF trimming. It
 * also covers freeing object lists, CP932 characters whose trail byte is 0x5C, point and rect
 * copies, leading-character counts, IsNear and TrimChar. Results holding raw bytes are compared
 * through Hex, so a failure prints the bytes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "Exception.h"
#include "T_KZNUtil.h"
#include "TestUtil.h"

using testutil::Hex;
using Lines = std::vector<std::string>;

// A leading blank is accepted but a trailing one is not; IsInteger also needs the value to fit in
// 32 signed bits, so 2147483648 is a float and no integer, while -2147483648 is both.
TEST(KZNUtil, FloatAndIntegerTexts) {
    struct Case {
        const char* s;
        bool isFloat;
        bool isInteger;
    } cases[] = {
        {"12", true, true},      {"1.0", true, false},         {"1e3", true, false},
        {"-5", true, true},      {"+3", true, true},           {" 12", true, true},
        {"12 ", false, false},   {"12a", false, false},        {"abc", false, false},
        {"", false, false},      {"2147483647", true, true},   {"2147483648", true, false},
        {"-2147483648", true, true}, {".5", true, false},      {"$1F", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TKZNUtil::IsFloat(c.s), c.isFloat) << c.s;
        EXPECT_EQ(TKZNUtil::IsInteger(c.s), c.isInteger) << c.s;
    }
}

// Only the exact texts "True" and "False" convert; any other case, a blank or "1" raises
// EConvertError whose message ends in the input.
TEST(KZNUtil, BooleanTexts) {
    EXPECT_TRUE(TKZNUtil::StrToBool("True"));
    EXPECT_FALSE(TKZNUtil::StrToBool("False"));
    EXPECT_EQ(TKZNUtil::BoolToStr(true), "True");
    EXPECT_EQ(TKZNUtil::BoolToStr(false), "False");
    for (const char* s : {"true", "FALSE", "", "1", " True"}) {
        try {
            TKZNUtil::StrToBool(s);
            ADD_FAILURE() << s;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, std::string("論理値ではありません ") + s);
            EXPECT_STREQ(e.ClassName(), "EConvertError");
        }
    }
}

// The whole text is trimmed once, the parts are not, so "a = b" gives "a " and rest " b". The size
// of parts sets how many are filled and every slot is overwritten; rest gets what follows the
// delimiter that ended the last slot, so "a=b=c=d" with two slots gives "a", "b" and "c=d". Slots
// beyond the text become empty.
TEST(KZNUtil, SplitByChar) {
    struct Case {
        std::string s;
        char delim;
        size_t entries;
        Lines parts;
        std::string rest;
    } cases[] = {
        {"a = b", '=', 1, {"a "}, " b"},        // the parts are not trimmed one by one
        {"  abc  ", '=', 2, {"abc", ""}, ""},   // no delimiter: all of it in the first part
        {"a=b=c=d", '=', 2, {"a", "b"}, "c=d"},
        {"a=b", '=', 3, {"a", "b", ""}, ""},
        {"a=", '=', 2, {"a", ""}, ""},
        {"a=b  =  ", '=', 3, {"a", "b  ", ""}, ""},
        {"=x", '=', 2, {"", "x"}, ""},
        {"\"x\"", '"', 3, {"", "x", ""}, ""},
        {"\"\"\"", '"', 3, {"", "", ""}, ""},
        {"a=b", '=', 0, {}, ""},
        {"表\\x\\y", '\\', 2, {"表", "x"}, "y"},  // the 0x5C of 表 is no delimiter
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts(c.entries, "old");
        std::string rest = "old";
        TKZNUtil::SplitByChar(c.s, c.delim, parts, rest);
        EXPECT_EQ(parts, c.parts) << c.s;
        EXPECT_EQ(rest, c.rest) << c.s;
    }
}

// Blanks and TABs separate parts, double quotes hold a part together and are removed, and rest
// keeps the separator before it, so "a b c" with two slots leaves " c".
TEST(KZNUtil, SplitBySpace) {
    struct Case {
        std::string s;
        size_t entries;
        Lines parts;
        std::string rest;
    } cases[] = {
        {"a b c", 2, {"a", "b"}, " c"},
        {"a  \"b c\"\td e", 2, {"a", "b c"}, " d e"},
        {"  a  ", 3, {"a", "", ""}, ""},
        {"", 1, {""}, ""},
        {"x y", 0, {}, " x y"},
        {"名前 型 説明 文", 3, {"名前", "型", "説明"}, " 文"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts(c.entries, "old");
        std::string rest = "old";
        TKZNUtil::SplitBySpace(c.s, parts, rest);
        EXPECT_EQ(parts, c.parts) << c.s;
        EXPECT_EQ(rest, c.rest) << c.s;
    }
}

// Only one final CR LF pair is removed; a lone LF or CR, or LF before CR, stays.
TEST(KZNUtil, DeleteLastCRLF) {
    struct Case {
        const char* s;
        const char* result;
    } cases[] = {
        {"a\r\n", "a"}, {"a\n", "a\n"}, {"a\r", "a\r"}, {"\r\n", ""}, {"a\r\n\r\n", "a\r\n"}, {"", ""}, {"\n\r", "\n\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(TKZNUtil::DeleteLastCRLF(c.s), c.result) << Hex(c.s);
}

namespace {
// Logs its Id when destroyed, so the order of frees can be read from Log, which must outlive every
// Tracked.
struct Tracked {
    Tracked(int id, std::vector<int>& log) : Id(id), Log(log) {}
    ~Tracked() { Log.push_back(Id); }
    int Id;
    std::vector<int>& Log;
};
}  // namespace

// Both the raw-pointer list and the unique_ptr list are freed from the last element to the first
// and left empty.
TEST(KZNUtil, ClearObjectListFreesFromTheLastToTheFirst) {
    std::vector<int> log;
    std::vector<Tracked*> plain{new Tracked(1, log), new Tracked(2, log), new Tracked(3, log)};
    TKZNUtil::ClearObjectList(plain);
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));

    log.clear();
    std::vector<std::unique_ptr<Tracked>> owned;
    owned.push_back(std::make_unique<Tracked>(1, log));
    owned.push_back(std::make_unique<Tracked>(2, log));
    TKZNUtil::ClearObjectList(owned);
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

// Each double-byte character whose trail byte is 0x5C gets one more 0x5C after it, while a
// backslash of its own is never doubled. Example: "ソ\\" is 83 5C 5C and becomes 83 5C 5C 5C.
TEST(KZNUtil, Escape5CChars) {
    struct Case {
        std::string s;
        std::string result;
    } cases[] = {
        {"ソ", "\x83\x5C\x5C"},
        {"abc", "abc"},
        {"", ""},
        {"表示", "\x95\x5C\x5C\x8E\xA6"},
        {"a\\b", "a\\b"},                       // a real backslash alone stays as it is
        {"ソ\\", "\x83\x5C\x5C\x5C"},
        {"\x82\x9F\\", "\x82\x9F\\"},          // ぁ then a real backslash: 9F 5C is no character here
        {"\x88\x83\x5C", "\x88\x83\x5C"},      // a character ending in 0x83, then a backslash
        {"a\x83", "a\x83"},                    // a lone lead byte at the end
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(TKZNUtil::Escape5CChars(c.s)), Hex(c.result)) << Hex(c.s);

    // Every lead byte: with the trail 0x5C the character gets its backslash
    // (Ⅸ 0x875C, 偆 0xED5C, 纊 0xFA5C and the user-defined 0xF05C-0xF95C as
    // much as ソ); with any other trail byte nothing changes.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // 0xA0-0xDF are no lead bytes in CP932, and 0x7F is never a trail byte.
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string ch{static_cast<char>(lead), static_cast<char>(trail)};
            // Two copies between "a" and a quote show the scan stays in step after an escaped
            // character: lead 0x83 with trail 0x5C gives a 83 5C 5C 83 5C 5C '.
            const std::string text = "a" + ch + ch + "'";
            const std::string expected = trail == 0x5C ? "a" + ch + "\\" + ch + "\\'" : text;
            ASSERT_EQ(Hex(TKZNUtil::Escape5CChars(text)), Hex(expected)) << Hex(ch);
        }
    }
}

// True only when the string is exactly one double-byte character ending in 0x5C; a following byte
// or a backslash alone gives false.
TEST(KZNUtil, Is5CChar) {
    struct Case {
        std::string s;
        bool result;
    } cases[] = {
        {"ソ", true}, {"表", true}, {"―", true}, {"鷭", true}, {"ア", false}, {"ソa", false},
        {"\\", false}, {"", false}, {"a\\", false}, {"\\\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TKZNUtil::Is5CChar(c.s), c.result) << Hex(c.s);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string ch{static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(TKZNUtil::Is5CChar(ch), trail == 0x5C) << Hex(ch);
        }
    }
    // Ⅸ, 偆, 砡, 纊, 犾 and a user-defined character are such characters too.
    for (const char* c : {"\x87\x5C", "\xED\x5C", "\xEE\x5C", "\xFA\x5C", "\xFB\x5C", "\xF0\x5C", "\xF9\x5C"})
        EXPECT_TRUE(TKZNUtil::Is5CChar(c)) << Hex(c);
}

TEST(KZNUtil, CopyPointAndRect) {
    TPoint p;
    TKZNUtil::CopyPoint(TPoint{3, -4}, p);
    EXPECT_EQ(p, (TPoint{3, -4}));
    TRect r;
    TKZNUtil::CopyRect(TRect{1, 2, 3, 4}, r);
    EXPECT_EQ(r, (TRect{1, 2, 3, 4}));
}

// Only the run at the very start counts; the '-' after 'a' does not.
TEST(KZNUtil, CountLeadingChar) {
    EXPECT_EQ(TKZNUtil::CountLeadingChar('-', "--a-"), 2);
    EXPECT_EQ(TKZNUtil::CountLeadingChar('-', ""), 0);
    EXPECT_EQ(TKZNUtil::CountLeadingChar('x', "abc"), 0);
    EXPECT_EQ(TKZNUtil::CountLeadingChar('a', "aaa"), 3);
}

// Both bounds are inclusive. INT32_MAX and INT32_MIN lie 2^32-1 apart, which does not fit in 32
// bits, so the difference must not wrap round to a small value.
TEST(KZNUtil, IsNear) {
    struct Case {
        int32_t target, value, tolerance;
        bool result;
    } cases[] = {
        {100, 50, 50, true},  {100, 49, 50, false}, {100, 150, 50, true}, {100, 151, 50, false},
        {0, -50, 50, true},   {7, 7, 0, true},      {7, 8, 0, false},
        {INT32_MAX, INT32_MIN, 1, false}, {INT32_MIN, INT32_MAX, 1, false}, {INT32_MAX, INT32_MAX, 10, true},
    };
    for (const auto& c : cases) EXPECT_EQ(TKZNUtil::IsNear(c.target, c.value, c.tolerance), c.result) << c.target << " " << c.value;
}

// Text made only of the character stays as it is; ダ ends in the byte of '_', so trimming the end
// must stop at a character boundary.
TEST(KZNUtil, TrimChar) {
    struct Case {
        std::string s;
        char c;
        std::string result;
    } cases[] = {
        {"__a_b__", '_', "a_b"}, {"a__", '_', "a"},   {"___", '_', "___"}, {"", '_', ""},
        {"_a", '_', "a"},        {"abc", '_', "abc"}, {"_", '_', "_"},
        {"__ダ", '_', "ダ"},      // ダ ends in 0x5F, the byte of '_'
        {"_ダ__", '_', "ダ"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(TKZNUtil::TrimChar(c.s, c.c)), Hex(c.result)) << c.s;
}
