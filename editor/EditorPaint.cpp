// Painting of the editor: font metrics and the column grid, the paint cycle of
// a clip rectangle, rows token by token in the fountain's colours, selected
// parts, the end-of-row marks, the caret-row underline, the pre-edit text, and
// the margins (image bar, leftbar with row numbers, ruler and corner).
//
// Every glyph sits on the grid: a byte is one column and a double-byte
// character two, whatever the font's own advances, so each character is placed
// at its column's x.
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

#include "AppException.h"
#include "CP932.h"
#include "CP932Text.h"
#include "CP932Qt.h"
#include "Editor.h"
#include "Fountain.h"
#include "PainterState.h"

namespace {
// Upper bound on the columns drawn in one row. A longer row is cut there and gets the hide mark,
// and the ruler stops numbering at the same count, written there as a literal.
constexpr int kMaxPaintCols = 8192;

// Turns the four style flags of a QFont into a TFontStyles set. Paints use it as the style of
// tokens whose fountain colour has an empty style, and compare it with token styles to skip tokens
// that would look the same.
TFontStyles StylesOf(const QFont& f) {
    TFontStyles s;
    if (f.bold()) s = s | fsBold;
    if (f.italic()) s = s | fsItalic;
    if (f.underline()) s = s | fsUnderline;
    if (f.strikeOut()) s = s | fsStrikeOut;
    return s;
}


// Width of the primary screen, at least 640, or 1920 when there is no screen. The ruler pictures
// are made this wide so that one picture covers any viewport on that screen.
int ScreenWidth() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return std::max(640, s->geometry().width());
    return 1920;
}
// Height of the primary screen, at least 480, or 1080 when there is no screen. It sizes the left
// bar's edge picture, which is tiled down the rows.
int ScreenHeightPx() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return std::max(480, s->geometry().height());
    return 1080;
}
}  // namespace

// Raw fonts of the editor's font, per bold and italic.
struct TEditor::TFontCache {
    // Copy of the editor's font, taken by FontMetrics when the cache is made.
    QFont Base;
    // Indexed by bold as bit 1 and italic as bit 2, so bold italic is slot 3.
    QRawFont Raw[4];
    // Marks a slot as built. A built QRawFont may still be invalid; TextOutCols then draws every
    // character through its fallback.
    bool Made[4] = {false, false, false, false};
    // Builds a slot on first use. Underline and strike-out are cleared because TextOutCols draws
    // the dotted underline itself and sets strike-out on the glyph run.
    const QRawFont& Get(bool bold, bool italic) {
        int i = (bold ? 1 : 0) | (italic ? 2 : 0);
        if (!Made[i]) {
            QFont f = Base;
            f.setBold(bold);
            f.setItalic(italic);
            f.setUnderline(false);
            f.setStrikeOut(false);
            Raw[i] = QRawFont::fromFont(f);
            Made[i] = true;
        }
        return Raw[i];
    }
};

// ---- metrics ----------------------------------------------------------------------------------

void TEditor::FontMetrics() {
    // Row height takes in the font's leading when it is positive.
    QFontMetrics fm(font());
    FFontHeight = fm.height() + std::max(0, fm.leading());
    FFontAscent = fm.ascent();
    // A column is the advance of '0' plus the margin's character spacing, with the advance at
    // least 1. For example, an 8 px '0' with a spacing of 1 gives 9 px columns.
    FColWidth = FMargin->Character() + std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    // A fresh cache drops the raw fonts built for the previous font, so no glyphs of an older font
    // are reused.
    FFontCache = std::make_shared<TFontCache>();
    FFontCache->Base = font();
    // whether an italic style is in use is looked up when the text is next
    // painted: an editor whose font and options are set several times before
    // it is first seen walks its fountain's styles once
    FItalicDue = true;
    if (FRuler->Visible()) FRulerHeight = CalcRulerHeight();
    else FRulerHeight = 0;
    // The digit count is worked out first because CalcLeftbarWidth multiplies it by the column
    // width.
    if (FLeftbar->Visible()) {
        CalcLeftbarColumn();
        CalcLeftbarWidth();
    } else {
        FLeftbarWidth = 0;
    }
    FImagebarWidth = CalcImagebarWidth();
    // Whole rows that fit below the text top, at least 1. For example, a 400 px viewport, a text
    // top of 11 and 18 px rows give 389 / 18 = 21.
    FVisibleRows = std::max(1, (viewport()->height() - GetTextTop()) / std::max(1, GetRowHeight()));
    CalcVisibleCols();
}

void TEditor::CalcVisibleCols() {
    // Half a column is taken off first, so a column counts only when half a column of room is left
    // after it. With 800 px, a text left of 44 and 9 px columns, (756 - 4) / 9 = 83, where 756 / 9
    // would give 84.
    FVisibleCols = std::max(1, (viewport()->width() - GetTextLeft() - FColWidth / 2) / std::max(1, FColWidth));
}

int TEditor::GetTextLeft() const {
    // The visibility checks keep the width of a hidden bar out of the text's x.
    return FMargin->Left() + (FImagebar->Visible() ? FImagebarWidth : 0) + (FLeftbar->Visible() ? FLeftbarWidth : 0);
}

int TEditor::GetTextTop() const { return FMargin->Top() + (FRuler->Visible() ? FRulerHeight : 0); }

int TEditor::CalcImagebarWidth() {
    if (!FImagebar->Visible()) return 0;
    return FImagebar->DigitWidth() + FImagebar->LeftMargin() + FImagebar->MarkWidth() + FImagebar->RightMargin();
}

// Returns true only when the digit count changed, so a caller knows to recompute the width. n is
// the largest number shown: the last row's index, or its line in line mode, plus 1 when counting
// from one, plus 1 for the extra numbered row after a final line break.
bool TEditor::CalcLeftbarColumn() {
    const int old = FLeftbarDigits;
    if (FLeftbar->Visible() && FLeftbar->ShowNumber()) {
        const int rows = RowCount();
        int n = rows - 1;
        if (FLeftbar->ShowNumberMode() == nmLine) n = LineOfRow(std::max(0, n));
        if (!FLeftbar->ZeroBase()) ++n;
        // The row after a final line break is numbered too, as DrawLeftbar shows, so it needs
        // room. For example, 1234 rows counted from one with no final break give n = 1234, which
        // is 4 digits.
        if (rows > 0 && RowAttribute(rows - 1) == raLineBreak) ++n;
        int digits = 1;
        for (int v = std::max(0, n); v >= 10; v /= 10) ++digits;
        // Clamped to at least the configured column count and at most 8 digits.
        FLeftbarDigits = std::min(8, std::max(FLeftbar->Column(), digits));
        return FLeftbarDigits != old;
    }
    // Without numbers the width follows the configured column count, and false is returned
    // whatever the old count was.
    FLeftbarDigits = FLeftbar->Column();
    return false;
}

int TEditor::CalcLeftbarWidth() {
    // The 2 extra pixels hold the edge picture, which DrawLeftbar places at the cell's right edge.
    // For example, no margins, 4 digits and 9 px columns give 38.
    FLeftbarWidth = FLeftbar->Visible()
                        ? FLeftbar->LeftMargin() + FLeftbarDigits * FColWidth + FLeftbar->RightMargin() + 2
                        : 0;
    return FLeftbarWidth;
}

