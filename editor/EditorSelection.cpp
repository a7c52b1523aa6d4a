// Selections of the editor (normal and box), search hits, the clipboard with
// the box marker format, and dragging the selected text to move or copy it.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

#include "CP932.h"
#include "CP932Qt.h"
#include "Editor.h"
#include "EditorUtil.h"

// ---- the state machine ----------------------------------------------------------------------------

void TEditor::StartSelection() {
    if (FSelState == 2 || FSelState == 3) CleanSelection();
    if (RowCount() == 0) return;
    FSelState = 1;
    FAnchorRow = FRow;
    // The anchor keeps both a byte index, clamped to the row's length, and a column; only box mode
    // lets the column lie past the end of the row.
    FAnchorIndex = std::min(static_cast<int>(RowText(FRow).size()), CaretIndex());
    FAnchorCol = FSelectionMode ? FCol : std::min(FCol, RowEndCol(FRow));
    // State 1 only records the anchor: the start and end are equal and nothing is painted until
    // ExtendSelection moves the state to 2 or 3.
    FSelStr = {FRow, FRow, FAnchorIndex, FAnchorIndex};
    FSelDraw = {FRow, FRow, FAnchorCol, FAnchorCol};
    FPrevSelDraw = FSelDraw;
}

void TEditor::ExtendSelection() {
    if (FSelState == 1) {
        UnderlineBeginUpdate();
        // FHitSelecting is set only inside SetHitSelLength, so a search hit becomes state 3 and
        // anything else becomes state 2. UnderlineBeginUpdate here is paired with the
        // UnderlineEndUpdate in CleanSelection.
        FSelState = FHitSelecting ? 3 : 2;
        UpdateSelection();
    } else if (FSelState == 2) {
        UpdateSelection();
    }
}

void TEditor::UpdateSelection() {
    if (FSelState != 2 && FSelState != 3) return;
    // EndIndex is inclusive, so it is one less than the caret's byte. With the anchor at 2 and the
    // caret at 5 on one row, bytes 2..4 are selected. With the caret back on the anchor, EndIndex
    // is StartIndex - 1, which is an empty range.
    const int c = std::min(static_cast<int>(RowText(FRow).size()), CaretIndex());
    FSelStr.StartRow = std::min(FAnchorRow, FRow);
    FSelStr.EndRow = std::max(FAnchorRow, FRow);
    const bool after = FRow > FAnchorRow || (FRow == FAnchorRow && c > FAnchorIndex);
    if (after) {
        FSelStr.StartIndex = FAnchorIndex;
        FSelStr.EndIndex = c - 1;
    } else {
        FSelStr.StartIndex = c;
        FSelStr.EndIndex = FAnchorIndex - 1;
    }
    FSelDraw.StartRow = FSelStr.StartRow;
    FSelDraw.EndRow = FSelStr.EndRow;
    // Box mode takes the left and right columns as they stand, even past a short row's end. Normal
    // mode clamps each column to its own row's end and gives StartCol to the upper row.
    if (FSelectionMode) {
        FSelDraw.StartCol = std::min(FAnchorCol, FCol);
        FSelDraw.EndCol = std::max(FAnchorCol, FCol);
    } else {
        int caretCol = std::min(FCol, RowEndCol(FRow));
        int anchorCol = std::min(FAnchorCol, RowEndCol(FAnchorRow));
        if (FRow == FAnchorRow) {
            FSelDraw.StartCol = std::min(anchorCol, caretCol);
            FSelDraw.EndCol = std::max(anchorCol, caretCol);
        } else if (FRow < FAnchorRow) {
            FSelDraw.StartCol = caretCol;
            FSelDraw.EndCol = anchorCol;
        } else {
            FSelDraw.StartCol = anchorCol;
            FSelDraw.EndCol = caretCol;
        }
    }
    // A hit selection (state 3) is painted only in the hsDraw style. The hsCaret style shows the
    // hit as a wide caret instead.
    if (FSelState == 2 || FHitStyle == hsDraw) RepaintSelectionChange();
    DoSelectionChange(true);
}

