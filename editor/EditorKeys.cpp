// Keys, typed characters and the input method of the editor: the caret keys,
// Delete, Backspace, Tab, Return with indentation, single- and double-byte
// characters, word-wise moves, and the input method's commit and pre-edit text.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "AppException.h"
#include "CP932.h"
#include "CP932Text.h"
#include "CP932Qt.h"
#include "Editor.h"
#include "Fountain.h"
#include "KeyboardState.h"
#include "ScopeExit.h"

namespace {
// An empty text whose data is not null (the row store scans it with memchr).
const std::string_view kNoText("", 0);
}  // namespace

// ---- the toolkit's key handlers -----------------------------------------------------------------

void TEditor::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The handler may change Key; WndProc reads it back after the call, and a zero there ends the
    // key's handling.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TEditor::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
// The handler may replace or zero the character; WMChar and WMCharPair stop on zero.
void TEditor::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

bool TEditor::focusNextPrevChild(bool Next) {
    // Returning false keeps Tab and Backtab from moving focus, so they reach FilterEvent and
    // keyPressEvent.
    if (WantTabs) return false;  // Tab is a character of the text
    return QAbstractScrollArea::focusNextPrevChild(Next);
}

bool TEditor::event(QEvent* E) {
    // An error of the editor's own handling goes to the application; the event
    // then takes the toolkit's course.
    bool taken = false;
    // If FilterEvent throws, taken stays false and the toolkit's own handling still runs.
    app::Guard([&] { taken = FilterEvent(E); });
    return taken || QAbstractScrollArea::event(E);
}

