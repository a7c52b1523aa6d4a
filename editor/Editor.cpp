// The editor control: construction, properties, the shared store, the view
// link the store talks to, change handling and the edit-control operations.
#include "Editor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <chrono>

#include "EditorSearch.h"
#include "EditorUndo.h"
#include "Fountain.h"

// Search hands each chunk of text to the routine held here; any function of the TSearchTextProc
// signature can be assigned in its place at run time.
TSearchTextProc EditorSearchTextProc = &SearchText;

// ---- construction -------------------------------------------------------------

TEditor::TEditor(QWidget* Parent) : QAbstractScrollArea(Parent), TComponent(nullptr) {
    // Every window message goes through WindowProc, which starts out calling WndProc; because it
    // is a replaceable member, a key macro can swap in its own method while it records.
    WindowProc = [this](winmsg::TMessage& Message) { WndProc(Message); };
}

// The sub-objects are made here rather than in the constructor, because a virtual factory called
// during construction would not reach a descendant's override. The order matters: the store is
// attached before anything asks it for rows, and the metric and bitmap steps at the end need every
// sub-object to exist.
void TEditor::AfterConstruction() {
    TComponent::AfterConstruction();
    // The same size that sizeHint reports.
    resize(185, 89);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With key compression off, each key press arrives as its own event instead of being merged
    // with the next.
    setAttribute(Qt::WA_KeyCompression, false);
    // Both bars start off, matching FScrollBars = ssNone; SetScrollBars turns them on per axis.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt does not erase an opaque widget before painting it, so the paint event has to fill every
    // pixel it is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    FBreakChars = CreateBreakChars();
    // The store is shared and can outlive this editor. Attach registers this view so the store can
    // call back through the view link (DoChange, SetCaretByOffset and the rest).
    FStore = CreateEditorScreenStrings();
    FStore->Attach(this);
    FLines = CreateEditorStrings();
    FScreenUpdater = CreateEditorScreen();
    FView = CreateEditorViewInfo();
    // Every option object reports its changes to ViewChanged, which tells the senders apart by
    // their type.
    FView->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    FColor = clWhite;
    FFontColor = clBlack;
    setFont(EditorDefaultFont());
    FCaret = CreateEditorCaret();
    FCaret->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    FMarks = CreateEditorMarks();
    FMarks->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    FMargin = CreateEditorMargin();
    FMargin->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    FImagebar = CreateEditorImagebar();
    FImagebar->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    FLeftbar = CreateEditorLeftbar();
    FLeftbar->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    FRuler = CreateEditorRuler();
    FRuler->OnChange = MakeEvent<&TEditor::ViewChanged>(this);
    // Made only after the margin, left bar and ruler objects exist, since the margin bitmaps are
    // sized from them.
    CreateMarginBitmaps();
    FSpeed = CreateEditorSpeed();
    // The context menu is not built yet; PopupMenu builds it on first use.
    FPopupMenuDue = true;
    // A toggle takes half the platform's flash time, but never less than 100 ms. A flash time of
    // 1000 gives 500 ms, while a flash time of 0 or 150 gives 100.
    FCaretTimer.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    QObject::connect(&FCaretTimer, &QTimer::timeout, [this] {
        FCaretBlinkOn = !FCaretBlinkOn;
        // Each tick flips the blink phase and, while the caret is shown, marks for repainting only
        // the spot where it was last drawn.
        if (FCaretShown) MarkDirty(FCaretPaintRect.isNull() ? QRect() : FCaretPaintRect);
    });
    // An interval of 0 fires whenever the event loop has nothing else to do.
    FStateTimer.setInterval(0);
    QObject::connect(&FStateTimer, &QTimer::timeout, [this] {
        using Clock = std::chrono::steady_clock;
        // Each tick works for about 4 ms, in calls of 2048 rows. The timer stops only when the
        // store reports nothing left (or the store is gone), so a tick that runs out of time
        // resumes on the next turn of the loop.
        auto until = Clock::now() + std::chrono::milliseconds(4);
        bool more = true;
        while (more && Clock::now() < until) more = FStore && FStore->FillStateCheckpoints(2048);
        if (!more) FStateTimer.stop();
    });
    // what the window's creation does
    FontMetrics();
    UpdateScrollBars();
    DrawLeftbarBitmap();
    UpdateRulerMetrics();
    DrawCornerBitmap();
}

