// Where a character ends, everywhere the editor decides it: column codes,
// byte kinds, word wrap, the search, the tokenizer, caret steps, deletion and
// search hits all split a row the way cp932::CharLen does. A lead byte pairs
// only with a byte that can be a trail byte; before any other byte, or at the
// end of a row, it is a character of its own.
#include <string>
#include <vector>

#include "CP932Text.h"
#include "EditorParser.h"
#include "EditorSearch.h"
#include "EditorUtil.h"
#include "EditorWrap.h"
#include "ViewTestUtil.h"

using namespace viewtest;

namespace {

std::vector<unsigned char> LeadBytes() {
    std::vector<unsigned char> v;
    for (int b = 0x81; b <= 0x9F; ++b) v.push_back(static_cast<unsigned char>(b));
    for (int b = 0xE0; b <= 0xFC; ++b) v.push_back(static_cast<unsigned char>(b));
    return v;
}

// Second bytes: valid trails from both ranges and their edges (0x5C, and lead
// bytes as trails), and bytes that can never be trails. CR and LF end a row
// and 'a' and 'z' frame the samples, so they are left out.
const std::vector<unsigned char> kSecondBytes = {
    0x40, 0x41, 0x5C, 0x7E, 0x80, 0x81, 0x9F, 0xA0, 0xDF, 0xE0, 0xFC,  // trails
    0x00, 0x01, 0x20, 0x27, 0x30, 0x3F, 0x7F, 0xFD, 0xFE, 0xFF,        // never trails
};

// The sample rows: "a", the lead byte, the second byte, "z"; and "a" with a
// lone lead byte at the row's end.
struct Sample {
    std::string Text;
    std::string Name;
};

std::vector<Sample> Samples() {
    std::vector<Sample> v;
    for (unsigned char l : LeadBytes()) {
        for (unsigned char t : kSecondBytes) {
            std::string s = "a";
            s += static_cast<char>(l);
            s += static_cast<char>(t);
            s += "z";
            v.push_back({s, testutil::Hex(s)});
        }
        std::string s = "a";
        s += static_cast<char>(l);
        v.push_back({s, testutil::Hex(s)});
    }
    return v;
}

// Character starts of S as CharLen splits it, the end included.
std::vector<size_t> Starts(std::string_view S) {
    std::vector<size_t> v;
    for (size_t i = 0; i < S.size(); i += cp932::CharLen(S, i)) v.push_back(i);
    v.push_back(S.size());
    return v;
}

}  // namespace

TEST(CharEnds, CodesByteKindsAndWidthsFollowCharLen) {
    TColumnMetrics m;
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string& t = s.Text;
        std::string codes = ColumnCodes(m, t);
        ASSERT_EQ(codes.size(), t.size());
        EXPECT_EQ(TextColumns(m, t), static_cast<int>(t.size()));
        for (size_t i = 0; i < t.size(); ++i) {
            const bool second = cp932::IsSecondByteAt(t, i);
            const bool first = !second && cp932::CharLen(t, i) == 2;
            EXPECT_EQ(codes[i] == '4', first) << i;
            EXPECT_EQ(codes[i] == '5', second) << i;
            EXPECT_EQ(IsLeadBytePos(t, static_cast<int>(i + 1)), first) << i;
            EXPECT_EQ(IsTrailBytePos(t, static_cast<int>(i + 1)), second) << i;
        }
        // a one-byte string is found only where a character of its own stands
        const bool pair = cp932::CharLen(t, 1) == 2;
        if (t.size() > 2 && t[2] != 'a' && t[2] != 'z' && t[2] != t[1]) {
            EXPECT_EQ(IncludeStr(t.substr(2, 1), t), !pair);
        }
    }
}

TEST(CharEnds, WrapCutsBeforeAPairOnTheEdgeAndAfterALoneLeadByte) {
    TEditorWrapOption o;
    o.SetWrapByte(20);
    TColumnMetrics m;
    m.WordWrap = true;
    m.WrapByte = 20;
    TLineCutter c(m, o);
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        // the lead byte on the row's last column (column 19)
        const std::string line = std::string(18, 'a') + s.Text + std::string(10, 'b');
        std::vector<std::string> rows;
        CutLine(c, line, [&](const TWrappedRow& r) { rows.push_back(std::string(r.Text)); });
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(CountLineRows(c, line), static_cast<int>(rows.size()));
        const size_t expect = cp932::CharLen(line, 19) == 2 ? 19 : 20;
        EXPECT_EQ(rows[0].size(), expect);
        std::string joined;
        for (const auto& r : rows) joined += r;
        EXPECT_EQ(joined, line);
    }
}

