/*
 * Extends the base text editor with the standard caret options, scroll handling that keeps the
 * view within the text, wheel scrolling and zoom, gray marks over tabs and full-width spaces, and
 * insertion of dropped files. Scroll bar actions are turned into the same codes that WMHScroll and
 * WMVScroll take, so both paths end in AfterHScroll or AfterVScroll. Drops go through one
 * TDropTarget registered on the viewport; adding an object format rebuilds it. File drops become
 * lines at the caret, either as names or as file contents chosen from a menu on a right-button
 * drag. A notice of text that did not come through CP932 exactly, when it reaches the editor
 * itself, is shown in a message box.
 */
#include "KZNEditor.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include "AppException.h"
#include "CP932.h"
#include "CP932Text.h"
#include "CP932Qt.h"
#include "FileSystem.h"
#include "KZNEditorText.h"
#include "KZNMessageDlg.h"
#include "KZNPopupMenu.h"
#include "KeyTypes.h"
#include "PainterState.h"
#include "T_FolderFile.h"

namespace {

// The format of a dragged list of files. RegisterDropTarget always appends it after the object
// formats, so every target it builds accepts file drops too.
const QString kFileListFormat = QStringLiteral("text/uri-list");

}  // namespace

// ---- the drop menu

TEditorOLEDropPopupMenu::TEditorOLEDropPopupMenu(TKZNEditor* AEditor) : QMenu(AEditor), Editor(AEditor) { CreateItems(); }

// Each entry only records its choice in the editor's PasteMode; OLEDragDrop reads that value once
// the menu has closed.
void TEditorOLEDropPopupMenu::CreateItems() {
    FileNamesItem = addAction(QString::fromUtf16(u"ファイル名を貼り付け"));
    FileDeployItem = addAction(QString::fromUtf16(u"ファイルを展開して貼り付け"));
    QObject::connect(FileNamesItem, &QAction::triggered, this, [this] { FileNamesClick(); });
    QObject::connect(FileDeployItem, &QAction::triggered, this, [this] { FileDeployClick(); });
}

// A menu closed without a choice leaves PasteMode at the fpCancel that OLEDragDrop set before
// showing it.
void TEditorOLEDropPopupMenu::FileNamesClick() { Editor->PasteMode = fpFileNames; }
void TEditorOLEDropPopupMenu::FileDeployClick() { Editor->PasteMode = fpFileDeploy; }


// ---- the editor

namespace {
// The notice of text that did not come through CP932 exactly, when no window
// around the editor took it (one without a status bar: the history's
// preview, the connections' lines): a message box says it.
class TUnheardNoticeBox : public QObject {
public:
    using QObject::QObject;

protected:
    // Only the substitution notice addressed to the editor that owns this filter is taken; every
    // other event passes on unchanged. The notice is accepted and consumed, and the message box
    // runs under app::Guard.
    bool eventFilter(QObject* Watched, QEvent* E) override {
        if (E->type() != TTextSubstitutedEvent::EventType() || Watched != parent()) return false;
        const QString message = static_cast<TTextSubstitutedEvent*>(E)->Message;
        E->accept();
        app::Guard([&] { MessageDlg(cp932::FromQString(message), TMsgDlgType::mtWarning, static_cast<QWidget*>(parent())); });
        return true;
    }
};
}  // namespace

// The filter is parented to the editor, so it is freed with it, and its parent() is the editor the
// notice must be addressed to.
TKZNEditor::TKZNEditor(QWidget* Parent) : TEditor(Parent) { installEventFilter(new TUnheardNoticeBox(this)); }

// Revokes the registration on the viewport before the editor goes; the target's callbacks capture
// this editor.
TKZNEditor::~TKZNEditor() {
    if (FDropTarget) FDropTarget->RevokeDragDrop();
}