// FDestroying is set first so that the callbacks this teardown triggers (SetFountain,
// Notification, ViewChanged, ScheduleStateFill, PopupMenu) skip their work. The timers stop next,
// so no tick reaches members that are being freed.
TEditor::~TEditor() {
    FDestroying = true;
    FCaretTimer.stop();
    FStateTimer.stop();
    // This unhooks the fountain's notices and its free notification. With FDestroying set, it
    // returns before touching the store.
    SetFountain(nullptr);
    if (FImageDigits) FImageDigits->RemoveFreeNotification(this);
    if (FImageMarks) FImageMarks->RemoveFreeNotification(this);
    // The screen updater goes first, so DoChange skips the repaint step from here on.
    FScreenUpdater.reset();
    // Detach drops only this view; the store stays alive while other editors sharing it still hold
    // it.
    if (FStore) FStore->Detach(this);
    FStore.reset();
    FLines.reset();
    FView.reset();
    FCaret.reset();
    FMarks.reset();
    FMargin.reset();
    FImagebar.reset();
    FLeftbar.reset();
    FRuler.reset();
    FreeMarginBitmaps();
    FSpeed.reset();
    // The menu is a child widget, so the QWidget destructor frees it after this body runs.
    // Clearing its Editor pointer keeps the menu from pointing at a half-destroyed editor in the
    // meantime.
    if (FPopupMenu) FPopupMenu->Editor = nullptr;
}

// FLoading is cleared first because ScheduleStateFill refuses to start while loading. The row
// states are computed after wrapping, since wrapping decides the rows. Changes made while loading
// do not count as modifications.
void TEditor::Loaded() {
    FLoading = false;
    if (WordWrap()) FStore->WrapAll();
    FStore->InitRowStates();
    FModified = false;
    ScheduleStateFill();
}

// When a component this editor points at (the fountain or either image list) is freed, its pointer
// is dropped here. A repaint follows only if one of the pointers matched and the editor is not
// being torn down.
void TEditor::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    bool hit = false;
    // The null check keeps a null component from matching a field that is already null.
    if (AComponent && AComponent == FFountain) {
        FFountain = nullptr;
        hit = true;
    }
    if (AComponent && AComponent == FImageDigits) {
        FImageDigits = nullptr;
        hit = true;
    }
    if (AComponent && AComponent == FImageMarks) {
        FImageMarks = nullptr;
        hit = true;
    }
    if (hit && !FDestroying) MarkDirtyAll();
}

// ---- factories ------------------------------------------------------------------

TBreakChars TEditor::CreateBreakChars() { return DefaultBreakChars(); }
std::unique_ptr<TEditorCaret> TEditor::CreateEditorCaret() { return std::make_unique<TEditorCaret>(); }
std::unique_ptr<TEditorImagebar> TEditor::CreateEditorImagebar() { return std::make_unique<TEditorImagebar>(); }
std::unique_ptr<TEditorLeftbar> TEditor::CreateEditorLeftbar() { return std::make_unique<TEditorLeftbar>(); }
std::unique_ptr<TEditorMarks> TEditor::CreateEditorMarks() { return std::make_unique<TEditorMarks>(); }
std::unique_ptr<TEditorMargin> TEditor::CreateEditorMargin() { return std::make_unique<TEditorMargin>(); }
std::unique_ptr<TEditorRuler> TEditor::CreateEditorRuler() { return std::make_unique<TEditorRuler>(); }
std::unique_ptr<TEditorSpeed> TEditor::CreateEditorSpeed() { return std::make_unique<TEditorSpeed>(); }
// The getter is const, so const_cast is used to build the menu on demand. The flag is cleared
// before the factory runs, so the factory is called at most once, even if it calls back into
// PopupMenu. During teardown no menu is built.
TEditorPopupMenu* TEditor::PopupMenu() const {
    if (FPopupMenuDue && !FDestroying) {
        auto* self = const_cast<TEditor*>(this);
        self->FPopupMenuDue = false;
        self->FPopupMenu = self->CreateEditorPopupMenu();
    }
    return FPopupMenu;
}

// Clearing the flag means a menu set here, even a null one, is never replaced by the factory.
// deleteLater defers freeing the old menu to the event loop, so a call made from inside the old
// menu's own handler does not delete it under that handler.
void TEditor::SetPopupMenu(TEditorPopupMenu* Value) {
    FPopupMenuDue = false;
    if (Value == FPopupMenu) return;
    if (FPopupMenu) {
        FPopupMenu->Editor = nullptr;
        FPopupMenu->deleteLater();
    }
    FPopupMenu = Value;
    if (FPopupMenu) {
        FPopupMenu->Editor = this;
        // Passing the menu's own window flags keeps it a popup. Qt's plain setParent(parent) would
        // reset it to an ordinary child window type.
        FPopupMenu->setParent(this, FPopupMenu->windowFlags());
    }
}

