#include <gtest/gtest.h>

#include <memory>

#include "CP932.h"
#include "CP932Loss.h"
#include "CP932Tables.h"
#include "CP932Text.h"
#include "Cp932Oracle.h"
#include "TestUtil.h"

using testutil::Hex;

TEST(Literals, NarrowLiteralsAreCP932Bytes) {
    EXPECT_EQ(Hex("表"), "95 5C");
    EXPECT_EQ(Hex("■"), "81 A1");
    EXPECT_EQ(Hex("結果:"), "8C 8B 89 CA 3A");
}

struct RoundTrip {
    const char* utf8;  // u8 literals stay UTF-8 whatever the execution charset
    const char* cp932hex;
};

TEST(CP932, ConvertsBothWaysThroughUtf8AndUtf16) {
    const RoundTrip cases[] = {
        {u8"", ""},
        {u8"abc\\~", "61 62 63 5C 7E"},
        {u8"表示", "95 5C 8E A6"},
        {u8"ｱｲ", "B1 B2"},                    // half-width katakana are single bytes
        {u8"～", "81 60"},                    // U+FF5E
        {u8"①Ⅰ", "87 40 87 54"},              // NEC special characters
        {u8"a\r\nb", "61 0D 0A 62"},
        {u8"abcdefghi表jklmnopqrstu", "61 62 63 64 65 66 67 68 69 95 5C 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75"},
    };
    for (const auto& c : cases) {
        bool lossy = true;
        std::string cp = cp932::FromUtf8(c.utf8, &lossy);
        EXPECT_EQ(Hex(cp), c.cp932hex) << c.utf8;
        EXPECT_FALSE(lossy) << c.utf8;
        EXPECT_EQ(cp932::ToUtf8(cp, &lossy), c.utf8);
        EXPECT_FALSE(lossy);
        std::u16string u = cp932::ToUtf16(cp);
        EXPECT_EQ(cp932::FromUtf16(u, &lossy), cp);
        EXPECT_FALSE(lossy);
    }
}

TEST(CP932, NulBytesAreData) {
    std::string s("a\0b", 3);
    std::u16string u = cp932::ToUtf16(s);
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(cp932::FromUtf16(u), s);
}

TEST(CP932, UnmappableCharactersBecomeVisibleSubstitutesAndAreReported) {
    bool lossy = false;
    // U+00E9 (é) and an emoji have no CP932 form
    EXPECT_EQ(cp932::FromUtf8(u8"caf\xC3\xA9 \xF0\x9F\x98\x80!", &lossy), "caf? ?!");
    EXPECT_TRUE(lossy);
    // bytes that are no UTF-8: a stray continuation byte, a cut sequence
    lossy = false;
    EXPECT_EQ(cp932::FromUtf8("\x80" "abcdefgh" "\xE8\xA1", &lossy), "?abcdefgh??");
    EXPECT_TRUE(lossy);
    lossy = false;
    EXPECT_EQ(cp932::FromUtf16(u"x\u00e9\U0001F600", &lossy), "x??");
    EXPECT_TRUE(lossy);
}

TEST(CP932, InvalidBytesDecodeToReplacementCharacter) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"\x81", u"\uFFFD"},                 // a lone lead byte at the end
        {"a\x82", u"a\uFFFD"},
        {"\x81\x20", u"\uFFFD "},            // a lead byte before a byte that is no trail byte
        {"\xFD", u"\uFFFD"},                 // no character at all
    };
    for (const auto& c : cases) {
        bool lossy = false;
        EXPECT_EQ(cp932::ToUtf16(c.bytes, &lossy), c.expected) << Hex(c.bytes);
        EXPECT_TRUE(lossy);
    }
}