// The base construction comes first, then the standard options; the drop target is registered
// last, from whatever object formats are known by then.
void TKZNEditor::AfterConstruction() {
    TEditor::AfterConstruction();
    TEditorUtil::SetStandardOptions(*this);
    Caret().NextLine = true;
    RegisterDropTarget();
    // The editor paints every pixel of its view: what lies below need not be painted first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);

    // A scroll bar request first moves the view, then gets the editor's own follow-up.
    auto code = [](int action) {
        // Maps slider actions to the codes that WMHScroll and WMVScroll use. Any other action,
        // such as a jump to the minimum or the maximum, gives -1 and is left to the scroll bar
        // alone.
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: return int(SB_LINEUP);
            case QAbstractSlider::SliderSingleStepAdd: return int(SB_LINEDOWN);
            case QAbstractSlider::SliderPageStepSub: return int(SB_PAGEUP);
            case QAbstractSlider::SliderPageStepAdd: return int(SB_PAGEDOWN);
            case QAbstractSlider::SliderMove: return int(SB_THUMBTRACK);
            default: return -1;
        }
    };
    QScrollBar* hb = horizontalScrollBar();
    QObject::connect(hb, &QAbstractSlider::actionTriggered, this, [this, hb, code](int action) {
        const int c = code(action);
        if (c < 0) return;
        // The bar's value is set to the slider position before the follow-up runs, so the
        // follow-up sees the position the action asked for.
        hb->setValue(hb->sliderPosition());
        AfterHScroll(c);
    });
    // Releasing the thumb sends SB_ENDSCROLL, which AfterHScroll also clamps. The vertical bar
    // needs no such follow-up, because AfterVScroll ignores the code.
    QObject::connect(hb, &QAbstractSlider::sliderReleased, this, [this] { AfterHScroll(SB_ENDSCROLL); });
    QScrollBar* vb = verticalScrollBar();
    QObject::connect(vb, &QAbstractSlider::actionTriggered, this, [this, vb, code](int action) {
        if (code(action) < 0) return;
        vb->setValue(vb->sliderPosition());
        AfterVScroll();
    });
}

// The script editor applies the same caret settings that SetStandardOptions applied, again after
// the base construction. NextLine stays as TKZNEditor set it.
void TScriptEditor::AfterConstruction() {
    TKZNEditor::AfterConstruction();
    Caret().BackSpaceUnIndent = false;
    Caret().InTab = false;
}

void TEditorUtil::SetStandardOptions(TEditor& Editor) {
    Editor.Caret().BackSpaceUnIndent = false;
    Editor.Caret().InTab = false;
    Editor.Marks().HideMark().SetVisible(true);
}

// Wraps at the current visible column count, so the result holds only for the present view width.
void TKZNEditor::FormatLinesToWidth(std::string_view Text, TStringList& Lines) {
    kzneditor::FormatLinesToWidth(Text, VisibleCols(), Lines);
}

void TKZNEditor::ScrollCaretIntoView() {
    ScrollIntoView(Row(), Col());  // as the caret scrolls it, with or without the focus
    SetCaretPosition();
}

void TKZNEditor::ScrollToEnd() {
    // The top row is the line count minus the visible rows, which puts the last line at the
    // bottom. Example: 50 lines and 20 visible rows give top row 30. With fewer lines than rows,
    // it is clamped to 0.
    const int top = Lines().Count() - VisibleRows();
    SetTopRow(top >= 1 ? top : 0);
    ScrollCaretIntoView();
}

void TKZNEditor::ScrollToTop() {
    SetTopRow(0);
    ScrollCaretIntoView();
}

// Src goes in as a single string from Text() without its final CRLF. The index comes from
// InsertLinesIndex, given the line count, the caret's line, its byte index and that line's length.
// On an empty editor the line is 0 and the caret line is empty.
void TKZNEditor::InsertLinesNearCaret(const TStringList& Src) {
    std::string text = Src.Text();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    const int count = Lines().Count();
    const int line = count > 0 ? LineOfRow(Row()) : 0;
    const std::string caretLine = line < count ? Lines().Get(line) : std::string();
    const int index = kzneditor::InsertLinesIndex(count, line, CaretIndex(), static_cast<int>(caretLine.size()));
    // An index at or past the end appends; Insert is used only for positions inside the list.
    if (index >= count)
        Lines().Add(text);
    else
        Lines().Insert(index, text);
}

// Without focus, the point stored at an earlier caret move is returned; with focus, it is computed
// fresh. CalcCaretPoint is not const, hence the cast.
QPoint TKZNEditor::GetCaretPoint() const {
    if (!hasFocus()) return CaretPoint;
    const TPoint p = const_cast<TKZNEditor*>(this)->CalcCaretPoint();
    return QPoint(p.X, p.Y);
}