// The editor's own part of event(): true when it took E.
bool TEditor::FilterEvent(QEvent* E) {
    switch (E->type()) {
        // Accepting ShortcutOverride makes the toolkit deliver the key to this widget as a
        // KeyPress instead of firing a shortcut, so the popup menu's item gets the key.
        case QEvent::ShortcutOverride: {
            auto* k = static_cast<QKeyEvent*>(E);
            TEditorPopupMenu* menu = PopupMenu();
            if (menu && menu->ShortCutItem(k->key(), k->modifiers())) {
                E->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(E);
            // While FDragState is 2, Control switches the cursor state to 5 and its release
            // switches it back to 4, and Escape ends the drag.
            if (FDragState == 2) {
                if (k->key() == Qt::Key_Control) SetCursorState(5);
                if (k->key() == Qt::Key_Escape) {
                    CancelSelDrag();
                    return true;
                }
            } else if (FDragState == 1 && k->key() == Qt::Key_Escape) {
                CancelSelDrag();
                return true;
            } else if (FLeftButtonDown && FDragState == 0) {
                return true;  // no keys while the button selects
            }
            // Tab and Backtab go straight to keyPressEvent; the base event() would otherwise use
            // them for focus moves.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(E);
            if (FDragState == 2) {
                if (k->key() == Qt::Key_Control) SetCursorState(4);
                return true;
            }
            // Releases are swallowed under the same conditions as presses, so KeyUp never sees a
            // key whose press was held back.
            if (FLeftButtonDown && FDragState == 0) return true;
            break;
        }
        case QEvent::InputMethod:
            if (FDragState != 0 || FLeftButtonDown) return true;
            break;
        case QEvent::FontChange:
            // FSpeed is null until construction ends, and the metric updates below need it.
            if (!FSpeed) break;  // still being made
            // Scrolling back to column 0 before the metrics change keeps the horizontal offset
            // from being measured in the old font's widths.
            if (FLeftScroll > 0) SetCol(0);
            FontMetrics();
            UpdateScrollBars();
            UpdateRulerMetrics();
            DrawCornerBitmap();
            UpdateCaret();
            MarkDirtyAll();
            break;
        default:
            break;
    }
    return false;
}

void TEditor::changeEvent(QEvent* E) { QAbstractScrollArea::changeEvent(E); }

void TEditor::contextMenuEvent(QContextMenuEvent* E) {
    app::Guard([&] {
        // No menu pops up during a drag or while the button selects.
        if (FDragState != 0 || FLeftButtonDown || !PopupMenu()) return;
        FPopupMenu->popup(E->globalPos());
    });
}

// The key data of a key message: repeat count 1, the scan code, Alt as the
// context bit and the auto-repeat as the previous-state bit.
static winmsg::LPARAM KeyDataOf(const QKeyEvent* E) {
    // For example, scan code 0x1E with Alt held on an auto-repeat gives 0x001E0001, then
    // 0x201E0001, then 0x601E0001; bit 31 is never set, so the signed value stays positive.
    uint32_t d = 1u | ((E->nativeScanCode() & 0xFFu) << 16);
    if (E->modifiers() & Qt::AltModifier) d |= 1u << 29;
    if (E->isAutoRepeat()) d |= 1u << 30;
    return static_cast<winmsg::LPARAM>(static_cast<int32_t>(d));
}

void TEditor::keyPressEvent(QKeyEvent* E) {
    app::Guard([&] { KeyPressed(E); });
}

void TEditor::KeyPressed(QKeyEvent* E) {
    kbstate::TrackKeyEvent(E->modifiers(), E->key());
    const Qt::KeyboardModifiers mods = E->modifiers();
    const bool ctrlOrAlt = (mods & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    int qtKey = E->key();
    // With Ctrl and Shift both held, the key is passed through ShiftedDigitKey before it is
    // mapped, so the virtual key and its handlers see the adjusted key.
    if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) qtKey = ShiftedDigitKey(qtKey);
    const uint16_t key = VirtualKeyOf(qtKey);
    const winmsg::LPARAM data = KeyDataOf(E);
    if (key) {
        QPointer<TEditor> self(this);
        // CN_KEYDOWN runs shortcuts first; only an untaken key reaches WM_KEYDOWN and the caret
        // and Delete handling. The QPointer catches a handler that destroyed the editor.
        bool taken = Perform(winmsg::CN_KEYDOWN, key, data) != 0;
        if (!self) return;
        if (!taken) taken = Perform(winmsg::WM_KEYDOWN, key, data) != 0;
        if (!self || taken) return;
    }
    // the characters of the key
    std::vector<uint16_t> chars;
    cp932::TLoss lost;
    // Backspace, Tab and Return become the control characters 8, 9 and 13 unless Ctrl or Alt is
    // held. Delete and Escape give no character, since WMKeyDown or nothing handles them.
    if (key == VK_BACK && !ctrlOrAlt) {
        chars.push_back(8);
    } else if (key == VK_TAB && !ctrlOrAlt) {
        chars.push_back(9);
    } else if (key == VK_RETURN && !ctrlOrAlt) {
        chars.push_back(13);
    } else if (!ctrlOrAlt && key != VK_DELETE && key != VK_ESCAPE) {
        const QString t = E->text();
        // Text whose first character is a control character or DEL gives no characters.
        if (!t.isEmpty() && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F) {
            const std::string bytes = TextFromQt(t, &lost);
            for (size_t i = 0; i < bytes.size();) {
                auto c = static_cast<uint8_t>(bytes[i]);
                // A two-byte CP932 character is packed as lead << 8 | trail, so bytes 0x82 0xA0
                // become 0x82A0; WndProc sends every code of 256 and up to WMCharPair.
                if (cp932::CharLen(bytes, i) == 2) {
                    chars.push_back(static_cast<uint16_t>(c << 8 | static_cast<uint8_t>(bytes[i + 1])));
                    i += 2;
                } else {
                    chars.push_back(c);
                    ++i;
                }
            }
        }
    }
    QPointer<TEditor> self(this);
    for (uint16_t c : chars) {
        // Each character is offered to CN_CHAR first and reaches WM_CHAR only if that left the
        // result at 0. The loop stops if the editor was destroyed.
        if (Perform(winmsg::CN_CHAR, c, data) == 0 && self) Perform(winmsg::WM_CHAR, c, data);
        if (!self) return;
    }
    // Characters that had no CP932 form were recorded in lost while converting; they are reported
    // once after all characters are typed.
    if (!FReadOnly) ReportSubstitution("入力したテキスト", lost);
}

bool TEditor::RunAncestorShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    // Only a single key combination is compared, so a multi-key sequence on an action never
    // matches.
    const QKeySequence pressed(QKeyCombination(Modifiers, static_cast<Qt::Key>(Key)));
    // Walks from the parent up to and including the first window. Each widget's actions are
    // searched in order, and the first enabled, visible action with a matching shortcut is
    // triggered.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        for (QAction* a : w->actions()) {
            // A WidgetShortcut action fires only when its own widget has focus, and the focus is
            // on the editor, so such actions are skipped.
            if (!a->isEnabled() || !a->isVisible() || a->shortcutContext() == Qt::WidgetShortcut) continue;
            for (const QKeySequence& s : a->shortcuts())
                if (s == pressed) {
                    a->trigger();
                    return true;
                }
        }
        if (w->isWindow()) break;
    }
    return false;
}

winmsg::LRESULT TEditor::Perform(uint32_t Msg, winmsg::WPARAM WParam, winmsg::LPARAM LParam) {
    // Result starts at 0, which the callers read as "not taken".
    winmsg::TMessage m{Msg, WParam, LParam, 0};
    // a copy: the method called may replace WindowProc (a macro unhooking itself)
    const winmsg::TWndMethod proc = WindowProc;
    if (proc)
        proc(m);
    else
        WndProc(m);
    return m.Result;
}