TEditorPopupMenu* TEditor::CreateEditorPopupMenu() {
    auto p = MakeObject<TEditorPopupMenu>(this);
    return p.release();  // owned by the control as a child widget
}
std::unique_ptr<TEditorScreen> TEditor::CreateEditorScreen() { return std::make_unique<TEditorScreen>(this); }
// A shared_ptr, so that ShareScreenStrings can let several editors hold the same store.
std::shared_ptr<TEditorScreenStrings> TEditor::CreateEditorScreenStrings() {
    return std::shared_ptr<TEditorScreenStrings>(MakeObject<TEditorScreenStrings>());
}
std::unique_ptr<TEditorStrings> TEditor::CreateEditorStrings() { return std::make_unique<TEditorStrings>(this); }
std::unique_ptr<TEditorViewInfo> TEditor::CreateEditorViewInfo() { return MakeObject<TEditorViewInfo>(this); }

// ---- properties -------------------------------------------------------------------

void TEditor::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // bsSingle gives a sunken panel and every other style gives no frame; ResizeView then adjusts
    // to the changed frame width.
    setFrameStyle(Value == bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    ResizeView();
}

void TEditor::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    UpdateRulerMetrics();
    DrawCornerBitmap();
    MarkDirtyAll();
}

void TEditor::SetFontColor(TColor Value) {
    if (FFontColor == Value) return;
    FFontColor = Value;
    UpdateRulerMetrics();
    MarkDirtyAll();
}

// The same ViewChanged handler moves from the old fountain's notice list to the new one's.
// FreeNotification lets Notification clear FFountain if the fountain is freed first. The row
// states are then rebuilt and refilled in the background.
void TEditor::SetFountain(TFountain* Value) {
    if (FFountain == Value) return;
    auto handler = MakeEvent<&TEditor::ViewChanged>(this);
    if (FFountain) {
        FFountain->NotifyEventList().Remove(handler);
        FFountain->RemoveFreeNotification(this);
    }
    if (Value) {
        Value->NotifyEventList().Add(handler);
        Value->FreeNotification(this);
    }
    FFountain = Value;
    // Past this point the store may already be gone.
    if (FDestroying) return;
    FStore->InitRowStates();
    ScheduleStateFill();
    MarkDirtyAll();
}

// Any selection is cleared before the hit style changes.
void TEditor::SetHitStyle(TEditorHitStyle Value) {
    if (FHitStyle == Value) return;
    CleanSelection();
    FHitStyle = Value;
}

// Shared by both image list properties through the reference to the field. A repaint is needed
// only while the image bar, which draws them, is visible.
void TEditor::SetImageList(TImageList*& Field, TImageList* Value) {
    if (Field == Value) return;
    if (Field) Field->RemoveFreeNotification(this);
    Field = Value;
    if (Value) Value->FreeNotification(this);
    if (FImagebar->Visible()) MarkDirtyAll();
}

void TEditor::SetImageDigits(TImageList* Value) { SetImageList(FImageDigits, Value); }
void TEditor::SetImageMarks(TImageList* Value) { SetImageList(FImageMarks, Value); }

void TEditor::SetLines(const TStringList& Value) {
    CleanSelection();
    FStore->AssignStrings(Value);
    FStore->RefreshViews();
}

// Ignored while any drag state is set. Turning read-only on while a selection is made (state 2)
// puts back the caret's default cursor.
void TEditor::SetReadOnly(bool Value) {
    if (FDragState != 0) return;
    FReadOnly = Value;
    if (Value && FSelState == 2) viewport()->setCursor(EditorCursor(FCaret->Cursors().DefaultCursor));
}

const TSortedStringList& TEditor::ReserveWordList() { return FView->Fountain().ReserveWordList(); }

// The comparison avoids rebuilding every row state when the list has not changed.
void TEditor::SetReserveWordList(const TSortedStringList& Value) {
    if (FView->Fountain().ReserveWordList() == Value) return;
    FView->Fountain().SetReserveWordList(Value);
    FStore->InitRowStates();
    MarkDirtyAll();
}

// Each axis is always on or always off: ssBoth turns both on and ssNone both off. A bar takes room
// from the viewport, so the metrics and scroll ranges are redone.
void TEditor::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    setVerticalScrollBarPolicy((Value == ssVertical || Value == ssBoth) ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((Value == ssHorizontal || Value == ssBoth) ? Qt::ScrollBarAlwaysOn
                                                                             : Qt::ScrollBarAlwaysOff);
    FontMetrics();
    UpdateScrollBars();
}

int TEditor::UndoListMax() const { return FStore->UndoObj().UndoListMax(); }
void TEditor::SetUndoListMax(int Value) { FStore->UndoObj().SetUndoListMax(Value); }

// After taking the new view options, the view scrolls so the caret is visible, and the caret is
// placed again.
void TEditor::SetView(const TEditorViewInfo& Value) {
    FView->Assign(Value);
    ScrollCaret();
    SetCaretPosition();
}