// Each key handled here is set to 0 and the base class is not called for it. Every other key goes
// on to TEditor::KeyDown.
void TKZNEditor::KeyDown(uint16_t& Key, TShiftState Shift) {
    const bool ctrl = Shift & ssCtrl, alt = Shift & ssAlt, shift = Shift & ssShift;
    if (Key == 'A' && ctrl && !alt && !shift) {
        SelectAll();
        Key = 0;
        return;
    }
    // VK_F1 + 2 is the third function key. It repeats the last search, and Shift reverses the
    // direction SearchAllowAsc gives. With no earlier search string, the key is still swallowed.
    if (Key == VK_F1 + 2 && !ctrl && !alt) {
        if (!SearchStr.empty()) {
            const bool down = shift ? !SearchAllowAsc : SearchAllowAsc;
            Search(SearchStr, down ? soForward : 0);
        }
        Key = 0;
        return;
    }
    // A selection within one line stays as it is. One containing a line break is unindented when
    // the state is exactly Shift, and indented otherwise.
    if (Key == VK_TAB && !ctrl && !alt && GetSelected()) {
        // A Tab never replaces a selection: over several lines it indents them.
        if (GetSelText().find("\r\n") != std::string::npos) {
            if (Shift == ssShift)
                SelUnIndent();
            else
                SelIndent();
        }
        Key = 0;
        return;
    }
    if (Key == VK_ESCAPE) SetSelLength(-1);
    TEditor::KeyDown(Key, Shift);
}

// ---- scrolling

void TKZNEditor::WMHScroll(int Code) {
    // A line is one column and a page is the visible width, at least 1. Moves to the right stop at
    // MaxTopCol and moves to the left at 0. Other codes leave the column alone and go straight to
    // AfterHScroll.
    const int V = std::max(1, VisibleCols());
    switch (Code) {
        case SB_LINEUP: SetTopCol(std::max(0, TopCol() - 1)); break;
        case SB_LINEDOWN: SetTopCol(std::min(TopCol() + 1, std::max(0, MaxTopCol()))); break;
        case SB_PAGEUP: SetTopCol(std::max(0, TopCol() - V)); break;
        case SB_PAGEDOWN: SetTopCol(std::min(TopCol() + V, std::max(0, MaxTopCol()))); break;
        default: break;
    }
    AfterHScroll(Code);
}

void TKZNEditor::WMVScroll(int Code) {
    // Moves the top row by one line or a page of rows, clamped to 0..MaxTopRow. With LockScroll,
    // the caret row moves by the amount actually scrolled, keeping its place in the view. Example:
    // top 95, MaxTopRow 100, page 20: the target 115 is clamped to 100, so both move 5.
    const int R = std::max(1, VisibleRows());
    const int top = TopRow();
    int to = top;
    switch (Code) {
        case SB_LINEUP: to = top - 1; break;
        case SB_LINEDOWN: to = top + 1; break;
        case SB_PAGEUP: to = top - R; break;
        case SB_PAGEDOWN: to = top + R; break;
        default: break;
    }
    if (to != top) {
        const int moved = std::clamp(to, 0, std::max(0, MaxTopRow())) - top;
        if (moved != 0) {
            SetTopRow(top + moved);
            if (Caret().LockScroll) SetRow(Row() + moved);
        }
    }
    AfterVScroll();
}

void TKZNEditor::AfterHScroll(int Code) {
    // Only moves to the right are checked. M is the longest byte length among the visible rows,
    // and the left column may be at most M minus half the view width. Example: longest row 30 and
    // view 40 give a limit of 10. When every visible row is empty, the view returns to column 0.
    if (Code == SB_LINEDOWN || Code == SB_PAGEDOWN || Code == SB_THUMBTRACK || Code == SB_ENDSCROLL) {
        // Never further right than half a view past the longest visible line.
        const int V = std::max(1, VisibleCols());
        const int n = RowCount();
        int M = 0;
        for (int r = TopRow(), last = std::min(n, TopRow() + VisibleRows()); r < last; ++r)
            M = std::max(M, static_cast<int>(RowText(r).size()));
        if (M >= 1) {
            if (M - V / 2 < TopCol()) SetTopCol(std::max(0, M - V / 2));
        } else {
            SetTopCol(0);
        }
    }
    // OnHScroll is told after every horizontal scroll, whether or not it was clamped.
    if (OnHScroll) OnHScroll(this);
}

