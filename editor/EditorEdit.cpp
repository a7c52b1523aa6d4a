// Edit operations of the editor: rows, columns and byte offsets, inserting and
// replacing text, box paste, indenting the selected rows, the token under a
// point, and the numbered row marks. The search is in EditorSearchRun.cpp.
#include <algorithm>
#include <cstring>

#include "CP932.h"
#include "CP932Text.h"
#include "Editor.h"
#include "EditorUndo.h"
#include "EditorUtil.h"
#include "Fountain.h"

namespace {
// Rows longer than this are measured only this far: the caret never goes
// beyond column 8193, and every byte takes at least one column.
constexpr size_t kMeasureBytes = 16400;
}  // namespace

// ---- rows, columns and offsets -------------------------------------------------------------

std::string_view TEditor::RowText(int ARow) const {
    // Any row outside 0..count-1, including the row just past the last one where SetCaretByOffset
    // can put the caret, reads as an empty view instead of failing.
    if (ARow < 0 || ARow >= FStore->GetCount()) return std::string_view("", 0);
    return FStore->Str(ARow);
}

std::string TEditor::ReadRowText(int ARow) const { return std::string(RowText(ARow)); }

int TEditor::RowAttribute(int ARow) const {
    // Rows outside the store report raEndOfText, so the offset loops below treat the past-the-end
    // row as the end of the text and count 1 byte for it.
    if (ARow < 0 || ARow >= FStore->GetCount()) return raEndOfText;
    return FStore->RowAttribute(ARow);
}

TColumnMetrics TEditor::Metrics() const {
    // The store's metrics are copied, then given this editor's break characters and tab width;
    // without a caret the tab width falls back to 8.
    TColumnMetrics m = FStore->Metrics();
    m.BreakChars = &FBreakChars;
    m.TabSpaceCount = FCaret ? FCaret->TabSpaceCount() : 8;
    return m;
}

std::string TEditor::ColumnCodes(std::string_view Text) const { return ::ColumnCodes(Metrics(), Text); }
int TEditor::TextColumns(std::string_view Text) const { return ::TextColumns(Metrics(), Text); }
int TEditor::RowEndCol(int ARow) const { return TextColumns(RowText(ARow)); }

// Only the first kMeasureBytes bytes are measured, so very long rows cost bounded time; for
// shorter rows the result equals RowEndCol.
int TEditor::CappedRowEndCol(int ARow) const {
    std::string_view t = RowText(ARow);
    return TextColumns(t.substr(0, std::min(t.size(), kMeasureBytes)));
}