void TEditor::WndProc(winmsg::TMessage& Message) {
    switch (Message.Msg) {
        case winmsg::CN_KEYDOWN: {
            // The modifiers come from kbstate, which KeyPressed updated before sending, because
            // the message carries only the virtual key.
            const int qtKey = QtKeyOf(static_cast<uint16_t>(Message.WParam));
            Qt::KeyboardModifiers mods;
            const TShiftState shift = kbstate::ShiftState();
            if (shift & ssShift) mods |= Qt::ShiftModifier;
            if (shift & ssCtrl) mods |= Qt::ControlModifier;
            if (shift & ssAlt) mods |= Qt::AltModifier;
            Message.Result = 0;
            if (!qtKey) break;
            // self guards RunAncestorShortCut against an editor destroyed while the popup menu
            // checked its items.
            QPointer<TEditor> self(this);
            TEditorPopupMenu* menu = PopupMenu();
            if ((menu && menu->IsShortCut(qtKey, mods)) || (self && RunAncestorShortCut(qtKey, mods)))
                Message.Result = 1;
            break;
        }
        case winmsg::WM_KEYDOWN: {
            const TShiftState shift = kbstate::ShiftState();
            uint16_t key = static_cast<uint16_t>(Message.WParam);
            KeyDown(key, shift);
            // A KeyDown handler that zeroed the key consumes it: the result is 1 and FKeyRepeat is
            // left as it was.
            if (key == 0) {
                Message.Result = 1;
                break;
            }
            // Bit 30 is the auto-repeat bit set by KeyDataOf; CaretKey reads FKeyRepeat to pick
            // its faster steps.
            FKeyRepeat = ((static_cast<uint32_t>(Message.LParam) >> 30) & 1u) != 0;
            WMKeyDown(key, shift);
            break;
        }
        case winmsg::WM_CHAR: {
            const auto code = static_cast<uint16_t>(Message.WParam);
            if (code >= 256)
                WMCharPair(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF));
            else
                WMChar(static_cast<uint8_t>(code), kbstate::ShiftState());
            break;
        }
        case winmsg::WM_IME_CHAR: {
            // the default handling: the character is typed
            QPointer<TEditor> self(this);
            // inputMethodEvent sends each committed character this way after ImeCommit has
            // inserted the whole text, and ImeSkipCount makes WMChar and WMCharPair drop these
            // echoes.
            if (Perform(winmsg::CN_CHAR, Message.WParam, Message.LParam) == 0 && self)
                Perform(winmsg::WM_CHAR, Message.WParam, Message.LParam);
            break;
        }
        default: break;  // CN_CHAR: the notification handles nothing itself
    }
}

void TEditor::keyReleaseEvent(QKeyEvent* E) {
    app::Guard([&] {
        uint16_t key = VirtualKeyOf(E->key());
        if (key) KeyUp(key, ShiftStateOf(E->modifiers()));
        // FKeyRepeat clears only on a release that is not an auto-repeat. A pending input method
        // window update waits until then.
        if (!E->isAutoRepeat()) {
            FKeyRepeat = false;
            if (FImeUpdatePending) UpdateImeWindow();
        }
    });
}

// ---- caret keys and Delete ----------------------------------------------------------------------

void TEditor::WMKeyDown(uint16_t Key, TShiftState Shift) {
    // The range VK_PRIOR to VK_DOWN holds Page Up, Page Down, End, Home and the four arrows.
    if (Key >= VK_PRIOR && Key <= VK_DOWN) {
        const bool sh = (Shift & ssShift) != 0;
        // Shift starts a selection unless FSelState is already 2. Without Shift, a selection in
        // state 2 is cleared, and state 3 is cleared either way. The selection is extended after
        // the caret has moved.
        if (FSelState != 2 && sh)
            StartSelection();
        else if (FSelState == 2 && !sh)
            CleanSelection();
        else if (FSelState == 3)
            CleanSelection();
        CaretKey(Key, Shift);
        if (sh) ExtendSelection();
        return;
    }
    if (Key == VK_DELETE) DeleteKey();
}

