// The parts of the ODBC layer that need no database: connection strings,
// named parameters and the column store.
#include <gtest/gtest.h>

#include "OdbcColumnStore.h"
#include "OdbcConnectString.h"
#include "OdbcConnection.h"
#include "OdbcQuery.h"
#include "OdbcValueText.h"
#include "TestUtil.h"

// Each case gives an ADO string, the ODBC string it becomes, and the user and password taken from
// it. Provider and Persist Security Info are dropped. Data Source becomes DSN, User ID becomes UID
// and Password becomes PWD. A DRIVER value gains braces. The text of Extended Properties is
// spliced in before the keys that follow it. A quoted value holding ';' comes out braced, and a
// doubled single quote becomes one. Connect Timeout and Prompt leave the string, and an empty
// string gives an empty result.
TEST(OdbcConnectString, AdoNamesMapOntoOdbcKeys) {
    struct Case { const char* ado; const char* odbc; const char* user; const char* password; };
    const Case cases[] = {
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=mydsn;User ID=u;Password=p",
         "DSN=mydsn;UID=u;PWD=p;", "u", "p"},
        {"DRIVER=SQLite3;Database=/tmp/a.db", "DRIVER={SQLite3};Database=/tmp/a.db;", "", ""},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};SERVER=h;PWD=x\";User ID=me",
         "DRIVER={PostgreSQL Unicode};SERVER=h;PWD=x;UID=me;", "me", "x"},
        {"Data Source=\"a;b\";Password='q''s'", "DSN={a;b};PWD=q's;", "", "q's"},
        {"Connect Timeout=3;DSN=x;Prompt=4", "DSN=x;", "", ""},
        {"", "", "", ""},
    };
    // User and password are checked apart from the string because they can come from inside
    // Extended Properties: in the third case PWD=x there still sets Password to "x".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ado);
        odbc::TOdbcConnectParams p = odbc::ParseAdoConnectString(c.ado);
        EXPECT_EQ(p.OdbcString, c.odbc);
        EXPECT_EQ(p.UserName, c.user);
        EXPECT_EQ(p.Password, c.password);
    }
    // The timeout is left out of OdbcString but kept as a number in ConnectTimeout, so the layer,
    // not the driver string, carries it.
    EXPECT_EQ(odbc::ParseAdoConnectString("Connect Timeout=3;DSN=x").ConnectTimeout, 3);
}

// Any provider other than MSDASQL throws EDatabaseError whose message names the refused provider
// and asks for an ODBC (MSDASQL) connection.
TEST(OdbcConnectString, OtherProvidersAreRefused) {
    try {
        odbc::ParseAdoConnectString("Provider=SQLOLEDB.1;Data Source=x");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "プロバイダ 'SQLOLEDB.1' は使用できません。ODBC (MSDASQL) で接続してください。");
    }
}

// CompletedAdoString turns an ODBC string back into ADO form. It prefixes the Provider and drops
// PWD unless PersistSecurityInfo is set. A braced value such as {a;b} becomes double-quoted.
TEST(OdbcConnectString, CompletedFormLeavesOutThePasswordUnlessKept) {
    odbc::TOdbcConnectParams p = odbc::ParseAdoConnectString("Provider=MSDASQL.1;Data Source=d");
    EXPECT_EQ(odbc::CompletedAdoString("DSN=d;UID=u;PWD=secret;X={a;b};", p), "Provider=MSDASQL.1;DSN=d;UID=u;X=\"a;b\";");
    p.PersistSecurityInfo = true;
    EXPECT_EQ(odbc::CompletedAdoString("DSN=d;PWD=secret;", p), "Provider=MSDASQL.1;DSN=d;PWD=secret;");
    // SetOdbcKey finds the key ignoring case and keeps the spelling already in the string ("UID",
    // not "uid"). A value with a blank is written unquoted.
    EXPECT_EQ(odbc::SetOdbcKey("DSN=d;UID=a;", "uid", "b c"), "DSN=d;UID=b c;");
}

