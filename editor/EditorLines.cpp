// The Lines of one view: logical lines over the rows of the store.
#include "EditorLines.h"

#include <algorithm>
#include <climits>

#include "EditorScreenStrings.h"
#include "EditorViewLink.h"
#include "Exception.h"
#include "ScopeExit.h"
#include "StringList.h"

namespace {
// Message raised by LineRows, Get and Insert when a line index is outside 0..GetCount()-1; Insert
// also accepts GetCount() itself.
const char* const kListIndexError = "リストのインデックスが範囲を超えています";

// Every edit of Lines runs with the view's selection removed and its caret
// held still until the edit is done.
class TCaretHold {
public:
    // A null view skips both steps. Otherwise the selection is cancelled before the caret update
    // begins, so the edit never works on a live selection.
    explicit TCaretHold(TEditorViewLink* V) : FV(V) {
        if (FV) {
            FV->CancelSelection();
            FV->CaretBeginUpdate();
        }
    }
    // Runs on every exit from the edit's scope, including when ReplaceRows throws, so each
    // CaretBeginUpdate gets exactly one CaretEndUpdate.
    ~TCaretHold() {
        if (FV) FV->CaretEndUpdate();
    }
    // Copying is deleted because a copy would end the caret update twice.
    TCaretHold(const TCaretHold&) = delete;
    TCaretHold& operator=(const TCaretHold&) = delete;

private:
    TEditorViewLink* FV;
};
}  // namespace

TEditorScreenStrings& TEditorStrings::Store() const { return *Editor->ScreenStrings(); }

// With word wrap the store counts wrapped rows, so logical lines come from LineCount. Without wrap
// every row is a line.
int TEditorStrings::GetCount() const {
    const auto& s = Store();
    return s.WordWrap() ? s.LineCount() : s.GetCount();
}

// Without wrap the index maps straight to a row and is not range-checked here.
int TEditorStrings::LineToRow(int i) const {
    const auto& s = Store();
    if (!s.WordWrap()) return i;
    return s.LineToRow(i);
}

// Range-checks i, then spans the rows of one line. A line wrapped over rows 4, 5 and 6 gives
// First=4, Last=6.
void TEditorStrings::LineRows(int i, int& First, int& Last) const {
    if (i < 0 || i >= GetCount()) throw EListError(kListIndexError);
    const auto& s = Store();
    First = LineToRow(i);
    Last = s.LineEnd(First);
}

// Unwrapped, the row comes from the store as is. Wrapped, the text is read from the line's first
// row. When it ends in a break, the two bytes of CR LF are cut, so "abc\r\n" returns "abc".
std::string TEditorStrings::Get(int i) const {
    auto& s = Store();
    if (!s.WordWrap()) return s.Get(i);
    if (i < 0 || i >= GetCount()) throw EListError(kListIndexError);
    int attr, rc;
    std::string text;
    s.RowsText(LineToRow(i), -1, attr, rc, text);
    if (attr == raLineBreak && text.size() >= 2) text.resize(text.size() - 2);
    return text;
}

// The line's last row is checked before the edit. If it carries a break, CR LF is re-appended so
// the new text stays separate from the next line. The caret ends at the end of S, before that
// break.
void TEditorStrings::Put(int i, std::string_view S) {
    int first, last;
    LineRows(i, first, last);
    auto& s = Store();
    std::string t(S);
    if (s.RowAttribute(last) == raLineBreak) t += "\r\n";
    TCaretHold hold(Editor);
    s.ReplaceRows(first, last - first + 1, t);
    Editor->SetCaretByOffset(first, static_cast<int>(S.size()));
}

// Inserting at the end goes through Add, so a text without a final break is handled there. The
// caret lands after the inserted CR LF: for S="ab" the offset is 4, the start of the old line i.
void TEditorStrings::Insert(int i, std::string_view S) {
    int count = GetCount();
    if (i == count) {
        Add(S);
        return;
    }
    if (i < 0 || i > count) throw EListError(kListIndexError);
    int row = LineToRow(i);
    std::string t(S);
    t += "\r\n";
    TCaretHold hold(Editor);
    Store().ReplaceRows(row, 0, t);
    Editor->SetCaretByOffset(row, static_cast<int>(t.size()));
}

