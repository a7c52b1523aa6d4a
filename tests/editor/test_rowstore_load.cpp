// Rows made from a text's bytes in one pass (TRowBlocks::AppendLines, under
// LoadFromFile and Lines.Text): the same rows as the line-by-line path, for
// every kind of line end, wherever the pieces of the text are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "EditorRowBlocks.h"
#include "EditorUtil.h"
#include "Exception.h"
#include "FakeView.h"
#include "FileSystem.h"
#include "TestUtil.h"

namespace {

std::string WriteLoadFile(const std::string& bytes) {
    static std::string dir = testutil::TempFolder("rowload");
    std::string path = dir + "load.txt";
    EXPECT_TRUE(fs932::WriteFileAtomic(path, bytes));
    return path;
}

// The rows as the line-by-line path makes them: each line of the text pushed
// as a row, the last one without a line break with attribute 2.
void RowByRow(std::string_view Text, TRowBlocks& Rows) {
    const bool endsWithBreak = !Text.empty() && (Text.back() == '\r' || Text.back() == '\n');
    const int lines = TextLineCount(Text);
    int k = 0;
    ForEachTextLine(Text, [&](std::string_view l) {
        ++k;
        Rows.PushBack(l, (k == lines && !endsWithBreak) ? raEndOfText : raLineBreak);
    });
}

// "text|attribute" a row, the texts in hex so that a NUL or a lone byte shows.
std::vector<std::string> Dump(const TRowBlocks& Rows) {
    std::vector<std::string> out;
    for (int i = 0; i < Rows.Count(); ++i)
        out.push_back(testutil::Hex(std::string(Rows.Text(i))) + "|" + std::to_string(Rows.AttrA(i)));
    return out;
}

// AppendLines fed Text in pieces of at most Piece bytes (0: as much as asked).
void Load(std::string_view Text, size_t Piece, TRowBlocks& Rows) {
    size_t at = 0;
    Rows.AppendLines([&](char* Buffer, size_t Size) {
        size_t n = std::min(Size, Text.size() - at);
        if (Piece > 0) n = std::min(n, Piece);
        if (n > 0) std::memcpy(Buffer, Text.data() + at, n);
        at += n;
        return n;
    });
}

std::string Lines(int N, const std::string& Line, const char* Break) {
    std::string s;
    for (int i = 0; i < N; ++i) s += Line + std::to_string(i) + Break;
    return s;
}

}  // namespace

TEST(RowLoad, MakesTheRowsOfTheLineByLinePathWhereverThePiecesAreCut) {
    const std::string longRow(300 * 1024, 'L');  // longer than a block and than a read piece
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one line without a break", "abc"},
        {"CR LF", "a\r\nb\r\n"},
        {"LF", "a\nb\n"},
        {"CR", "a\rb\r"},
        {"mixed, last line without a break", "a\rb\r\nc\nd"},
        {"LF CR is two breaks", "a\n\rb"},
        {"empty lines of every kind", "\r\n\r\n\n\r\r\n"},
        {"a lone CR at the end", "a\r"},
        {"NUL bytes", std::string("a\0b\r\n\0\r\nc\0", 10)},
        {"Ctrl+Z is data", "a\x1A\r\n\x1A"},
        {"a lone lead byte at a row end", "ab\x81\r\n\x82\xA0\x81\ncd"},
        {"a lone lead byte at the end of the text", "ab\r\n\x81"},
        {"double-byte text with a 0x5C trail", "\x95\x5C\r\n\x83\x5C\x94\x5C"},
        {"many rows: more than a block", Lines(3000, "SELECT ", "\r\n")},
        {"many bytes: more than a block and a read piece", Lines(20000, std::string(40, 'b'), "\n") + "tail"},
        {"a row longer than a read piece among short ones", "a\r\n" + longRow + "\r\nb\r\n" + longRow},
        {"rows around the block size", Lines(600, std::string(100, 'c'), "\r") + std::string(64 * 1024, 'd') + "\n" +
                                           std::string(64 * 1024 - 1, 'e') + "\r\nf"},
    };
    for (const auto& c : cases) {
        TRowBlocks old;
        RowByRow(c.bytes, old);
        const std::vector<std::string> want = Dump(old);
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(8191)}) {
            if (piece == 1 && c.bytes.size() > 100000) continue;  // byte by byte only over the short texts
            TRowBlocks rows;
            Load(c.bytes, piece, rows);
            const std::string at = std::string(c.name) + ", pieces of " + std::to_string(piece);
            EXPECT_EQ(Dump(rows), want) << at;
            EXPECT_EQ(rows.LineEndCount(), old.LineEndCount()) << at;
            EXPECT_EQ(rows.MarksUnion(), 0) << at;
            // the lookups over the blocks agree with the rows
            for (int k : {0, rows.LineEndCount() / 2, rows.LineEndCount() - 1}) {
                if (k < 0 || k >= rows.LineEndCount()) continue;
                EXPECT_EQ(rows.RowOfLineEnd(k), old.RowOfLineEnd(k)) << at;
            }
            // every row reads as not computed, as the line-by-line rows do
            EXPECT_EQ(rows.PrevComputedRow(rows.Count()), -1) << at;
        }
    }
}