// Each ":name" becomes "?" and the names are listed in order of appearance with duplicates kept,
// so a name used twice binds twice. Case is kept. Text in quotes and comments is left alone, as
// are "::" casts and a ':' with no name after it. A name can run up to ')', as the path case
// shows. A double-quoted name may hold blanks.
TEST(OdbcParams, NamedParametersOutsideLiteralsAndComments) {
    struct Case { const char* sql; const char* text; std::vector<std::string> names; };
    const Case cases[] = {
        {"select * from t where a=:a and b = :B", "select * from t where a=? and b = ?", {"a", "B"}},
        {"select ':x', \":y\" -- :z\n, /* :w */ :v", "select ':x', \":y\" -- :z\n, /* :w */ ?", {"v"}},
        {"select 1::int, :/tmp/f.bin)", "select 1::int, ?)", {"/tmp/f.bin"}},
        {"insert into t values(:a,:a)", "insert into t values(?,?)", {"a", "a"}},
        {"x = :\"a b\" and y = :", "x = ? and y = :", {"a b"}},
        {"select 'it''s :no' , :表", "select 'it''s :no' , ?", {"表"}},
        // a lead byte with no trail byte after it is a character of its own,
        // as the conversion reads it: the quote after it ends the literal
        {"select '\x86', :p, '\x81\x7F', :q", "select '\x86', ?, '\x81\x7F', ?", {"p", "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        odbc::TParsedSQL p = odbc::ParseParamSQL(c.sql);
        EXPECT_EQ(p.Text, c.text);
        EXPECT_EQ(p.Names, c.names);
    }
}

// The statements that would move data through the connection are found
// wherever they stand in a batch; the words in literals, quoted names,
// comments and parentheses are not statements.
TEST(OdbcPgCopy, ClientCopyIsFoundInEveryFormAndNothingElse) {
    // The backslash cases turn on the E prefix. In E'\'' the backslash escapes the quote, so the
    // literal ends at the second quote. In plain '\' the literal ends at once, so the COPY that
    // follows is a statement. In E'\'; ...' the COPY stays inside the literal, which runs to the
    // quote after "--".
    struct Case { const char* sql; bool copy; };
    const Case cases[] = {
        {"COPY (SELECT 1) TO STDOUT", true},
        {"copy t from stdin", true},
        {"SELECT 1 AS b; COPY (SELECT 1) TO STDOUT; SELECT 2 AS a;", true},
        {"  /* a /* nested */ comment */ Copy t (a, b) To\r\n-- here\r\nStdOut WITH (FORMAT csv)", true},
        {"COPY BINARY t TO STDOUT", true},
        {"SELECT ';'; COPY t TO STDOUT", true},
        {"SELECT $$;$$; COPY t FROM STDIN", true},
        {"SELECT $a$ $$ ; $a$; COPY t FROM STDIN", true},
        {"SELECT E'\\''; COPY t TO STDOUT", true},
        {"SELECT E'\\'; COPY t TO STDOUT; --'", false},   // the quote is escaped
        {"SELECT '\\'; COPY t TO STDOUT; --'", true},      // standard strings: the literal ends at once
        {"SELECT '表'; COPY t TO STDOUT", true},           // a trail byte 0x5C is no backslash
        // a byte the conversion reads as a lone lead byte (a UTF-8 script
        // read as CP932: '円' ends in 0x86) does not swallow the quote, the
        // ';' or the blank after it
        {"COPY (SELECT '\xE5\x86\x86') TO STDOUT;", true},
        {"SELECT '\x86'; COPY t TO STDOUT", true},
        {"SELECT \"\x86\" FROM t; COPY t TO STDOUT", true},
        {"SELECT 1 AS a\x86; COPY t TO STDOUT", true},
        {"SELECT $a\x86$ x $a\x86$; COPY t TO STDOUT", true},
        {"SELECT '\x81\x7F'; COPY t TO STDOUT", true},
        {"START_REPLICATION SLOT s LOGICAL 0/0", true},
        {"COPY t TO '/tmp/x'", false},
        {"COPY stdout TO '/tmp/x'", false},
        {"COPY t (stdin, stdout) FROM '/tmp/x'", false},
        {"COPY (SELECT stdout FROM t) TO '/tmp/x'", false},
        {"SELECT 'COPY t TO STDOUT'", false},
        {"SELECT 1 -- ; COPY t TO STDOUT", false},
        {"SELECT 1 /* ; COPY t TO STDOUT */", false},
        {"SELECT $x$ ; COPY t TO STDOUT; $x$", false},
        {"SELECT \"a;\" FROM t; SELECT 1 FROM \"; COPY t TO STDOUT\"", false},
        {"SELECT a$b$ FROM t; SELECT $1 ; SELECT 'COPY t TO STDOUT'", false},
        {"SELECT copy FROM stdin", false},
        {"CREATE TABLE copy (stdin int); INSERT INTO copy VALUES (1)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(odbc::PgClientCopy(c.sql), c.copy);
    }
}

// SetSQL rebuilds the list by name, ignoring case, so ":a" and ":A" are one parameter and the
// count is 2. A value set on "b" survives the rebuild because ":B" names it again. The new "c"
// starts null. Turning parameter checking off empties the list, and a later lookup throws with a
// message naming the parameter.
TEST(OdbcParams, QueryRebuildsItsParametersAndKeepsValuesByName) {
    TOdbcQuery q;
    q.SetSQL("select :a, :b, :A");
    ASSERT_EQ(q.Parameters().Count(), 2);
    q.Parameters().ParamByName("b").Value = TVariant(5);
    q.SetSQL("select :B, :c");
    ASSERT_EQ(q.Parameters().Count(), 2);
    EXPECT_EQ(q.Parameters().ParamByName("b").Value.AsInteger(), 5);
    EXPECT_TRUE(q.Parameters().ParamByName("C").Value.IsNull());
    q.SetParamCheck(false);
    EXPECT_EQ(q.Parameters().Count(), 0);
    try {
        q.Parameters().ParamByName("b");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "パラメータ 'b' が見つかりません");
    }
}

TEST(OdbcParams, LoadFromFileReadsBytesOrRefuses) {
    std::string dir = testutil::TempFolder("odbc-param");
    // The length argument keeps the leading NUL, which would otherwise end the string at once. The
    // bytes also hold 0xFF and CR LF, which must come back unchanged.
    std::string bin("\x00\xFF\x0D\x0A", 4);
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "b.bin", bin));
    TOdbcParameter p;
    p.LoadFromFile(dir + "b.bin", ftBytes);
    EXPECT_EQ(std::get<TBytes>(p.Value.V).Data, bin);
    // A missing file throws EFOpenError whose message holds the full path.
    try {
        p.LoadFromFile(dir + "missing.bin", ftBytes);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message, "ファイル " + dir + "missing.bin を開けません");
    }
}

