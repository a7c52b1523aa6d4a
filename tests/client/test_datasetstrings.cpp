// The result-to-text formats over small in-memory datasets.
#include <gtest/gtest.h>

#include "DataSetStringsTest.h"
#include "MemDataSet.h"

using namespace dsstrings_test;

namespace {

// One column for MakeDataSet, given as a name and a field type. MakeDataSet gives every field a
// size of 50.
struct Column {
    std::string Name;
    TFieldType Type;
};

// A dataset whose conversion of one column raises, as a value the driver cannot convert.
class TFailingDataSet : public TMemDataSet {
public:
    // Index of the field whose text conversion throws. The default of -1 matches none of the field
    // indexes these tests use, so every field converts normally.
    int FailIndex = -1;
    // Throws for the chosen field and defers to the in-memory dataset for all others. The tests
    // use it to see what each renderer prints when a driver cannot convert a value.
    bool GetFieldText(const TField& field, std::string& text) override {
        if (field.Index() == FailIndex) throw EConvertError("変換できません");
        return TMemDataSet::GetFieldText(field, text);
    }
};

// Adds the field definitions first, then the rows in order, and opens the dataset last. Each row
// holds its values in column order; a null TVariant is a NULL value.
std::unique_ptr<TFailingDataSet> MakeDataSet(const std::vector<Column>& cols,
                                             const std::vector<std::vector<TVariant>>& rows) {
    auto ds = std::make_unique<TFailingDataSet>();
    for (const auto& c : cols) ds->FieldDefs().Add(c.Name, c.Type, 50);
    for (const auto& r : rows) ds->AddRow(r);
    ds->Open();
    return ds;
}

// ID integer, NAME string: (1, abc), (20, NULL).
std::unique_ptr<TFailingDataSet> WorkedExample() {
    // The second row's NAME is NULL, so each layout shows the null text for it.
    return MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}}, {{1, "abc"}, {20, TVariant()}});
}

// The default settings. Other tests show what they hold: a blank column delimiter, "(NULL)" as the
// null text, TAB replacement on and line-break replacement off.
TWritableEnvData Defaults() { return TWritableEnvData(); }

// Copies the items so they can be compared directly with a vector of expected lines.
std::vector<std::string> Lines(const TStringList& l) { return l.Items; }

}  // namespace

// Builds a fresh dataset for every layout, because rendering moves the cursor. Comparing the
// joined text makes a failure show the whole output at once.
TEST(DataSetStrings, WorkedExampleInEveryLayout) {
    for (const auto& c : WorkedExampleLines()) {
        auto ds = WorkedExample();
        const TWritableEnvData env = Defaults();
        EXPECT_EQ(Joined(Render(c.kind, *ds, env)), Joined(c.lines)) << LayoutName(c.kind);
        // The grid layout gets its '|' from the layout's own delimiter, not from the settings. So
        // the blank delimiter in the settings stays as it was.
        EXPECT_EQ(env.ResultColumnDelim, ' ') << "the text grid leaves the settings alone";
    }
}