void TKZNEditor::AfterVScroll() {
    // When all lines fit in the view, the view returns to the first line.
    if (Lines().Count() < VisibleRows() && TopRow() != 0) SetTopRow(0);
}

// Each event moves one step, whatever its size; only the sign of the vertical delta counts. Shift,
// Ctrl and Alt act only in the exact combinations below. Others, such as Shift alone or Ctrl+Alt,
// do nothing but are still accepted. A zero delta is not accepted.
void TKZNEditor::wheelEvent(QWheelEvent* E) {
    const int delta = E->angleDelta().y();
    if (delta == 0) return;
    const bool up = delta > 0;
    const Qt::KeyboardModifiers m = E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    auto vscroll = [&](int n) {
        for (int i = 0; i < n; ++i) WMVScroll(up ? SB_LINEUP : SB_LINEDOWN);
    };
    auto hscroll = [&](int n) {
        for (int i = 0; i < n; ++i) WMHScroll(up ? SB_LINEUP : SB_LINEDOWN);
    };
    if (m == Qt::NoModifier) {
        vscroll(1);
    } else if (m == Qt::AltModifier) {
        vscroll(10);
    } else if (m == (Qt::ShiftModifier | Qt::ControlModifier)) {
        hscroll(1);
    } else if (m == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        hscroll(10);
    } else if (m == Qt::ControlModifier) {
        // Zoom: smaller up, larger down, never below one point.
        const int row = Row(), col = Col();
        // The caret's row and column are read before the font change and set again after it, so
        // the caret keeps its place.
        Lines().BeginUpdate();
        QFont f = font();
        f.setPointSize(std::max(1, f.pointSize() + (up ? -1 : 1)));
        setFont(f);
        Lines().EndUpdate();
        SetRow(row);
        SetCol(col);
    }
    E->accept();
}

void TKZNEditor::changeEvent(QEvent* E) {
    TEditor::changeEvent(E);
    // Fires after the base class has handled the font change, including the one the wheel zoom
    // makes.
    if (E->type() == QEvent::FontChange && OnFonFontChange) OnFonFontChange(this);
}

void TKZNEditor::focusInEvent(QFocusEvent* E) {
    TEditor::focusInEvent(E);
    // The whole viewport is repainted on focus in, not only the caret area.
    viewport()->update();
}

void TKZNEditor::DoCaretMoved() {
    TEditor::DoCaretMoved();
    // With focus, the freshly computed point is stored. Without focus, GetCaretPoint returns the
    // stored value, so the earlier point is kept.
    CaretPoint = GetCaretPoint();
}

// ---- marks for tabs and full-width spaces