// Rows i with i % 7 == 3 are null in all three stores; the others hold values that can be computed
// again from i. The rows read back sit on both sides of the chunk edges at 65,536 and 131,072.
// Since n = 140,000 passes 131,072, a third chunk is used.
TEST(ColumnStore, KeepsValuesAcrossChunksWithNulls) {
    TColumnStore text(TColumnStore::csText), ints(TColumnStore::csInteger), stamps(TColumnStore::csTimeStamp);
    const size_t n = 140000;   // more than two chunks
    for (size_t i = 0; i < n; ++i) {
        if (i % 7 == 3) {
            text.AppendNull();
            ints.AppendNull();
            stamps.AppendNull();
            continue;
        }
        text.AppendBytes(std::string(i % 5, 'x') + std::to_string(i));
        ints.AppendInteger(static_cast<int64_t>(i) * -3);
        TSQLTimeStamp t;
        t.Year = static_cast<int16_t>(2000 + i % 50);
        t.Fraction = static_cast<uint32_t>(i);
        stamps.AppendTimeStamp(t);
    }
    ASSERT_EQ(text.Count(), n);
    for (size_t i : {size_t(0), size_t(3), size_t(65535), size_t(65536), size_t(65537), size_t(131072), n - 1}) {
        SCOPED_TRACE(i);
        bool null = i % 7 == 3;
        EXPECT_EQ(text.IsNull(i), null);
        EXPECT_EQ(ints.IsNull(i), null);
        // A null text row reads as "", just as an empty value would, so IsNull is the only way to
        // tell them apart. A null time stamp is seen through Value, not TimeStamp.
        if (null) {
            EXPECT_EQ(text.Bytes(i), "");
            EXPECT_TRUE(stamps.Value(i).IsNull());
            continue;
        }
        EXPECT_EQ(text.Bytes(i), std::string(i % 5, 'x') + std::to_string(i));
        EXPECT_EQ(ints.Integer(i), static_cast<int64_t>(i) * -3);
        EXPECT_EQ(stamps.TimeStamp(i).Fraction, i);
    }
    // The bound allows nine bytes a row plus nine bytes for each row of three whole 65,536-row
    // chunks. Chunk capacity that is reserved but not yet filled is thus covered.
    EXPECT_LT(ints.MemoryUsed(), n * 9 + 3 * 65536 * 9);
}