void TEditor::CaretKey(uint16_t Key, TShiftState Shift) {
    const bool ctrl = (Shift & ssCtrl) != 0;
    const int n = RowCount();
    auto lastOfText = [&](int r) { return r >= n || RowAttribute(r) == raEndOfText; };
    int s = 1;
    // The larger step CaretVerticalAc applies only to a repeating Up on the top visible row or a
    // repeating Down on the bottom visible row, where each step scrolls the view.
    if (FKeyRepeat && ((Key == VK_UP && FRow == FTopRow) || (Key == VK_DOWN && FRow == FTopRow + FVisibleRows - 1)))
        s = FSpeed->CaretVerticalAc;
    // Half the visible rows times the range: for example, 31 visible rows with a range of 2 gives
    // 15 * 2 = 30 rows.
    const int p = ((FVisibleRows - 1) / 2) * (FKeyRepeat ? FSpeed->PageVerticalRangeAc : FSpeed->PageVerticalRange);
    switch (Key) {
        case VK_PRIOR: ScrollPage(-p); break;
        case VK_NEXT: ScrollPage(p); break;
        case VK_HOME:
            if (ctrl) SetRow(0);
            SetCol(0);
            break;
        case VK_END:
            // Ctrl+End goes to row n, past the last row, where the column is 0.
            if (ctrl) SetRow(n);
            SetCol(FRow >= n ? 0 : RowEndCol(FRow));
            break;
        case VK_LEFT:
            if (ctrl) {
                int r = FRow, c = FCol;
                if (GetTokenJumpPos(r, c, -1)) SetRowCol(r, c);
            } else if (FCol > 0) {
                SetCol(FCol - 1);
            } else if (FRow > 0 && (FCaret->NextLine || RowAttribute(FRow - 1) == raWrapped)) {
                SetRowCol(FRow - 1, RowEndCol(FRow - 1));
            }
            break;
        case VK_RIGHT:
            if (ctrl) {
                int r = FRow, c = FCol;
                if (GetTokenJumpPos(r, c, 1)) SetRowCol(r, c);
            } else {
                int old = FCol;
                SetCol(FCol + 1);
                // SetCol leaves FCol unchanged when it cannot go further right; only then does the
                // caret go to the start of the next row, under the same NextLine or wrapped-row
                // condition as Left.
                if (FCol == old && FRow < n && !lastOfText(FRow) &&
                    (FCaret->NextLine || RowAttribute(FRow) == raWrapped))
                    SetRowCol(FRow + 1, 0);
            }
            break;
        case VK_UP:
            if (FRow > 0) {
                if (ctrl) {
                    // Ctrl+Up scrolls the view by s rows and moves the caret only when it would
                    // fall below the view. Ctrl+Down does the same the other way.
                    SetTopRow(FTopRow - s);
                    if (FRow >= FTopRow + FVisibleRows) SetRow(FRow - s);
                } else {
                    SetRow(FRow - s);
                }
            }
            break;
        case VK_DOWN:
            if (ctrl) {
                SetTopRow(FTopRow + s);
                if (FRow < FTopRow) SetRow(FRow + s);
            } else if (!lastOfText(FRow)) {
                SetRow(FRow + s);
            }
            break;
        default: break;
    }
}

void TEditor::DeleteKey() {
    if (FReadOnly) return;
    if (FSelState == 2) {
        DeleteSelection();
        return;
    }
    if (FSelState == 3) CleanSelection();
    const int n = RowCount();
    if (FRow < 0 || FRow >= n) return;
    const std::string t(RowText(FRow));
    const int len = static_cast<int>(t.size());
    const int b = CaretIndex();
    const int a = LineFirstAbove(FRow);
    // When the caret is at or past the row's end, the next row is joined, and spaces fill the gap
    // so the text lands at the caret column. For example, row "ab" with caret index 5 gets 3
    // spaces before the next row.
    if (b >= len) {
        if (RowAttribute(FRow) == raEndOfText) return;
        THold hold(*this, true, true);
        std::string pad(static_cast<size_t>(b - len), ' ');
        if (FRow == n - 1) {
            // the last row's final line break goes
            FStore->ReplaceRows(FRow, 1, t + pad);
        } else {
            // The next row is taken with its own line break, so only this row's break goes.
            FStore->ReplaceRows(FRow, 2, t + pad + RowBytesWithBreak(FRow + 1));
        }
        // Rows are rewrapped after the replacement, so the caret is placed by its byte offset from
        // LineFirstAbove rather than by row and column.
        SetCaretByOffset(a, OffsetFromRow(a, FRow, FCol));
        return;
    }
    std::string codes = ColumnCodes(t);
    auto code = [&](int c) { return (c >= 0 && c < static_cast<int>(codes.size())) ? codes[static_cast<size_t>(c)] : '0'; };
    int col = FCol;
    while (col > 0 && code(col) == '3') --col;
    int idx = ColToIndex(FRow, col);
    int del = code(col) == '4' ? 2 : 1;
    CaretBeginUpdate();
    const int off = OffsetFromRow(a, FRow, col);
    const int64_t brk = RowAttribute(FRow) == raLineBreak ? 2 : 0;
    (void)brk;
    // The count is capped at the bytes left in the row, so a two-byte deletion never runs past the
    // row's text.
    FStore->ReplaceRows(FRow, 1, idx, std::min(del, len - idx), kNoText);
    SetCaretByOffset(a, off);
    CaretEndUpdate();
}

// ---- characters ------------------------------------------------------------------------------------