// Only well-formed UTF-8 decodes. Overlong forms (of "/", ".", NUL),
// surrogates, code points above U+10FFFF and cut sequences are one
// substitute a byte and lossy: never a separator, a dot or a NUL.
TEST(CP932, OnlyWellFormedUtf8Decodes) {
    struct Case {
        std::string utf8, cp932;
        bool lossy;
    } cases[] = {
        {"\xC0\xAF", "??", true},                 // "/" in two bytes
        {"\xE0\x80\xAF", "???", true},            // "/" in three
        {"\xF0\x80\x80\xAF", "????", true},       // "/" in four
        {"\xC0\xAE\xC0\xAE", "????", true},        // ".."
        {"\xC0\x80", "??", true},                 // NUL in two bytes
        {"\xC1\xBF", "??", true},
        {"\xE0\x9F\xBF", "???", true},            // U+07FF in three bytes
        {"\xED\xA0\x80", "???", true},            // U+D800
        {"\xED\xBF\xBF", "???", true},            // U+DFFF
        {"\xF4\x90\x80\x80", "????", true},       // U+110000
        {"\xF5\x80\x80\x80", "????", true},
        {"\xFF", "?", true},
        {"\xE8\xA1", "??", true},                 // cut short
        {"a\xE8\xA1\xA8" "b", "a\x95\x5C" "b", false},  // 表, whole
        {"\xEE\x80\x80", "\xF0\x40", false},       // U+E000, the first user-defined character
        {"\xED\x9F\xBF", "?", true},              // U+D7FF: one character CP932 lacks
        {"\xF4\x8F\xBF\xBF", "?", true},          // U+10FFFF
        {std::string("\0", 1), std::string("\0", 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.utf8));
        bool lossy = !c.lossy;
        EXPECT_EQ(Hex(cp932::FromUtf8(c.utf8, &lossy)), Hex(c.cp932));
        EXPECT_EQ(lossy, c.lossy);
        std::string exact;
        EXPECT_EQ(cp932::FromUtf8Exact(c.utf8, exact), !c.lossy);
    }
}

TEST(CP932, LeadBytes) {
    EXPECT_TRUE(cp932::IsLeadByte('\x81'));
    EXPECT_TRUE(cp932::IsLeadByte('\x9F'));
    EXPECT_FALSE(cp932::IsLeadByte('\xA0'));
    EXPECT_FALSE(cp932::IsLeadByte('\xDF'));
    EXPECT_TRUE(cp932::IsLeadByte('\xE0'));
    EXPECT_TRUE(cp932::IsLeadByte('\xFC'));
    EXPECT_FALSE(cp932::IsLeadByte('\xFD'));
    EXPECT_FALSE(cp932::IsLeadByte('A'));
}

// The tables compiled into the program are iconv's mapping as this machine has it.
// The backward test of a second byte agrees with CharLen walking from the
// start, for every three bytes drawn from the bytes that matter (lead bytes,
// trail bytes, both, neither, 0x5C, quotes, line breaks, NUL), at every place.
TEST(CP932, SecondByteTestIsCharLenBackwards) {
    std::vector<char> bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    const char some[] = {'\x81', '\x87', '\x9F', '\xA0', '\xE0', '\xF0', '\xFC', '\xFD', '\x40', '\x5C', '\x7F', '\'', '\r', '\0', 'a'};
    for (char a : bytes)
        for (char b : bytes)
            for (char c : some) {
                const std::string s{a, b, c, c, a};
                std::vector<bool> second(s.size(), false);
                for (size_t i = 0; i < s.size(); i += cp932::CharLen(s, i))
                    if (cp932::CharLen(s, i) == 2) second[i + 1] = true;
                for (size_t p = 0; p < s.size(); ++p)
                    ASSERT_EQ(cp932::IsSecondByteAt(s, p), second[p]) << testutil::Hex(s) << " at " << p;
                for (size_t p = 0; p < s.size(); ++p) {
                    if (second[p]) continue;
                    ASSERT_EQ(cp932::Is5CCharAt(s, p), cp932::CharLen(s, p) == 2 && s[p + 1] == '\\') << testutil::Hex(s);
                }
            }
}