// Ends are kept in 4 bytes until a chunk's text passes the limit, then in 8:
// every value reads back the same on both sides of the switch, in the chunk
// that switched and in the next one (here the limit is lowered to 1,000 bytes).
TEST(ColumnStore, LongTextSwitchesToWideEndsWithoutLosingValues) {
    // NarrowEndLimit is static and shared by every store. It is saved here and restored once the
    // appends are done, so later tests see the usual limit.
    const uint64_t saved = TColumnStore::NarrowEndLimit;
    TColumnStore::NarrowEndLimit = 1000;
    TColumnStore s(TColumnStore::csText);
    const size_t n = 70000;  // past the first chunk of 65,536 rows
    // Rows with i % 11 == 5 hold an empty, non-null value, and rows with i % 13 == 7 are null.
    // Both read as "", so row 5 must report not null while row 7 reports null.
    auto value = [](size_t i) { return i % 11 == 5 ? std::string() : std::to_string(i) + std::string(i % 4, 'y'); };
    for (size_t i = 0; i < n; ++i) {
        if (i % 13 == 7)
            s.AppendNull();
        else
            s.AppendBytes(value(i));
    }
    TColumnStore::NarrowEndLimit = saved;
    for (size_t i : {size_t(0), size_t(1), size_t(150), size_t(151), size_t(152), size_t(300), size_t(65535),
                     size_t(65536), size_t(65537), n - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.IsNull(i), i % 13 == 7);
        EXPECT_EQ(s.Bytes(i), i % 13 == 7 ? std::string() : value(i));
    }
    // The spot checks read only ten rows. Summing the length of every row also catches an end that
    // shifted anywhere else after the switch to wide ends.
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i) bytes += s.Bytes(i).size();
    size_t want = 0;
    for (size_t i = 0; i < n; ++i) want += i % 13 == 7 ? 0 : value(i).size();
    EXPECT_EQ(bytes, want);
}

// AppendUtf16 returns true when some character had no CP932 form; each such character becomes '?'.
// A surrogate pair such as U+20BB7 becomes a single '?', so "ab?cd" is five bytes. A lone
// surrogate at the end also becomes '?'. An embedded NUL is kept.
TEST(ColumnStore, Utf16TextBecomesCp932WithVisibleSubstitute) {
    struct Case { std::u16string in; std::string out; bool lossy; };
    const Case cases[] = {
        {u"表示", "\x95\x5C\x8E\xA6", false},
        {u"caf\u00E9", "caf?", true},
        {u"abcdefgh表ijklm", "abcdefgh\x95\x5Cijklm", false},
        {u"ab\U00020BB7cd", "ab?cd", true},
        {std::u16string(u"abcd") + char16_t(0xD800), "abcd?", true},
        {std::u16string(u"a\0bcde", 6), std::string("a\0bcde", 6), false},
        {u"", "", false},
    };
    TColumnStore s(TColumnStore::csText);
    // Each case appends exactly one row to the same store, so the case index is also the row to
    // read back.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.AppendUtf16(cases[i].in), cases[i].lossy);
        EXPECT_EQ(testutil::Hex(s.Bytes(i)), testutil::Hex(cases[i].out));
    }
}