void TEditor::WMChar(uint8_t Ch, TShiftState Shift) {
    char k = static_cast<char>(Ch);
    KeyPress(k);
    if (k == 0) return;
    Ch = static_cast<uint8_t>(k);
    switch (Ch) {
        case 8: BackSpaceKey(); return;
        case 9: TabKey(Shift); return;
        case 13: ReturnKey(Shift); return;
        default: break;
    }
    // Only 32 to 126 and 160 to 255 are typed; other control characters and 127 to 159 are
    // dropped.
    if ((Ch >= 32 && Ch <= 126) || Ch >= 160) {
        // Each byte that ImeCommit already inserted arrives once more as a message and is skipped
        // here: a single byte takes one from the count.
        if (ImeSkipCount >= 1) {
            --ImeSkipCount;
            return;
        }
        if (FImeUpdatePending) UpdateImeWindow();
        if (FReadOnly) return;
        char s[1] = {static_cast<char>(Ch)};
        InsertText(std::string_view(s, 1));
    }
}

void TEditor::WMCharPair(uint8_t Lead, uint8_t Trail) {
    // Each byte passes through KeyPress on its own. A zero from either one drops the pair, and a
    // changed byte is inserted as changed.
    char k = static_cast<char>(Lead);
    KeyPress(k);
    if (k == 0) return;
    char t = static_cast<char>(Trail);
    KeyPress(t);
    if (t == 0) return;
    if (ImeSkipCount >= 1) {
        // A two-byte character takes two from the count. For a commit of one single-byte and one
        // two-byte character, the count goes 3, 2, 0.
        ImeSkipCount -= 2;
        return;
    }
    if (FImeUpdatePending) UpdateImeWindow();
    if (FReadOnly) return;
    char s[2] = {k, t};
    InsertText(std::string_view(s, 2));
}