bool TEditor::WordWrap() const { return FStore->WordWrap(); }
void TEditor::SetWordWrap(bool Value) { FStore->SetWordWrap(Value); }
TEditorWrapOption& TEditor::WrapOption() { return FStore->WrapOption(); }
void TEditor::SetWrapOption(const TEditorWrapOption& Value) { FStore->SetWrapOption(Value); }

// A font height of 16, a line margin of 2 and an underline space of 1 give rows 19 pixels high.
// ViewChanged sets the underline space to 1 only while the marks' underline is visible.
int TEditor::GetRowHeight() const { return FFontHeight + FMargin->Line() + FMargin->UnderlineSpace(); }

// The fountain set by the property wins; otherwise the view info's own fountain is used. The
// result is null only once FView has been freed.
TFountain* TEditor::ActiveFountain() {
    if (FFountain) return FFountain;
    return FView ? &FView->Fountain() : nullptr;
}

// ---- the view link ------------------------------------------------------------------

int TEditor::ScreenHeight() const {
    // 1080 is used when the widget is not on any screen.
    if (QScreen* s = screen()) return s->geometry().height();
    return 1080;
}

bool TEditor::Focused() const { return hasFocus(); }

void TEditor::Refresh() {
    FontMetrics();
    UpdateScrollBars();
    DrawCornerBitmap();
    MarkDirtyAll();
}

void TEditor::SetRedraw(bool Value) {
    FRedrawOff = !Value;
    viewport()->setUpdatesEnabled(Value);
    if (Value) MarkDirtyAll();
}

// ---- change handling -----------------------------------------------------------------

void TEditor::DoChange() {
    if (FLoading && WordWrap()) {
        FStore->WrapAll();
        FStore->InitRowStates();
    }
    // Null only during teardown, after the destructor reset it.
    if (FScreenUpdater) FScreenUpdater->Update();
    if (FLeftbar->Visible() && FLeftbar->ShowNumber()) {
        int old = FLeftbarWidth;
        if (CalcLeftbarColumn()) {
            CalcLeftbarWidth();
            DrawCornerBitmap();
            ScrollMargin(old, FLeftbarWidth);
            CalcVisibleCols();
        }
    }
    UpdateScrollBars();
    ScheduleStateFill();
    if (FStore->IsChanged()) {
        FModified = true;
        if (OnChange) OnChange(this);
    }
}

// The change record gives the first row f, the old and new row counts o and n, and st rows whose
// state changed. If the count moved by more than a screenful, the whole view is repainted. With
// equal counts only rows f to f + max(n, st) - 1 are repainted: for f = 5, n = o = 1 and st = 0,
// that is just row 5. A range reaching the end adds the end-mark row.
void TEditorScreen::Update() {
    TEditor* e = Editor;
    TEditorScreenStrings& s = e->Store();
    if (!s.IsChanged()) return;
    const int f = s.ChangeFirstRow(), o = s.ChangeOldCount(), n = s.ChangeNewCount(), st = s.ChangeStateRows();
    const int vr = e->VisibleRows();
    if (std::abs(n - o) > vr) {
        e->MarkDirtyAll();
        return;
    }
    const int rows = s.GetCount();
    int ee = f + std::max(n, st);
    if (n == o) {
        e->InvalidateRows(f, ee >= rows ? ee + 1 : ee - 1);
    } else {
        // rows that moved: from f down to the end of the text as it was or as
        // it is, whichever is lower, and no further than the bottom of the
        // view (the row after the end holds the end-of-text mark; below it
        // the view is blank before and after)
        const int textEnd = std::max(rows, rows - (n - o)) + 1;
        e->InvalidateRows(f, std::min(e->TopRow() + vr + 1, textEnd));
    }
    // In nmLine mode the numbers are repainted from the end of the changed rows onward. In other
    // modes they are repainted only when the count changed and the end of the text is within the
    // view.
    if (e->Leftbar().Visible() && e->Leftbar().ShowNumber()) {
        if (e->Leftbar().ShowNumberMode() == nmLine ||
            (n != o && rows <= e->TopRow() + vr))
            e->InvalidateLeftbar(ee, f + vr);
    }
}

// Background filling runs only for texts longer than kStateCheckpointRows. It never runs during
// loading (Loaded calls this once loading ends) or teardown, and it does not restart a timer that
// is already running.
void TEditor::ScheduleStateFill() {
    if (!FDestroying && !FLoading && !FStateTimer.isActive() &&
        FStore->GetCount() > TEditorScreenStrings::kStateCheckpointRows)
        FStateTimer.start();
}