// Each case renders one value of one type. Several rules are checked here. A null value shows
// NullStr and ignores emptyText. An empty result shows emptyText, or no line at all when emptyText
// is empty. Byte types dump as uppercase hex, two digits per byte. A blob holding a line break is
// dumped, so "a\r\nb" becomes 610D0A62. Memo and wide memo split at line breaks, but a formatted
// memo is dumped.
TEST(DataSetStrings, FieldValueToLinesConvertsEachKindOfValue) {
    struct Case {
        const char* what;
        TFieldType type;
        TVariant value;
        bool trim;
        std::string emptyText;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"null", ftString, TVariant(), false, " ", {"(NULL)"}},
        {"empty, blank stands for it", ftString, "", false, " ", {" "}},
        {"empty, nothing stands for it", ftString, "", false, "", {}},
        {"blanks kept", ftString, "  a  ", false, "", {"  a  "}},
        {"blanks trimmed", ftString, " \t a b \r\n", true, "", {"a b"}},
        {"trimmed to nothing", ftString, " \r\n ", true, "-", {"-"}},
        {"line breaks of every kind", ftString, "a\r\nb\rc\nd\r\n", false, "", {"a", "b", "c", "d"}},
        {"inner empty line kept", ftString, "a\r\n\r\nb", false, "", {"a", "", "b"}},
        {"TAB replaced", ftString, "a\tb\t", false, "", {"a・b・"}},
        {"integer", ftInteger, 42, false, "", {"42"}},
        {"bytes dumped", ftBytes, TBytes{std::string("\x00\xFF", 2)}, false, "", {"00FF"}},
        {"varbytes dumped", ftVarBytes, TBytes{std::string("\x01\xAB\x7F")}, false, "", {"01AB7F"}},
        {"empty bytes", ftVarBytes, TBytes{}, false, "E", {"E"}},
        {"null blob", ftBlob, TVariant(), false, "", {"(NULL)"}},
        {"empty blob", ftBlob, TBytes{}, false, "E", {"E"}},
        {"blob of text shown as text", ftBlob, TBytes{"hello"}, false, "", {"hello"}},
        {"blob with a line break dumped", ftBlob, TBytes{"a\r\nb"}, false, "", {"610D0A62"}},
        {"memo with a line break is text", ftMemo, "a\r\nb", false, "", {"a", "b"}},
        {"wide memo with a line break is text", ftWideMemo, "a\nb", false, "", {"a", "b"}},
        {"formatted memo with a line break dumped", ftFmtMemo, "a\nb", false, "", {"610A62"}},
        {"wide memo without control bytes is text", ftWideMemo, "表示", false, "", {"表示"}},
    };
    // Each case gets its own one-row dataset, whose field 0 holds the value under test.
    for (const auto& c : cases) {
        auto ds = MakeDataSet({{"F", c.type}}, {{c.value}});
        TStringList lines;
        lines.Add("old");
        // The list starts with "old", and no expected result keeps it. This shows that the call
        // replaces the lines rather than appending to them.
        FieldValueToLines(ds.get(), 0, Defaults(), lines, c.trim, c.emptyText);
        EXPECT_EQ(Joined(Lines(lines)), Joined(c.lines)) << c.what;
    }
}

// Field F holds a TAB and a CR LF pair; field G is NULL.
TEST(DataSetStrings, FieldValueToLinesFollowsTheReplacementSettings) {
    auto ds = MakeDataSet({{"F", ftString}, {"G", ftString}}, {{"a\tb\r\nc", TVariant()}});
    struct Case {
        bool crlf, tab;
        std::string nullStr;
        std::vector<std::string> f, g;
    };
    // With line-break replacement on, CR and LF each become one mark, so "\r\n" gives two. With it
    // off, the value splits into lines. With TAB replacement off, the raw TAB stays.
    const std::vector<Case> cases = {
        {false, true, "(NULL)", {"a・b", "c"}, {"(NULL)"}},
        {true, true, "(NULL)", {"a・b・・c"}, {"(NULL)"}},
        {true, false, "(NULL)", {"a\tb・・c"}, {"(NULL)"}},
        {false, false, "(NULL)", {"a\tb", "c"}, {"(NULL)"}},
        {false, true, "N\tN", {"a・b", "c"}, {"N・N"}},  // the NULL text is replaced too
    };
    for (const auto& c : cases) {
        TWritableEnvData env;
        env.CRLFReplace = c.crlf;
        env.TabReplace = c.tab;
        env.NullStr = c.nullStr;
        TStringList lines;
        // The same list is reused for each field and case, and each call leaves only its own
        // lines.
        FieldValueToLines(ds.get(), 0, env, lines, false, "");
        EXPECT_EQ(Lines(lines), c.f);
        FieldValueToLines(ds.get(), 1, env, lines, false, "");
        EXPECT_EQ(Lines(lines), c.g);
    }
}

// With FailIndex set to 1, only field B throws, and field A still renders. The output is
// ConvertErrorStr, used as it stands.
TEST(DataSetStrings, FailedConversionGivesTheConversionErrorText) {
    auto ds = MakeDataSet({{"A", ftInteger}, {"B", ftString}}, {{1, "x\ty"}});
    ds->FailIndex = 1;
    TWritableEnvData env;
    TStringList lines;
    // TabReplace is on by default, yet no mark appears. The failure text comes out instead of the
    // value, so the value's TAB never shows.
    FieldValueToLines(ds.get(), 1, env, lines, false, "");
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"■■(変換不可)■■"});
    env.ConvertErrorStr = "E\tE";  // no replacement runs after a failure
    FieldValueToLines(ds.get(), 1, env, lines, false, "");
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"E\tE"});

    // The output goes on around it, in every layout.
    const TWritableEnvData defaults;
    // Column widths here count the error text's bytes. In the Text layout, header B is padded with
    // err.size()-1 blanks, the rule is err.size() dashes, and each column ends with the blank
    // delimiter.
    const std::string err = "■■(変換不可)■■";
    EXPECT_EQ(Render(Layout::Text, *ds, defaults),
              (std::vector<std::string>{"A B" + std::string(err.size() - 1, ' ') + " ",
                                        "- " + std::string(err.size(), '-') + " ", "1 " + err + " "}));
    EXPECT_EQ(Render(Layout::CSV, *ds, defaults), (std::vector<std::string>{"A,B", "1,■■(変換不可)■■"}));
    EXPECT_EQ(Render(Layout::TAB, *ds, defaults), (std::vector<std::string>{"A\tB", "1\t■■(変換不可)■■"}));
    // The record sheet prints each field name, then " : ", then the value, one field per line.
    EXPECT_EQ(Render(Layout::Sheet, *ds, defaults), (std::vector<std::string>{"A : 1", "B : ■■(変換不可)■■"}));
}