void TEditor::BackSpaceKey() {
    if (FReadOnly) return;
    if (FSelState == 2) {
        DeleteSelection();
        return;
    }
    const int n = RowCount();
    if (n == 0) return;
    if (FSelState == 3) CleanSelection();
    const std::string t(RowText(FRow));
    const int len = static_cast<int>(t.size());
    std::string codes = ColumnCodes(t);
    auto code = [&](const std::string& cs, int c) {
        return (c >= 0 && c < static_cast<int>(cs.size())) ? cs[static_cast<size_t>(c)] : '0';
    };
    int b = CaretIndex();
    {
        // the fill of a tab that begins the row counts as its start
        int c = FCol;
        while (c > 0 && code(codes, c) == '3') --c;
        // A caret inside the fill of a tab that starts the row counts as index 0, so Backspace
        // behaves as at the row's start.
        if (c == 0 && FCol > 0 && code(codes, 0) == '2' && !t.empty() && t[0] == '\t' && code(codes, FCol) == '3') b = 0;
    }
    if (b < 1) {
        if (FRow == 0) return;
        const int above = FRow - 1;
        // This anchor row is used to restore the caret by offset after the rows rewrap.
        const int a = std::max(FStore->LineStart(above), FRow - 2);
        std::string up(RowText(above));
        int col;
        // If the row above is wrapped into this row, there is no line break to remove. Its last
        // character is removed instead: the last column steps back over a '5' and over '3' fill to
        // the column that starts the character.
        if (RowAttribute(above) == raWrapped) {
            std::string uc = ColumnCodes(up);
            int c = static_cast<int>(uc.size());  // the last column + 1
            --c;
            if (code(uc, c) == '5') --c;
            while (c > 0 && code(uc, c) == '3') --c;
            int cut = ColToIndexOfCodes(uc, c);
            up.resize(static_cast<size_t>(std::max(0, cut)));
            col = ::TextColumns(Metrics(), up);
        } else {
            col = RowEndCol(above);
        }
        THold hold(*this, true, true);
        // With the caret past the last row, only the row above is rewritten. Otherwise the row
        // above and this row are replaced by their joined bytes, keeping this row's own line
        // break.
        if (FRow >= n) {
            FStore->ReplaceRows(above, 1, up);
        } else {
            FStore->ReplaceRows(above, 2, up + RowBytesWithBreak(FRow));
        }
        SetCaretByOffset(a, OffsetFromRow(a, above, col));
        return;
    }
    const int indent = IndentColumn(t);
    bool allBlank = indent == static_cast<int>(::TextColumns(Metrics(), t));
    // Unindent applies when BackSpaceUnIndent is set and the row is empty, all blanks, or the
    // caret is at the indent column.
    if (FCaret->BackSpaceUnIndent && FRow < n && (t.empty() || allBlank || FCol == indent)) {
        const int head = FStore->LineStart(FRow);
        int target = 0;
        // Searches upward for the nearest indent below the caret column. Rows of the same logical
        // line count only with an indent above 0, while rows of earlier lines may give 0. For
        // example, caret column 8 with a row above indented 4 gives target 4.
        for (int r = FRow - 1; r >= 0; --r) {
            int i = std::max(0, IndentColumn(RowText(r)));
            bool cont = r >= head;
            if (cont ? (i > 0 && i < FCol) : (i < FCol)) {
                target = i;
                break;
            }
        }
        if (target >= FCol) target = 0;
        // If the row's text ends at or before the target, only the caret moves.
        if (RowEndCol(FRow) <= target) {
            SetCol(target);
            return;
        }
        // rebuild: bytes before the target column, blanks for a cut character,
        // blanks for the fill from the caret to the end of its tab, the rest
        auto idxOf = [&](int c) { return ColToIndexOfCodes(codes, c); };
        std::string out;
        int ti = idxOf(target);
        char tc = code(codes, target);
        // A '5' at the target is the second column of a two-byte character: its ti - 1 bytes end
        // before that character, which becomes one blank so the target column is reached.
        if (tc == '5') {
            out = t.substr(0, static_cast<size_t>(ti - 1));
            out += ' ';
        } else if (tc == '3') {
            int tabCol = target;
            while (tabCol > 0 && code(codes, tabCol) == '3') --tabCol;
            out = t.substr(0, static_cast<size_t>(idxOf(tabCol)));
            out.append(static_cast<size_t>(target - tabCol), ' ');
        } else {
            out = t.substr(0, static_cast<size_t>(std::min(ti, len)));
        }
        int rest = std::min(CaretIndex(), len);
        // When the caret is inside a tab's fill, the fill to the right of the caret becomes blanks
        // and the tab byte is left out of the rest, so the text after it keeps its columns.
        if (code(codes, FCol) == '3') {
            int endFill = FCol;
            while (code(codes, endFill) == '3') ++endFill;
            out.append(static_cast<size_t>(endFill - FCol), ' ');
            rest = std::min(idxOf(FCol) + 1, len);  // the tab is removed
        }
        out.append(t, static_cast<size_t>(rest), std::string::npos);
        // RowText has no line break, so a row that ends in one gets it back.
        if (RowAttribute(FRow) == raLineBreak) out += "\r\n";
        CaretBeginUpdate();
        FStore->ReplaceRows(FRow, 1, out);
        SetCol(target);
        CaretEndUpdate();
        return;
    }
    // A caret past the row's end, where b > len, only moves left.
    if (b <= len) {
        int c = FCol - 1;
        // Steps from the column left of the caret back to the start of its character: past a '5',
        // then over '3' fill.
        if (code(codes, c) == '5') --c;
        while (c > 0 && code(codes, c) == '3') --c;
        int idx = ColToIndex(FRow, c);
        int del = code(codes, c) == '4' ? 2 : 1;
        const int a = LineFirstAbove(FRow);
        const int off = OffsetFromRow(a, FRow, c);
        CaretBeginUpdate();
        FStore->ReplaceRows(FRow, 1, idx, del, kNoText);
        SetCaretByOffset(a, off);
        CaretEndUpdate();
        return;
    }
    SetCol(FCol - 1);
}

int TEditor::ColToIndexOfCodes(std::string_view Codes, int ACol) {
    if (ACol <= 0) return 0;
    // The count of '3' columns covers columns 0 to ACol inclusive and is capped at the code
    // length. For example, with columns 1 to 3 coded '3', ACol 4 gives 4 - 3 = 1.
    int upto = std::min(ACol + 1, static_cast<int>(Codes.size()));
    return ACol - static_cast<int>(std::count(Codes.begin(), Codes.begin() + std::max(0, upto), '3'));
}

void TEditor::TabKey(TShiftState Shift) {
    // Shift+Tab and Ctrl+Tab insert nothing here.
    if ((Shift & (ssShift | ssCtrl)) || FReadOnly || !WantTabs) return;
    const int T = FCaret->TabSpaceCount();
    // n is the distance to the next tab stop: T = 4 at column 6 gives 2. With word wrap it is also
    // capped at the wrap width, so W = 10 at column 9 gives 1.
    int n = T - FCol % T;
    if (WordWrap()) {
        int W = WrapOption().WrapByte();
        n = std::min(n, W - FCol % W);
    }
    if (FCaret->SoftTab)
        InsertText(std::string(static_cast<size_t>(n), ' '));
    else
        InsertText("\t");
}