// Only the cells whose selected state changed are painted again: the rows
// between the old and the new range, each over the text area.
void TEditor::RepaintSelectionChange() {
    const TSelDrawRec& a = FPrevSelDraw;
    const TSelDrawRec& b = FSelDraw;
    if (a != b) {
        if (FSelectionMode) {
            // A box covers every row between its edges, so the union of the old and new row ranges
            // is painted again.
            InvalidateRows(std::min(a.StartRow, b.StartRow), std::max(a.EndRow, b.EndRow));
        } else {
            // rows whose span differs: from the first differing edge to the last
            int from = a.StartRow == b.StartRow && a.StartCol == b.StartCol ? std::min(a.EndRow, b.EndRow)
                                                                              : std::min(a.StartRow, b.StartRow);
            int to = a.EndRow == b.EndRow && a.EndCol == b.EndCol ? std::max(a.StartRow, b.StartRow)
                                                                    : std::max(a.EndRow, b.EndRow);
            InvalidateRows(std::min(from, to), std::max(from, to));
        }
    }
    // Saved so that the next call compares against what is now on screen.
    FPrevSelDraw = FSelDraw;
}

void TEditor::CleanSelection() {
    if (FSelState != 2 && FSelState != 3) return;
    const uint8_t old = FSelState;
    FSelState = 0;
    FHitLength = 0;
    if (old == 3 && FHitStyle == hsCaret) UpdateCaret();
    // The flag is set only while the rows are invalidated, so code that runs during that call can
    // tell a clearing from a normal change.
    FClearingSelection = true;
    InvalidateRows(FSelDraw.StartRow - 1, FSelDraw.EndRow);
    FClearingSelection = false;
    UnderlineEndUpdate();
    // FHitLength and the caret validity flag are reset with the selection, so that a later hit
    // starts from nothing.
    FKeepCaretValid = false;
    DoSelectionChange(false);
}

void TEditor::ConfirmSelection() {
    if (FSelState != 3) return;
    // Turning a hit into a normal selection leaves the caret at the hit's end column in the
    // hsCaret style.
    if (FHitStyle == hsCaret) SetRowCol(FSelDraw.EndRow, FSelDraw.EndCol);
    FSelState = 2;
}

void TEditor::SetHitSelLength(int N) {
    if (FHitStyle == hsSelect) {
        SetSelLength(N);
    } else {
        // Setting FHitSelecting around SetSelLength makes ExtendSelection enter state 3 rather
        // than 2.
        FHitSelecting = true;
        SetSelLength(N);
        FHitSelecting = false;
        if (FHitStyle == hsCaret && N > 0 && hasFocus() && (FSelState == 3)) {
            FSettingRowCol = true;
            SetRow(FSelDraw.StartRow);
            SetCol(FSelDraw.StartCol);
            FSettingRowCol = false;
            CreateSystemCaret();
            // The caret is widened over the hit, on one row up to EndCol, on several rows up to
            // the end of the first row. For example, 5 columns at FColWidth 8 give 40 pixels, and
            // never less than 2.
            int cols = FSelDraw.StartRow == FSelDraw.EndRow ? FSelDraw.EndCol - FSelDraw.StartCol
                                                             : RowEndCol(FRow) - FSelDraw.StartCol;
            FCaretWidth = std::max(2, cols * FColWidth);
            FCaretHeight = FFontHeight;
            SetCaretPosition();
            ShowEditorCaret();
        }
    }
    FHitLength = N;
}

bool TEditor::IsInSelection(int ARow, int ACol) const {
    if (FSelState != 2) return false;
    if (ARow < FSelDraw.StartRow || ARow > FSelDraw.EndRow) return false;
    if (ARow == FSelDraw.StartRow && ACol < FSelDraw.StartCol) return false;
    // EndCol is exclusive: a cell at EndCol on the last row lies outside.
    if (ARow == FSelDraw.EndRow && ACol >= FSelDraw.EndCol) return false;
    return true;
}