// Index 2 is one past the last of the two fields, and -1 is below zero. Both throw the internal
// error.
TEST(DataSetStrings, FieldIndexOutOfRangeIsAnInternalError) {
    auto ds = WorkedExample();
    for (int index : {2, -1}) {
        TStringList lines;
        lines.Add("old");
        try {
            FieldValueToLines(ds.get(), index, Defaults(), lines, false, "");
            ADD_FAILURE() << "no error for index " << index;
        } catch (const EResultSetStrings& e) {
            EXPECT_EQ(e.Message, "内部エラー：範囲外のフィールドインデックスです");
            EXPECT_STREQ(e.ClassName(), "EResultSetStrings");
            // The list is already empty when the error is thrown, so the old lines are cleared
            // before the index is checked.
            EXPECT_TRUE(lines.Empty());
        }
    }
}

// No lines at all gives -1. An empty text also gives -1, so it makes no lines. Widths count two
// for each double-byte character, so "表示x" gives 2+2+1 = 5, the longest line.
TEST(DataSetStrings, MaxLineLength) {
    EXPECT_EQ(MaxLineLength(TStringList()), -1);
    EXPECT_EQ(MaxLineLength(TStringList("")), -1);
    EXPECT_EQ(MaxLineLength(TStringList("ab\r\n\r\n表示x\r\n")), 5);
}

// An empty string renders as blanks padded to the column width in Text and TextGrid. It renders as
// nothing after the separator in CSV, TAB and the record sheet.
TEST(DataSetStrings, EmptyStringInEveryLayout) {
    struct Case {
        Layout kind;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {Layout::Text, {"ID NAME ", "-- ---- ", " 1      "}},
        {Layout::TextGrid, {"ID|NAME|", "--|----|", " 1|    |"}},
        {Layout::CSV, {"ID,NAME", "1,"}},
        {Layout::TAB, {"ID\tNAME", "1\t"}},
        {Layout::Sheet, {"ID   : 1", "NAME : "}},
    };
    for (const auto& c : cases) {
        auto ds = MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}}, {{1, ""}});
        EXPECT_EQ(Joined(Render(c.kind, *ds, Defaults())), Joined(c.lines)) << LayoutName(c.kind);
    }
}

// With NullStr set to "", both the empty row and the NULL row give an empty TAB line. CSV writes a
// lone empty field as two quotes. In Text, "(NULL)" sets the column width to 6.
TEST(DataSetStrings, OneEmptyFieldStillGivesALine) {
    // A record whose whole text is empty keeps its line in the TAB layout.
    struct Case {
        Layout kind;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {Layout::TAB, {"S", "", "x", ""}},
        {Layout::CSV, {"S", "\"\"", "x", "(NULL)"}},
        {Layout::Text, {"S      ", "------ ", "       ", "x      ", "(NULL) "}},
        {Layout::Sheet, {"S : ", "S : x", "S : (NULL)"}},
    };
    for (const auto& c : cases) {
        auto ds = MakeDataSet({{"S", ftString}}, {{""}, {"x"}, {TVariant()}});
        TWritableEnvData env;
        if (c.kind == Layout::TAB) env.NullStr = "";
        EXPECT_EQ(Joined(Render(c.kind, *ds, env)), Joined(c.lines)) << LayoutName(c.kind);
    }
}