// Returns the logical line count taken before the edit.
int TEditorStrings::Add(std::string_view S) {
    auto& s = Store();
    int before = GetCount();
    int n = s.GetCount();
    TCaretHold hold(Editor);
    // With an empty store or a final break, S plus CR LF is placed as new rows after the last row.
    if (n == 0 || s.RowAttribute(n - 1) == raLineBreak) {
        std::string t(S);
        t += "\r\n";
        s.ReplaceRows(n, 0, t);
        Editor->SetCaretByOffset(n, static_cast<int>(t.size()));
    } else {
        // The text has no final line break: S becomes the new last line, still without one.
        // The caret offset counts from the line's first row, which the re-wrap never moves.
        int lineFirst = s.LineStart(n - 1);
        // This before shadows the outer one; the function returns the outer line count. For a last
        // line in rows "ab","cd" with S="x": before=2, lastLen=2, t="\r\nx" (3), so the caret
        // offset is 7.
        int64_t before = 0;
        for (int r = lineFirst; r < n - 1; ++r) before += static_cast<int64_t>(s.Str(r).size());
        int64_t lastLen = static_cast<int64_t>(s.Str(n - 1).size());
        std::string t = "\r\n";
        t += S;
        s.ReplaceRows(n - 1, 1, lastLen, 0, t);
        Editor->SetCaretByOffset(lineFirst, static_cast<int>(before + lastLen + static_cast<int64_t>(t.size())));
    }
    return before;
}

int TEditorStrings::AddLines(std::string_view Text) {
    auto& s = Store();
    const int n = s.GetCount();
    // True only when Text ends with the two bytes CR LF.
    const bool crlf = Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0;
    // Add appends its own CR LF after a break, so the trailing one is stripped before the call.
    // With no final break Add prefixes CR LF, and Text without a trailing break is passed whole.
    if (!crlf || (n > 0 && s.RowAttribute(n - 1) != raLineBreak)) return Add(crlf ? Text.substr(0, Text.size() - 2) : Text);
    // what Add does, with the line break already in place
    const int before = GetCount();
    TCaretHold hold(Editor);
    // Text already ends in CR LF and follows a break, so it is inserted as is, with no copy.
    s.ReplaceRows(n, 0, Text);
    Editor->SetCaretByOffset(n, static_cast<int>(Text.size()));
    return before;
}

int TEditorStrings::AddPieces(std::vector<TRowPiece>& Pieces) {
    auto& s = Store();
    size_t bytes = 0, rows = 0;
    for (const TRowPiece& p : Pieces) {
        bytes += p.Text.size();
        rows += p.Ends.size();
    }
    // Empties every piece on each return path, including the rows==0 return and a throw.
    auto empty = ScopeExit([&] {
        for (TRowPiece& p : Pieces) {
            p.Text.clear();
            p.Ends.clear();
        }
    });
    // With no row ends nothing is added, and the current count is returned.
    if (rows == 0) return GetCount();
    if (!s.AppendsPieces()) {
        std::string text;
        // Each row adds two bytes for CR LF. Each row is the bytes from the previous end (or 0) up
        // to its end offset.
        text.reserve(bytes + rows * 2);
        for (const TRowPiece& p : Pieces) {
            uint32_t b = 0;
            for (uint32_t e : p.Ends) {
                text.append(p.Text, b, e - b).append("\r\n");
                b = e;
            }
        }
        return AddLines(text);
    }
    // what AddLines does with a text after a line break
    const int n = s.GetCount();
    const int before = GetCount();
    TCaretHold hold(Editor);
    s.AppendPieces(Pieces);
    // Text bytes plus two per row, clamped so the offset fits an int.
    Editor->SetCaretByOffset(n, static_cast<int>(std::min<size_t>(bytes + rows * 2, INT_MAX)));
    return before;
}

