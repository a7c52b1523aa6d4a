// A dataset written into the console in each text mode, from a real SQLite
// result; step pauses, the 256-record points and the user's stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientTestUtil.h"
#include "DbTestUtil.h"
#include "KZNEditor.h"
#include "MemDataSet.h"
#include "QtTestApp.h"
#include "U_ADODriver.h"
#include "U_EditorResultConsole.h"
#include "U_ResultTextOutput.h"

namespace {

using Lines = std::vector<std::string>;
using clienttest::TLinesConsole;

// Fixture whose context hooks record what Show reports: first output lines land in starts, each
// pause reason tagged with the console's line count at that moment lands in pauses, each
// ProcessMessages call bumps processed, and StopRequested answers with stop.
struct TextOutputTest : ::testing::Test {
    TLinesConsole console;
    TWritableEnvData env;
    // 1-based console line where an output began; NoRecords shows one is recorded even when
    // nothing is written, while a closed dataset records none.
    std::vector<int> starts;
    std::vector<std::string> pauses;
    bool stop = false;
    int processed = 0;
    // What the user does in the n-th pause (1-based); nothing by default.
    std::function<void(int)> inPause;

    // A step of 0 gives no step pauses, as the second half of StepPausesShowWhatWasWritten checks.
    TResultTextOutput::TContext Ctx(int step = 0) {
        TResultTextOutput::TContext c;
        c.Console = &console;
        c.EnvData = &env;
        c.StepDisplayCount = step;
        c.Pause = [this](const std::string& reason) {
            // The " @count" suffix shows how much was already written when the pause came: with
            // TAB output and step 100, the header plus 100 records give "@101".
            pauses.push_back(reason + " @" + std::to_string(console.Lines.Count()));
            // Called after the pause is recorded and with the 1-based count of pauses so far, so a
            // test can set stop from inside a pause.
            if (inPause) inPause(static_cast<int>(pauses.size()));
        };
        c.StopRequested = [this] { return stop; };
        c.ProcessMessages = [this] { ++processed; };
        c.StartLines = &starts;
        return c;
    }
    // One integer column N holding 1..count, opened; a count of 0 still gives an open dataset with
    // no rows.
    static std::unique_ptr<TMemDataSet> Numbers(int count) {
        auto ds = std::make_unique<TMemDataSet>();
        ds->FieldDefs().Add("N", ftInteger);
        for (int i = 1; i <= count; ++i) ds->AddRow({TVariant(i)});
        ds->Open();
        return ds;
    }
};

// One three-row SQLite result is shown in every mode and cut-sheet choice, each time after a line
// already in the console.
TEST_F(TextOutputTest, EveryTextModeOnARealResult) {
    TADODriver driver;
    driver.ConnectByConnectionString(dbtest::SqliteConn("textout"), "test");
    auto run = [&](const std::string& sql, TSQLKind kind) {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        driver.Execute(nullptr, sql, kind, ds, msg);
        return ds;
    };
    run("create table t (id integer, name varchar(10))", TSQLKind::Other);
    run("insert into t values (1, 'abc')", TSQLKind::Insert);
    run("insert into t values (22, null)", TSQLKind::Insert);
    run("insert into t values (3, 'x,y')", TSQLKind::Insert);
    // Ordering by id gives 1, 3, 22, so in text mode id is 2 wide (from "22") and name is 6 wide
    // (from "(NULL)"); " 1 abc    " is 1 right-aligned in 2, a space, then abc padded to 6 and a
    // space.
    const std::string query = "select id, name from t order by id";
    struct Case {
        const char* name;
        TResultOutputMode mode;
        bool cutSheet;
        Lines expected;
    } cases[] = {
        {"text", rom_Text, false, {"id name   ", "-- ------ ", " 1 abc    ", " 3 x,y    ", "22 (NULL) "}},
        {"text grid", rom_TextGrid, false,
         {"id|name  |", "--|------|", " 1|abc   |", "--|------|", " 3|x,y   |", "--|------|", "22|(NULL)|",
          "--|------|"}},
        {"record sheet", rom_Text, true,
         {"id   : 1", "name : abc", "", "id   : 3", "name : x,y", "", "id   : 22", "name : (NULL)"}},
        {"TAB", rom_Tab, false, {"id\tname", "1\tabc", "3\tx,y", "22\t(NULL)", ""}},
        {"SDF", rom_SDF, false, {"id,name", "1,abc", "3,\"x,y\"", "22,(NULL)", ""}},
        {"cut sheet means nothing outside the text mode", rom_Tab, true,
         {"id\tname", "1\tabc", "3\tx,y", "22\t(NULL)", ""}},
    };
    // Each case starts from a console holding only "before", so its expected lines are that line
    // followed by the case's lines.
    for (const auto& c : cases) {
        console.Lines.Clear();
        console.AddLine("before");
        starts.clear();
        TResultTextOutput::Show(run(query, TSQLKind::Query), c.mode, c.cutSheet, Ctx());
        Lines expected{"before"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(console.Lines.Items, expected) << c.name;
        EXPECT_EQ(starts, std::vector<int>{2}) << c.name;
        // Show must leave the console's Depth where it found it, at 0.
        EXPECT_EQ(console.Depth, 0) << c.name;
        // TAB and SDF runs must leave env's ResultColumnDelim at a space afterwards.
        EXPECT_EQ(env.ResultColumnDelim, ' ') << c.name;
    }
}

TEST_F(TextOutputTest, NoRecords) {
    struct Case {
        TResultOutputMode mode;
        bool cutSheet;
        Lines expected;
    } cases[] = {
        {rom_Text, false, {"N ", "- "}},
        {rom_SDF, false, {"N", ""}},
        {rom_Text, true, {}},
    };
    for (const auto& c : cases) {
        console.Lines.Clear();
        starts.clear();
        TResultTextOutput::Show(Numbers(0), c.mode, c.cutSheet, Ctx());
        EXPECT_EQ(console.Lines.Items, c.expected) << c.mode;
        EXPECT_EQ(starts, std::vector<int>{1}) << c.mode;
    }
}

// 250 TAB records with a step of 100 pause after records 100 and 200 only: no pause comes at the
// end, where fewer than 100 records follow.
TEST_F(TextOutputTest, StepPausesShowWhatWasWritten) {
    TResultTextOutput::Show(Numbers(250), rom_Tab, false, Ctx(100));
    // Header and records so far are in the console when the pause comes.
    EXPECT_EQ(pauses, (Lines{"表示中断中 [StepDisplayCount:100] @101", "表示中断中 [StepDisplayCount:100] @201"}));
    // Header, 250 records and the closing empty line.
    EXPECT_EQ(console.Lines.Count(), 1 + 250 + 1);
    // Index 0 is the header, so index 250 is the last record.
    EXPECT_EQ(console.Lines[250], "250");
    EXPECT_EQ(console.Depth, 0);

    pauses.clear();
    console.Lines.Clear();
    TResultTextOutput::Show(Numbers(250), rom_Tab, false, Ctx(0));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(console.Lines.Count(), 252);
}

// A step of 3 pauses after the third record, and the inPause hook sets stop there, so only three
// records come out.
TEST_F(TextOutputTest, StopInAStepPauseEndsTheOutputAtOnce) {
    struct Case {
        TResultOutputMode mode;
        // Unlike a stop at a block point, this stop writes no stop line.
        int lines;  // in the console afterwards
    } cases[] = {
        {rom_Tab, 1 + 3},           // no closing empty line
        {rom_TextGrid, 2 + 3 * 2},  // each record with its rule
    };
    for (const auto& c : cases) {
        console.Lines.Clear();
        stop = false;
        inPause = [this](int) { stop = true; };
        TResultTextOutput::Show(Numbers(10), c.mode, false, Ctx(3));
        EXPECT_EQ(console.Lines.Count(), c.lines) << c.mode;
        EXPECT_EQ(console.Depth, 0) << c.mode;
        EXPECT_EQ(env.ResultColumnDelim, ' ');
    }
}

// 600 SDF records pass block points after records 256 and 512; stop is set during the first
// ProcessMessages, yet output runs on to the second point before ending, and messages are not
// processed again there.
TEST_F(TextOutputTest, BlocksOf256RecordsAndTheUsersStop) {
    // The stop request comes while the first block's events are processed.
    TResultTextOutput::TContext ctx = Ctx();
    ctx.ProcessMessages = [this] {
        ++processed;
        stop = true;
    };
    TResultTextOutput::Show(Numbers(600), rom_SDF, false, ctx);
    EXPECT_EQ(processed, 1);
    // Header, 512 records, then the stop line and an empty line.
    ASSERT_EQ(console.Lines.Count(), 1 + 512 + 2);
    EXPECT_EQ(console.Lines[512], "512");
    EXPECT_EQ(console.Lines[513], "■■■ユーザーによる中断■■■");
    EXPECT_EQ(console.Lines[514], "");
    // Painted at each block point.
    EXPECT_EQ(console.Painted, (std::vector<int>{257, 513}));
    EXPECT_EQ(console.Depth, 0);

    console.Lines.Clear();
    stop = false;
    processed = 0;
    // Record sheet with no stop: messages are processed at both block points (256 and 512), and
    // 600 one-field records with an empty line between each pair give 600 + 599 lines.
    TResultTextOutput::Show(Numbers(600), rom_Text, true, Ctx());
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(console.Lines.Count(), 600 * 2 - 1);
}

// A dataset closed before Show writes nothing and records no start line.
TEST_F(TextOutputTest, AClosedDataSetShowsNothing) {
    auto ds = Numbers(3);
    ds->Close();
    TResultTextOutput::Show(std::move(ds), rom_Text, false, Ctx());
    EXPECT_EQ(console.Lines.Count(), 0);
    EXPECT_TRUE(starts.empty());
}

// ShowDue decides at each block point whether the console is painted and messages processed; 1000
// records pass points after 256, 512 and 768, and 1002 (header, 1000 records, closing line) is
// painted at the end.
TEST_F(TextOutputTest, BlockPointsShowOnlyWhenDue) {
    struct Case {
        const char* name;
        std::vector<bool> due;  // the answers at the block points, in turn
        int processed;
        std::vector<int> painted;
        bool stopAtSecond;  // a stop requested before the second block point
        int lines;
    } cases[] = {
        // The head line, a line a record, the closing empty line.
        {"every point", {true, true, true}, 3, {257, 513, 769, 1002}, false, 1002},
        {"none", {false, false, false}, 0, {1002}, false, 1002},
        {"every other", {false, true, false}, 1, {513, 1002}, false, 1002},
        // The stop is answered at a point that does not show, too.
        {"stop, not shown", {false, false, false}, 0, {515}, true, 515},
    };
    for (const auto& c : cases) {
        console.Lines.Clear();
        console.Painted.clear();
        processed = 0;
        stop = false;
        size_t asked = 0;
        TResultTextOutput::TContext ctx = Ctx();
        ctx.ShowDue = [&] {
            // asked is 1 during the second call, so the stop arrives while the second block point
            // is being asked about.
            if (c.stopAtSecond && asked == 1) stop = true;
            // Answers cycle through due by index modulo its size.
            return c.due[asked++ % c.due.size()];
        };
        ctx.StopRequested = [&] { return stop; };
        TResultTextOutput::Show(Numbers(1000), rom_SDF, false, ctx);
        EXPECT_EQ(processed, c.processed) << c.name;
        EXPECT_EQ(console.Painted, c.painted) << c.name;
        EXPECT_EQ(console.Lines.Count(), c.lines) << c.name;
        EXPECT_EQ(console.Depth, 0) << c.name;
    }
}

// The result page's console takes a long output's rows over without copying
// them; what it then holds must be what the same output gives as text (the
// editor cutting it into lines): every mode, values holding CR LF, a lone CR
// or LF, CR CR and a CR at their end, empty values, long rows, more rows and
// bytes than one piece takes, the user's own unended line before the output,
// and a wrapping editor (which takes the text).
struct TextConsoleTest : testutil::WithApp, ::testing::Test {
    // The text path: every hand-over of rows goes to the editor as text.
    struct TTextPath : TResultConsole {
        explicit TTextPath(TEditorResultConsole& C) : C(C) {}
        void AddLine(const std::string& S) override { C.AddLine(S); }
        void AddText(const std::string& Text) override { C.AddText(Text); }
        void Clear() override { C.Clear(); }
        TStringList GetLines() const override { return C.GetLines(); }
        int LineCount() const override { return C.LineCount(); }
        void DeleteLine(int Index) override { C.DeleteLine(Index); }
        void CaretToEnd() override { C.CaretToEnd(); }
        void SetCol(int Col) override { C.SetCol(Col); }
        void ScrollCaretIntoView() override { C.ScrollCaretIntoView(); }
        void ScrollToEnd() override { C.ScrollToEnd(); }
        void FormatLinesToWidth(const std::string& Text, TStringList& Lines) override { C.FormatLinesToWidth(Text, Lines); }
        void BeginUpdate() override { C.BeginUpdate(); }
        void EndUpdate() override { C.EndUpdate(); }
        // Held by reference: the wrapped console must outlive this object, as text does inside the
        // test's block.
        TEditorResultConsole& C;
    };
    // Every 7th record takes an odd value cycling through the list and every 11th has a null S,
    // which wins when both apply: i=7 gives "c\rd", i=77 gives null, i=5 gives "row 5wwwww".
    static std::unique_ptr<TMemDataSet> Values(int count) {
        const std::vector<std::string> odd = {"a\r\nb", "c\rd", "e\nf", "g\r\rh", "i\r", "\r\n", "", " x ",
                                              std::string(3000, 'L') + "\r\n" + std::string(70000, 'M'),
                                              "表\r\n示", "tab\there"};
        auto ds = std::make_unique<TMemDataSet>();
        ds->FieldDefs().Add("N", ftInteger);
        // Wide enough for the longest odd value: 3000 + 2 + 70000 = 73002 bytes.
        ds->FieldDefs().Add("S", ftString, 100000);
        for (int i = 1; i <= count; ++i) {
            const std::string s = i % 7 == 0 ? odd[static_cast<size_t>(i / 7) % odd.size()] : "row " + std::to_string(i) + std::string(static_cast<size_t>(i % 90), 'w');
            ds->AddRow({TVariant(i), i % 11 == 0 ? TVariant() : TVariant(s)});
        }
        ds->Open();
        return ds;
    }
};

TEST_F(TextConsoleTest, RowsHandedOverReadAsTheTextWouldHave) {
    TWritableEnvData env;
    struct Mode {
        TResultOutputMode mode;
        bool sheet;
    } modes[] = {{rom_Text, false}, {rom_TextGrid, false}, {rom_Text, true}, {rom_Tab, false}, {rom_SDF, false}};
    // (a wrapping editor takes the text: a few records show that path)
    struct Size {
        int count;
        bool wrap;
    } sizes[] = {{3, false}, {1200, false}, {20, true}};
    for (const Mode& m : modes)
        for (const Size& z : sizes)
            for (const char* typed : {"", "typed"}) {
                // A typed line is tried only with the 3-record size.
                if (*typed && z.count > 3) continue;  // the line typed before matters at the first hand-over only
                const int count = z.count;
                const bool wrap = z.wrap;
                {
                    std::unique_ptr<TKZNEditor> pieceEditor{MakeEditor<TKZNEditor>()}, textEditor{MakeEditor<TKZNEditor>()};
                    pieceEditor->SetWordWrap(wrap);
                    textEditor->SetWordWrap(wrap);
                    // pieces takes the output's rows directly, while text gets everything as text
                    // through TTextPath; the two must end with the same content.
                    TEditorResultConsole pieces(*pieceEditor), text(*textEditor);
                    TTextPath textPath(text);
                    for (TEditorResultConsole* c : {&pieces, &text}) {
                        c->AddLine("before");
                        // Appends the typed text as a row through the store in both editors, so
                        // the output follows a line the console did not write.
                        if (*typed) c->Editor.Lines().Store().ReplaceRows(c->Editor.Lines().Store().GetCount(), 0, typed);
                    }
                    auto show = [&](TResultConsole& console) {
                        TResultTextOutput::TContext ctx;
                        ctx.Console = &console;
                        ctx.EnvData = &env;
                        int asked = 0;
                        // True at every third block point only, so both painted and unpainted
                        // points occur.
                        ctx.ShowDue = [&] { return ++asked % 3 == 0; };
                        // Each call gets a fresh dataset from Values, since Show takes ownership
                        // of the one it is given.
                        TResultTextOutput::Show(Values(count), m.mode, m.sheet, ctx);
                        // A line added after the output shows that the console's state still
                        // agrees with its content.
                        console.AddLine("after");
                    };
                    show(pieces);
                    show(textPath);
                    const std::string where = "mode " + std::to_string(m.mode) + (m.sheet ? " sheet" : "") + ", " +
                                              std::to_string(count) + " records" + (wrap ? ", wrapped" : "") + ", typed '" + typed + "'";
                    // Row count, whole text and the text typed on the last line must all match
                    // between the two paths.
                    ASSERT_EQ(pieceEditor->Lines().Store().GetCount(), textEditor->Lines().Store().GetCount()) << where;
                    ASSERT_EQ(pieceEditor->Lines().GetText(), textEditor->Lines().GetText()) << where;
                    EXPECT_EQ(pieces.TypedText(pieces.GetLines(), pieces.LineCount() - 1),
                              text.TypedText(text.GetLines(), text.LineCount() - 1)) << where;
                }
            }
}

}  // namespace