// One handler serves all option objects, and the type of the sender decides which bitmaps are
// redone. A caret change empties the undo list and updates the caret. Any other change scrolls the
// caret into view and places it again.
void TEditor::ViewChanged(TObject* Sender) {
    if (FDestroying) return;
    ScheduleStateFill();
    if (dynamic_cast<TEditorMarks*>(Sender)) FMargin->SetUnderlineSpace(FMarks->Underline().Visible() ? 1 : 0);
    // The row states depend on the view options and the fountain, so they are rebuilt.
    if (dynamic_cast<TEditorViewInfo*>(Sender) || dynamic_cast<TFountain*>(Sender)) FStore->InitRowStates();
    FontMetrics();
    UpdateScrollBars();
    if (dynamic_cast<TEditorLeftbar*>(Sender)) {
        DrawLeftbarBitmap();
        DrawCornerBitmap();
    } else if (dynamic_cast<TEditorMargin*>(Sender) || dynamic_cast<TEditorRuler*>(Sender)) {
        UpdateRulerMetrics();
        DrawCornerBitmap();
    } else if (dynamic_cast<TEditorImagebar*>(Sender)) {
        DrawCornerBitmap();
    }
    MarkDirtyAll();
    if (dynamic_cast<TEditorCaret*>(Sender)) {
        FStore->UndoObj().Clear();
        UpdateCaret();
    } else {
        ScrollCaret();
        SetCaretPosition();
    }
}

// Does nothing for a null source or a store already shared. The editor leaves its own store (which
// is freed if no other view holds it) and joins the source's. The caret and scroll position return
// to the top left, since the old positions mean nothing in the new text.
void TEditor::ShareScreenStrings(TEditor* Source) {
    if (!Source || Source->FStore == FStore) return;
    CleanSelection();
    FStore->Detach(this);
    FStore = Source->FStore;
    FStore->Attach(this);
    FRow = FCol = FTopRow = FTopCol = 0;
    FLeftScroll = 0;
    FontMetrics();
    UpdateScrollBars();
    DrawCornerBitmap();
    MarkDirtyAll();
}

// ---- events -------------------------------------------------------------------------

void TEditor::DoCaretMoved() {
    if (OnCaretMoved) OnCaretMoved(this);
}
void TEditor::DoDrawLine(const TRect& ARect, int X, int Y, const std::string& LineStr, int Index, bool Selected) {
    if (OnDrawLine) OnDrawLine(this, LineStr, X, Y, Index, ARect, Selected);
}
void TEditor::DoSelectionChange(bool Selected) {
    if (OnSelectionChange) OnSelectionChange(this, Selected);
}
void TEditor::DoSelectionModeChange() {
    if (OnSelectionModeChange) OnSelectionModeChange(this);
}
void TEditor::DoTopColChange() {
    if (OnTopColChange) OnTopColChange(this);
}
void TEditor::DoTopRowChange() {
    if (OnTopRowChange) OnTopRowChange(this);
}

// ---- selection position and length ------------------------------------------------------

int TEditor::GetSelStart() {
    int n = RowCount();
    if (n == 0) return 0;
    int r, i;
    if (FSelState == 2 || FSelState == 3) {
        r = FSelStr.StartRow;
        i = FSelStr.StartIndex;
    } else {
        r = FRow;
        i = std::min(CaretIndex(), static_cast<int>(RowText(r).size()));
    }
    return OffsetFromRow(0, r, 0) + std::max(0, i);
}

namespace {
// The bytes of one row's part of a box (StartCol .. EndCol - 1).
std::string_view BoxPart(std::string_view Text, std::string_view Codes, int StartCol, int EndCol, int& P, int& Q) {
    // P is read as 1-based and becomes the 0-based start. Q is used as the exclusive end. Both are
    // clamped into the text, with the end never before the start, so a row that ends before the
    // box gives an empty part.
    P = TEditor::BoxStartIndex(Codes, StartCol + 1);
    Q = TEditor::BoxEndIndex(Codes, EndCol);
    int len = static_cast<int>(Text.size());
    int from = std::min(len, std::max(0, P - 1));
    int to = std::min(len, std::max(from, Q));
    return Text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}
}  // namespace