std::string TEditor::ExpandTabs(std::string_view Text) const {
    // Text without tabs is returned unchanged, skipping the metrics lookup.
    if (std::memchr(Text.data(), '\t', Text.size()) == nullptr) return std::string(Text);
    TColumnMetrics m = Metrics();
    const int T = std::max(1, m.TabSpaceCount), W = std::max(1, m.WrapByte);
    std::string out;
    out.reserve(Text.size() + 16);
    for (size_t i = 0; i < Text.size();) {
        unsigned char c = static_cast<unsigned char>(Text[i]);
        // A two-byte CP932 character is copied whole, so its trail byte is never examined as a
        // tab.
        if (cp932::CharLen(Text, i) == 2) {
            out.append(Text.substr(i, 2));
            i += 2;
            continue;
        }
        if (c == '\t') {
            // The output length serves as the current column. Example: T=8 and w=5 add 3 blanks;
            // with word wrap, W=10 and w=9, add becomes min(7, 1) = 1, so the tab stops at the
            // wrap edge.
            int w = static_cast<int>(out.size());
            int add = T - (w % T);
            if (m.WordWrap) add = std::min(add, W - (w % W));
            out.append(static_cast<size_t>(add), ' ');
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    return out;
}

namespace {
// Returns -1 for empty text, otherwise the width of the leading blanks: a full-width space (0x81
// 0x40) counts 2, a space 1, and a tab, only when Tabs is set, advances to the next stop, so "
// \tx" with T=4 gives 4. With Tabs clear, a tab ends the scan.
int IndentOf(const TColumnMetrics& m, std::string_view Text, bool Tabs) {
    if (Text.empty()) return -1;
    const int T = std::max(1, m.TabSpaceCount), W = std::max(1, m.WrapByte);
    int w = 0;
    for (size_t i = 0; i < Text.size();) {
        unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c == 0x81 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0x40) {
            w += 2;
            i += 2;
        } else if (c == ' ') {
            ++w;
            ++i;
        } else if (c == '\t' && Tabs) {
            int add = T - (w % T);
            if (m.WordWrap) add = std::min(add, W - (w % W));
            w += add;
            ++i;
        } else {
            break;
        }
    }
    return w;
}
}  // namespace

int TEditor::IndentColumn(std::string_view Text) const { return IndentOf(Metrics(), Text, true); }
// Tabs end the scan here, so callers pass tab-expanded text when tabs must count.
int TEditor::LeadingBlankWidth(std::string_view Text) const { return IndentOf(Metrics(), Text, false); }

int TEditor::PrevIndentColumn(int ARow) const {
    // ARow is clamped to RowCount, and the scan starts at the row above it. A row holding only
    // blanks counts as non-empty and yields its full blank width; -1 means no earlier row has
    // text.
    for (int r = std::min(ARow, RowCount()) - 1; r >= 0; --r) {
        std::string_view t = RowText(r);
        if (!t.empty()) return IndentColumn(t);
    }
    return -1;
}

int TEditor::GetTextLength() const {
    int64_t total = 0;
    const int n = RowCount();
    // Each raLineBreak row adds 2 bytes for its CRLF, while wrapped rows add nothing. The sum is
    // kept in 64 bits and clamped to INT32_MAX.
    for (int r = 0; r < n; ++r) total += static_cast<int64_t>(FStore->Str(r).size()) + (FStore->RowAttribute(r) == raLineBreak ? 2 : 0);
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

int TEditor::LineOfRow(int ARow) const {
    // Without word wrap every row is its own line.
    if (!WordWrap()) return ARow;
    return FStore->RowToLine(ARow);
}

int TEditor::ColToIndex(int ARow, int ACol) const {
    if (ACol <= 0) return 0;
    std::string_view t = RowText(ARow);
    // With no tab in the measured part, column and byte index coincide, since a two-byte character
    // also spans two columns.
    if (std::memchr(t.data(), '\t', std::min(t.size(), kMeasureBytes)) == nullptr) return ACol;
    std::string codes = ColumnCodes(t);
    int upto = std::min(ACol + 1, static_cast<int>(codes.size()));
    // The index is the column minus the count of '3' codes in the first ACol+1 entries; for
    // example ACol 5 with two such codes gives index 3.
    return ACol - static_cast<int>(std::count(codes.begin(), codes.begin() + upto, '3'));
}

int TEditor::OffsetFromRow(int FromRow, int ARow, int ACol) const {
    // Each row before ARow adds its bytes plus 2 for a line break, 1 for end of text and 0 for a
    // wrap. Example: a first row "abc" ending in a break, then column 2 of a tab-free next row,
    // gives 3+2+2 = 7.
    if (ARow < FromRow) return 0;
    int64_t sum = 0;
    for (int r = FromRow; r < ARow; ++r) {
        int a = RowAttribute(r);
        sum += static_cast<int64_t>(RowText(r).size()) + (a == raLineBreak ? 2 : a == raEndOfText ? 1 : 0);
    }
    return static_cast<int>(sum + ColToIndex(ARow, ACol));
}

void TEditor::SetCaretByOffset(int FromRow, int Offset) {
    const int n = RowCount();
    int left = Offset;
    for (int r = std::max(0, FromRow); r < n; ++r) {
        int a = RowAttribute(r);
        std::string_view t = RowText(r);
        int len = static_cast<int>(t.size());
        int use = len + (a == raLineBreak ? 2 : a == raEndOfText ? 1 : 0);
        // Because the test is use > left, an offset equal to a row's share moves on to the next
        // row. For "abc"+CRLF (use 5), left 3 or 4 both land at byte 3 of that row, and left 5
        // lands on column 0 of the next row.
        if (use > left || a == raEndOfText) {
            SetRow(r);
            std::string_view head = std::string_view(t).substr(0, static_cast<size_t>(std::clamp(left, 0, len)));
            int c = TextColumns(head.substr(0, std::min(head.size(), kMeasureBytes)));
            // The column is capped at the measured row end, so it never goes past the bytes
            // actually counted.
            SetCol(std::min(c, CappedRowEndCol(r)));
            return;
        }
        left -= use;
    }
    // An offset beyond every row puts the caret on the past-the-end row, whose end column is 0.
    SetRow(n);
    SetCol(RowEndCol(FRow));
}

// Gives the start of ARow's logical line, but never a row earlier than ARow-1; InsertCore uses the
// same rule for the base row of its offsets.
int TEditor::LineFirstAbove(int ARow) const { return std::max(FStore->LineStart(ARow), ARow - 1); }

std::string TEditor::RowBytesWithBreak(int ARow) const {
    std::string s(RowText(ARow));
    if (RowAttribute(ARow) == raLineBreak) s += "\r\n";
    return s;
}

// C is a 1-based column, and columns outside Codes read as '0'. A start on a '5' column moves one
// right, and a start on '3' columns skips past them. Subtracting the '3' codes up to there gives
// the 1-based byte position where the box's left edge begins.
int TEditor::BoxStartIndex(std::string_view Codes, int C) {
    auto code = [&](int i) { return (i >= 1 && i <= static_cast<int>(Codes.size())) ? Codes[static_cast<size_t>(i - 1)] : '0'; };
    int i = C;
    if (code(C) == '5')
        i = C + 1;
    else
        while (code(i) == '3') ++i;
    int upto = std::clamp(i, 0, static_cast<int>(Codes.size()));
    return i - static_cast<int>(std::count(Codes.begin(), Codes.begin() + upto, '3'));
}

// This mirrors BoxStartIndex for the right edge: a '4' column moves one right, and '3' columns are
// walked back over. Read as a 0-based offset, the result is the first byte after the box.
int TEditor::BoxEndIndex(std::string_view Codes, int C) {
    auto code = [&](int i) { return (i >= 1 && i <= static_cast<int>(Codes.size())) ? Codes[static_cast<size_t>(i - 1)] : '0'; };
    int i = C;
    if (code(C) == '4')
        i = C + 1;
    else
        while (i > 1 && code(i) == '3') --i;
    int upto = std::clamp(i, 0, static_cast<int>(Codes.size()));
    return i - static_cast<int>(std::count(Codes.begin(), Codes.begin() + upto, '3'));
}

// ---- the remainder of a selection --------------------------------------------------------------

void TEditor::SelectionRemainder(TEditorStringList& List) {
    // The list is always cleared first, and it stays empty unless FSelState is 2 or 3.
    List.Clear();
    if (FSelState != 2 && FSelState != 3) return;
    // In stream mode the result is a single row: the start row up to StartIndex joined with the
    // end row after EndIndex. It keeps the end row's attribute, and its value is the 1-based
    // insertion point StartIndex+1.
    if (!FSelectionMode) {
        std::string_view s = RowText(FSelStr.StartRow);
        std::string row(s.substr(0, static_cast<size_t>(std::clamp(FSelStr.StartIndex, 0, static_cast<int>(s.size())))));
        // When the selection ends on the past-the-end row, only the head remains.
        if (FSelStr.EndRow < RowCount()) {
            std::string_view e = RowText(FSelStr.EndRow);
            size_t from = static_cast<size_t>(std::clamp(FSelStr.EndIndex + 1, 0, static_cast<int>(e.size())));
            row.append(e, from, std::string::npos);
        }
        int i = List.Add(row);
        List.SetRowAttribute(i, RowAttribute(FSelStr.EndRow));
        List.SetValue(i, FSelStr.StartIndex + 1);
        return;
    }
    // In box mode there is one entry per selected row, with the box bytes removed. Each entry
    // keeps its row's attribute and stores as its value the 1-based point where the box began.
    for (int r = FSelDraw.StartRow; r <= FSelDraw.EndRow; ++r) {
        std::string_view t = RowText(r);
        std::string codes = ColumnCodes(t);
        int p = BoxStartIndex(codes, FSelDraw.StartCol + 1);
        int q = BoxEndIndex(codes, FSelDraw.EndCol);
        int len = static_cast<int>(t.size());
        int head = std::clamp(p - 1, 0, len);
        // Tail is never before head, so a box that covers no bytes on a row leaves that row whole.
        int tail = std::clamp(std::max(q, head), 0, len);
        std::string row(t.substr(0, static_cast<size_t>(head)));
        row.append(t, static_cast<size_t>(tail), std::string::npos);
        int i = List.Add(row);
        List.SetRowAttribute(i, RowAttribute(r));
        List.SetValue(i, p);
    }
}

std::string TEditor::JoinRows(const TEditorStringList& List) {
    std::string s;
    for (int i = 0; i < List.Count(); ++i) {
        s += List.Str(i);
        // Only raLineBreak rows get a CRLF; wrapped rows are concatenated directly.
        if (List.RowAttribute(i) == raLineBreak) s += "\r\n";
    }
    return s;
}

// ---- inserting and replacing ----------------------------------------------------------------------

namespace {
// Inserts S into a row list's row at its 1-based insertion point, padding
// with blanks when the point lies beyond the row.
void InsertAtPoint(std::string& Row, int Point, std::string_view S) {
    // Point is 1-based, and values below 1 act as 1. Example: Row "ab", Point 5, S "x" gives p=4,
    // two padding blanks, then "ab  x".
    size_t p = static_cast<size_t>(std::max(1, Point) - 1);
    if (p > Row.size()) Row.append(p - Row.size(), ' ');
    Row.insert(p, S.data(), S.size());
}
}  // namespace

// The shared core of InsertText and SetSelTextBuf.
static void InsertCore(TEditor& E, std::string_view S, bool AlwaysHoldCaret);

void TEditor::InsertText(std::string_view S) {
    // Empty input changes nothing, and read-only is not checked here.
    if (S.empty()) return;
    InsertCore(*this, S, true);
}

void TEditor::SetSelTextBuf(std::string_view S) {
    if (FReadOnly) return;
    if (S.empty()) {
        // With an empty string, a stream selection (state 2) is deleted, while state 3 only has
        // its selection cleared.
        if (FSelState == 2)
            DeleteSelection();
        else if (FSelState == 3)
            CleanSelection();
        return;
    }
    InsertCore(*this, S, false);
}

static void InsertCore(TEditor& E, std::string_view S, bool AlwaysHoldCaret) {
    // The THold spans the whole edit. It keeps the caret whenever S has a CR or AlwaysHoldCaret is
    // set, and its third argument is set only when S has a CR.
    const bool hasCR = S.find('\r') != std::string_view::npos;
    TEditor::THold hold(E, hasCR || AlwaysHoldCaret, hasCR);
    {
        TEditorScreenStrings& st = E.Store();
        if (E.SelState() == 2) {
            const TSelStrRec ss = E.SelStr();
            const TSelDrawRec sd = E.SelDraw();
            // The target is the offset just after the inserted text. It is measured from a row at
            // or before the first replaced row, so it still holds after ReplaceRows rewrites the
            // rows from StartRow on.
            int a = std::max(st.LineStart(ss.StartRow), ss.StartRow - 1);
            int target = E.OffsetFromRow(a, sd.StartRow, sd.StartCol) + static_cast<int>(S.size());
            TEditorStringList list;
            E.SelectionRemainder(list);
            // S goes into the first remainder row at the insertion point SelectionRemainder
            // stored.
            std::string first(list.Str(0));
            InsertAtPoint(first, list.Value(0), S);
            list.Put(0, first);
            std::string text = TEditor::JoinRows(list);
            // The last replaced row is clamped to the last existing row, and the selection is
            // cleared only after the remainder has been taken.
            int last = std::min(ss.EndRow, E.RowCount() - 1);
            E.CleanSelection();
            const int n = E.RowCount();
            if (ss.StartRow >= n)
                st.ReplaceRows(n, 0, text);
            else
                st.ReplaceRows(ss.StartRow, last - ss.StartRow + 1, text);
            E.SetCaretByOffset(a, target);
        } else {
            const int row = E.Row();
            int a = std::max(st.LineStart(row), row - 1);
            int target = E.OffsetFromRow(a, row, E.Col()) + static_cast<int>(S.size());
            // The caret's byte index can lie past the row end, and the gap is then padded with
            // spaces before S.
            int b = E.CaretIndex();
            E.CleanSelection();
            const int n = E.RowCount();
            if (row < n) {
                int len = static_cast<int>(E.RowText(row).size());
                if (b > len) {
                    std::string t(static_cast<size_t>(b - len), ' ');
                    t.append(S);
                    st.ReplaceRows(row, 1, len, 0, t);
                } else {
                    st.ReplaceRows(row, 1, b, 0, S);
                }
            } else {
                // On the past-the-end row, a new row of b spaces followed by S is appended.
                std::string t(static_cast<size_t>(std::max(0, b)), ' ');
                t.append(S);
                st.ReplaceRows(n, 0, t);
            }
            E.SetCaretByOffset(a, target);
        }
    }
}

// Each line of S goes into successive rows at the same starting column, and the whole edit is
// applied as one ReplaceRows call.
void TEditor::PasteBox(std::string_view S) {
    if (FReadOnly) return;
    if (S.empty()) {
        if (FSelState == 2) DeleteSelection();
        return;
    }
    std::vector<std::string> lines;
    ForEachTextLine(S, [&](std::string_view l) { lines.emplace_back(l); });
    // Text that splits into no lines changes nothing.
    if (lines.empty()) return;
    const bool sel = FSelState == 2;
    const int n = RowCount();
    int r0, c1;
    TEditorStringList rows;
    if (sel) {
        r0 = FSelStr.StartRow;
        c1 = FSelDraw.StartCol + 1;
        SelectionRemainder(rows);
    } else {
        r0 = FRow;
        c1 = FCol + 1;
    }
    // The first remCount rows come from the selection remainder, then the document rows below,
    // then new rows.
    const int remCount = rows.Count();
    const int L = static_cast<int>(lines.size());
    const int total = std::max(L, remCount);
    int lastPoint = c1, lastLen = 0;
    std::string lastRowText;
    for (int i = 0; i < total; ++i) {
        std::string text;
        int attr, point;
        if (i < remCount) {
            text = rows.Str(i);
            attr = rows.RowAttribute(i);
            point = rows.Value(i);
        } else {
            // With a selection, further rows continue after its end row; otherwise they follow the
            // caret row.
            int tr = sel ? FSelStr.EndRow + 1 + (i - remCount) : r0 + i;
            if (tr < n) {
                text = RowText(tr);
                attr = RowAttribute(tr);
                point = BoxStartIndex(ColumnCodes(text), c1);
            } else {
                // A new row is padded with c1-1 spaces so the insertion point c1 falls right at
                // its end.
                text.assign(static_cast<size_t>(c1 - 1), ' ');
                attr = raLineBreak;
                point = c1;
            }
            // The list grows by one empty slot so the Put below has a row to fill.
            if (i >= rows.Count()) {
                int k = rows.Add(std::string());
                (void)k;
            }
        }
        if (i < L) {
            InsertAtPoint(text, point, lines[static_cast<size_t>(i)]);
            if (i == L - 1) {
                lastPoint = point;
                lastLen = static_cast<int>(lines[static_cast<size_t>(i)].size());
                lastRowText = text;
            }
        }
        // End of text becomes a line break, so every joined row ends in CRLF.
        if (attr == raEndOfText) attr = raLineBreak;
        rows.Put(i, text);
        rows.SetRowAttribute(i, attr);
    }
    // The replaced rows run to the later of the last pasted line and the selection end, but never
    // past the last existing row.
    int lastReplaced = sel ? std::max(r0 + L - 1, FSelStr.EndRow) : r0 + L - 1;
    lastReplaced = std::min(lastReplaced, n - 1);
    std::string text = JoinRows(rows);
    // The hold is taken only after the new text is fully built.
    THold hold(*this, true, true);
    CleanSelection();
    if (r0 >= n)
        FStore->ReplaceRows(n, 0, text);
    else
        FStore->ReplaceRows(r0, lastReplaced - r0 + 1, text);
    // The caret goes to the last pasted row, just after its pasted text. Example: lastPoint 3 and
    // lastLen 4 give endByte min(size, 6).
    SetRow(r0 + L - 1);
    int endByte = std::min(static_cast<int>(lastRowText.size()), std::max(0, lastPoint - 1) + lastLen);
    SetCol(TextColumns(std::string_view(lastRowText).substr(0, static_cast<size_t>(endByte))));
}

// ---- indenting the selected rows ----------------------------------------------------------------------

// Adds (Indent) or takes away one tab at the start of each selected row, or
// at the box's left edge in box mode; a normal selection stays on the same text.
void TEditor::ShiftSelectedRows(bool Indent) {
    // Only an active selection (state 2) in a writable editor is shifted.
    if (FSelState != 2 || FReadOnly) return;
    const int n = RowCount();
    const bool wrap = WordWrap();
    const int wrapByte = WrapOption().WrapByte();
    const int T = FCaret->TabSpaceCount();
    const bool box = FSelectionMode;
    // A row counts as part of a wrapped line if it wraps into the next row or continues the
    // previous one.
    auto inWrappedLine = [&](int r) { return RowAttribute(r) == raWrapped || (r > 0 && RowAttribute(r - 1) == raWrapped); };
    int first, last;
    if (box) {
        first = FSelDraw.StartRow;
        last = FSelDraw.EndRow;
    } else {
        first = FSelStr.StartRow;
        // A stream selection whose EndIndex is -1 ends before EndRow's first byte, so that row is
        // left out unless it is the only row.
        last = FSelStr.EndIndex == -1 ? std::max(first, FSelStr.EndRow - 1) : FSelStr.EndRow;
    }
    last = std::min(last, n - 1);
    if (first > last) return;
    std::vector<bool> changed(static_cast<size_t>(last - first + 1));
    std::vector<int> base(changed.size());  // the indent the new columns are measured from
    std::string text;
    for (int r = first; r <= last; ++r) {
        std::string t(RowText(r));
        const int len = static_cast<int>(t.size());
        // P is the 1-based insertion point: the box's left edge in box mode, and byte 1 otherwise.
        const int p = box ? BoxStartIndex(ColumnCodes(t), FSelDraw.StartCol + 1) : 1;
        bool ok;
        if (Indent) {
            base[static_cast<size_t>(r - first)] = LeadingBlankWidth(ExpandTabs(t));
            if (box) {
                // A box indent needs p inside the row, and with wrapping the row must not be part
                // of a wrapped line. The trial insert must also stay narrower than the wrap width.
                ok = p <= len && (!wrap || !inWrappedLine(r));
                if (ok && wrap) {
                    std::string u = t;
                    u.insert(static_cast<size_t>(p - 1), 1, '\t');
                    ok = TextColumns(u) < wrapByte;
                }
            } else {
                // With wrap on, the expanded width plus one tab must stay below the wrap width.
                // Example: wrapByte 80 and T 8 allow a row of width 71 (79) but not 72 (80).
                ok = !wrap || (!inWrappedLine(r) && wrapByte > TextColumns(ExpandTabs(t)) + T);
            }
            if (ok) t.insert(static_cast<size_t>(p - 1), 1, '\t');
        } else {
            base[static_cast<size_t>(r - first)] = IndentColumn(t);
            // Unindenting removes only a tab at p, never spaces, and rows in a wrapped line are
            // skipped.
            ok = p >= 1 && p <= len && t[static_cast<size_t>(p - 1)] == '\t' && !inWrappedLine(r);
            if (ok) t.erase(static_cast<size_t>(p - 1), 1);
        }
        changed[static_cast<size_t>(r - first)] = ok;
        // Every row, changed or not, is rebuilt into one text that replaces the whole range at
        // once.
        text += t;
        if (RowAttribute(r) == raLineBreak) text += "\r\n";
    }
    // A box selection is left as it was.
    if (box) {
        THold hold(*this);
        FStore->ReplaceRows(first, last - first + 1, text);
        MarkDirtyAll();
        return;
    }
    // The new column moves by T, but not to less than base+T (or base-T when unindenting).
    // Example: indenting with base 4, T 4 and col 2 gives max(8, 6) = 8.
    auto shifted = [&](int r, int col) {
        const int b = base[static_cast<size_t>(r - first)];
        return Indent ? std::max(b + T, col + T) : std::max(b - T, col - T);
    };
    const bool anchorIsStart =
        FAnchorRow < FSelStr.EndRow || (FAnchorRow == FSelStr.EndRow && FAnchorCol < FSelDraw.EndCol);
    const bool emptySel = first == last && FSelStr.StartIndex == FSelStr.EndIndex + 1;
    const bool firstChanged = changed.front();
    // The end moves only when the last row changed and the selection really ends inside that row.
    const bool lastChanged = changed.back() && FSelStr.EndIndex != -1 && FSelStr.EndRow == last;
    int caretCol = FCol;
    // The caret column shifts only when the caret's own row was changed.
    if (FRow >= first && FRow <= last && changed[static_cast<size_t>(FRow - first)]) caretCol = shifted(FRow, FCol);
    TSelDrawRec d = FSelDraw;
    TSelStrRec s = FSelStr;
    if (firstChanged) d.StartCol = std::max(0, shifted(first, d.StartCol));
    if (lastChanged) d.EndCol = std::max(0, shifted(last, d.EndCol));
    // Columns were computed from the old text, but the byte indices below use ColToIndex on the
    // new rows, so they must follow ReplaceRows.
    THold hold(*this);
    FStore->ReplaceRows(first, last - first + 1, text);
    if (firstChanged) {
        s.StartIndex = ColToIndex(first, d.StartCol);
        if (anchorIsStart) {
            FAnchorIndex = s.StartIndex;
            FAnchorCol = d.StartCol;
        }
    }
    if (lastChanged) {
        // EndIndex is inclusive, hence the -1; the anchor index sits one past it.
        s.EndIndex = ColToIndex(last, d.EndCol) - 1;
        if (!anchorIsStart) {
            FAnchorIndex = s.EndIndex + 1;
            FAnchorCol = d.EndCol;
        }
    }
    FSelDraw = d;
    FSelStr = s;
    SetCol(std::max(0, caretCol));
    // A selection that was empty from the start is dropped; otherwise FPrevSelDraw is brought in
    // line with the new one.
    if (emptySel)
        CleanSelection();
    else
        FPrevSelDraw = FSelDraw;
    MarkDirtyAll();
}

void TEditor::SelIndent() { ShiftSelectedRows(true); }
void TEditor::SelUnIndent() { ShiftSelectedRows(false); }

// ---- the token under a point ------------------------------------------------------------------------

namespace {
// A parser with the base character table and no colours.
class TTokenParser : public TFountainParser {
public:
    using TFountainParser::TFountainParser;
    // Returning null gives every token no colour.
    TFountainColor* TokenToFountainColor() override { return nullptr; }
};
class TTokenFountain : public TFountain {
public:
    TFountainParserClass GetParserClass() override { return &FountainParserOf<TTokenParser>; }
};
TFountain& TokenFountain() {
    // The function-local static is created once, on first use, and shared by every call.
    static std::unique_ptr<TTokenFountain> f = MakeObject<TTokenFountain>();
    return *f;
}
}  // namespace

bool TEditor::TextPosFromPos(const TPoint& Pos, int& ARow, int& AIndex) {
    ARow = -1;
    AIndex = -1;
    // Both outputs are -1 on failure, and points left of or above the text area are rejected.
    if (RowCount() == 0 || FColWidth <= 0 || Pos.X < GetTextLeft() || Pos.Y < GetTextTop()) return false;
    int c, r;
    PosToRowCol(Pos.X, Pos.Y, true, c, r);
    // R may equal RowCount, the past-the-end row. Its codes are then empty, so the call fails with
    // ARow still set.
    if (r < 0 || r > RowCount()) return false;
    ARow = r;
    std::string codes = ColumnCodes(RowText(r));
    if (c < 0 || c >= static_cast<int>(codes.size())) return false;
    // A '5' column steps back one, and '3' columns step back onto the character that starts them.
    if (codes[static_cast<size_t>(c)] == '5') --c;
    while (c > 0 && codes[static_cast<size_t>(c)] == '3') --c;
    // The index is clamped to the row length.
    AIndex = std::min(static_cast<int>(RowText(r).size()), ColToIndex(r, c));
    return true;
}

namespace {
struct TTokenHit {
    int Head = -1;
    int Start = 0, Length = 0;
    std::string Token;
    int Kind = 0;
    bool Found = false;
};
TTokenHit FindToken(TEditor& E, const TPoint& Pos, bool UseFountain, bool KeepState) {
    TTokenHit h;
    int row, index;
    if (!E.TextPosFromPos(Pos, row, index)) return h;
    TEditorScreenStrings& s = E.Store();
    // The whole logical line is parsed from its first row. P becomes an offset into that line by
    // adding the lengths of the earlier rows, since wrapped rows carry no break bytes.
    int head = s.LineStart(row);
    int p = index;
    for (int r = head; r < row; ++r) p += static_cast<int>(E.RowText(r).size());
    TRowAttributeData data;
    data.BracketIndex = 0;
    if (UseFountain) E.GetRowAttributeData(head, data);
    // Bracket state from GetRowAttributeData is used only with a fountain and KeepState; otherwise
    // BracketIndex is -2.
    if (!KeepState || !UseFountain) data.BracketIndex = -2;
    int attr, rc;
    std::string text;
    s.RowsText(head, -1, attr, rc, text);
    // A trailing CRLF is removed so token offsets cover only the row bytes.
    if (text.size() >= 2 && attr == raLineBreak) text.resize(text.size() - 2);
    TFountain* f = UseFountain ? E.ActiveFountain() : nullptr;
    // Without an active fountain, the colourless token parser is used.
    std::unique_ptr<TFountainParser> parser = f ? f->CreateParser() : TokenFountain().CreateParser();
    parser->NewData(text, data);
    h.Head = head;
    while (parser->NextToken() != toEof) {
        int st = parser->SourcePos(), len = parser->TokenLength();
        // The hit is the token that contains p, so a zero-length token never matches. The scan
        // stops once tokens start beyond p.
        if (st <= p && p <= st + len - 1) {
            h.Start = st;
            h.Length = len;
            h.Token = parser->TokenString();
            h.Kind = parser->Token();
            h.Found = true;
            break;
        }
        if (st > p) break;
    }
    return h;
}
}  // namespace

void TEditor::GetTokenFromPos(const TPoint& Pos, bool UseFountain, std::string& Token, bool KeepState, int& Kind) {
    // Both outputs are reset first, so a miss leaves them empty and zero.
    Token.clear();
    Kind = 0;
    TTokenHit h = FindToken(*this, Pos, UseFountain, KeepState);
    if (!h.Found) return;
    Token = h.Token;
    Kind = h.Kind;
}

void TEditor::SelectTokenFromPosEx(const TPoint& Pos, bool UseFountain, bool KeepState) {
    TTokenHit h = FindToken(*this, Pos, UseFountain, KeepState);
    if (!h.Found) return;
    CleanSelection();
    // The token start is an offset from the line head, matching how FindToken counted it.
    SetCaretByOffset(h.Head, h.Start);
    SetSelLength(h.Length);
}

// ---- row marks ----------------------------------------------------------------------------------------

void TEditor::PutRowMark(int ARow, int Mark) {
    // Marks 0 to 15 each map to one bit of a 16-bit mask, and other values do nothing.
    if (Mark < 0 || Mark > 15) return;
    const uint16_t bit = static_cast<uint16_t>(1u << Mark);
    // Marks 0 to 9 may sit on only one row, so the row holding one loses it first; marks 10 to 15
    // may sit on many rows. The in-use mask skips the scan when the mark is unused.
    if (Mark < 10 && (FStore->GetMarksInUse() & bit)) {
        for (int r = 0; r < RowCount(); ++r)
            if (GetRowMarks(r) & bit) {
                SetRowMarks(r, static_cast<uint16_t>(GetRowMarks(r) & ~bit));
                break;
            }
    }
    // For a row out of range, a mark from 0 to 9 is only removed from its old row.
    if (ARow >= 0 && ARow < RowCount()) SetRowMarks(ARow, static_cast<uint16_t>(GetRowMarks(ARow) | bit));
}

void TEditor::DelRowMark(int ARow, int Mark) {
    if (Mark < 0 || Mark > 15) return;
    if (ARow >= 0 && ARow < RowCount())
        SetRowMarks(ARow, static_cast<uint16_t>(GetRowMarks(ARow) & ~(1u << Mark)));
}

void TEditor::GotoRowMark(int Mark) {
    if (Mark < 0 || Mark > 15) return;
    const uint16_t bit = static_cast<uint16_t>(1u << Mark);
    // Nothing happens when no row carries the mark.
    if (!(FStore->GetMarksInUse() & bit)) return;
    for (int r = 0; r < RowCount(); ++r) {
        if (!(GetRowMarks(r) & bit)) continue;
        // The first marked row is centred only when it is off screen. Example: 20 visible rows and
        // row 100 give top row 90.
        if (r < FTopRow || r > FTopRow + FVisibleRows - 1) SetTopRow(r - FVisibleRows / 2);
        SetRow(r);
        return;
    }
}