// Dragging needs a normal, editable, non-box selection and the caret's SelMove option.
bool TEditor::CanSelDrag() { return !FReadOnly && FSelState == 2 && !FSelectionMode && FCaret->SelMove; }

// ---- deleting ----------------------------------------------------------------------------------------

void TEditor::DeleteSelection() {
    if (FSelState != 2 || FReadOnly) return;
    const TSelStrRec ss = FSelStr;
    const TSelDrawRec sd = FSelDraw;
    const int n = RowCount();
    // The caret is restored as a byte offset counted from row a, which is at most one row above
    // the selection. The first row may change when the rows are rebuilt.
    int a = std::max(FStore->LineStart(ss.StartRow), ss.StartRow - 1);
    int o = OffsetFromRow(a, sd.StartRow, sd.StartCol);
    int last = std::min(ss.EndRow, n - 1);
    TEditorStringList list;
    // The rows left after removing the selection are built before CleanSelection resets the state.
    // The range and the caret's target are copied first for the same reason.
    SelectionRemainder(list);
    std::string text = JoinRows(list);
    const bool box = FSelectionMode;
    const bool multi = ss.StartRow != ss.EndRow;
    THold hold(*this, multi, multi);
    CleanSelection();
    // The rows StartRow..last are replaced by the joined remainder in one step, and only when they
    // exist.
    if (ss.StartRow < n && last >= ss.StartRow) FStore->ReplaceRows(ss.StartRow, last - ss.StartRow + 1, text);
    if (box)
        SetRowCol(sd.StartRow, sd.StartCol);  // the box's corner, also right of a short row
    else
        SetCaretByOffset(a, o);
}

// ---- text from outside ----------------------------------------------------------------------------

std::string TextFromQt(const QString& S, cp932::TLoss* Lost) {
    if (!Lost) return cp932::FromQString(S);
    *Lost = cp932::TLoss();
    return cp932::FromQString(S, *Lost);
}

QString TextSubstitutedMessage(std::string_view Subject, const cp932::TLoss& Lost) {
    return cp932::ToQString(cp932::LossLine(Subject, Lost));
}

QEvent::Type TTextSubstitutedEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TEditor::ReportSubstitution(std::string_view Subject, const cp932::TLoss& Lost) {
    if (!Lost.Any()) return;
    TTextSubstitutedEvent e(TextSubstitutedMessage(Subject, Lost));
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // One event object is reused up the parent chain, so its accepted flag is cleared before
        // each send. The first parent that accepts it ends the search.
        e.setAccepted(false);
        if (QCoreApplication::sendEvent(w, &e) && e.isAccepted()) return;
    }
    // none took it: last, the editor itself (a control built on it may say it its own way)
    e.setAccepted(false);
    QCoreApplication::sendEvent(this, &e);
}

// ---- the clipboard ------------------------------------------------------------------------------------

bool TEditor::ClipboardText(std::string& Text, bool* IsBox, cp932::TLoss* Lost) {
    Text.clear();
    if (IsBox) *IsBox = false;
    if (Lost) *Lost = cp932::TLoss();
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (!m || !m->hasText()) return false;
    std::string s = TextFromQt(m->text(), Lost);
    // Text from other programs may end its lines with LF (or CR) alone.
    Text.reserve(s.size() + s.size() / 32);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            Text += "\r\n";
            // Every CR, LF or CRLF becomes CRLF. For example, "a\nb\rc\r\n" gives
            // "a\r\nb\r\nc\r\n".
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            Text += "\r\n";
        } else {
            Text.push_back(c);
        }
    }
    // A box paste is recognised only by the presence of the box format; the text itself always
    // comes from the plain-text part.
    if (IsBox) *IsBox = m->hasFormat(QString::fromLatin1(BoxClipboardFormatName));
    return true;
}