// Nonzero only for a made selection (state 2). On one row the length is EndIndex - StartIndex + 1,
// so indexes 2 to 4 give 3. In box mode each row's part counts, plus 2 for its CR LF. Otherwise a
// row adds 2 only where it ends in a real line break; a wrapped row ends in no bytes and adds
// nothing.
int TEditor::GetSelLength() {
    if (FSelState != 2) return 0;
    if (FSelStr.StartRow == FSelStr.EndRow) return FSelStr.EndIndex - FSelStr.StartIndex + 1;
    int total = 0;
    if (FSelectionMode) {
        for (int r = FSelStr.StartRow; r <= FSelStr.EndRow; ++r) {
            std::string_view t = RowText(r);
            int p, q;
            total += static_cast<int>(BoxPart(t, ColumnCodes(t), FSelDraw.StartCol, FSelDraw.EndCol, p, q).size()) + 2;
        }
        return total;
    }
    int n = RowCount();
    for (int r = FSelStr.StartRow; r <= FSelStr.EndRow; ++r) {
        int len = r < n ? static_cast<int>(RowText(r).size()) : 0;
        int brk = (r < FSelStr.EndRow && RowAttribute(r) == raLineBreak) ? 2 : 0;
        if (r == FSelStr.StartRow)
            total += std::max(0, len - FSelStr.StartIndex) + brk;
        else if (r == FSelStr.EndRow)
            total += FSelStr.EndIndex + 1;
        else
            total += len + brk;
    }
    return total;
}

// Builds the same bytes that GetSelLength counts. A box puts CR LF after every row, the last
// included, unless it covers one row only. Plain text puts CR LF only after rows ending in a real
// line break.
std::string TEditor::GetSelText() {
    std::string s;
    if (FSelState != 2) return s;
    const int n = RowCount();
    if (FSelStr.StartRow == FSelStr.EndRow && !FSelectionMode) {
        std::string_view t = RowText(FSelStr.StartRow);
        // A selection that starts past the row's last byte gives an empty string.
        int a = std::max(0, FSelStr.StartIndex), b = std::min(static_cast<int>(t.size()) - 1, FSelStr.EndIndex);
        if (b >= a) s.assign(t, static_cast<size_t>(a), static_cast<size_t>(b - a + 1));
        return s;
    }
    if (FSelectionMode) {
        bool oneRow = FSelStr.StartRow == FSelStr.EndRow;
        for (int r = FSelStr.StartRow; r <= FSelStr.EndRow; ++r) {
            std::string_view t = RowText(r);
            int p, q;
            s += BoxPart(t, ColumnCodes(t), FSelDraw.StartCol, FSelDraw.EndCol, p, q);
            if (!oneRow) s += "\r\n";
        }
        return s;
    }
    for (int r = FSelStr.StartRow; r <= FSelStr.EndRow && r < n; ++r) {
        std::string_view t = RowText(r);
        int len = static_cast<int>(t.size());
        if (r == FSelStr.StartRow) {
            int a = std::min(len, std::max(0, FSelStr.StartIndex));
            s.append(t, static_cast<size_t>(a), std::string::npos);
        } else if (r == FSelStr.EndRow) {
            int b = std::min(len, FSelStr.EndIndex + 1);
            if (b > 0) s.append(t, 0, static_cast<size_t>(b));
            break;
        } else {
            s += t;
        }
        if (RowAttribute(r) == raLineBreak) s += "\r\n";
    }
    return s;
}

// Walks the rows, giving each its bytes plus 2 for a line break or 1 for the end of text, and
// stops at the first row whose span exceeds what is left. With "abc" and a line break before "de":
// 4 falls inside the break and puts the caret at column 3 of row 0, while 5 gives row 1, column 0.
// Values below 1 go to the start, and a value past every row goes to row n.
void TEditor::SetSelStart(int Value) {
    CleanSelection();
    int n = RowCount();
    if (n == 0) return;
    if (Value < 1) {
        SetRow(0);
        SetCol(0);
        return;
    }
    int left = Value;
    for (int r = 0; r < n; ++r) {
        int a = RowAttribute(r);
        int len = static_cast<int>(RowText(r).size());
        int use = len + (a == raLineBreak ? 2 : a == raEndOfText ? 1 : 0);
        if (use > left || a == raEndOfText) {
            SetRow(r);
            int c = TextColumns(std::string_view(RowText(r)).substr(0, static_cast<size_t>(std::min(left, len))));
            SetCol(std::min(c, CappedRowEndCol(r)));
            return;
        }
        left -= use;
    }
    SetRow(n);
    SetCol(RowEndCol(FRow));
}