// DriverLibrary resolves a connection string to the driver's library through its DRIVER name or
// its DSN, and gives "" when neither is known. The test depends on the SQLite and PostgreSQL
// Unicode drivers being installed on the machine. Only the SQLite library is reported as
// ANSI-only, and "" is not.
TEST(OdbcDrivers, DriversWithoutTheWideApiAreFound) {
    std::string sqlite = odbc::DriverLibrary("DRIVER={SQLite3};Database=/tmp/x");
    std::string pg = odbc::DriverLibrary("DRIVER={PostgreSQL Unicode};SERVER=x");
    EXPECT_NE(sqlite.find("sqlite3odbc"), std::string::npos) << sqlite;
    EXPECT_NE(pg.find("psqlodbcw"), std::string::npos) << pg;
    EXPECT_TRUE(odbc::DriverIsAnsiOnly(sqlite));
    EXPECT_FALSE(odbc::DriverIsAnsiOnly(pg));
    EXPECT_EQ(odbc::DriverLibrary("DRIVER={No Such Driver};"), "");
    EXPECT_EQ(odbc::DriverLibrary("DSN=zintavor_no_such_dsn"), "");
    EXPECT_FALSE(odbc::DriverIsAnsiOnly(""));
}

// StampText accepts only exact forms: four-digit or longer years with no leading zero, two-digit
// parts, valid calendar dates (2024-02-29 yes, 1900-02-29 no), hours below 24 and at most nine
// fraction digits. It writes the date with slashes. A datetime without a time gains 00:00:00, a
// time without seconds gains :00, and trailing fraction zeros are dropped (.120 gives .12). Zones,
// BC, blanks and bare numbers are refused.
TEST(OdbcValueText, DatesAndTimesOfTheirFormOnlyTakeTheLayersForm) {
    struct Case { const char* in; TFieldType type; const char* out; };   // out null: shown as it is
    const Case cases[] = {
        {"2024-01-15", ftDate, "2024/01/15"},
        {"2024/01/15", ftDate, "2024/01/15"},
        {"2024-01-15", ftDateTime, "2024/01/15 00:00:00"},
        {"2024-01-15 10:20:30", ftDateTime, "2024/01/15 10:20:30"},
        {"2024-01-15T10:20:30.120", ftDateTime, "2024/01/15 10:20:30.12"},
        {"2024-01-15 10:20:30.000001", ftDateTime, "2024/01/15 10:20:30.000001"},
        {"2024-01-15 10:20:30", ftDate, "2024/01/15 10:20:30"},     // a date field keeps the time it holds
        {"12:34:56.5", ftTime, "12:34:56.5"},
        {"12:34", ftTime, "12:34:00"},
        {"23:59:59.000000000", ftTime, "23:59:59"},
        {"2024-02-29", ftDate, "2024/02/29"},
        {"10000-01-01", ftDate, "10000/01/01"},
        {"未定", ftDate, nullptr},
        {"2024-13-45", ftDateTime, nullptr},
        {"2023-02-29", ftDate, nullptr},
        {"1900-02-29", ftDate, nullptr},
        {"25:99", ftTime, nullptr},
        {"24:00:00", ftTime, nullptr},
        {"", ftDate, nullptr},
        {"2024-01-15 10:20:30+09", ftDateTime, nullptr},
        {"0044-03-15 BC", ftDate, nullptr},
        {"infinity", ftDate, nullptr},
        {" 2024-01-15", ftDate, nullptr},
        {"2024-01-15 ", ftDate, nullptr},
        {"2024-1-5", ftDate, nullptr},
        {"12:34:56.1234567891", ftTime, nullptr},
        {"01234-01-01", ftDate, nullptr},
        {"45000", ftDate, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string out = "unchanged";
        EXPECT_EQ(odbc::StampText(c.in, c.type, out), c.out != nullptr);
        // The output must read back through StampOfText. Passing it to StampText again must leave
        // it unchanged, so the layer's form is fixed under its own conversion.
        if (c.out) {
            EXPECT_EQ(out, c.out);
            // and the layer's form reads back as that date-time
            TSQLTimeStamp v;
            ASSERT_TRUE(odbc::StampOfText(out, v));
            std::string again;
            EXPECT_TRUE(odbc::StampText(out, c.type, again));
            EXPECT_EQ(again, out);
        }
    }
    TSQLTimeStamp v;
    ASSERT_TRUE(odbc::StampOfText("2024/01/15 10:20:30.12", v));
    EXPECT_EQ(v.Year, 2024);
    EXPECT_EQ(v.Day, 15);
    EXPECT_EQ(v.Second, 30);
    // The fraction is held in nanoseconds: ".12" gives 120,000,000. A time alone leaves Year at 0.
    EXPECT_EQ(v.Fraction, 120000000u);
    ASSERT_TRUE(odbc::StampOfText("12:34:56.5", v));
    EXPECT_EQ(v.Year, 0);
    EXPECT_EQ(v.Minute, 34);
    EXPECT_EQ(v.Fraction, 500000000u);
    // StampOfText reads only the slashed form; the dashed input that StampText accepts is refused
    // here.
    EXPECT_FALSE(odbc::StampOfText("2024-01-15", v));   // not the layer's form
    EXPECT_FALSE(odbc::StampOfText("未定", v));
}

// IsIntegerText takes an optional '-' and digits with no leading zero, within int64. So "007" and
// "-0" are not integers, and 9223372036854775808 is not either. FloatText writes at most 15
// significant digits with an upper-case exponent and no '+'; for example 0.30000000000000004 gives
// 0.3. Only the capitalized infinity spellings are taken. BooleanText takes only "1" and "0".
TEST(OdbcValueText, NumbersAndBooleansOfTheirFormOnly) {
    struct Case { const char* in; const char* real; const char* boolean; bool integer; };
    const Case cases[] = {
        {"12", "12", nullptr, true},          // a Boolean other than 1 or 0 is shown as held
        {"-7", "-7", nullptr, true},
        {"-1", "-1", nullptr, true},
        {"2", "2", nullptr, true},
        {"1", "1", "True", true},
        {"0", "0", "False", true},
        {"2.0", "2", nullptr, false},
        {"1.5", "1.5", nullptr, false},
        {"0.30000000000000004", "0.3", nullptr, false},
        {"1e20", "1E20", nullptr, false},
        {"Inf", "INF", nullptr, false},
        {"-Infinity", "-INF", nullptr, false},
        {"NaN", "NAN", nullptr, false},
        {"Infinity", "INF", nullptr, false},
        {"-Inf", "-INF", nullptr, false},
        {"INF", "INF", nullptr, false},      // the layer's own form reads back
        {"inf", nullptr, nullptr, false},    // other spellings are text a column holds
        {"-inf", nullptr, nullptr, false},
        {"infinity", nullptr, nullptr, false},
        {"nan", nullptr, nullptr, false},
        {"nan(123)", nullptr, nullptr, false},
        {"-NaN", nullptr, nullptr, false},
        {"9223372036854775807", "9.22337203685478E18", nullptr, true},
        {"9223372036854775808", "9.22337203685478E18", nullptr, false},
        {"9.22337203685478e+18", "9.22337203685478E18", nullptr, false},
        {"007", "7", nullptr, false},
        {"-0", "-0", nullptr, false},        // a negative zero keeps its sign
        {"-0.0", "-0", nullptr, false},
        {"0.0", "0", nullptr, false},
        {"+5", nullptr, nullptr, false},
        {"abc", nullptr, nullptr, false},
        {"12abc", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},
        {" 1", nullptr, nullptr, false},
        {"maybe", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(odbc::IsIntegerText(c.in), c.integer);
        std::string out;
        EXPECT_EQ(odbc::FloatText(c.in, out), c.real != nullptr);
        if (c.real) {
            EXPECT_EQ(out, c.real);
        }
        EXPECT_EQ(odbc::BooleanText(c.in, out), c.boolean != nullptr);
        if (c.boolean) {
            EXPECT_EQ(out, c.boolean);
        }
    }
    int64_t v = 0;
    // The lowest int64 must parse even though its magnitude is one more than INT64_MAX.
    EXPECT_TRUE(odbc::IntegerOfText("-9223372036854775808", v));
    EXPECT_EQ(v, INT64_MIN);
}