int TEditor::CalcRulerHeight() {
    // 11 px with an edge and 10 px without; the digits are 9 px high.
    FRulerHeight = FRuler->Visible() ? (FRuler->Edge() ? 11 : 10) : 0;
    return FRulerHeight;
}

TRect TEditor::RowRect(int ARow) const {
    // Rows above FTopRow get a y above the text top, and the rectangle runs to the viewport's
    // right edge.
    int y = GetTextTop() + (ARow - FTopRow) * GetRowHeight();
    return TRect{GetTextLeft(), y, viewport()->width(), y + GetRowHeight()};
}

// ---- invalidation -------------------------------------------------------------------------------

void TEditor::MarkDirty(const QRect& R) {
    // FDirty gathers what is owed a paint; paintEvent takes away each region it paints. Empty
    // rectangles are ignored.
    if (R.isEmpty()) return;
    FDirty += R;
    viewport()->update(R);
}

void TEditor::MarkDirtyAll() {
    FDirty = QRegion(viewport()->rect());
    viewport()->update();
}

void TEditor::InvalidateRow(int ARow) {
    // One row past the last whole visible row is allowed, since it may show in part. The height of
    // FFontHeight + 1 also covers the underline's pixel row, which lies at the row top plus
    // FFontHeight.
    if (ARow < FTopRow || ARow > FTopRow + FVisibleRows) return;
    TRect r = RowRect(ARow);
    MarkDirty(QRect(r.Left, r.Top, r.Right - r.Left, FFontHeight + 1));
}

void TEditor::InvalidateRows(int FromRow, int ToRow) {
    // From and To may come in either order and are clamped to the visible rows. The full viewport
    // width is marked, so both bars repaint too.
    int a = std::max(std::min(FromRow, ToRow), FTopRow);
    int b = std::min(std::max(FromRow, ToRow), FTopRow + FVisibleRows + 1);
    if (a > b) return;
    int y0 = GetTextTop() + (a - FTopRow) * GetRowHeight();
    // The + 1 row makes the range inclusive and the + 1 pixel covers the underline. For example,
    // FTopRow 10, rows 12 to 14, a text top of 11 and 18 px rows give y0 = 47 and y1 = 102.
    int y1 = GetTextTop() + (b - FTopRow + 1) * GetRowHeight() + 1;
    MarkDirty(QRect(0, y0, viewport()->width(), y1 - y0));
}

void TEditor::InvalidateLeftbar(int FromRow, int ToRow) {
    if (!FLeftbar->Visible()) return;
    int a = std::max(std::min(FromRow, ToRow), FTopRow);
    int b = std::min(std::max(FromRow, ToRow), FTopRow + FVisibleRows + 1);
    if (a > b) return;
    int y0 = GetTextTop() + (a - FTopRow) * GetRowHeight();
    int y1 = GetTextTop() + (b - FTopRow + 1) * GetRowHeight();
    // Only the left bar's strip, from the image bar's width, is marked.
    MarkDirty(QRect(FImagebarWidth, y0, FLeftbarWidth, y1 - y0));
}

void TEditor::ScrollMargin(int OldWidth, int NewWidth) {
    // Any change of margin width shifts the text, so the whole viewport repaints.
    if (OldWidth != NewWidth) MarkDirtyAll();
}

// ---- the underline of the caret row -------------------------------------------------------------

int TEditor::GetUnderlinePos(int ARow) {
    // The underline lies at the bottom of the row's font box. -1 means the line is not visible: on
    // or above the text top, or at or below the viewport's bottom.
    int y = GetTextTop() + (ARow - FTopRow) * GetRowHeight() + FFontHeight;
    if (y <= GetTextTop() || y >= viewport()->height()) return -1;
    return y;
}

void TEditor::DrawUnderline(int ARow) {
    int y = GetUnderlinePos(ARow);
    // This only marks the line dirty; PaintRows draws it or leaves it out, depending on the state
    // at paint time.
    if (y >= 0) MarkDirty(QRect(GetTextLeft(), y, viewport()->width() - GetTextLeft(), 1));
}

// Erasing marks the same pixels as drawing. While FUnderlineUpdateCount is above zero the paint
// leaves the line out, so the old position is cleared.
void TEditor::EraseUnderline(int ARow) { DrawUnderline(ARow); }

void TEditor::UnderlineBeginUpdate() {
    // Calls nest and must pair with UnderlineEndUpdate. Only the first begin marks the old line,
    // and nothing is marked in selection states 2 and 3, where no underline is painted.
    ++FUnderlineUpdateCount;
    if (FUnderlineUpdateCount == 1 && FMarks->Underline().Visible() && FSelState != 2 && FSelState != 3)
        EraseUnderline(FRow);
}

void TEditor::UnderlineEndUpdate() {
    // The count never goes below zero. The line is marked again only when the last end is reached.
    if (FUnderlineUpdateCount > 0) --FUnderlineUpdateCount;
    if (FUnderlineUpdateCount == 0 && FMarks->Underline().Visible() && FSelState != 2 && FSelState != 3)
        DrawUnderline(FRow);
}

// ---- the paint cycle ---------------------------------------------------------------------------