// Leaves box mode. An existing selection collapses to its start, which becomes the anchor. The
// same row walk as SetSelStart then places the other end. FSettingRowCol stays true while the row
// and column are set in two steps, then the caret is updated once and the selection is extended. A
// Value below 1 only collapses the selection.
void TEditor::SetSelLength(int Value) {
    int n = RowCount();
    if (n == 0) return;
    if (FSelectionMode) {
        FSelectionMode = false;
        DoSelectionModeChange();
    }
    if (Value >= 1) {
        if (FSelState == 2 || FSelState == 3) {
            TSelDrawRec d = FSelDraw;
            CleanSelection();
            SetRowCol(d.StartRow, d.StartCol);
        }
        StartSelection();
        FSettingRowCol = true;
        int r = FRow;
        // Counting from the start of the caret's row lets the walk begin at that row instead of
        // row 0.
        int left = Value + std::min(CaretIndex(), static_cast<int>(RowText(r).size()));
        bool placed = false;
        for (; r < n; ++r) {
            int a = RowAttribute(r);
            int len = static_cast<int>(RowText(r).size());
            int use = len + (a == raLineBreak ? 2 : a == raEndOfText ? 1 : 0);
            if (use > left || a == raEndOfText) {
                SetRow(r);
                int c = TextColumns(std::string_view(RowText(r)).substr(0, static_cast<size_t>(std::min(left, len))));
                SetCol(std::min(c, CappedRowEndCol(r)));
                placed = true;
                break;
            }
            left -= use;
        }
        if (!placed) {
            SetRow(n);
            SetCol(RowEndCol(FRow));
        }
        FSettingRowCol = false;
        UpdateCaret();
        ExtendSelection();
        return;
    }
    if (FSelState == 2 || FSelState == 3) {
        TSelDrawRec d = FSelDraw;
        CleanSelection();
        SetRowCol(d.StartRow, d.StartCol);
    }
}

void TEditor::SetSelectionMode(bool Value) {
    // Refused during drag state 2 and when the mode would not change.
    if (FDragState == 2 || FSelectionMode == Value) return;
    FSelectionMode = Value;
    if (FSelState == 2 || FSelState == 3) {
        if (Value) viewport()->setCursor(EditorCursor(FCaret->Cursors().DefaultCursor));
        UpdateSelection();
        MarkDirtyAll();
    }
    DoSelectionModeChange();
}

// ---- row marks and row data ------------------------------------------------------------

uint16_t TEditor::GetRowMarks(int ARow) const {
    if (ARow < 0 || ARow >= RowCount()) return 0;
    return FStore->RowMarks(ARow);
}

// The store is shared, so the image bar cell of the row is repainted in every view attached to it.
// Only this editor's image bar visibility is checked.
void TEditor::SetRowMarks(int ARow, uint16_t AMarks) {
    if (ARow < 0 || ARow >= RowCount()) return;
    if (FStore->RowMarks(ARow) == AMarks) return;
    FStore->SetRowMarks(ARow, AMarks);
    if (FImagebar->Visible()) {
        // the image bar cells of every view of the text
        for (int i = 0; i < FStore->ViewCount(); ++i)
            if (auto* v = dynamic_cast<TEditor*>(FStore->Views(i))) {
                TRect r = v->RowRect(ARow);
                v->MarkDirty(QRect(0, r.Top, v->FImagebarWidth + 12, r.Bottom - r.Top));
            }
    }
}

void TEditor::GetRowAttributeData(int ARow, TRowAttributeData& Data) const {
    // Rows outside the text report empty data marked as end of text.
    if (ARow < 0 || ARow >= RowCount()) {
        Data = TRowAttributeData();
        Data.RowAttribute = raEndOfText;
        return;
    }
    FStore->GetRowAttributeData(ARow, Data);
}

// ---- undo and redo ------------------------------------------------------------------------

bool TEditor::CanUndo() { return FStore->UndoObj().CanUndo(); }
bool TEditor::CanRedo() { return FStore->UndoObj().CanRedo(); }

// The selection is cleared first because the store places the caret by offset after undoing.
void TEditor::Undo() {
    CleanSelection();
    FStore->Undo();
}

void TEditor::Redo() {
    CleanSelection();
    FStore->Redo();
}

void TEditor::Clear() { FLines->Clear(); }

// ---- the edit-control operations -----------------------------------------------------------

void TEditor::CharIndexToRow(int Index, int& ARow, int& AIndex) const {
    int n = RowCount();
    int left = std::max(0, Index);
    for (int r = 0; r < n; ++r) {
        int a = RowAttribute(r);
        int len = static_cast<int>(RowText(r).size());
        int use = len + (a == raLineBreak ? 2 : a == raEndOfText ? 1 : 0);
        if (use > left || a == raEndOfText) {
            ARow = r;
            AIndex = left;
            return;
        }
        left -= use;
    }
    ARow = n;
    AIndex = left;
}

// With no made selection the length is 0, so both ends are the caret's offset.
TEditor::TSel TEditor::EmGetSel() {
    int s = GetSelStart();
    return {s, s + GetSelLength()};
}

// (0, -1) selects everything and a Start of -1 clears the selection. Ends given in reverse order
// are swapped.
void TEditor::EmSetSel(int Start, int End) {
    if (Start == 0 && End == -1) {
        SelectAll();
        return;
    }
    if (Start == -1) {
        CleanSelection();
        return;
    }
    int a = std::min(Start, End), b = std::max(Start, End);
    SetSelStart(a);
    SetSelLength(b - a);
}