TEST(RowLoad, LoadedRowsTakeEditsAndCostNoMoreThanRowsPushedOneByOne) {
    const std::string text = Lines(5000, "SELECT col FROM t WHERE id = ", "\r\n") + "last";
    TRowBlocks old, rows;
    RowByRow(text, old);
    Load(text, 0, rows);
    EXPECT_LE(rows.BytesHeld(), old.BytesHeld());
    // the same edits on both give the same rows: the blocks made at once are whole blocks
    for (TRowBlocks* b : {&old, &rows}) {
        b->EditStr(1200, 3, 2, "\x95\x5C");
        b->EraseRows(10, 700);
        b->InsertRow(2000, TRecordStringItem{"new", "", 0, raLineBreak, 0});
        b->SetAttrA(100, raWrapped);
        b->SetAttrB(3000, 1u << 18);
        b->PushBack("after", raEndOfText);
    }
    EXPECT_EQ(Dump(rows), Dump(old));
    EXPECT_EQ(rows.LineEndCount(), old.LineEndCount());
    EXPECT_EQ(rows.MarksUnion(), 1u << 2);
    EXPECT_EQ(rows.NextLineEnd(100), old.NextLineEnd(100));
    EXPECT_EQ(rows.LineEndsBefore(4000), old.LineEndsBefore(4000));
}

TEST(RowLoad, AReadErrorKeepsTheRowsMadeSoFarAndTheListWhole) {
    const std::string text = Lines(2000, "row ", "\r\n");
    TRowBlocks rows;
    size_t at = 0;
    EXPECT_THROW(rows.AppendLines([&](char* Buffer, size_t Size) -> size_t {
        if (at >= text.size() / 2) throw EFOpenError("read");
        const size_t n = std::min<size_t>(Size, 1000);
        std::memcpy(Buffer, text.data() + at, n);
        at += n;
        return n;
    }),
                 EFOpenError);
    // whole blocks only, each of them rows of the text in order
    ASSERT_LE(rows.Count(), 2000);
    for (int i = 0; i < rows.Count(); ++i) ASSERT_EQ(rows.Text(i), "row " + std::to_string(i));
    EXPECT_EQ(rows.LineEndCount(), rows.Count());
    rows.PushBack("more", raLineBreak);
    EXPECT_EQ(rows.Text(rows.Count() - 1), "more");
}

// The file load and Lines.Text make the same rows as before, with wrap off and on.
TEST(RowLoad, LoadFromFileAndSetTextAgreeWithAndWithoutWrap) {
    const std::string texts[] = {
        std::string("a\rb\r\nc\nd\x81", 9),
        std::string(45, 'a') + "\r\n" + std::string("\x82\xA0", 2) + std::string(30, 'x') + "\n\nz",
        Lines(700, std::string(25, 'w'), "\r\n"),
    };
    for (bool wrap : {false, true}) {
        for (const auto& text : texts) {
            TFakeView byFile, byText;
            for (TFakeView* v : {&byFile, &byText}) {
                v->Store->WrapOption().SetWrapByte(20);
                v->Store->SetWordWrap(wrap);
            }
            byFile.Store->LoadFromFile(WriteLoadFile(text));
            byText.Lines->SetText(text);
            EXPECT_EQ(byFile.Rows(), byText.Rows()) << "wrap " << wrap;
            EXPECT_EQ(byFile.Lines->GetCount(), TextLineCount(text)) << "wrap " << wrap;
        }
    }
}

// A large text's rows lie in shared memory until they change: edits of every
// kind on them give the rows the same edits give on rows pushed one by one.
TEST(RowLoad, ALargeTextTakesEditsLikeRowsPushedOneByOne) {
    std::string text;
    for (int i = 0; text.size() < (12u << 20); ++i)
        text += "UPDATE t_" + std::to_string(i % 97) + " SET c = '\x95\x5C' WHERE id = " + std::to_string(i) + ";\r\n";
    text += "tail";
    TRowBlocks old, rows;
    RowByRow(text, old);
    Load(text, 0, rows);
    auto same = [&](const char* step) {
        ASSERT_EQ(rows.Count(), old.Count()) << step;
        for (int i = 0; i < rows.Count(); ++i) {
            ASSERT_EQ(rows.Text(i), old.Text(i)) << step << ", row " << i;
            ASSERT_EQ(rows.AttrA(i), old.AttrA(i)) << step << ", row " << i;
        }
        EXPECT_EQ(rows.LineEndCount(), old.LineEndCount()) << step;
        EXPECT_EQ(rows.RowOfLineEnd(rows.LineEndCount() - 1), old.RowOfLineEnd(old.LineEndCount() - 1)) << step;
    };
    same("loaded");
    EXPECT_LE(rows.BytesHeld(), old.BytesHeld());
    const int n = rows.Count();
    std::vector<TRecordStringItem> many(3000);
    for (size_t k = 0; k < many.size(); ++k) many[k].Str = "ins " + std::to_string(k);
    for (TRowBlocks* b : {&old, &rows}) {
        b->EditStr(n - 10, 0, 6, "DELETE");                   // a row in a slab
        b->SetStr(n / 2, std::string(70 * 1024, 'L'));        // a long row: its block is cut
        b->EraseRows(n / 3, 5000);                            // across blocks, the neighbours joined
        b->InsertRows(n / 4, std::vector<TRecordStringItem>(many));  // many rows: a block split where it lies
        b->InsertRow(b->Count() - 1, TRecordStringItem{"x\0y", "", 0, raLineBreak, 0});
        b->SetAttrB(n / 5, 1u << 17);
        b->Exchange(1, b->Count() - 2);
    }
    same("edited");
    std::vector<TRecordStringItem> a, c;
    while (old.PopFrontBlock(a)) {
        ASSERT_TRUE(rows.PopFrontBlock(c));
        ASSERT_EQ(a.size(), c.size());
        for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k].Str, c[k].Str);
    }
    EXPECT_EQ(rows.Count(), 0);
}