void TKZNEditor::DoDrawLine(const TRect& ARect, int X, int Y, const std::string& LineStr, int Index, bool Selected) {
    // After the base class draws the row, an arrow is painted over each tab and an open box over
    // each full-width space lying within ARect. Display columns are counted once along the row: a
    // tab goes to the next multiple of TabSpaceCount, a two-byte character counts two columns, and
    // any other byte one. Example: tab width 4, a tab at column 1 goes on to 4. A row with neither
    // is skipped after a quick search.
    TEditor::DoDrawLine(ARect, X, Y, LineStr, Index, Selected);
    QPainter* P = Canvas();
    if (!P) return;
    std::string_view raw = RowText(Index);
    if (raw.empty()) return;
    const bool tabs = std::memchr(raw.data(), '\t', raw.size()) != nullptr;
    if (!tabs && raw.find("\x81\x40") == std::string::npos) return;
    const int CW = std::max(1, ColWidth());
    const int T = std::max(1, Caret().TabSpaceCount());
    const int mid = Y + (RowHeight() - Margin().Line()) / 2;
    // The scan stops two columns past the right edge of ARect; later bytes cannot be inside it.
    const int lastCol = (ARect.Right - X) / CW + 2;
    TPainterState kept(*P);
    QPen pen(EditorColor(FontColor()));
    pen.setColor(QColor(0x80, 0x80, 0x80));
    int col = 0;
    for (size_t i = 0; i < raw.size() && col <= lastCol;) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        const int x = X + CW * col;
        if (c == '\t') {
            if (ARect.Left <= x && x <= ARect.Right - CW) {
                // Columns narrower than 14 pixels get a one-pixel arrow with a 3-pixel shaft and
                // 1-pixel spread. Wider ones get a two-pixel pen and 5 pixels for both.
                const bool thin = CW < 14;
                pen.setWidth(thin ? 1 : 2);
                P->setPen(pen);
                const int a = thin ? 1 : 5, b = thin ? 3 : 5;
                P->drawLine(x + 2, mid - a, x + 2 + b, mid);
                P->drawLine(x + 2, mid + a, x + 2 + b, mid);
            }
            col += T - col % T;
            ++i;
        } else if (cp932::CharLen(raw, i) == 2) {
            // The box is drawn only when both of its columns fit in ARect. Its side is twice the
            // column width less the character margin, less 4. Example: width 8 and margin 1 give
            // 10.
            if (c == 0x81 && static_cast<unsigned char>(raw[i + 1]) == 0x40 && ARect.Left <= x &&
                x <= ARect.Right - 2 * CW) {
                pen.setWidth(1);
                P->setPen(pen);
                const int side = 2 * (CW - Margin().Character()) - 4;
                const int l = x + 2, t = Y + 2;
                P->drawLine(l, t, l + side, t);
                P->drawLine(l + side, t, l + side, t + side);
                P->drawLine(l, t + side, l + side, t + side);
                if (l >= ARect.Left) P->drawLine(l, t, l, t + side);
            }
            col += 2;
            i += 2;
        } else {
            ++col;
            ++i;
        }
    }
}

// ---- dropped files

void TKZNEditor::RegisterDropTarget() {
    // Rebuilds the target from the object formats plus the file list. Any earlier registration is
    // revoked first, so the viewport has one target, and its three callbacks lead to the OLEDrag
    // handlers.
    std::vector<QString> formats = FObjectFormats;
    formats.push_back(kFileListFormat);
    if (FDropTarget) FDropTarget->RevokeDragDrop();
    FDropTarget = std::make_unique<TDropTarget>(std::move(formats));
    FDropTarget->OnDragEnter = [this](const QMimeData* d, TDragKeyState k, QPoint p, Qt::DropAction& e) {
        OLEDragEnter(d, k, p, e);
    };
    FDropTarget->OnDragOver = [this](const QMimeData* d, TDragKeyState k, QPoint p, Qt::DropAction& e) {
        OLEDragOver(d, k, p, e);
    };
    FDropTarget->OnDrop = [this](const QMimeData* d, TDragKeyState k, QPoint p, Qt::DropAction& e) {
        OLEDragDrop(d, k, p, e);
    };
    FDropTarget->RegisterDragDrop(viewport());
}

void TKZNEditor::AddObjectDropFormat(const QString& Format) {
    // A format already known changes nothing; a new one rebuilds the target so that it accepts the
    // format.
    if (std::find(FObjectFormats.begin(), FObjectFormats.end(), Format) != FObjectFormats.end()) return;
    FObjectFormats.push_back(Format);
    RegisterDropTarget();
}

// True when the data offers any registered object format; null data never counts.
bool TKZNEditor::IsObjectData(const QMimeData* Data) const {
    if (!Data) return false;
    for (const QString& f : FObjectFormats)
        if (Data->hasFormat(f)) return true;
    return false;
}

namespace {
// The local file names of a drop: those CP932 can hold, and the others (with
// substitutes, for the message only: such a name would reach another file).
void LocalFileNames(const QMimeData* Data, std::vector<std::string>& Names, std::vector<std::string>& Refused) {
    // Non-local URLs are skipped, and both lists keep the order of the drop.
    if (!Data || !Data->hasUrls()) return;
    for (const QUrl& url : Data->urls()) {
        if (!url.isLocalFile()) continue;
        bool lossy = false;
        std::string name = cp932::FromUtf8(url.toLocalFile().toUtf8().toStdString(), &lossy);
        (lossy ? Refused : Names).push_back(std::move(name));
    }
}
}  // namespace

// Returns only the names CP932 holds exactly; refused names are dropped here without any message,
// unlike in OLEDragDrop.
std::vector<std::string> TKZNEditor::DroppedFileNames(const QMimeData* Data) {
    std::vector<std::string> names, refused;
    LocalFileNames(Data, names, refused);
    return names;
}