void TEditor::SetClipboardText(std::string_view Text, bool Box) {
    auto* m = new QMimeData;
    m->setText(cp932::ToQString(Text));
    if (Box) {
        QByteArray data(Text.data(), static_cast<qsizetype>(Text.size()));
        // The box format carries the raw bytes followed by one NUL byte, beside the plain text.
        data.append('\0');
        m->setData(QString::fromLatin1(BoxClipboardFormatName), data);
    }
    QApplication::clipboard()->setMimeData(m);
}

void TEditor::CopyToClipboard() {
    if (FSelState != 2) return;
    SetClipboardText(GetSelText(), FSelectionMode);
}

void TEditor::CutToClipboard() {
    if (FSelState != 2) return;
    CopyToClipboard();
    DeleteSelection();
}

void TEditor::PasteFromClipboard() {
    if (FReadOnly) return;
    std::string text;
    bool box = false;
    cp932::TLoss lost;
    if (!ClipboardText(text, &box, &lost)) return;
    // The QPointer becomes null if the editor is deleted while pasting, so the report is skipped
    // in that case.
    QPointer<TEditor> self(this);
    if (box)
        PasteBox(text);
    else
        SetSelTextBuf(text);
    if (self) ReportSubstitution("貼り付けたテキスト", lost);
}

void TEditor::SelectAll() {
    // The caret updates are batched so that the caret is shown once, after the whole text is
    // selected.
    CaretBeginUpdate();
    SetSelStart(0);
    SetSelLength(GetTextLength());
    CaretEndUpdate();
}

// ---- dragging the selection --------------------------------------------------------------------------

void TEditor::EndSelDrag(const QPoint& Pos, Qt::KeyboardModifiers Mods) {
    FDragState = 0;
    SetCursorState(0);
    // FRow and FCol give the drop point. A drop outside the viewport or back inside the selection
    // only clears it. With Ctrl held the text is copied, otherwise it is moved.
    if (viewport()->rect().contains(Pos) && !IsInSelection(FRow, FCol)) {
        if (Mods & Qt::ControlModifier)
            DragSelCopy(FRow, FCol);
        else
            DragSelMove(FRow, FCol);
    } else {
        CleanSelection();
    }
}

void TEditor::ClickInSelection() {
    FDragState = 0;
    SetCursorState(0);
    CleanSelection();
}

void TEditor::CancelSelDrag() {
    FDragState = 0;
    // With AutoCursor the cursor zone is forgotten and the default cursor is set directly.
    if (FCaret->AutoCursor) {
        FCursorZone = 0;
        viewport()->setCursor(EditorCursor(FCaret->Cursors().DefaultCursor));
    } else {
        SetCursorState(0);
    }
    CleanSelection();
}

void TEditor::DragSelCopy(int ARow, int ACol) {
    if (CanSelDrag() && !IsInSelection(ARow, ACol)) {
        // The text is read before CleanSelection drops the selection, then inserted at the drop
        // point.
        std::string s = GetSelText();
        CleanSelection();
        SetRowCol(ARow, ACol);
        SetSelTextBuf(s);
        return;
    }
    CleanSelection();
}