void TEditor::EmScrollCaret() { ScrollIntoView(FRow, FCol, true); }

// Ignored in read-only mode.
void TEditor::EmSetModify(bool Flag) {
    if (!FReadOnly) FModified = Flag;
}

// -1 means the caret's row; rows outside the text give -1.
int TEditor::EmLineIndex(int ARow) {
    int r = ARow == -1 ? FRow : ARow;
    if (r >= RowCount() || r < 0) return -1;
    return OffsetFromRow(0, r, 0);
}

int TEditor::EmLineLength(int Index) {
    if (Index == -1) {
        if (FSelState == 2 || FSelState == 3)
            return static_cast<int>(RowText(FSelStr.EndRow).size()) + FSelStr.StartIndex - FSelStr.EndIndex - 1;
        return static_cast<int>(RowText(FRow).size());
    }
    int r, i;
    CharIndexToRow(Index, r, i);
    return static_cast<int>(RowText(r).size());
}

void TEditor::EmReplaceSel(std::string_view S) {
    if (!FReadOnly) SetSelTextBuf(S);
}

std::string TEditor::EmGetLine(int ARow, int Size) {
    if (ARow < 0 || ARow >= RowCount()) return std::string();
    std::string_view t = RowText(ARow);
    // A negative Size gives an empty string.
    return std::string(t.substr(0, static_cast<size_t>(std::max(0, std::min(Size, static_cast<int>(t.size()))))));
}

bool TEditor::EmCanUndo() { return !FReadOnly && CanUndo(); }

bool TEditor::EmUndo() {
    if (FReadOnly || !CanUndo()) return false;
    Undo();
    return true;
}

int TEditor::EmLineFromChar(int Index) {
    if (Index == -1) return (FSelState == 2 || FSelState == 3) ? FSelStr.StartRow : FRow;
    int r, i;
    CharIndexToRow(Index, r, i);
    return r;
}

void TEditor::EmEmptyUndoBuffer() {
    if (!FReadOnly) FStore->UndoObj().Clear();
}

// The column is capped at the row's end and measured from the view's left column. Column 5 with
// TopCol 2 and 8-pixel columns gives text left + 24. Both coordinates are cut to 16 bits.
TPoint TEditor::EmPosFromChar(int Index) {
    int r, i;
    CharIndexToRow(Index, r, i);
    std::string_view t = RowText(r);
    int c = TextColumns(std::string_view(t).substr(0, static_cast<size_t>(std::min(std::max(0, i), static_cast<int>(t.size())))));
    c = std::min(c, RowEndCol(r));
    TPoint p;
    p.X = static_cast<int16_t>(GetTextLeft() + (c - FTopCol) * FColWidth);
    p.Y = static_cast<int16_t>(GetTextTop() + (r - FTopRow) * GetRowHeight());
    return p;
}

int TEditor::EmCharFromPos(int X, int Y, int* ARow) {
    QRect cr = viewport()->rect();
    if (!cr.contains(X, Y)) return -1;
    int c, r;
    // The point is rounded to the nearest column. A column whose code is '5' moves back one column
    // before it becomes a byte index, and the row is capped at RowCount for the offset.
    PosToRowCol(X, Y, true, c, r);
    std::string codes = ColumnCodes(RowText(r));
    if (c >= 0 && c < static_cast<int>(codes.size()) && codes[static_cast<size_t>(c)] == '5') --c;
    int idx = std::min(ColToIndex(r, c), static_cast<int>(RowText(r).size()));
    if (ARow) *ARow = r;
    return OffsetFromRow(0, std::min(r, RowCount()), 0) + idx;
}

std::string TEditor::WmGetText(int BufSize) {
    // BufSize counts a terminating byte, so at most BufSize - 1 bytes come back and a BufSize of 1
    // gives nothing.
    if (BufSize <= 0) return std::string();
    std::string t = FLines->GetText();
    if (static_cast<int>(t.size()) > BufSize - 1) t.resize(static_cast<size_t>(BufSize - 1));
    return t;
}

void TEditor::WmSetText(std::string_view S) {
    if (!FReadOnly) FLines->SetText(S);
}

// When nothing can be cut (read-only, or no made selection), SetClipboardText is called with empty
// text instead.
void TEditor::WmCut() {
    if (!FReadOnly && FSelState == 2)
        CutToClipboard();
    else
        SetClipboardText(std::string_view(), false);
}

void TEditor::WmCopy() {
    if (FSelState == 2)
        CopyToClipboard();
    else
        SetClipboardText(std::string_view(), false);
}

void TEditor::WmPaste() {
    if (!FReadOnly) PasteFromClipboard();
}

void TEditor::WmClear() {
    if (!FReadOnly) DeleteSelection();
}