bool TEditor::viewportEvent(QEvent* E) {
    // While a drag or a left-button press is on, double clicks and wheel turns are swallowed, as
    // are presses and releases of other buttons. Returning true ends the event there. A
    // left-button release still passes, so the drag can end.
    switch (E->type()) {
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (FDragState != 0 || FLeftButtonDown) return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if ((FDragState != 0 || FLeftButtonDown) && static_cast<QMouseEvent*>(E)->button() != Qt::LeftButton)
                return true;
            break;
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(E);
}

void TEditor::paintEvent(QPaintEvent* E) {
    try {
        SyncScreen();  // what searches left waiting: painted now, or in the next paint
        // The painted region is no longer owed; what is left in FDirty is painted later.
        FDirty -= E->region();
        QPainter p(viewport());
        // Each rectangle of the region is painted on its own, with its own clip.
        for (const QRect& r : E->region()) PaintRows(p, r);
        FPaintFailed = false;
    } catch (...) {
        // No error may be shown from inside a paint: the message box would
        // paint the view again, which would fail again. The first error of a
        // run of failed paints goes to the application once the paint is
        // over; a paint that succeeds ends the run.
        FCanvas = nullptr;
        if (!FPaintFailed) {
            FPaintFailed = true;
            // The exception is captured by value and rethrown inside app::Guard on the event loop,
            // after the paint has returned.
            QMetaObject::invokeMethod(
                qApp, [e = std::current_exception()] { app::Guard([&] { std::rethrow_exception(e); }); },
                Qt::QueuedConnection);
        }
    }
}

void TEditor::PaintRows(QPainter& P, const QRect& Clip) {
    // Without a font cache FontMetrics has not run yet, and nothing is drawn, not even the
    // background.
    if (!FFontCache) return;
    // The corner, edge and left bar pictures flagged as due are made before any margin is drawn.
    MakeDueBitmaps();
    const int tl = GetTextLeft(), tt = GetTextTop();
    const int W = viewport()->width(), H = viewport()->height();
    const int rh = std::max(1, GetRowHeight());
    // The painter's state is restored when PaintRows returns, clip included.
    TPainterState kept(P);
    FCanvas = &P;
    P.setClipRect(Clip);
    // The clip is filled with the editor's background first. Row and margin drawing then only has
    // to cover what differs from it.
    P.fillRect(Clip, EditorColor(FColor, clWhite));
    // The caret is drawn last, below: while the rows are painted it only has
    // to stay put. Hiding and showing it here would mark its rectangle dirty
    // again from inside the paint and paint for ever.
    struct THold {
        int& Count;
        explicit THold(int& C) : Count(C) { ++Count; }
        ~THold() { --Count; }
    } hold(FCaretUpdateCount);
    // The corner picture covers the area left of the text and above it.
    if (Clip.intersects(QRect(0, 0, tl, tt)) && !FCornerBitmap.isNull()) P.drawImage(0, 0, FCornerBitmap);
    if (FRuler->Visible() && Clip.intersects(QRect(tl, 0, W - tl, FRulerHeight))) PaintRuler(P);
    // The rows touched by the clip. For example, a text top of 11, 18 px rows, FTopRow 5 and a
    // clip from 40 to 100 give rows 5 + 29 / 18 = 6 to 5 + 89 / 18 = 9. A clip that lies wholly
    // above the text top leaves last below first, so no rows are drawn.
    int first = FTopRow, last = FTopRow - 1;
    if (Clip.bottom() >= tt) {
        first = FTopRow + std::max(0, Clip.top() - tt) / rh;
        last = FTopRow + (Clip.bottom() - tt) / rh;
    }
    if (last >= first) {
        if (FLeftbar->Visible() && Clip.intersects(QRect(FImagebarWidth, tt, FLeftbarWidth, H - tt)))
            DrawLeftbar(P, first, last);
        if (FImagebar->Visible() && Clip.intersects(QRect(0, tt, FImagebarWidth, H - tt)))
            DrawImagebarRows(P, first, last);
        QRect textArea(tl, tt, W - tl, H - tt);
        QRect tc = Clip & textArea;
        if (!tc.isEmpty()) {
            P.setClipRect(tc);
            // x of column 0 after horizontal scrolling.
            const int x0 = tl - FLeftScroll;
            TFountain* f = ActiveFountain();
            // One parser serves all rows of this paint. Without a fountain it is null and rows are
            // drawn in plain colours.
            std::unique_ptr<TFountainParser> parser = f ? f->CreateParser() : nullptr;
            const int n = RowCount();
            // In selection states, or while a selection is cleared, each row rectangle reaches one
            // pixel lower, over the underline's pixel row.
            const bool withSel = FSelState == 2 || FSelState == 3 || FClearingSelection;
            // State 2 always paints the selection; state 3 paints it only with the hsDraw hit
            // style.
            const bool paintSel = FSelState == 2 || (FSelState == 3 && FHitStyle == hsDraw);
            for (int r = first; r <= last; ++r) {
                const int y = tt + (r - FTopRow) * rh;
                QRect rr(tl, y, W - tl, FFontHeight + (withSel ? 1 : 0));
                rr &= tc;
                if (rr.isEmpty()) continue;
                if (r < n) {
                    // the row with its tabs expanded, as far as columns can show
                    std::string_view raw = RowText(r);
                    // At most 2 * kMaxPaintCols + 16 raw bytes are expanded. The result is cut to
                    // kMaxPaintCols + 8 bytes, so a longer row still exceeds kMaxPaintCols. That
                    // tells PaintRowPart to draw the hide mark, and leaves TextOutCols the byte
                    // after a double-byte character at the cut.
                    std::string text = ExpandTabs(raw.substr(0, std::min<size_t>(raw.size(), 2 * kMaxPaintCols + 16)));
                    if (text.size() > kMaxPaintCols + 8) text.resize(kMaxPaintCols + 8);
                    if (paintSel)
                        PaintRowWithSelection(P, rr, x0, parser.get(), r, text, y);
                    else
                        PaintRow(P, rr, x0, parser.get(), r, text, y);
                } else if (r == n && FMarks->EofMark().Visible() && (n == 0 || RowAttribute(n - 1) == raLineBreak)) {
                    DrawEofMark(P, x0, y);
                }
            }
            // the input method's composition, at the caret, never stored
            if (!FPreedit.isEmpty() && FRow >= first && FRow <= last) {
                // The composition is converted to CP932 and placed on the grid from the caret's
                // column against FTopCol. It is drawn opaque with a solid underline.
                std::string pre = cp932::FromQString(FPreedit);
                int x = tl + (FCol - FTopCol) * FColWidth;
                int y = tt + (FRow - FTopRow) * rh;
                QRect pr(x, y, ::TextColumns(Metrics(), pre) * FColWidth, FFontHeight);
                TextOutCols(P, pr & tc, x, true, pre, y, EditorColor(FFontColor), EditorColor(FColor, clWhite), TFontStyles());
                P.setPen(EditorColor(FFontColor));
                P.drawLine(pr.left(), y + FFontHeight - 1, pr.right(), y + FFontHeight - 1);
                // A 2 px bar at the column of the composition's own cursor.
                int cx = x + ::TextColumns(Metrics(), cp932::FromQString(FPreedit.left(FPreeditCursor))) * FColWidth;
                P.fillRect(QRect(cx, y, 2, FFontHeight), EditorColor(FFontColor));
            }
            // the caret-row underline
            if (FMarks->Underline().Visible() && FUnderlineUpdateCount == 0 && FSelState != 2 && FSelState != 3) {
                int uy = GetUnderlinePos(FRow);
                if (uy >= 0) {
                    P.setPen(EditorColor(FMarks->Underline().Color()));
                    P.drawLine(tl, uy, W, uy);
                }
            }
        }
    }
    // The clip goes back to the whole paint rectangle, so the caret is not cut by the text area's
    // clip.
    P.setClipRect(Clip);
    if (FCaretShown && FCaretBlinkOn && hasFocus() && Clip.intersects(FCaretPaintRect)) {
        // The caret inverts the pixels under it through difference composition with white. It is
        // drawn only when it is shown, in the blink's on phase, and while the editor has focus.
        P.setCompositionMode(QPainter::CompositionMode_Difference);
        P.fillRect(FCaretPaintRect, Qt::white);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    FCanvas = nullptr;
}

void TEditor::PaintRow(QPainter& P, const QRect& R, int X0, TFountainParser* Parser, int ARow, const std::string& Text,
                       int Y) {
    PaintRowPart(P, R, X0, Parser, ARow, Text, Y, false);
}

void TEditor::PaintRowSelected(QPainter& P, const QRect& R, int X0, TFountainParser* Parser, int ARow,
                               const std::string& Text, int Y) {
    PaintRowPart(P, R, X0, Parser, ARow, Text, Y, true);
}

QRect TEditor::SelectionRowRect(int ARow, int X0) const {
    // Used for box selection. The x range comes from FSelDraw's columns, and a start or end column
    // whose code is '5' moves one column right. Only left and width carry meaning. For example, X0
    // 40, columns 3 to 7 and 9 px columns give x 67 and width 36.
    std::string codes = ColumnCodes(RowText(ARow));
    auto code = [&](int c) { return (c >= 0 && c < static_cast<int>(codes.size())) ? codes[static_cast<size_t>(c)] : '0'; };
    int sc = FSelDraw.StartCol, ec = FSelDraw.EndCol;
    if (code(sc) == '5') ++sc;
    if (code(ec) == '5') ++ec;
    const int tl = GetTextLeft();
    int x1 = std::max(tl, X0 + sc * FColWidth), x2 = std::max(tl, X0 + ec * FColWidth);
    return QRect(x1, 0, std::max(0, x2 - x1), 1);
}

void TEditor::PaintRowWithSelection(QPainter& P, const QRect& R, int X0, TFountainParser* Parser, int ARow,
                                    const std::string& Text, int Y) {
    // Rows outside the selection are painted plain.
    if (ARow < FSelDraw.StartRow || ARow > FSelDraw.EndRow) {
        PaintRow(P, R, X0, Parser, ARow, Text, Y);
        return;
    }
    const int tl = GetTextLeft();
    auto xOf = [&](int c) { return std::max(tl, X0 + c * FColWidth); };
    int sx, ex;
    const int right = viewport()->width();
    // sx and ex bound the selected x range on this row: the box range, one row's range, the first
    // row to the right edge, the last row from the text left, or a middle row in full.
    if (FSelectionMode) {
        QRect b = SelectionRowRect(ARow, X0);
        sx = b.left();
        ex = b.left() + b.width();
    } else if (FSelDraw.StartRow == FSelDraw.EndRow) {
        sx = xOf(FSelDraw.StartCol);
        ex = xOf(FSelDraw.EndCol);
    } else if (ARow == FSelDraw.StartRow) {
        sx = xOf(FSelDraw.StartCol);
        ex = right;
    } else if (ARow == FSelDraw.EndRow) {
        sx = tl;
        ex = xOf(FSelDraw.EndCol);
    } else {
        sx = tl;
        ex = right;
    }
    // R is split into a plain left part, a selected middle and a plain right part, each painted
    // with its own clip. For example, R from 40 to 799 with sx 67 and ex 103 gives 40 to 66, 67 to
    // 102 and 103 to 799.
    QRect left(R.left(), R.top(), std::max(0, std::min(sx, R.right() + 1) - R.left()), R.height());
    QRect mid(std::max(sx, R.left()), R.top(), std::max(0, std::min(ex, R.right() + 1) - std::max(sx, R.left())), R.height());
    QRect rightPart(std::max(ex, R.left()), R.top(), std::max(0, R.right() + 1 - std::max(ex, R.left())), R.height());
    if (!left.isEmpty()) PaintRow(P, left, X0, Parser, ARow, Text, Y);
    if (!mid.isEmpty()) PaintRowSelected(P, mid, X0, Parser, ARow, Text, Y);
    if (!rightPart.isEmpty()) PaintRow(P, rightPart, X0, Parser, ARow, Text, Y);
}

void TEditor::PaintRowPart(QPainter& P, const QRect& R, int X0, TFountainParser* Parser, int ARow,
                           const std::string& Text, int Y, bool Selected) {
    // FontMetrics sets FItalicDue. It is resolved here, once per change, from the editor's font
    // and the fountain's styles.
    if (FItalicDue) {
        TFountain* f = ActiveFountain();
        FItalicInUse = font().italic() || (f && f->HasItalicStyle());
        FItalicDue = false;
    }
    TRowAttributeData data;
    GetRowAttributeData(ARow, data);
    // A bracket index of -2 has the store update the row's states, and the data is then read
    // again.
    if (data.BracketIndex == -2) {
        FStore->UpdateRowStates(ARow, false);
        GetRowAttributeData(ARow, data);
    }
    const TFontStyles fontStyle = StylesOf(font());
    const QColor normalBg = EditorColor(FColor, clWhite), normalFg = EditorColor(FFontColor);
    QColor bg = normalBg, fg = normalFg;
    if (Selected) {
        // State 3 takes the hit colours, other states the selection colours. A missing background
        // falls back to the font colour and a missing text colour to the background, which inverts
        // the row.
        const TEditorColor& item = FSelState == 3 ? FView->Colors().Hit() : FView->Colors().Select();
        bg = EditorColor(item.BkColor() != clNone ? item.BkColor() : FFontColor);
        fg = EditorColor(item.Color() != clNone ? item.Color() : FColor, clWhite);
    }
    TPainterState kept(P);
    P.setClipRect(R, Qt::IntersectClip);
    // Without italics the whole part is drawn once in the base style, and only tokens that differ
    // are drawn again. With italics, glyphs may reach past their columns, so the part is only
    // filled and each token is drawn over it, opaque only when it has a background of its own.
    if (!FItalicInUse)
        TextOutCols(P, R, X0, true, Text, Y, fg, bg, fontStyle);
    else
        P.fillRect(R, bg);
    const int len = static_cast<int>(Text.size());
    const int limitX = std::min(R.right() + 1, X0 + kMaxPaintCols * FColWidth);
    // When the row's end plus 5 columns for its mark lies left of the scroll position, nothing of
    // it is visible. For example, 10 bytes at 9 px reach 135 px, which is hidden at a scroll of
    // 200.
    if ((len + 5) * FColWidth >= FLeftScroll) {
        if (len > 0 && Parser) {
            std::string feed = Text;
            int ownLen = len;
            int limit = limitX;
            // For a wrapped row the next row's text is appended, so the parser sees tokens that go
            // on past the wrap. Drawing still stops at the row's own last column.
            if (WordWrap() && RowAttribute(ARow) == raWrapped && ARow < RowCount() - 1) {
                feed += ExpandTabs(RowText(ARow + 1));
                limit = std::min(limit, X0 + ownLen * FColWidth);
            }
            Parser->NewData(feed, data);
            const int tl = GetTextLeft();
            while (Parser->NextToken() != toEof) {
                const int st = Parser->SourcePos(), tlen = Parser->TokenLength();
                // Tokens that start in the appended text end the row. cut below trims a token that
                // runs into it.
                if (st >= ownLen) break;
                const int x = X0 + st * FColWidth, w = tlen * FColWidth;
                // Tokens wholly left of the text area are skipped, and the first token at or past
                // the limit ends the loop.
                if (x + w <= tl) continue;
                if (x >= limit) break;
                TFountainColor* fc = Parser->TokenToFountainColor();
                TFontStyles style = (fc && !fc->Style().Empty()) ? fc->Style() : fontStyle;
                const int cut = std::min(tlen, ownLen - st);
                QRect tr = QRect(x, R.top(), cut * FColWidth, R.height()) & R;
                if (tr.isEmpty()) continue;
                std::string_view piece = std::string_view(Text).substr(static_cast<size_t>(st), static_cast<size_t>(cut));
                if (!Selected) {
                    TColor bk = (fc && fc->BkColor() != clNone) ? fc->BkColor() : FColor;
                    TColor tc = (fc && fc->Color() != clNone) ? fc->Color() : FFontColor;
                    if (!FItalicInUse) {
                        // A token in the base colours and style is already on screen from the
                        // first pass.
                        if (bk == FColor && tc == FFontColor && style == fontStyle) continue;
                        TextOutCols(P, tr, x, true, piece, Y, EditorColor(tc), EditorColor(bk, clWhite), style);
                    } else {
                        TextOutCols(P, tr, x, bk != FColor, piece, Y, EditorColor(tc), EditorColor(bk, clWhite), style);
                    }
                } else {
                    // In the selected part only the style can differ from the first pass, so only
                    // tokens in another style are drawn again, in the selection colours.
                    if (!FItalicInUse && style == fontStyle) continue;
                    TextOutCols(P, tr, x, !FItalicInUse, piece, Y, fg, bg, style);
                }
            }
        }
        // DoDrawLine is handed the part as a TRect with exclusive right and bottom.
        TRect ar{R.left(), R.top(), R.right() + 1, R.bottom() + 1};
        DoDrawLine(ar, X0, Y, Text, ARow, Selected);
        // the mark at the end of the row
        int endCols = std::min(len, kMaxPaintCols);
        bool cut = len > kMaxPaintCols;
        int x = X0 + endCols * FColWidth;
        if (x < R.right() + 1) {
            const int attr = RowAttribute(ARow);
            if (cut) {
                if (FMarks->HideMark().Visible()) Selected ? DrawSelectedHideMark(P, x, Y) : DrawHideMark(P, x, Y);
            } else if (attr == raEndOfText) {
                if (FMarks->EofMark().Visible()) DrawEofMark(P, x, Y);
            } else if (attr == raLineBreak) {
                if (FMarks->RetMark().Visible()) Selected ? DrawSelectedRetMark(P, x, Y) : DrawRetMark(P, x, Y);
            } else if (FMarks->WrapMark().Visible()) {
                Selected ? DrawSelectedWrapMark(P, x, Y) : DrawWrapMark(P, x, Y);
            }
        }
    }
}

void TEditor::TextOutCols(QPainter& P, const QRect& R, int X, bool Opaque, std::string_view Text, int Y,
                          const QColor& Fg, const QColor& Bg, TFontStyles Style) {
    // Each character is placed at its column's x, whatever the font's own advance. Opaque fills R
    // with Bg first.
    if (R.isEmpty()) return;
    if (Opaque) P.fillRect(R, Bg);
    size_t len = std::min(Text.size(), static_cast<size_t>(kMaxPaintCols));
    // When a double-byte character starts at the last byte kept, one more byte is kept, so its
    // second byte is not cut off.
    if (len == kMaxPaintCols && Text.size() > len && !cp932::IsSecondByteAt(Text, len - 1) &&
        cp932::CharLen(Text, len - 1) == 2)
        ++len;
    const std::string_view shown = Text.substr(0, len);
    if (!FFontCache) return;
    const QRawFont& raw = FFontCache->Get(Style.Contains(fsBold), Style.Contains(fsItalic));
    // The columns that touch R, widened by one on each side, so glyphs that overlap R in part are
    // still drawn. For example, X 40, 9 px columns and R from 100 to 199 give columns 5 to 18.
    const int firstCol = std::max(0, (R.left() - X) / FColWidth - 1);
    const int lastCol = (R.right() - X) / FColWidth + 1;
    QString chars;
    QVector<QPointF> positions;
    std::vector<std::pair<QPointF, QString>> fallback;
    const qreal baseline = Y + FFontAscent;
    for (size_t i = 0; i < len;) {
        // A byte is one column, so the byte index is also the column.
        const int col = static_cast<int>(i);
        if (col > lastCol) break;
        unsigned char c = static_cast<unsigned char>(Text[i]);
        size_t w = cp932::CharLen(shown, i);
        // Control bytes below 0x20, and 0x7F, are stepped over but never drawn.
        if (col + static_cast<int>(w) - 1 >= firstCol && c >= 0x20 && c != 0x7F) {
            std::u16string u = cp932::ToUtf16(Text.substr(i, w));
            if (!u.empty()) {
                QChar ch(u[0]);
                QPointF pos(X + col * FColWidth, baseline);
                // Characters the raw font has go into one glyph run at their grid positions. The
                // rest are drawn one by one through drawText with the editor's font.
                if (raw.isValid() && raw.supportsCharacter(ch)) {
                    chars.append(ch);
                    positions.append(pos);
                } else {
                    fallback.emplace_back(pos, QString(ch));
                }
            }
        }
        i += w;
    }
    P.setPen(Fg);
    if (!chars.isEmpty()) {
        QList<quint32> glyphs = raw.glyphIndexesForString(chars);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        if (Style.Contains(fsStrikeOut)) run.setStrikeOut(true);
        P.drawGlyphRun(QPointF(0, 0), run);
    }
    if (!fallback.empty()) {
        QFont f = font();
        f.setBold(Style.Contains(fsBold));
        f.setItalic(Style.Contains(fsItalic));
        f.setUnderline(false);
        P.setFont(f);
        for (const auto& fb : fallback) P.drawText(fb.first, fb.second);
    }
    if (Style.Contains(fsUnderline)) {
        // a dotted line in the text colour over the background
        int x1 = std::max(X, R.left()), x2 = std::min(X + static_cast<int>(len) * FColWidth, R.right() + 1);
        int y = Y + FFontHeight - 1;
        if (x2 > x1) {
            P.fillRect(QRect(x1, y, x2 - x1, 1), Bg);
            for (int x = x1; x < x2; x += 2) P.fillRect(QRect(x, y, 1, 1), Fg);
        }
    }
}

// ---- marks ------------------------------------------------------------------------------------------

void TEditor::DrawEofMark(QPainter& P, int X, int Y) {
    const int tl = GetTextLeft(), tt = GetTextTop();
    // The five characters of "[EOF]" get a six-column box, clipped to the text area and drawn
    // without underline.
    QRect r = QRect(X, Y, 6 * FColWidth, FFontHeight) & QRect(tl, tt, viewport()->width() - tl, viewport()->height() - tt);
    TPainterState kept(P);
    P.setClipRect(r, Qt::IntersectClip);
    TextOutCols(P, r, X, true, "[EOF]", Y, EditorColor(FMarks->EofMark().Color()), EditorColor(FColor, clWhite),
                StylesOf(font()) - TFontStyles(fsUnderline));
}

namespace {
void RetShape(QPainter& P, int X, int Y, int F, int W) {
    // A downward arrow centred in the column: a vertical stroke and two arms at its foot. h is an
    // eighth of the row, at least 1, and the arms are at least 3. For example, F 16 and W 9 give a
    // stroke from Y + 4 to Y + 12 at X + 4, with arms up to Y + 9.
    int h = std::max(1, F / 8), a = std::max(h, 3), c = X + W / 2;
    P.drawLine(c, Y + 2 * h, c, Y + F - 2 * h);
    P.drawLine(c, Y + F - 2 * h, c + a, Y + F - 2 * h - a);
    P.drawLine(c, Y + F - 2 * h, c - a, Y + F - 2 * h - a);
}
void WrapShape(QPainter& P, int X, int Y, int F, int W) {
    // A chevron opening to the right, with its point a pixels in from the column's right edge and
    // its arms at that edge. a is three fifths of the column, at least 2; a 9 px column gives 5.
    int m = Y + F / 2, a = std::max(2, 3 * W / 5);
    P.drawLine(X + W, m - a, X + W - a, m);
    P.drawLine(X + W - a, m, X + W + 1, m + a + 1);
}
void HideShape(QPainter& P, int X, int Y, int F, int W) {
    // The mirror of the wrap mark: a chevron whose point sits on the column's right edge.
    int m = Y + F / 2, a = std::max(2, 3 * W / 5);
    P.drawLine(X + W - a, m - a, X + W, m);
    P.drawLine(X + W, m, X + W - a - 1, m + a + 1);
}
}  // namespace

void TEditor::DrawRetMark(QPainter& P, int X, int Y) {
    if (X < GetTextLeft()) return;
    P.setPen(QPen(EditorColor(FMarks->RetMark().Color()), 1));
    RetShape(P, X, Y, FFontHeight, FColWidth);
}

void TEditor::DrawSelectedRetMark(QPainter& P, int X, int Y) {
    if (X < GetTextLeft()) return;
    // The selected marks use the selection's text colour, falling back to the editor's background.
    const TEditorColor& item = FSelState == 3 ? FView->Colors().Hit() : FView->Colors().Select();
    P.setPen(QPen(EditorColor(item.Color() != clNone ? item.Color() : FColor, clWhite), 1));
    RetShape(P, X, Y, FFontHeight, FColWidth);
}

void TEditor::DrawWrapMark(QPainter& P, int X, int Y) {
    P.setPen(QPen(EditorColor(FMarks->WrapMark().Color()), 1));
    WrapShape(P, X, Y, FFontHeight, FColWidth);
}

void TEditor::DrawSelectedWrapMark(QPainter& P, int X, int Y) {
    const TEditorColor& item = FSelState == 3 ? FView->Colors().Hit() : FView->Colors().Select();
    P.setPen(QPen(EditorColor(item.Color() != clNone ? item.Color() : FColor, clWhite), 1));
    WrapShape(P, X, Y, FFontHeight, FColWidth);
}

void TEditor::DrawHideMark(QPainter& P, int X, int Y) {
    P.setPen(QPen(EditorColor(FMarks->HideMark().Color()), 1));
    HideShape(P, X, Y, FFontHeight, FColWidth);
}

void TEditor::DrawSelectedHideMark(QPainter& P, int X, int Y) {
    const TEditorColor& item = FSelState == 3 ? FView->Colors().Hit() : FView->Colors().Select();
    P.setPen(QPen(EditorColor(item.Color() != clNone ? item.Color() : FColor, clWhite), 1));
    HideShape(P, X, Y, FFontHeight, FColWidth);
}

// ---- the leftbar and the image bar ---------------------------------------------------------------------

void TEditor::DrawLeftbar(QPainter& P, int FromRow, int ToRow) {
    const int tt = GetTextTop(), rh = GetRowHeight();
    const int x0 = FImagebarWidth;
    // The last 2 px of the bar belong to the edge picture.
    const int cellW = FLeftbarWidth - 2;
    const QColor bk = EditorColor(FLeftbar->BkColor(), clSilver), fg = EditorColor(FLeftbar->Color());
    const int n = RowCount();
    const bool endsInBreak = n > 0 && RowAttribute(n - 1) == raLineBreak;
    TPainterState kept(P);
    for (int r = FromRow; r <= ToRow; ++r) {
        const int y = tt + (r - FTopRow) * rh;
        QRect cell(x0, y, cellW, rh);
        P.fillRect(cell, bk);
        if (!FLeftbar->ShowNumber()) continue;
        long num = -1;
        if (FLeftbar->ShowNumberMode() == nmRow) {
            // In row mode each existing row is numbered, as are row 0 and the row after a final
            // line break.
            if (r < n || r == 0 || (r == n && endsInBreak)) num = r;
        } else {
            // In line mode only a line's first row is numbered: row 0, a row whose previous row is
            // not wrapped, or the row after the end.
            bool lineStart = r == 0 || (r < n && RowAttribute(r - 1) != raWrapped) || (r == n && (n == 0 || endsInBreak));
            if (r <= n && lineStart) num = LineOfRow(r);
        }
        if (num < 0) continue;
        if (!FLeftbar->ZeroBase()) ++num;
        std::string s = std::to_string(num);
        // Padded on the left to the digit count with '0' or ' '. For example, 4 digits and row 6
        // counted from one give "   7".
        if (static_cast<int>(s.size()) < FLeftbarDigits)
            s.insert(0, static_cast<size_t>(FLeftbarDigits - static_cast<int>(s.size())), FLeftbar->ZeroLead() ? '0' : ' ');
        TextOutCols(P, cell, x0 + FLeftbar->LeftMargin(), true, s, y, fg, bk, TFontStyles());
    }
    // The edge picture is tiled down the painted rows at the bar's right edge.
    if (!FLeftbarEdgeBitmap.isNull()) {
        int y0 = tt + (FromRow - FTopRow) * rh;
        int y1 = tt + (ToRow - FTopRow + 1) * rh;
        for (int y = y0; y < y1; y += FLeftbarEdgeBitmap.height())
            P.drawImage(x0 + FLeftbarWidth - 2, y, FLeftbarEdgeBitmap);
    }
}

void TEditor::DrawImagebarRows(QPainter& P, int FromRow, int ToRow) {
    const int tt = GetTextTop(), rh = GetRowHeight();
    // The image bar takes the left bar's colour when that bar is visible and has one, otherwise
    // the editor's background.
    QColor bk = (FLeftbar->Visible() && FLeftbar->BkColor() != clNone) ? EditorColor(FLeftbar->BkColor())
                                                                       : EditorColor(FColor, clWhite);
    const int n = RowCount();
    for (int r = FromRow; r <= ToRow; ++r) {
        const int y = tt + (r - FTopRow) * rh;
        P.fillRect(QRect(0, y, FImagebarWidth, rh), bk);
        if (r >= n) continue;
        // Bits 0 to 9 select digit images and bits 10 to 15 select mark images. Only the lowest
        // set bit of each group is drawn. For example, bits 3 and 14 draw digit image 3 and mark
        // image 4.
        uint16_t m = FStore->RowMarks(r);
        if (!m) continue;
        for (int d = 0; d < 10; ++d)
            if (m & (1u << d)) {
                // A custom list too short for the image gives way to the default list.
                const TImageList& list = (FImageDigits && d < FImageDigits->Count()) ? *FImageDigits : DefaultDigitImages();
                if (d < list.Count()) P.drawImage(FImagebar->LeftMargin(), y + 2, list.Images[static_cast<size_t>(d)]);
                break;
            }
        for (int k = 10; k < 16; ++k)
            if (m & (1u << k)) {
                int i = k - 10;
                const TImageList& list = (FImageMarks && i < FImageMarks->Count()) ? *FImageMarks : DefaultMarkImages();
                if (i < list.Count())
                    P.drawImage(FImagebar->LeftMargin() + FImagebar->DigitWidth(), y + 2, list.Images[static_cast<size_t>(i)]);
                break;
            }
    }
}

// ---- margin bitmaps ------------------------------------------------------------------------------------

namespace {

// Margin pictures that editors of the same look share: each is made once and
// then only read (a QImage shares its pixels), so a new editor, and every
// paint of a ruler, takes them as they are. A few looks are kept, the oldest
// made again when a new one comes.
template <size_t N, class Value>
class TSharedPictures {
public:
    using Key = std::array<int64_t, N>;
    // Looks the key up linearly and builds the value only on a miss. Up to kKept values are kept,
    // after which slots are reused in turn. A returned reference lasts only until a later miss, so
    // callers copy the value at once.
    template <class Make>
    const Value& Get(const Key& K, Make&& MakeValue) {
        for (const auto& item : FItems)
            if (item.first == K) return item.second;
        Value v = MakeValue();
        if (FItems.size() < kKept) {
            FItems.emplace_back(K, std::move(v));
            return FItems.back().second;
        }
        auto& slot = FItems[FNext];
        FNext = (FNext + 1) % kKept;
        slot = {K, std::move(v)};
        return slot.second;
    }

private:
    static constexpr size_t kKept = 4;
    std::vector<std::pair<Key, Value>> FItems;
    size_t FNext = 0;
};

// The colour as a key part, alpha included.
int64_t Rgb(const QColor& C) { return static_cast<int64_t>(C.rgba()); }

using TImagePair = std::pair<QImage, QImage>;

}  // namespace

void TEditor::CreateMarginBitmaps() {
    // A digit cell is 5 by 9 pixels, matching the pattern's 5 px pitch and height. The edge
    // pictures are only flagged as due here.
    FDigitHeight = 9;
    FDigitWidth = 5;
    CreatePatternBitmap();
    DrawEdgeBitmap();
    FMarginBitmapsMade = true;
}

void TEditor::FreeMarginBitmaps() {
    // Only this editor's copies are dropped; the shared caches keep theirs.
    FLeftbarEdgeBitmap = FCornerBitmap = FRulerGaugeBitmap = FRulerTextBitmap = FRulerMarkBitmap = FRulerEdgeBitmap =
        FRulerDigitPattern = FRulerDigitBitmap = FRulerMarkDigitBitmap = QImage();
    FMarginBitmapsMade = false;
}

void TEditor::CreatePatternBitmap() {
    // Built once per process. Each of the ten 4 by 7 shapes sits at x 5 * d below one blank row,
    // white where the shape has '#'; 50 of the 56 columns are used.
    static const QImage pattern = [] {
        QImage p(56, 9, QImage::Format_Grayscale8);
        p.fill(0);
        for (int d = 0; d < 10; ++d)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 4; ++x)
                    if (EditorDigitShapes[d][y][x] == '#') p.setPixel(5 * d + x, 1 + y, qRgb(255, 255, 255));
        return p;
    }();
    FRulerDigitPattern = pattern;
}

void TEditor::CreateRulerDigitBitmaps() {
    // Two colourings of the pattern: the digits in the ruler colour on its background, and the
    // same shapes inverted, background on the mark colour. Editors with the same colours and
    // pattern share them.
    const QColor fg = EditorColor(FRuler->Color()), bk = EditorColor(FRuler->BkColor(), clSilver);
    const QColor mark = EditorColor(FRuler->MarkColor() != clNone ? FRuler->MarkColor() : FFontColor);
    static TSharedPictures<4, TImagePair> shared;
    const QImage pattern = FRulerDigitPattern;
    const TImagePair& digits =
        shared.Get({Rgb(fg), Rgb(bk), Rgb(mark), pattern.cacheKey()}, [&] {
            TImagePair d{QImage(pattern.size(), QImage::Format_RGB32), QImage(pattern.size(), QImage::Format_RGB32)};
            for (int y = 0; y < pattern.height(); ++y)
                for (int x = 0; x < pattern.width(); ++x) {
                    bool on = qGray(pattern.pixel(x, y)) > 127;
                    d.first.setPixelColor(x, y, on ? fg : bk);
                    d.second.setPixelColor(x, y, on ? bk : mark);
                }
            return d;
        });
    FRulerDigitBitmap = digits.first;
    FRulerMarkDigitBitmap = digits.second;
}

void TEditor::DrawEdgeBitmap() {
    // Only flagged; MakeDueBitmaps makes it before the next margin drawing.
    FEdgeBitmapDue = true;
    FCornerBitmapDue = true;  // the corner shows the ruler's edge
}

void TEditor::MakeEdgeBitmap() {
    FEdgeBitmapDue = false;
    static TSharedPictures<1, QImage> shared;
    const int w = ScreenWidth();
    FRulerEdgeBitmap = shared.Get({w}, [w] {
        // One white row over one grey row, screen wide, shared per width.
        QImage edge(w, 2, QImage::Format_RGB32);
        QPainter p(&edge);
        p.fillRect(0, 0, w, 1, Qt::white);
        p.fillRect(0, 1, w, 1, QColor(0x80, 0x80, 0x80));
        return edge;
    });
}

int TEditor::GetRulerGaugeWidth() {
    // A whole number of periods, two more than the screen holds, so a start anywhere within one
    // period still leaves a screen's width. For example, 10 columns at 9 px give p = 90 and, on a
    // 1920 px screen, 23 * 90 = 2070.
    int p = std::max(1, FRuler->GaugeRange() * FColWidth);
    return p * (ScreenWidth() / p + 2);
}

void TEditor::DrawRulerBitmap() {
    MakeDueBitmaps();
    // A hidden ruler still gets the height it would have when shown.
    const int rh = std::max(1, CalcRulerHeight() ? FRulerHeight : (FRuler->Edge() ? 11 : 10));
    const int gr = FRuler->GaugeRange();
    const int p = std::max(1, gr * FColWidth);
    FRulerGaugeBitmap = QImage(GetRulerGaugeWidth(), rh, QImage::Format_RGB32);
    FRulerGaugeBitmap.fill(EditorColor(FRuler->BkColor(), clSilver));
    QPainter g(&FRulerGaugeBitmap);
    const QColor fg = EditorColor(FRuler->Color());
    // One tick per column: the first of each period reaches the top, the middle one starts at y 3
    // and the others at y 6. For example, with a range of 10, column 5 is the half tick.
    for (int k = 0; k < gr; ++k) {
        int y0 = k == 0 ? 0 : (k == gr / 2 ? 3 : 6);
        g.fillRect(QRect(k * FColWidth, y0, 1, rh - 1 - y0), fg);
    }
    // The bottom is the 2 px edge or a 1 px line.
    if (FRuler->Edge())
        g.drawImage(QRect(0, rh - 2, p, 2), FRulerEdgeBitmap, QRect(0, 0, p, 2));
    else
        g.fillRect(QRect(0, rh - 1, p, 1), fg);
    // The first period is copied across the rest of the width.
    for (int x = p; x < FRulerGaugeBitmap.width(); x += p) g.drawImage(x, 0, FRulerGaugeBitmap, 0, 0, p, rh);
}

// The gauge, and the numbered and marked rulers made from it, are drawn at
// each paint of the ruler and not kept between paints.
void TEditor::ResizeRulerBitmaps() { FRulerTextBitmap = FRulerMarkBitmap = QImage(); }

void TEditor::UpdateRulerMetrics() {
    // A hidden ruler keeps no pictures; they are drawn when it is shown.
    if (!CalcRulerHeight()) {
        FRulerGaugeBitmap = FRulerTextBitmap = FRulerMarkBitmap = QImage();
        return;
    }
    CreateRulerDigitBitmaps();
    // The gauge is dropped here and drawn afresh at the ruler's next paint.
    FRulerGaugeBitmap = QImage();  // drawn at the ruler's next paint
    ResizeRulerBitmaps();
}

void TEditor::CreateRulerMarkBitmap() {
    // Needs the gauge; PaintRuler draws it just before this call.
    if (FRulerGaugeBitmap.isNull()) return;
    const int gr = FRuler->GaugeRange();
    const int p = gr * FColWidth;
    // The first number shown, rounded down to the period. For example, column 23 and a range of 10
    // give 20.
    const int f = (FTopCol / gr) * gr;
    // The numbered ruler is the gauge plus digits. The marked ruler is the mark colour with
    // inverted digits at the same places.
    FRulerTextBitmap = FRulerGaugeBitmap.copy();
    FRulerMarkBitmap = QImage(FRulerGaugeBitmap.size(), QImage::Format_RGB32);
    FRulerMarkBitmap.fill(EditorColor(FRuler->MarkColor() != clNone ? FRuler->MarkColor() : FFontColor));
    QPainter t(&FRulerTextBitmap), m(&FRulerMarkBitmap);
    const int rh = FRulerGaugeBitmap.height();
    for (int k = 0;; ++k) {
        int x = 1 + k * p;
        if (x >= FRulerTextBitmap.width()) break;
        int num = f + k * gr;
        if (num > 8192) break;
        // For example, a first number of 8190 and a range of 10 clear from (8192 - 8190) *
        // FColWidth + 1 to the right.
        if (num + gr > 8192) {
            // the last step: no ticks after column 8192, the edge line stays
            int bx = (8192 - f) * FColWidth + 1;
            t.fillRect(QRect(bx, 0, FRulerTextBitmap.width() - bx, rh - (FRuler->Edge() ? 2 : 1)),
                       EditorColor(FRuler->BkColor(), clSilver));
        }
        std::string digits = std::to_string(num);
        int dx = x;
        for (char c : digits) {
            int d = c - '0';
            // The digit 1 is 3 px wide, the others 5, each read from x 5 * d of the digit
            // pictures.
            int w = d == 1 ? 3 : FDigitWidth;
            int sx = 5 * d;
            t.drawImage(dx, 0, FRulerDigitBitmap, sx, 0, w, FDigitHeight);
            m.drawImage(dx, 0, FRulerMarkDigitBitmap, sx, 0, w, FDigitHeight);
            dx += w;
        }
    }
}

void TEditor::PaintRuler(QPainter& P) {
    // The numbered and the marked ruler depend only on the look, the column
    // width and the first number shown: editors that share those share them.
    MakeDueBitmaps();
    const int gr = FRuler->GaugeRange();
    static TSharedPictures<14, TImagePair> shared;
    // The key covers every input of the two rulers. On a miss the gauge, the numbers and the mark
    // picture are drawn, and the gauge is dropped.
    const TImagePair& rulers = shared.Get(
        {Rgb(EditorColor(FRuler->Color())), Rgb(EditorColor(FRuler->BkColor(), clSilver)),
         Rgb(EditorColor(FRuler->MarkColor() != clNone ? FRuler->MarkColor() : FFontColor)), FColWidth, gr,
         FRuler->Edge() ? 1 : 0, FRulerHeight, GetRulerGaugeWidth(), (FTopCol / std::max(1, gr)) * gr, FDigitWidth,
         FDigitHeight, FRulerDigitBitmap.cacheKey(), FRulerMarkDigitBitmap.cacheKey(), FRulerEdgeBitmap.cacheKey()},
        [this] {
            DrawRulerBitmap();
            CreateRulerMarkBitmap();
            FRulerGaugeBitmap = QImage();
            return TImagePair{FRulerTextBitmap, FRulerMarkBitmap};
        });
    FRulerTextBitmap = rulers.first;
    FRulerMarkBitmap = rulers.second;
    if (FRulerTextBitmap.isNull()) return;
    const int tl = GetTextLeft();
    // The offset into the picture of the scroll within one period. For example, a scroll of 230 px
    // at 9 px columns is column 25, which is column 5 of a 10-column period, so sx is 45.
    const int sx = ((FLeftScroll / std::max(1, FColWidth)) % gr) * FColWidth;
    const int w = viewport()->width() - tl;
    P.drawImage(QPoint(tl, 0), FRulerTextBitmap, QRect(sx, 0, w, FRulerHeight));
    // The caret's column is copied from the marked ruler, 1 px in and above the edge rows.
    if (FCol >= FTopCol && FCol <= FTopCol + FVisibleCols) {
        int cx = (FCol - FTopCol) * FColWidth + 1;
        int h = FRulerHeight - 1 - (FRuler->Edge() ? 1 : 0);
        P.drawImage(QPoint(tl + cx, 0), FRulerMarkBitmap, QRect(sx + cx, 0, FColWidth - 1, h));
    }
    // This editor's copies are dropped; the shared cache keeps the pictures for the next paint.
    ResizeRulerBitmaps();
}

void TEditor::DrawRulerMark(int ACol) {
    // Marks the column's cell dirty; the paint draws the mark at the caret's column at that time.
    // Erasing marks the same cell.
    if (!FRuler->Visible() || ACol < FTopCol || ACol > FTopCol + FVisibleCols) return;
    MarkDirty(QRect(GetTextLeft() + (ACol - FTopCol) * FColWidth + 1, 0, FColWidth - 1, FRulerHeight));
}

void TEditor::EraseRulerMark(int ACol) { DrawRulerMark(ACol); }

void TEditor::DrawLeftbarBitmap() {
    FLeftbarBitmapDue = true;
    FCornerBitmapDue = true;  // the corner shows the left bar's edge
}

void TEditor::DrawCornerBitmap() { FCornerBitmapDue = true; }

void TEditor::MakeDueBitmaps() {
    // the corner last: it is drawn from the two edges
    if (FEdgeBitmapDue) MakeEdgeBitmap();
    if (FLeftbarBitmapDue) MakeLeftbarBitmap();
    if (FCornerBitmapDue) MakeCornerBitmap();
}

void TEditor::MakeLeftbarBitmap() {
    // A 2 px wide strip, screen tall: white and grey with an edge, otherwise the bar's background
    // and text colour.
    FLeftbarBitmapDue = false;
    const int h = ScreenHeightPx();
    const bool edge = FLeftbar->Edge();
    const QColor left = edge ? QColor(Qt::white) : EditorColor(FLeftbar->BkColor(), clSilver);
    const QColor right = edge ? QColor(0x80, 0x80, 0x80) : EditorColor(FLeftbar->Color());
    static TSharedPictures<3, QImage> shared;
    FLeftbarEdgeBitmap = shared.Get({h, Rgb(left), Rgb(right)}, [&] {
        QImage bar(2, h, QImage::Format_RGB32);
        QPainter p(&bar);
        p.fillRect(0, 0, 1, h, left);
        p.fillRect(1, 0, 1, h, right);
        return bar;
    });
}

void TEditor::MakeCornerBitmap() {
    FCornerBitmapDue = false;
    const int tl = GetTextLeft(), tt = GetTextTop();
    // Without a margin on the left or at the top there is no corner.
    if (tl <= 0 || tt <= 0) {
        FCornerBitmap = QImage();
        return;
    }
    FCornerBitmap = QImage(tl, tt, QImage::Format_RGB32);
    FCornerBitmap.fill(EditorColor(FColor, clWhite));
    QPainter p(&FCornerBitmap);
    const int lw = (FImagebar->Visible() ? FImagebarWidth : 0) + (FLeftbar->Visible() ? FLeftbarWidth : 0);
    // With a left bar edge, the bar's part is filled with its background and ends in the top of
    // the edge strip.
    if (FLeftbar->Visible() && FLeftbar->Edge()) {
        p.fillRect(QRect(0, 0, lw, tt), EditorColor(FLeftbar->BkColor(), clSilver));
        if (!FLeftbarEdgeBitmap.isNull()) p.drawImage(lw - 2, 0, FLeftbarEdgeBitmap, 0, 0, 2, tt);
    }
    if (FRuler->Visible() && FRuler->Edge()) {
        // The ruler's part starts after the left bars when the left bar is visible and ends in the
        // ruler's edge rows.
        int x0 = FLeftbar->Visible() ? lw : 0;
        p.fillRect(QRect(x0, 0, tl - x0, FRulerHeight), EditorColor(FRuler->BkColor(), clSilver));
        if (!FRulerEdgeBitmap.isNull()) p.drawImage(x0, FRulerHeight - 2, FRulerEdgeBitmap, 0, 0, tl - x0, 2);
    }
}