void TEditor::ReturnKey(TShiftState Shift) {
    if (FReadOnly) return;
    const bool sh = (Shift & ssShift) != 0;
    if (FSelState == 2) {
        // Shift+Return with a selection in state 2 does nothing. Plain Return first deletes the
        // selection.
        if (sh) return;
        DeleteSelection();
    }
    if (FSelState == 3) CleanSelection();
    const int n = RowCount();
    THold hold(*this, true, true);
    {
        if (FRow >= n) {
            // With the caret past the last row, an empty line is appended and the caret goes to
            // its start.
            FStore->ReplaceRows(n, 0, "\r\n");
            SetRowCol(FRow + 1, 0);
        } else {
            const std::string t(RowText(FRow));
            const int b = CaretIndex();
            const int h = FStore->LineStart(FRow);
            int w = 0;
            if (FCaret->AutoIndent) {
                int i = IndentColumn(RowText(h));
                if (i >= 1) {
                    // The indent comes from the logical line's first row. When the caret sits on
                    // that row left of its indent, the caret column is used instead, so the blanks
                    // moved right are not doubled.
                    w = (FRow == h && FCol < i) ? FCol : i;
                } else if (FCaret->PrevSpaceIndent && FRow == h && t.empty()) {
                    w = std::max(0, PrevIndentColumn(h));
                }
            }
            std::string indent;
            const int T = FCaret->TabSpaceCount();
            if (FCaret->TabIndent) {
                // With TabIndent, w = 10 and T = 4 give two tabs and two spaces.
                indent.assign(static_cast<size_t>(w / T), '\t');
                indent.append(static_cast<size_t>(w % T), ' ');
            } else {
                indent.assign(static_cast<size_t>(w), ' ');
            }
            if (sh) {
                // Shift+Return opens an indented line above the logical line's first row and puts
                // the caret at its indent.
                FStore->ReplaceRows(h, 0, indent + "\r\n");
                SetCaretByOffset(h, static_cast<int>(indent.size()));
            } else {
                // The caret ends after the split point (clamped to the row's end), the two bytes
                // of CR LF, and the indent.
                int off = OffsetFromRow(h, FRow, std::min(RowEndCol(FRow), FCol)) + 2 + static_cast<int>(indent.size());
                int len = static_cast<int>(t.size());
                std::string ins = "\r\n" + indent;
                if (b > len) {
                    // a caret right of the row's end splits at the end
                    FStore->ReplaceRows(FRow, 1, len, 0, ins);
                } else {
                    FStore->ReplaceRows(FRow, 1, b, 0, ins);
                }
                SetCaretByOffset(h, off);
            }
        }
    }
}

// ---- word positions --------------------------------------------------------------------------------

bool TEditor::GetTokenJumpPos(int& ARow, int& ACol, int Direction) {
    const int n = RowCount();
    if (ARow < 0 || ARow >= n) return false;
    const int oldRow = ARow, oldCol = ACol;
    TFountain* f = ActiveFountain();
    if (!f) return false;
    const bool endStop = FCaret->TokenEndStop;
    auto tokens = [&](int r, auto&& visit) {
        // Tabs are expanded before parsing, so token positions are columns.
        std::string text = ExpandTabs(RowText(r));
        TRowAttributeData data;
        GetRowAttributeData(r, data);
        auto p = f->CreateParser();
        p->NewData(text, data);
        while (p->NextToken() != toEof)
            if (!visit(p->SourcePos(), p->TokenLength(), p->Token())) break;
        return static_cast<int>(text.size());
    };
    if (Direction < 0) {
        if (ACol == 0) {
            if (ARow == 0) return false;
            --ARow;
            ACol = RowEndCol(ARow);
            // Going back from column 0 stops at the end of the row above when that row ends in a
            // line break. A wrapped row is searched from its end instead.
            if (RowAttribute(ARow) == raLineBreak) return true;
        }
        const int col = ACol;
        int r = -1;
        bool done = false;
        tokens(ARow, [&](int st, int len, uint8_t kind) {
            // Without TokenEndStop, symbol tokens are skipped and the caret goes to the last token
            // start before the caret column.
            if (!endStop) {
                if (kind == toSymbol) return true;
                if (st >= col) {
                    if (r >= 0 && r < col) ACol = r;
                    done = true;
                    return false;
                }
                r = st;
            } else {
                // With TokenEndStop, a caret inside or at the end of a token goes to its start;
                // otherwise it goes to the last token end before the caret.
                if (st < col && col <= st + len) {
                    ACol = st;
                    done = true;
                    return false;
                }
                if (st >= col) {
                    if (r >= 0 && r < col) ACol = r;
                    done = true;
                    return false;
                }
                r = st + len;
            }
            return true;
        });
        if (!done) {
            // With nothing found in the row, the caret goes to the last position recorded, to
            // column 0 on the first row, or else to the end of the row above.
            if (r >= 0 && r < col)
                ACol = r;
            else if (ARow == 0)
                ACol = 0;
            else {
                --ARow;
                ACol = RowEndCol(ARow);
            }
        }
    } else {
        bool fromStart = false;
        // At or past the row's end, the search goes on at the start of the next row unless this
        // row ends the text or is the last. fromStart then lets a token at column 0 count.
        if (ACol >= RowEndCol(ARow) && RowAttribute(ARow) != raEndOfText && ARow < n - 1) {
            ++ARow;
            ACol = 0;
            fromStart = true;
        }
        const int col = ACol;
        bool found = false;
        int width = tokens(ARow, [&](int st, int len, uint8_t kind) {
            if (!endStop) {
                if (kind != toSymbol && (st > col || (fromStart && st >= col))) {
                    ACol = st;
                    found = true;
                    return false;
                }
            } else {
                if (st + len > col) {
                    ACol = st + len;
                    found = true;
                    return false;
                }
            }
            return true;
        });
        if (!found) {
            // With no stop left in the row, a wrapped row continues at the next row's start;
            // otherwise the caret goes to the row's expanded width.
            if (RowAttribute(ARow) == raWrapped && ARow < n - 1) {
                ++ARow;
                ACol = 0;
            } else {
                ACol = width;
            }
        }
    }
    // A position that did not change returns false, and CaretKey then leaves the caret where it
    // is.
    return ARow != oldRow || ACol != oldCol;
}