// Without replacement, "a\r\nbb" makes extra lines. Text and TextGrid pad the other columns with
// blanks. CSV quotes the value across both lines. TAB and the sheet just go on to the next line.
// With replacement, the value becomes "a・・bb", and NAME grows to width 7: 1 + 2×2 + 2.
TEST(DataSetStrings, MultiLineValueWithAndWithoutReplacement) {
    struct Case {
        Layout kind;
        bool replace;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {Layout::Text, false, {"ID NAME ", "-- ---- ", " 1 a    ", "   bb   "}},
        {Layout::TextGrid, false, {"ID|NAME|", "--|----|", " 1|a   |", "  |bb  |"}},
        {Layout::CSV, false, {"ID,NAME", "1,\"a", "bb\""}},
        {Layout::TAB, false, {"ID\tNAME", "1\ta", "bb"}},
        {Layout::Sheet, false, {"ID   : 1", "NAME : a", "bb"}},
        {Layout::Text, true, {"ID NAME    ", "-- ------- ", " 1 a・・bb "}},
        {Layout::CSV, true, {"ID,NAME", "1,a・・bb"}},
        {Layout::TAB, true, {"ID\tNAME", "1\ta・・bb"}},
        {Layout::Sheet, true, {"ID   : 1", "NAME : a・・bb"}},
    };
    for (const auto& c : cases) {
        auto ds = MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}}, {{1, "a\r\nbb"}});
        TWritableEnvData env;
        env.CRLFReplace = c.replace;
        EXPECT_EQ(Joined(Render(c.kind, *ds, env)), Joined(c.lines))
            << LayoutName(c.kind) << (c.replace ? " replaced" : "");
    }
}

// Record one is three lines tall because of B, and record two is two lines tall because of A.
// Widths come from the longest lines: A 2, B 3, C 5. Filler lines are blank in every column,
// including the right-justified integer C.
TEST(DataSetStrings, ColumnLayoutFillsShortValuesOfATallRecord) {
    // B is the tallest value; A and C get filler lines, C right-justified.
    auto ds = MakeDataSet({{"A", ftString}, {"B", ftString}, {"C", ftInteger}},
                          {{"xy", "1\r\n22\r\n333", 7}, {"p\nq", "r", 12345}});
    EXPECT_EQ(Joined(Render(Layout::TextGrid, *ds, Defaults())),
              Joined({"A |B  |C    |", "--|---|-----|", "xy|1  |    7|", "  |22 |     |", "  |333|     |",
                      "p |r  |12345|", "q |   |     |"}));
}

// The TAB is replaced by the mark in every layout when asked. Without replacement, CSV quotes the
// value and the TAB layout writes the raw TAB.
TEST(DataSetStrings, TabInsideValues) {
    struct Case {
        Layout kind;
        bool replace;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {Layout::Text, true, {"V    ", "---- ", "a・b "}},
        {Layout::CSV, true, {"V", "a・b"}},
        {Layout::TAB, true, {"V", "a・b"}},
        {Layout::Sheet, true, {"V : a・b"}},
        {Layout::CSV, false, {"V", "\"a\tb\""}},
        {Layout::TAB, false, {"V", "a\tb"}},
    };
    for (const auto& c : cases) {
        auto ds = MakeDataSet({{"V", ftString}}, {{"a\tb"}});
        TWritableEnvData env;
        env.TabReplace = c.replace;
        EXPECT_EQ(Joined(Render(c.kind, *ds, env)), Joined(c.lines)) << LayoutName(c.kind);
    }
}

// A CSV item is quoted when it holds a comma, blank, quote, control byte or NUL, and its quotes
// are doubled. Double-byte characters alone do not cause quoting. NULL prints the null text
// without quotes.
TEST(DataSetStrings, CSVQuotesLikeTheToolkitCommaText) {
    struct Case {
        const char* what;
        std::vector<TVariant> row;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"plain", {"a", "b"}, "a,b"},
        {"comma", {"a,b", "c"}, "\"a,b\",c"},
        {"blank", {"a b", "c"}, "\"a b\",c"},
        {"quote", {"say \"hi\"", "c"}, "\"say \"\"hi\"\"\",c"},
        {"control byte", {std::string("a\x01"), "c"}, "\"a\x01\",c"},
        {"NUL before a blank", {std::string("a\0 b", 4), "c"}, std::string("\"a\0 b\",c", 8)},
        {"double-byte characters", {"表示", "ソフト"}, "表示,ソフト"},
        {"double-byte and a blank", {"表 示", "x"}, "\"表 示\",x"},
        {"empty items", {"", ""}, ","},
        {"empty item between", {"a", "", "b"}, "a,,b"},
        {"NULL", {TVariant(), "x"}, "(NULL),x"},
    };
    for (const auto& c : cases) {
        std::vector<Column> cols;
        for (size_t i = 0; i < c.row.size(); ++i) cols.push_back({"C" + std::to_string(i), ftString});
        auto ds = MakeDataSet(cols, {c.row});
        TWritableEnvData env;
        // With TAB replacement off, the raw bytes reach the quoting step unchanged.
        env.TabReplace = false;
        const auto lines = Render(Layout::CSV, *ds, env);
        ASSERT_EQ(lines.size(), 2u) << c.what;
        // Comparing in hex makes NUL and control bytes visible when a case fails.
        EXPECT_EQ(testutil::Hex(lines[1]), testutil::Hex(c.line)) << c.what;
        // The toolkit's comma text reads it back to the same values.
        TStringList back;
        // Reading the line back must give as many items as the row had fields. Each item must
        // match its value, with NULL coming back as the null text.
        back.SetCommaText(lines[1]);
        ASSERT_EQ(back.Count(), static_cast<int>(c.row.size())) << c.what;
        for (int i = 0; i < back.Count(); ++i)
            EXPECT_EQ(back[i], c.row[static_cast<size_t>(i)].IsNull() ? "(NULL)" : c.row[static_cast<size_t>(i)].AsString())
                << c.what;
    }
    // A single empty field is written as two quotes.
    auto one = MakeDataSet({{"S", ftString}}, {{""}});
    // The two quotes keep the record's line from being blank.
    EXPECT_EQ(Render(Layout::CSV, *one, Defaults()), (std::vector<std::string>{"S", "\"\""}));
}