// A text whose units are all below U+0100 and, taken as bytes, well-formed
// UTF-8 with some multi-byte sequence is UTF-8 read as Latin-1; nothing else is.
TEST(CP932, Utf8SeenAsLatin1) {
    auto widen = [](const std::string& bytes) {
        std::u16string u;
        for (char c : bytes) u.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return u;
    };
    const std::string priced = "\xE4\xBE\xA1\xE6\xA0\xBC\xE2\x82\xAC\xE3\x81\xAF\xF0\x9F\x98\x80";  // 価格€は😀
    struct Case {
        std::u16string units;
        bool seen;
    } cases[] = {
        {widen(priced), true},
        {widen("abort: " + priced + " (19)"), true},
        {widen("plain ASCII"), false},                   // nothing to read differently
        {u"caf\u00E9", false},                           // é alone is no UTF-8
        {widen("\xC3\xA9"), true},                       // é as UTF-8
        {widen("\xE2\x82"), false},                      // a sequence cut short
        {widen("\xC0\xAF"), false},                      // an overlong form
        {widen("\xED\xA0\x80"), false},                  // a surrogate
        {u"\u4FA1\u683C", false},                        // real UTF-16 beyond Latin-1
        {widen(priced) + u"\u4FA1", false},
        {u"", false},
    };
    std::string out = "x";
    EXPECT_FALSE(cp932::Utf8SeenAsLatin1(std::string_view("\xE4\xBE"), out));  // bytes that are no UTF-8
    EXPECT_EQ(out, "");
    for (const Case& c : cases) {
        std::string utf8 = "x";
        EXPECT_EQ(cp932::Utf8SeenAsLatin1(c.units, utf8), c.seen) << testutil::Hex(cp932::FromUtf16(c.units));
        // the same characters written in UTF-8
        std::string again = "x";
        std::string asUtf8;
        for (char16_t u : c.units) {
            if (u < 0x80) asUtf8.push_back(static_cast<char>(u));
            else if (u < 0x800) asUtf8 += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
            else asUtf8 += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
        }
        EXPECT_EQ(cp932::Utf8SeenAsLatin1(std::string_view(asUtf8), again), c.seen);
        EXPECT_EQ(again, c.seen ? utf8 : std::string());
        if (c.seen) {
            std::string bytes;
            for (char16_t u : c.units) bytes.push_back(static_cast<char>(u));
            EXPECT_EQ(utf8, bytes);
        } else {
            EXPECT_EQ(utf8, "");
        }
    }
}

TEST(CP932, CompiledTablesMatchIconv) {
    auto fresh = std::make_unique<cp932::Tables>();
    ASSERT_TRUE(cp932::FillTablesFromIconv(*fresh));
    const cp932::Tables& built = cp932::kTables;
    for (int b = 0; b < 256; ++b) ASSERT_EQ(built.single[b], fresh->single[b]) << "byte " << b;
    for (int lead = 0; lead < 128; ++lead)
        for (int trail = 0; trail < 256; ++trail)
            ASSERT_EQ(built.dbl[lead][trail], fresh->dbl[lead][trail]) << "pair " << lead + 0x80 << " " << trail;
    for (int cp = 0; cp < 0x10000; ++cp) ASSERT_EQ(built.enc[cp], fresh->enc[cp]) << "code unit " << cp;
    ASSERT_EQ(built.alikeCount, fresh->alikeCount);
    for (size_t i = 0; i < cp932::Tables::kMaxAlike; ++i) {
        ASSERT_EQ(built.alikeFrom[i], fresh->alikeFrom[i]) << "look-alike " << i;
        ASSERT_EQ(built.alikeCode[i], fresh->alikeCode[i]) << "look-alike " << i;
    }
    // spot checks that the tables are not empty or shifted
    EXPECT_EQ(built.single[0x41], u'A');
    EXPECT_EQ(built.dbl[0x95 - 0x80][0x5C], u'\u8868');  // 表
    EXPECT_EQ(built.enc[0x8868], 0x955C);
    EXPECT_EQ(built.enc[0xFF71], 0xB1);                  // half-width katakana ｱ
}

namespace {
std::string Utf8Of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) s += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    else s += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    return s;
}
}  // namespace

// Every character of the BMP against iconv itself: the conversions call a
// text lossy, and the account counts a character, exactly when its way into
// CP932 and back does not give it again; as a look-alike when iconv wrote the
// form of another character, which is then what goes in.
TEST(CP932, EveryCharacterOfTheBmpThatDoesNotComeBackIsLossyAndCounted) {
    testutil::TCp932Oracle oracle;
    ASSERT_TRUE(oracle.Ok());
    std::vector<std::string> wrong;
    int64_t lost = 0, alike = 0;
    cp932::TLoss all;
    for (uint32_t cp = 1; cp < 0x10000; ++cp) {
        std::string bytes;
        uint32_t back = 0;
        const testutil::TOracleFate want = oracle.Fate(cp, bytes, back);
        const bool exact = want == testutil::TOracleFate::Exact;
        const bool lookAlike = want == testutil::TOracleFate::LookAlike;
        lost += !exact;
        alike += lookAlike;
        const bool surrogate = cp >= 0xD800 && cp < 0xE000;
        const char16_t unit = static_cast<char16_t>(cp);
        bool lossy16 = !exact;
        const std::string from16 = cp932::FromUtf16(std::u16string_view(&unit, 1), &lossy16);
        cp932::TLoss one;
        one.NoteUtf16(std::u16string_view(&unit, 1));
        all.NoteUtf16(std::u16string_view(&unit, 1));
        bool ok = from16 == bytes && lossy16 == !exact && one.Count == !exact && one.Alike == lookAlike &&
                  cp932::ReadsBackAs(cp) == (lookAlike ? back : 0u);
        if (!surrogate) {
            const std::string utf8 = Utf8Of(cp);
            bool lossy8 = !exact;
            cp932::TLoss one8;
            one8.NoteUtf8(utf8);
            const cp932::TFate fate =
                exact ? cp932::TFate::Exact : lookAlike ? cp932::TFate::LookAlike : cp932::TFate::Substitute;
            ok = ok && cp932::FromUtf8(utf8, &lossy8) == bytes && lossy8 == !exact && one8.Count == !exact &&
                 one8.Alike == lookAlike && cp932::FateOf(cp) == fate;
        }
        if (!ok && wrong.size() < 20) wrong.push_back("U+" + std::to_string(cp));
    }
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    EXPECT_EQ(all.Count, lost);
    EXPECT_EQ(all.Alike, alike);
    EXPECT_GT(alike, 0);
}