TEST(CharEnds, SearchHitsOnlyCharactersOfTheirOwn) {
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string& t = s.Text;
        if (t.size() < 3 || t[2] == 'a' || t[2] == 'z') continue;
        const bool pair = cp932::CharLen(t, 1) == 2;
        for (uint16_t opt : {uint16_t(soForward | soMatchCase), uint16_t(soForward)}) {
            int start = 0, len = 0;
            const bool found = SearchText(t, start, len, t.substr(2, 1), opt);
            if (pair) {
                EXPECT_FALSE(found && start == 2) << opt;
            } else {
                EXPECT_TRUE(found) << opt;
                EXPECT_EQ(start, 2) << opt;
                EXPECT_EQ(len, 1) << opt;
            }
        }
        // the lead byte alone is a hit exactly when it is a character of its own
        int start = 0, len = 0;
        const bool found = SearchText(t, start, len, t.substr(1, 1), soForward | soMatchCase);
        EXPECT_EQ(found && start == 1 && len == 1, !pair);
    }
    // a lone lead byte at the end of a row
    for (unsigned char l : LeadBytes()) {
        std::string t = "a";
        t += static_cast<char>(l);
        int start = 0, len = 0;
        EXPECT_TRUE(SearchText(t, start, len, t.substr(1), soForward | soMatchCase)) << testutil::Hex(t);
        EXPECT_EQ(start, 1);
    }
}

TEST(CharEnds, TokensNeverEndInsideACharacter) {
    auto f = MakeObject<TEditorFountain>();
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string& t = s.Text;
        auto p = f->CreateParser();
        TRowAttributeData d;
        p->NewData(t, d);
        size_t end = 0;
        int guard = 0;
        while (p->NextToken() != toEof && ++guard < 100) {
            const size_t from = static_cast<size_t>(p->SourcePos());
            const size_t to = from + static_cast<size_t>(p->TokenLength());
            EXPECT_GE(from, end);
            EXPECT_GT(to, from);
            EXPECT_LE(to, t.size());
            EXPECT_FALSE(cp932::IsSecondByteAt(t, from)) << from;
            EXPECT_FALSE(cp932::IsSecondByteAt(t, to)) << to;
            // a token of double-byte characters holds pairs only; a lead byte
            // of its own is a token of one byte
            if (cp932::IsLeadByte(t[from])) {
                if (cp932::CharLen(t, from) == 1) {
                    EXPECT_EQ(to - from, 1u) << from;
                } else {
                    for (size_t i = from; i < to; i += 2) EXPECT_EQ(cp932::CharLen(t, i), 2u) << i;
                }
            }
            end = to;
        }
        EXPECT_EQ(end, t.size());
    }
}

class CharEndsView : public ViewFixture {};

TEST_F(CharEndsView, CaretDeletionAndSearchFollowCharLen) {
    ShowFocused();
    E->Caret().FreeCaret = false;
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string& t = s.Text;
        const std::vector<size_t> starts = Starts(t);
        // right from the start and left from the end stop at every character start
        SetText(t);
        Caret(0, 0);
        for (size_t k = 1; k < starts.size(); ++k) {
            K(Qt::Key_Right);
            EXPECT_EQ(E->Col(), static_cast<int>(starts[k]));
        }
        for (size_t k = starts.size() - 1; k-- > 0;) {
            K(Qt::Key_Left);
            EXPECT_EQ(E->Col(), static_cast<int>(starts[k]));
        }
        // delete and backspace take the second character whole
        const size_t n = cp932::CharLen(t, 1);
        std::string rest = t;
        rest.erase(1, n);
        Caret(0, 1);
        K(Qt::Key_Delete);
        EXPECT_EQ(Text(), rest) << testutil::Hex(Text());
        EXPECT_EQ(E->Col(), 1);
        SetText(t);
        Caret(0, static_cast<int>(1 + n));
        K(Qt::Key_Backspace);
        EXPECT_EQ(Text(), rest) << testutil::Hex(Text());
        EXPECT_EQ(E->Col(), 1);
        // a caret placed inside a character goes to its start
        SetText(t);
        Caret(0, 2);
        EXPECT_EQ(E->Col(), n == 2 ? 1 : 2);
        // a search for the second byte alone hits only a character of its own
        if (t.size() > 2 && t[2] != 'a' && t[2] != 'z') {
            Caret(0, 0);
            const bool found = E->Search(t.substr(2, 1), soForward | soMatchCase);
            if (n == 2) {
                EXPECT_FALSE(found && E->GetSelStart() == 2);
            } else {
                EXPECT_TRUE(found);
                EXPECT_EQ(E->GetSelStart(), 2);
                EXPECT_EQ(E->GetSelLength(), 1);
                EXPECT_EQ(E->Col(), 3);
            }
        }
    }
}

TEST_F(CharEndsView, WrappedRowsAndCaretStepsAtTheEdge) {
    ShowFocused();
    E->Caret().FreeCaret = false;
    E->WrapOption().SetWrapByte(20);
    E->SetWordWrap(true);
    for (const auto& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string line = std::string(18, 'a') + s.Text + "bb";
        SetText(line);
        const size_t first = cp932::CharLen(line, 19) == 2 ? 19 : 20;
        ASSERT_GE(E->RowCount(), 2);
        EXPECT_EQ(E->RowText(0), line.substr(0, first));
        // left from the next row lands on the last character of the first row,
        // right from the next row's start steps over its first character
        Caret(1, 0);
        K(Qt::Key_Left);
        EXPECT_EQ(E->Row(), 0);
        EXPECT_EQ(E->Col(), static_cast<int>(first - 1));
        Caret(1, 0);
        K(Qt::Key_Right);
        EXPECT_EQ(E->Row(), 1);
        EXPECT_EQ(E->Col(), static_cast<int>(cp932::CharLen(std::string_view(line).substr(first), 0)));
    }
}