// Removes all of the line's rows together with its break, leaving the caret at the start of the
// row that follows.
void TEditorStrings::Delete(int i) {
    int first, last;
    LineRows(i, first, last);
    TCaretHold hold(Editor);
    Store().ReplaceRows(first, last - first + 1, std::string_view());
    Editor->SetCaretByOffset(first, 0);
}

// Clears the store directly, with no caret hold and no update bracket.
void TEditorStrings::Clear() { Store().Clear(); }

// Every row's text, with its breaks kept.
std::string TEditorStrings::GetText() const {
    auto& s = Store();
    int attr, rc;
    std::string text;
    s.RowsText(0, s.GetCount(), attr, rc, text);
    return text;
}

// The update bracket is closed even if SetTextRows throws, and nests with outer BeginUpdate calls.
void TEditorStrings::SetText(std::string_view Value) {
    BeginUpdate();
    auto end = ScopeExit([&] { EndUpdate(); });
    Store().SetTextRows(Value);
}

void TEditorStrings::Assign(const TStringList& Source) {
    SetText(Source.Text());
    Editor->SetRow(Store().GetCount());
    Editor->SetCol(0);
}

// Only another TEditorStrings is copied here, by its full text; any other source goes to the base
// Assign.
void TEditorStrings::Assign(const TPersistent& Source) {
    if (auto* o = dynamic_cast<const TEditorStrings*>(&Source)) {
        SetText(o->GetText());
        Editor->SetRow(Store().GetCount());
        Editor->SetCol(0);
        return;
    }
    TPersistent::Assign(Source);
}

void TEditorStrings::LoadFromFile(std::string_view FileName) { Store().LoadFromFile(FileName); }

// Against an ancestor, written only when the texts differ; without one, only when there is at
// least one line.
bool TEditorStrings::ShouldWriteStrings(const TEditorStrings* Ancestor) const {
    if (Ancestor) return GetText() != Ancestor->GetText();
    return GetCount() > 0;
}

void TEditorStrings::WriteStrings(TStringList& Dest) const {
    Dest.Clear();
    int n = GetCount();
    // Each Get joins a line's wrapped rows and drops its break, so Dest holds one string per
    // logical line.
    for (int i = 0; i < n; ++i) Dest.Add(Get(i));
}

void TEditorStrings::ReadStrings(const TStringList& Source) {
    auto& s = Store();
    s.BeginUpdate();
    auto end = ScopeExit([&] { s.EndUpdate(); });
    s.Clear();
    std::vector<TRecordStringItem> rows(Source.Items.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i].Str = Source.Items[i];
    s.InsertItems(0, std::move(rows));
}

void TEditorStrings::BeginUpdate() {
    // Only the outermost call switches into update state.
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TEditorStrings::EndUpdate() {
    // An unmatched call at count 0 does nothing; only the last matching call leaves update state.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TEditorStrings::SetUpdateState(bool Updating) {
    TEditorViewLink* v = Editor;
    // Redraw is toggled only for a visible view whose window handle exists; this is checked afresh
    // on each call.
    bool window = v->Visible() && v->HandleAllocated();
    auto& s = Store();
    if (Updating) {
        if (window) v->SetRedraw(false);
        s.BeginUpdate();
        v->CaretBeginUpdate();
        v->UnderlineBeginUpdate();
        v->SetSettingRowCol(true);
    } else {
        // After the store, underline and caret updates close, the caret is placed once, redraw
        // resumes, and visible views are refreshed.
        s.EndUpdate();
        v->UnderlineEndUpdate();
        v->CaretEndUpdate();
        v->SetSettingRowCol(false);
        v->UpdateCaret();
        if (window) v->SetRedraw(true);
        if (v->Visible()) s.RefreshViews();
    }
}