void TEditor::DragSelMove(int ARow, int ACol) {
    if (!CanSelDrag() || IsInSelection(ARow, ACol)) {
        CleanSelection();
        return;
    }
    const TSelStrRec ss = FSelStr;
    const TSelDrawRec sd = FSelDraw;
    const std::string s = GetSelText();
    const int n = RowCount();
    std::string_view dropText = RowText(ARow);
    const int dropLen = static_cast<int>(dropText.size());
    const int dropIdx = ColToIndex(ARow, ACol);
    // B is the drop row before the drop point, padded with spaces when the drop column lies past
    // the row's end. A is the rest of that row with its line break.
    std::string B(dropText.substr(0, static_cast<size_t>(std::min(dropIdx, dropLen))));
    if (dropIdx > dropLen) B.append(static_cast<size_t>(dropIdx - dropLen), ' ');
    std::string A = dropIdx < dropLen ? std::string(dropText.substr(static_cast<size_t>(dropIdx))) : std::string();
    if (RowAttribute(ARow) == raLineBreak && ARow < n) A += "\r\n";
    std::string_view firstRow = RowText(ss.StartRow);
    // P is the first selected row before the selection. Q is the last selected row after it, with
    // its line break.
    std::string P(firstRow.substr(0, static_cast<size_t>(std::clamp(ss.StartIndex, 0, static_cast<int>(firstRow.size())))));
    std::string_view lastRow = RowText(ss.EndRow);
    std::string Q(lastRow.substr(static_cast<size_t>(std::clamp(ss.EndIndex + 1, 0, static_cast<int>(lastRow.size())))));
    if (RowAttribute(ss.EndRow) == raLineBreak && ss.EndRow < n) Q += "\r\n";
    auto middle = [&](int from, int to) {  // whole rows from .. to with their line breaks
        std::string m;
        for (int r = from; r <= to && r < n; ++r) m += RowBytesWithBreak(r);
        return m;
    };
    int top, bottom;
    std::string text;
    int offset;
    // Rows top..bottom, covering both the selection and the drop row, are rebuilt as a single
    // string and replaced in one ReplaceRows call.
    const bool below = ARow >= sd.StartRow;
    top = below ? sd.StartRow : ARow;
    bottom = ARow > sd.StartRow ? ARow : sd.EndRow;
    const int a = std::max(FStore->LineStart(top), top - 1);
    if (ARow == sd.StartRow && ACol < sd.StartCol) {
        // on the first row, left of the selection
        std::string between(firstRow.substr(static_cast<size_t>(std::min(dropIdx, static_cast<int>(firstRow.size()))),
                                            static_cast<size_t>(std::max(0, ss.StartIndex - dropIdx))));
        // For example, in row "abcdef" with "de" (indexes 3..4) dropped at index 1, B = "a",
        // between = "bc" and Q = "f", which gives "adebcf". The caret lands after "de".
        text = B + s + between + Q;
        offset = OffsetFromRow(a, ARow, ACol) + static_cast<int>(s.size());
    } else if (ARow > sd.EndRow) {
        std::string M = middle(sd.EndRow + 1, ARow - 1);
        // The selection's rows shrink to P + Q. The untouched rows M follow, then the drop row
        // with s inserted.
        text = P + Q + M + B + s + A;
        // The offset is counted from the old selection start past Q, M, B and s, so the caret
        // lands right after the moved text.
        offset = OffsetFromRow(a, sd.StartRow, sd.StartCol) + static_cast<int>(Q.size() + M.size() + B.size() + s.size());
    } else if (ARow == sd.EndRow) {
        // on the last row, right of the selection
        int from = ss.EndIndex + 1;
        std::string between(lastRow.substr(static_cast<size_t>(std::min(from, static_cast<int>(lastRow.size()))),
                                           static_cast<size_t>(std::max(0, std::min(dropIdx, static_cast<int>(lastRow.size())) - from))));
        if (dropIdx > static_cast<int>(lastRow.size())) between.append(static_cast<size_t>(dropIdx - static_cast<int>(lastRow.size())), ' ');
        // The text between the selection and the drop point, padded past the row's end, moves left
        // to where the selection began, and s follows it.
        text = P + between + s + A;
        offset = OffsetFromRow(a, sd.StartRow, sd.StartCol) + static_cast<int>(between.size() + s.size());
    } else {
        // above the selection
        std::string M = middle(ARow + 1, sd.StartRow - 1);
        // The drop row with s inserted comes first, then the rows in between, then the selection's
        // rows closed up.
        text = B + s + A + M + P + Q;
        offset = OffsetFromRow(a, ARow, ACol) + static_cast<int>(s.size());
    }
    CleanSelection();
    THold hold(*this);
    // A drop row at or past the last row appends the text instead of replacing rows.
    if (top >= n)
        FStore->ReplaceRows(n, 0, text);
    else
        FStore->ReplaceRows(top, std::min(bottom, n - 1) - top + 1, text);
    SetCaretByOffset(a, offset);
}