TEST(DataSetStrings, CSVKeepsTheValuesOwnLineBreaksOnly) {
    // A value that spells out the old line-break marker is data, not a line break.
    auto ds = MakeDataSet({{"A", ftString}, {"B", ftString}, {"C", ftString}},
                          {{"x@#13#10@y", "p\r\nq", "r s"}, {"@#13#10@", "u", "v"}});
    // "x@#13#10@y" stays unquoted. B's real CR LF splits the quoted value over two lines, and C is
    // quoted because it holds a blank.
    EXPECT_EQ(Joined(Render(Layout::CSV, *ds, Defaults())),
              Joined({"A,B,C", "x@#13#10@y,\"p", "q\",\"r s\"", "@#13#10@,u,v"}));
    // A quoted value keeps its line breaks inside the quotes.
    auto quoted = MakeDataSet({{"A", ftString}, {"B", ftString}}, {{"say \"a\"\r\nb", 1}});
    // Quotes inside the value are doubled before the line break, and the break stays inside the
    // quotes.
    EXPECT_EQ(Joined(Render(Layout::CSV, *quoted, Defaults())),
              Joined({"A,B", "\"say \"\"a\"\"", "b\",1"}));
}

// A value holding a line break (CR, LF or both, a last one too) is quoted
// and written as the dataset holds it, so that the record reads back as one
// record with the value exactly as held; no line break is added after it.
TEST(DataSetStrings, CSVQuotesAValueHoldingALineBreakAndAddsNone) {
    struct Case {
        const char* what;
        std::string value;
        std::string item;
    };
    const std::vector<Case> cases = {
        {"LF", "l1\nl2", "\"l1\nl2\""},
        {"CR", "l1\rl2", "\"l1\rl2\""},
        {"CR LF", "l1\r\nl2", "\"l1\r\nl2\""},
        {"a last line break", "a\n", "\"a\n\""},
        {"only a line break", "\r\n", "\"\r\n\""},
        {"empty lines", "a\n\n\nb", "\"a\n\n\nb\""},
        {"quotes", "say \"a\"\nb", "\"say \"\"a\"\"\nb\""},
        {"a TAB replaced", "a\tb\nc", "\"a・b\nc\""},
        {"double-byte characters", "表\nソ", "\"表\nソ\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ds = MakeDataSet({{"A", ftString}, {"B", ftMemo}, {"C", ftString}}, {{"a\"b", c.value, "x,y"}});
        TWritableEnvData env;
        // The CSV layout is built directly on the dataset so that one record's text can be read.
        TResultSetCSVStrings layout(env, ds.get());
        // AppendRecordText reads the record under the cursor, so the cursor is moved to the first
        // record.
        ds->First();
        std::string record;
        layout.AppendRecordText(record);
        // A is quoted for its quote, which is doubled, and C is quoted for its comma. The record
        // ends with exactly one CR LF after the last item.
        EXPECT_EQ(testutil::Hex(record), testutil::Hex("\"a\"\"b\"," + c.item + ",\"x,y\"\r\n"));
    }
}