void TKZNEditor::OLEDragEnter(const QMimeData* Data, TDragKeyState KeyState, QPoint Point, Qt::DropAction& Effect) {
    activateWindow();  // our window comes to the front while something is dragged over it
    DragKeyState = KeyState;
    // Decided once on entry; OLEDragOver relies on it for the rest of the drag, while the drop
    // checks the data again.
    FObjectDrag = IsObjectData(Data);
    OLEDragOver(Data, KeyState, Point, Effect);
}

void TKZNEditor::OLEDragOver(const QMimeData* Data, TDragKeyState, QPoint Point, Qt::DropAction& Effect) {
    // Object drags leave the caret alone, and OnObjectDragOver may refuse them. File drags are
    // refused unless AcceptShellDorpFile is set; otherwise the caret follows the mouse point.
    if (FObjectDrag) {
        bool accept = true;
        if (OnObjectDragOver) OnObjectDragOver(this, Data, Point, accept);
        if (!accept) Effect = Qt::IgnoreAction;
        return;
    }
    if (!AcceptShellDorpFile) {
        Effect = Qt::IgnoreAction;
        return;
    }
    int col = 0, row = 0;
    PosToRowCol(Point.x(), Point.y(), true, col, row);
    SetRowCol(row, col);
    ScrollCaret();
}

void TKZNEditor::OLEDragDrop(const QMimeData* Data, TDragKeyState, QPoint Point, Qt::DropAction& Effect) {
    // Object data goes only to OnObjectDrop. Refused file names are reported in an error box, but
    // the other names are still inserted. A drop with no usable name is ignored.
    if (IsObjectData(Data)) {
        if (OnObjectDrop) OnObjectDrop(this, Data, Point);
        return;
    }
    if (!AcceptShellDorpFile) {
        Effect = Qt::IgnoreAction;
        return;
    }
    std::vector<std::string> names, refused;
    LocalFileNames(Data, names, refused);
    if (!refused.empty()) {
        std::string text = "ファイル名に、シフトJISで表せない文字が含まれています。このファイルは使えません。";
        for (const std::string& name : refused) text += "\r\n" + name;
        MessageDlg(text, TMsgDlgType::mtError, this);
    }
    if (names.empty()) {
        Effect = Qt::IgnoreAction;
        return;
    }
    // Only a right-button drag with no modifier keys shows the menu. The contents entry is
    // disabled when any file is missing or is not a text file.
    if (DragKeyState.Buttons == Qt::RightButton && DragKeyState.Keys == Qt::NoModifier) {
        // A right-button drag asks what to insert; the text of files only when all are text files.
        if (!DropPopupMenu) DropPopupMenu = new TEditorOLEDropPopupMenu(this);
        DropPopupMenu->FileNamesItem->setEnabled(true);
        DropPopupMenu->FileDeployItem->setEnabled(true);
        for (const std::string& name : names) {
            if (!fs932::FileExists(name) || !TFolderFile::IsTextFile(name)) {
                DropPopupMenu->FileDeployItem->setEnabled(false);
                break;
            }
        }
        // PasteMode stays fpCancel unless an entry is chosen. The editor may be gone after the
        // menu and processEvents, which the QPointer shows.
        PasteMode = fpCancel;
        QPointer<TKZNEditor> self = this;
        popupmenu::Exec(*DropPopupMenu, viewport()->mapToGlobal(Point));
        QCoreApplication::processEvents();
        if (!self || PasteMode == fpCancel) return;
    } else {
        PasteMode = fpFileNames;
    }
    // Each file becomes one item at the caret line (after it when the caret is inside the line), in order.
    int index = Lines().Count() > 0 ? LineOfRow(Row()) + (Col() == 0 ? 0 : 1) : 0;
    for (const std::string& name : names) {
        TStringList lines;
        if (PasteMode == fpFileNames)
            lines.Add(name);
        else
            lines.LoadFromFile(name);
        if (OnOLETextFileDrop) OnOLETextFileDrop(this, name, lines, PasteMode);
        std::string text = lines.Text();
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        const int before = Lines().Count();
        if (index >= before)
            Lines().Add(text);
        else
            Lines().Insert(index, text);
        index += std::max(1, Lines().Count() - before);
    }
}
