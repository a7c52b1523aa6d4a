#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CP932Loss.h"
#include "KZNEditorText.h"
#include "SysUtils.h"
#include "TestUtil.h"

namespace {

TEST(KZNEditorText, FormatLinesToWidth) {
    const std::string kanji = "表";  // 0x95 0x5C
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> expected;
    } cases[] = {
        {"abcdefghij", 10, {"abcdefghij"}},                        // exactly the width: kept
        {"abcdefghijk", 10, {"abcdefghi\r\njk"}},                  // one over: W - 1 and the rest of 2
        {"abcdefghijklmnopqrst", 10, {"abcdefghi\r\njklmnopqr\r\nst"}},
        {"abcdefgh" + kanji + "x", 10, {"abcdefgh" + kanji + "\r\nx"}},  // the character at the cut stays whole
        {"abcdefg" + kanji + "xy", 10, {"abcdefg" + kanji + "\r\nxy"}},   // it ends the piece: W - 1
        {"a" + kanji + kanji + kanji + kanji + kanji, 10, {"a" + kanji + kanji + kanji + kanji + "\r\n" + kanji}},
        {"short\r\nabcdefghijk\r\n", 10, {"short", "abcdefghi\r\njk"}},
        {"abc", 1, {"abc"}},                                       // no room: nothing is cut
        {"abcde", 2, {"a\r\nb\r\nc\r\nd\r\ne"}},
        {"", 10, {}},
    };
    for (const auto& c : cases) {
        TStringList lines;
        kzneditor::FormatLinesToWidth(c.text, c.width, lines);
        EXPECT_EQ(lines.Items, c.expected) << testutil::Hex(c.text) << " / " << c.width;
    }
}

// The screen lines of one line that FormatLinesToWidth cut (CR LF between them).
std::vector<std::string> Pieces(const std::string& l) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = l.find("\r\n", from)) != std::string::npos; from = at + 2) out.push_back(l.substr(from, at - from));
    out.push_back(l.substr(from));
    return out;
}

// A line that lists items after "：", separated by "、" (the replaced-characters
// line of a result, a message, #Desc; the cells an XLS save cut; the grids a
// save left out) is cut between two items, never inside one, at every width
// that holds two of its longest items; nothing is lost or added.
TEST(KZNEditorText, ListsAreCutBetweenTheirItems) {
    cp932::TLoss loss;
    for (char32_t cp : {U'\U00020BB7', U'\u20AC', U'\uD55C', U'\uAD6D', U'\u301C', U'\u2212'})
        loss.Note(cp, cp932::FateOf(cp));
    loss.More = true;
    cp932::TLoss one;
    one.Note(U'\u20AC', cp932::FateOf(U'\u20AC'));
    std::vector<std::string> names;  // the items of the lists
    for (uint32_t cp : loss.First) names.push_back(cp932::LossName(cp));
    const std::string cells = "■XLS形式のセルには 255 バイトまでしか入らないため、7 個のセルの値を切り詰めて保存しました："
                              "行 1 列 1（300 バイト）、行 12 列 2（300 バイト）、行 2 列 1（256 バイト）、"
                              "行 4 列 1（40000 バイト）、行 4 列 3（258 バイト） ほか 2 個";
    const std::vector<std::string> cellItems = {"行 1 列 1（300 バイト）", "行 12 列 2（300 バイト）",
                                                "行 2 列 1（256 バイト）", "行 4 列 1（40000 バイト）",
                                                "行 4 列 3（258 バイト）"};
    const struct {
        std::string line;
        std::vector<std::string> items;
        int minWidth;
    } cases[] = {
        {cp932::LossLine("結果", loss), names, 24},
        {cp932::LossLine("メッセージ", loss), names, 24},
        {cp932::LossLine("列名", one), {"U+20AC"}, 24},
        {"ERROR: no such thing\r\n" + cp932::LossLine("メッセージ", loss), names, 24},
        {cells, cellItems, 52},
    };
    for (const auto& c : cases) {
        for (int width = c.minWidth; width <= 250; ++width) {
            TStringList lines;
            kzneditor::FormatLinesToWidth(c.line, width, lines);
            std::string joined;
            for (const std::string& l : lines.Items) {
                for (const std::string& piece : Pieces(l)) EXPECT_LE(piece.size(), static_cast<size_t>(width));
                joined += sys::StringReplaceAll(l, "\r\n", "");
            }
            EXPECT_EQ(joined, sys::StringReplaceAll(c.line, "\r\n", "")) << width;
            for (const std::string& item : c.items) {
                bool whole = false;
                for (const std::string& l : lines.Items)
                    for (const std::string& piece : Pieces(l)) whole = whole || piece.find(item) != std::string::npos;
                EXPECT_TRUE(whole) << testutil::Hex(item) << " at width " << width << "\n" << cp932::ToUtf8(lines.Text());
            }
        }
    }
}

TEST(KZNEditorText, InsertLinesIndex) {
    struct Case {
        int count, row, col, length;
        int expected;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {3, 1, 0, 10, 1},   // near the start: before the caret line
        {3, 1, 4, 10, 1},
        {3, 1, 5, 10, 2},   // exactly half: after it
        {3, 1, 9, 10, 2},
        {3, 1, 0, 0, 2},    // an empty line: after it
        {3, 5, 0, 0, 6},    // beyond the last line
    };
    for (const auto& c : cases)
        EXPECT_EQ(kzneditor::InsertLinesIndex(c.count, c.row, c.col, c.length), c.expected)
            << c.row << "," << c.col << "/" << c.length;
}

}  // namespace