// Field names follow the same quoting rules as values. A single empty name gives two quotes in
// CSV, and an empty line in TAB.
TEST(DataSetStrings, HeaderLinesOfCSVAndTAB) {
    auto ds = MakeDataSet({{"a b", ftString}, {"c,d", ftString}, {"表", ftString}}, {});
    TWritableEnvData env;
    // "a b" is quoted for its blank and "c,d" for its comma. "表" alone is not quoted.
    EXPECT_EQ(TResultSetCSVStrings(env, ds.get()).GetHeaderLine(), "\"a b\",\"c,d\",表");
    EXPECT_EQ(TResultSetTABStrings(env, ds.get()).GetHeaderLine(), "a b\tc,d\t表");
    auto one = MakeDataSet({{"", ftString}}, {});
    EXPECT_EQ(TResultSetCSVStrings(env, one.get()).GetHeaderLine(), "\"\"");
    EXPECT_EQ(TResultSetTABStrings(env, one.get()).GetHeaderLine(), "");
}

// Each column's width is set by its longest text. B is 4 wide from the hex "00FF". L is 8 wide
// from the dumped "a\r\nb". The memo "x\r\ny" splits, which adds a line padded across B and L.
TEST(DataSetStrings, BytesAndBlobs) {
    auto ds = MakeDataSet({{"B", ftBytes}, {"L", ftBlob}, {"M", ftMemo}},
                          {{TBytes{std::string("\x00\xFF", 2)}, TBytes{"hello"}, "m"},
                           {TBytes{"AB"}, TBytes{"a\r\nb"}, "x\r\ny"}});
    EXPECT_EQ(Joined(Render(Layout::Text, *ds, Defaults())),
              Joined({"B    L        M ", "---- -------- - ", "00FF hello    m ", "4142 610D0A62 x ",
                      "              y "}));
    EXPECT_EQ(Joined(Render(Layout::CSV, *ds, Defaults())), Joined({"B,L,M", "00FF,hello,m", "4142,610D0A62,\"x", "y\""}));
}

// With no records, Text gives only the header and rule, CSV and TAB give only the header, and the
// sheet gives nothing.
TEST(DataSetStrings, ZeroRecords) {
    auto ds = MakeDataSet({{"ID", ftInteger}, {"LONGNAME", ftString}}, {});
    EXPECT_EQ(Render(Layout::Text, *ds, Defaults()), (std::vector<std::string>{"ID LONGNAME ", "-- -------- "}));
    EXPECT_EQ(Render(Layout::CSV, *ds, Defaults()), (std::vector<std::string>{"ID,LONGNAME"}));
    EXPECT_EQ(Render(Layout::TAB, *ds, Defaults()), (std::vector<std::string>{"ID\tLONGNAME"}));
    EXPECT_TRUE(Render(Layout::Sheet, *ds, Defaults()).empty());
    // At the end of the dataset the column layout gives no lines.
    TWritableEnvData env;
    TResultSetSeparateStrings s(env, false, ds.get());
    TStringList lines;
    lines.Add("old");
    // At the end of the dataset, the column layout still clears the list, so "old" is gone and no
    // line is added.
    s.GetRecordLines(lines);
    EXPECT_TRUE(lines.Empty());
}

// Widths count two per double-byte character. "山田太郎" makes the first column 8 wide, "12345" makes
// the next 5, and "表ソ" makes the last 4.
TEST(DataSetStrings, WideJapaneseColumnsAlignInBytes) {
    auto ds = MakeDataSet({{"名前", ftString}, {"数", ftInteger}, {"ID", ftString}},
                          {{"山田太郎", 1, "a"}, {"abc", 12345, "表ソ"}});
    EXPECT_EQ(Joined(Render(Layout::Text, *ds, Defaults())),
              Joined({"名前     数    ID   ", "-------- ----- ---- ", "山田太郎     1 a    ",
                      "abc      12345 表ソ "}));
    // The record sheet pads names by their count of characters.
    EXPECT_EQ(Joined(Render(Layout::Sheet, *ds, Defaults())),
              Joined({"名前 : 山田太郎", "数  : 1", "ID : a", "名前 : abc", "数  : 12345", "ID : 表ソ"}));
}

// Alignment is taken from each field, not from its type. The integer NUM is set to left-justify,
// and TXT is set to right-justify.
TEST(DataSetStrings, AlignmentComesFromTheField) {
    auto ds = MakeDataSet({{"NUM", ftInteger}, {"TXT", ftString}, {"CEN", ftString}}, {{7, "a", "b"}});
    ds->Fields(0).SetAlignment(taLeftJustify);
    ds->Fields(1).SetAlignment(taRightJustify);
    ds->Fields(2).SetAlignment(taCenter);  // centred values are padded on the right
    EXPECT_EQ(Render(Layout::TextGrid, *ds, Defaults()),
              (std::vector<std::string>{"NUM|TXT|CEN|", "---|---|---|", "7  |  a|b  |"}));
}