// The characters iconv writes as another one's form, each with what it reads back as.
TEST(CP932, LookAlikesGoInAsTheCharacterTheyResemble) {
    const struct {
        char32_t From, Back;
        const char* Bytes;
    } cases[] = {
        {0x301C, 0xFF5E, "81 60"},  // WAVE DASH as FULLWIDTH TILDE
        {0x2212, 0xFF0D, "81 7C"},  // MINUS SIGN as FULLWIDTH HYPHEN-MINUS
        {0x2014, 0x2015, "81 5C"},  // EM DASH as HORIZONTAL BAR
        {0x2016, 0x2225, "81 61"},  // DOUBLE VERTICAL LINE as PARALLEL TO
        {0x00A2, 0xFFE0, "81 91"},  // cent
        {0x00A3, 0xFFE1, "81 92"},  // pound
        {0x00AC, 0xFFE2, "81 CA"},  // not
        {0x00A5, 0x005C, "5C"},     // yen as the backslash byte
        {0x203E, 0x007E, "7E"},     // overline as the tilde byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.From));
        EXPECT_EQ(cp932::FateOf(c.From), cp932::TFate::LookAlike);
        EXPECT_EQ(cp932::ReadsBackAs(c.From), c.Back);
        const char16_t u = static_cast<char16_t>(c.From);
        bool lossy = false;
        EXPECT_EQ(Hex(cp932::FromUtf16(std::u16string_view(&u, 1), &lossy)), c.Bytes);
        EXPECT_TRUE(lossy);
        // what it became is a character of its own, exact both ways
        EXPECT_EQ(cp932::FateOf(c.Back), cp932::TFate::Exact);
    }
    // a name with one is no exact name
    std::string out;
    EXPECT_FALSE(cp932::FromUtf8Exact(u8"10\u301C20", out));
    EXPECT_EQ(Hex(out), "31 30 81 60 32 30");
}

// The line that names them: how many, of which kind, and the first five.
TEST(CP932, TheLossLineCountsEachKindAndNamesTheFirstFive) {
    const struct {
        const char* Name;
        std::u16string Text;
        std::string Bad;   // bytes that are no UTF-8, noted after Text
        std::string Line;
    } cases[] = {
        {"nothing lost", u"表 abc ～ －", "", ""},
        {"only substitutes, each named once",
         u"€5 €6 한",
         "",
         "結果の文字のうち、シフトJISで表せない 3 文字を \"?\" に置き換えました：U+20AC、U+D55C"},
        {"a supplementary character is one", u"\U00020BB7野家", "",
         "結果の文字のうち、シフトJISで表せない 1 文字を \"?\" に置き換えました：U+20BB7"},
        {"only look-alikes", u"A\u301CB\u2212", "",
         "結果の文字のうち、シフトJISで表せない 2 文字を似た文字に置き換えました：U+301C→～、U+2212→－"},
        {"both kinds, and more than five",
         u"\u301C€\u00A5é한\u301C😀",
         "",
         "結果の文字のうち、シフトJISで表せない 7 文字を置き換えました（\"?\" に 4 文字、似た文字に 3 文字）："
         "U+301C→～、U+20AC、U+00A5→\\、U+00E9、U+D55C ほか"},
        {"a byte that is no UTF-8", u"", "a\xC3(",
         "結果の文字のうち、シフトJISで表せない 1 文字を \"?\" に置き換えました：0xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cp932::TLoss loss;
        loss.NoteUtf16(c.Text);
        loss.NoteUtf8(c.Bad);
        EXPECT_EQ(cp932::LossLine("結果", loss), c.Line);
    }
}