// ---- the input method ------------------------------------------------------------------------------

void TEditor::ImeCommit(std::string_view S) {
    if (FReadOnly || S.empty()) return;
    if (FImeUpdatePending) UpdateImeWindow();
    // the characters of the result that follow as messages are not typed again
    ImeSkipCount = static_cast<int>(S.size());
    // none follow when the insertion fails: the next typed ones are not skipped
    auto fail = ScopeFail([this] { ImeSkipCount = 0; });
    // If InsertText throws, the scope guard resets ImeSkipCount so later typed characters are not
    // dropped.
    InsertText(S);
}

void TEditor::inputMethodEvent(QInputMethodEvent* E) {
    app::Guard([&] {
        const QString commit = E->commitString();
        if (!commit.isEmpty()) {
            cp932::TLoss lost;
            const std::string bytes = TextFromQt(commit, &lost);
            // Read before the commit, so the report follows the read-only state at the time the
            // text was typed.
            const bool typed = !FReadOnly;
            QPointer<TEditor> self(this);
            ImeCommit(bytes);
            if (self && typed) ReportSubstitution("入力したテキスト", lost);
            // Each committed character is sent as WM_IME_CHAR for handlers hooked on messages. The
            // text itself was already inserted, and ImeSkipCount cancels the insertion these would
            // cause.
            for (size_t i = 0; i < bytes.size() && self;) {
                auto c = static_cast<uint8_t>(bytes[i]);
                uint16_t code = c;
                if (cp932::CharLen(bytes, i) == 2) {
                    code = static_cast<uint16_t>(c << 8 | static_cast<uint8_t>(bytes[i + 1]));
                    i += 2;
                } else {
                    ++i;
                }
                Perform(winmsg::WM_IME_CHAR, code, 1);
            }
            if (!self) return;
        }
        const QString pre = E->preeditString();
        if (pre != FPreedit) {
            const bool wasEmpty = FPreedit.isEmpty();
            FPreedit = pre;
            // The pre-edit cursor defaults to the end of the composition, and a Cursor attribute
            // moves it.
            FPreeditCursor = static_cast<int>(pre.size());
            for (const auto& a : E->attributes())
                if (a.type == QInputMethodEvent::Cursor) FPreeditCursor = a.start;
            // The composition is drawn on the caret row, so that row is repainted.
            InvalidateRows(FRow, FRow);
            // the caret hides while a composition is shown in its place
            if (wasEmpty && !FPreedit.isEmpty())
                CaretBeginUpdate();
            else if (!wasEmpty && FPreedit.isEmpty())
                CaretEndUpdate();
        }
    });
    E->accept();
}

QVariant TEditor::inputMethodQuery(Qt::InputMethodQuery Query) const {
    switch (Query) {
        case Qt::ImEnabled: return !FReadOnly;
        case Qt::ImCursorRectangle: {
            TRect r = CaretRect();
            // The rectangle is at least one pixel wide and one font height tall. It is shifted by
            // the viewport's position because the query expects widget coordinates.
            QRect q(r.Left, r.Top, std::max(1, r.Right - r.Left), std::max(FFontHeight, r.Bottom - r.Top));
            return q.translated(viewport()->pos());
        }
        case Qt::ImFont: return font();
        // With no surrounding text and a cursor position of 0, the input method gets no context
        // from the document.
        case Qt::ImCursorPosition: return 0;
        case Qt::ImSurroundingText: return QString();
        case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
        default: return QAbstractScrollArea::inputMethodQuery(Query);
    }
}