// The header and scale lines keep the pad characters in force when the layout was built. The
// delimiter is read each time a line is made. ID is 2 wide from "20", and NAME is 6 wide from
// "(NULL)".
TEST(DataSetStrings, SettingsAreReadWhenEachLineIsMade) {
    auto ds = WorkedExample();
    TWritableEnvData env;
    env.ResultScale = '.';
    env.ResultScaleSpacer = '=';
    TResultSetSeparateStrings s(env, false, ds.get());
    env.ResultColumnDelim = '!';
    env.ResultScale = '_';      // the record lines pad with the current character
    env.ResultScaleSpacer = '~';  // headers keep the characters of their creation
    EXPECT_EQ(s.GetHeaderLine(), "ID!NAME..!");
    EXPECT_EQ(s.GetScaleLine(), "==!======!");
    // The width scan at construction leaves the cursor at the end, so it is moved back to the
    // first record.
    ds->First();
    TStringList lines;
    s.GetRecordLines(lines);
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"_1!abc___!"});
    // SetColumnDelim changes only this layout; the settings keep '!'. ResetColumnDelim brings back
    // the delimiter from the settings.
    s.SetColumnDelim('|');
    s.GetRecordLines(lines);
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"_1|abc___|"});
    EXPECT_EQ(env.ResultColumnDelim, '!');
    s.ResetColumnDelim();
    EXPECT_EQ(s.GetHeaderLine(), "ID!NAME..!");
}

// With trimming, "  ab  " counts as "ab", and "   " trims to nothing. The column is therefore 2
// wide, and each line ends with the blank delimiter. Without trimming, the width is the full 6.
TEST(DataSetStrings, TrimValueOfTheColumnLayout) {
    auto ds = MakeDataSet({{"V", ftString}}, {{"  ab  "}, {"   "}});
    TWritableEnvData env;
    TResultSetSeparateStrings trimmed(env, true, ds.get());
    EXPECT_EQ(trimmed.Headers->GetItem(0).Width, 2);
    std::vector<std::string> got;
    for (ds->First(); !ds->Eof(); ds->Next())
        for (auto& l : RecordLines(trimmed)) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"ab ", "   "}));
    TResultSetSeparateStrings kept(env, false, ds.get());
    EXPECT_EQ(kept.Headers->GetItem(0).Width, 6);
}

// Names are padded to the longest name, which is 4 characters. Unlike the column layout,
// GetRecordLines appends to the list, so "before" stays.
TEST(DataSetStrings, RecordSheetAppendsToTheLines) {
    auto ds = WorkedExample();
    TWritableEnvData env;
    TResultSetCutSheetStrings s(env, ds.get());
    EXPECT_EQ(s.FieldNames.Items, (std::vector<std::string>{"ID  ", "NAME"}));
    TStringList lines;
    lines.Add("before");
    ds->First();
    s.GetRecordLines(lines);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"before", "ID   : 1", "NAME : abc"}));
}

// The header is built with '.' as the pad, '#' as the rule and field index 0. Its width starts at
// the trimmed name's length. The caption is never cut, and it is padded with the pad character
// only up to the width that is set.
TEST(DataSetStrings, HeaderTexts) {
    auto ds = MakeDataSet({{" AB ", ftString}}, {});
    TDataFieldHeader h(ds.get(), '.', '#', 0);
    EXPECT_EQ(h.Name, " AB ");
    EXPECT_EQ(h.Width, 2);  // the trimmed name until the list sets the width
    EXPECT_EQ(h.GetTexts().Caption, " AB ");  // a longer name is not cut
    EXPECT_EQ(h.GetTexts().Rule, "##");
    h.Width = 6;
    EXPECT_EQ(h.GetTexts().Caption, " AB ..");
    EXPECT_EQ(h.GetTexts().Rule, "######");
}

// Only record 600 is long, at 19 characters. All other records are 1 wide.
TEST(DataSetStrings, WidthScanStopsWhenAskedEvery256Records) {
    std::vector<std::vector<TVariant>> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back({i == 600 ? TVariant("a much longer value") : TVariant("v")});
    auto ds = MakeDataSet({{"V", ftString}}, rows);
    TWritableEnvData env;

    int calls = 0;
    TResultSetSeparateStrings all(env, false, ds.get(), [&] { ++calls; return false; });
    // Of 1000 records, 3 full groups of 256 end at zero-based records 255, 511 and 767. The
    // callback runs after each group.
    EXPECT_EQ(calls, 3);  // after records 255, 511 and 767
    EXPECT_EQ(all.Headers->GetItem(0).Width, 19);
    EXPECT_TRUE(ds->Eof());

    calls = 0;
    // Returning true stops the scan after the first callback. The cursor is left at record 256,
    // and the width stays 1.
    TResultSetSeparateStrings stopped(env, false, ds.get(), [&] { ++calls; return true; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stopped.Headers->GetItem(0).Width, 1);  // record 600 was never read
    EXPECT_EQ(ds->RecNo(), 256);
}

// Checks each internal error by the class name of the exception and its message.
TEST(DataSetStrings, InternalErrorsOfTheLayouts) {
    TWritableEnvData env;
    auto expectError = [](auto&& f, const char* cls, const std::string& msg) {
        try {
            f();
            ADD_FAILURE() << "no error: " << msg;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), cls);
            EXPECT_EQ(e.Message, msg);
        }
    };
    auto closed = WorkedExample();
    closed->Close();
    auto open = WorkedExample();

    // Constructing a layout with no dataset throws.
    expectError([&] { TResultSetCSVStrings s(env, nullptr); }, "EResultSetStrings", "DataSetがNilです");
    expectError([&] { TResultSetSeparateStrings s(env, false, nullptr); }, "EResultSetStrings", "DataSetがNilです");
    // A closed dataset is refused when the layout is constructed.
    expectError([&] { TResultSetSeparateStrings s(env, false, closed.get()); }, "EResultSetStrings",
                "内部エラー：結果文字展開できないデータセットを使用しようとしました");
    expectError(
        [&] {
            TResultSetTABStrings s(env, open.get());
            // Closing after construction is caught when record lines are requested.
            open->Close();
            TStringList l;
            s.GetRecordLines(l);
        },
        "EResultSetStrings", "内部エラー：結果文字展開できないデータセットを使用しようとしました");
    // Reopened so the later checks can read this dataset.
    open->Open();
    expectError([&] { TDataFieldHeader h(nullptr, ' ', '-', 0); }, "EDataFieldHeader", "内部エラー：DataSetがNILです");
    // The header build reports every failure inside it as one error.
    expectError([&] { TDataFieldHeaderList l(env, false, closed.get()); }, "EDataFieldHeaderList",
                "内部エラー：各項目のヘッダー情報作成に失敗");
    std::vector<std::vector<TVariant>> rows(300, std::vector<TVariant>{1, "x"});
    auto many = MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}}, rows);
    // There are 300 rows, so the scan reaches its first callback at record 255. The exception the
    // callback throws is wrapped the same way.
    expectError([&] { TDataFieldHeaderList l(env, false, many.get(), []() -> bool { throw EConvertError("x"); }); },
                "EDataFieldHeaderList", "内部エラー：各項目のヘッダー情報作成に失敗");

    // With no dataset the list is left empty rather than throwing, so any GetItem call is out of
    // range.
    TDataFieldHeaderList list(env, false, nullptr);  // a nil dataset builds nothing
    EXPECT_EQ(list.GetCount(), 0);
    expectError([&] { list.GetItem(0); }, "EDataFieldHeaderList", "内部エラー：範囲外のヘッダーを取得しようとしました");
    TIntegerList widths;
    expectError([&] { list.ScanMaxWidths(closed.get(), env, &widths, false); }, "EDataFieldHeaderList",
                "内部エラー：データ最長サイズ取得用のデータセットがNILもしくは閉じています");
    expectError([&] { list.ScanMaxWidths(nullptr, env, &widths, false); }, "EDataFieldHeaderList",
                "内部エラー：データ最長サイズ取得用のデータセットがNILもしくは閉じています");
    expectError([&] { list.ScanMaxWidths(open.get(), env, nullptr, false); }, "EDataFieldHeaderList",
                "内部エラー：データ最長サイズ格納用のリストがNILです");
    // For the worked example, ID is 2 wide from "20" and NAME is 6 wide from "(NULL)".
    list.ScanMaxWidths(open.get(), env, &widths, false);
    ASSERT_EQ(widths.Count(), 2);
    EXPECT_EQ(widths.Items(0), 2);
    EXPECT_EQ(widths.Items(1), 6);

    TDataFieldHeaderList built(env, false, open.get());
    EXPECT_EQ(built.GetCount(), 2);
    EXPECT_EQ(built.GetItem(1).Name, "NAME");
    expectError([&] { built.GetItem(2); }, "EDataFieldHeaderList", "内部エラー：範囲外のヘッダーを取得しようとしました");
    // The header line pads each name to its width with blanks and ends each column with the blank
    // delimiter.
    EXPECT_EQ(built.GetHeaderLine(), "ID NAME   ");
}
