/*
 * The search bar for one editor: a history box with search, direction and case controls, and a
 * replace panel that is shown on demand. TTwoPartLayout puts the two panels in one row or two.
 * Every action leads to Execute or a replace method. Execute builds search options from the
 * direction and case check marks, searches the editor and refreshes the action states. Replace and
 * Replace-and-search stay enabled only while the editor's selection is exactly what the search
 * text finds. SetEditor installs an event filter on the editor, which hides the focus mark over
 * the editor when it takes focus again. ReplaceAll hands its work to a modal progress dialog that
 * calls back into the bar.
 */
#include "KZNEditorSearch.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "AppException.h"
#include "EditorSearch.h"
#include "KZNMessageDlg.h"
#include "ScopeExit.h"
#include "KZNEditorSearch_Progress.h"

namespace {

// The hint becomes both the tool tip and the status tip. A checkable action flips its own check
// mark before its triggered signal runs.
QAction* NewAction(QWidget* Owner, const char16_t* Caption, const char16_t* Hint, bool Checkable = false) {
    auto* a = new QAction(QString::fromUtf16(Caption), Owner);
    a->setToolTip(QString::fromUtf16(Hint));
    a->setStatusTip(QString::fromUtf16(Hint));
    a->setCheckable(Checkable);
    return a;
}

// Through setDefaultAction the button takes the action's text, icon, enabled state and tool tip,
// and a click triggers the action.
QToolButton* NewButton(QWidget* Parent, QAction* Action) {
    auto* b = new QToolButton(Parent);
    b->setDefaultAction(Action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// A focus rectangle five pixels wide and one row high, left where the caret
// stands while the editor's window is not active.
class TFocusMark : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A one-pixel dotted outline is drawn over the style's focus frame. drawRect with a one-pixel
    // pen covers one more pixel than the rectangle, hence the -1 insets on the right and bottom.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A check box whose caption is cut short (ending in "…") where it is given
// less than its full width; the whole caption is its tool tip.
class TShortenedCheckBox : public QCheckBox {
public:
    // Only the horizontal policy changes to Preferred; the style's vertical policy is kept.
    TShortenedCheckBox(const QString& Text, QWidget* Parent) : QCheckBox(Text, Parent) {
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());  // it may be given less than its hint
    }
    // The full hint less the caption, plus room for three ellipsis characters. Example: a hint of
    // 180 with a caption of 140 and an ellipsis of 10 gives 180 - 140 + 30 = 70.
    QSize minimumSizeHint() const override {
        const QSize full = sizeHint();
        return {full.width() - CaptionWidth() + fontMetrics().horizontalAdvance(QString(QChar(0x2026))) * 3,
                full.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton o;
        initStyleOption(&o);
        // The caption gets whatever width is left beyond the box and its spacing. With the numbers
        // above, a box 100 wide leaves 60 pixels for the caption. A negative room is clamped to 0.
        const int room = width() - (sizeHint().width() - CaptionWidth());
        o.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
        p.drawControl(QStyle::CE_CheckBox, o);
    }

private:
    int CaptionWidth() const { return fontMetrics().horizontalAdvance(text()); }
};

// The bar's two parts, the search and the replace panel: side by side where
// both fit in the bar's width at their least widths, the replace panel below
// the search otherwise. The bar so never asks for more width than its wider
// part: it takes two rows rather than room from the panes beside it.
class TTwoPartLayout : public QLayout {
public:
    explicit TTwoPartLayout(QWidget* Parent) : QLayout(Parent) {}
    // The qualified call avoids virtual dispatch while the layout is being destroyed. Each item
    // taken out is deleted here.
    ~TTwoPartLayout() override {
        while (QLayoutItem* i = TTwoPartLayout::takeAt(0)) delete i;
    }
    void addItem(QLayoutItem* Item) override { FItems.append(Item); }
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem* itemAt(int Index) const override { return FItems.value(Index); }
    QLayoutItem* takeAt(int Index) override {
        return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    // heightForWidth runs Arrange without applying it, so the parent learns that a narrow width
    // needs two rows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override { return Arrange(QRect(0, 0, Width, 0), false); }
    // Both parts side by side at their full widths, with one spacing between them.
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (QLayoutItem* i : Shown()) {
            w += (w > 0 ? spacing() : 0) + i->sizeHint().width();
            h = std::max(h, i->sizeHint().height());
        }
        return Outer(QSize(w, h));
    }
    // Only the widest minimum counts, because the parts can stack. This is what keeps the bar from
    // asking for the sum of both widths.
    QSize minimumSize() const override {
        int w = 0, h = 0;
        for (QLayoutItem* i : Shown()) {
            w = std::max(w, i->minimumSize().width());
            h = std::max(h, i->sizeHint().height());
        }
        return Outer(QSize(w, h));
    }
    void setGeometry(const QRect& Rect) override {
        QLayout::setGeometry(Rect);
        Arrange(Rect, true);
    }

private:
    // A hidden widget's item reports itself empty, so the hidden replace panel takes neither width
    // nor a row.
    QList<QLayoutItem*> Shown() const {
        QList<QLayoutItem*> shown;
        for (QLayoutItem* i : FItems)
            if (!i->isEmpty()) shown.append(i);
        return shown;
    }
    QSize Outer(QSize Inner) const {
        const QMargins m = contentsMargins();
        return Inner + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    // Lays the parts out in Rect (when Apply); returns the height they take.
    int Arrange(const QRect& Rect, bool Apply) const {
        const QRect r = Rect.marginsRemoved(contentsMargins());
        const QList<QLayoutItem*> shown = Shown();
        // With nothing shown, only the margins remain.
        if (shown.isEmpty()) return Outer(QSize()).height();
        // Starting at -spacing leaves n-1 spacings for n parts. Example: minima of 300 and 200
        // with spacing 2 give -2 + 302 + 202 = 502.
        int least = -spacing(), row = 0;
        for (QLayoutItem* i : shown) {
            least += spacing() + i->minimumSize().width();
            row = std::max(row, i->sizeHint().height());
        }
        const QMargins m = contentsMargins();
        if (least <= r.width()) {
            // one row: the width beyond the least goes first to the parts
            // short of their full width, in proportion, the rest alike
            const int n = static_cast<int>(shown.size());
            // Example: with a width of 700 and a least of 502, extra is 198. Hints of 500 and 250
            // give shortBy = 200 + 50 = 250, and all 198 go toward full width.
            int extra = r.width() - least, shortBy = 0;
            for (QLayoutItem* i : shown) shortBy += std::max(0, i->sizeHint().width() - i->minimumSize().width());
            const int toFull = std::min(extra, shortBy);
            extra -= toFull;
            int x = r.x();
            for (int k = 0; k < n; ++k) {
                const int gap = std::max(0, shown[k]->sizeHint().width() - shown[k]->minimumSize().width());
                // Continuing the example: the first part gets 300 + 200*198/250 = 458 and the
                // second 200 + 50*198/250 = 239. Integer division leaves one of the 700 pixels
                // unused. The remainder of extra/n goes one pixel each to the first parts.
                const int w = shown[k]->minimumSize().width() + (shortBy > 0 ? gap * toFull / shortBy : 0) +
                              extra / n + (k < extra % n ? 1 : 0);
                // Every part gets the height of the tallest hint, so both panels share one row
                // height.
                if (Apply) shown[k]->setGeometry(QRect(x, r.y(), w, row));
                x += w + spacing();
            }
            return row + m.top() + m.bottom();
        }
        int y = r.y();
        for (QLayoutItem* i : shown) {
            const int h = i->sizeHint().height();
            // Stacked, each part takes the full inner width and its own hinted height.
            if (Apply) i->setGeometry(QRect(r.x(), y, r.width(), h));
            y += h + spacing();
        }
        // The spacing added after the last part is taken back.
        return y - spacing() - r.y() + m.top() + m.bottom();
    }
    QList<QLayoutItem*> FItems;
};

}  // namespace

TFrame_KZNEditorSearch::TFrame_KZNEditorSearch(QWidget* Parent) : QFrame(Parent) {
    Action_Execute = NewAction(this, u"検索", u"検索");
    Action_AllowToggle = NewAction(this, u"方向", u"検索方向切り替え", true);
    Action_Down = NewAction(this, u"↓検索", u"下方向検索");
    Action_Up = NewAction(this, u"↑検索", u"上方向検索");
    Action_IgnoreCaseToggle = NewAction(this, u"大・小文字を区別しない", u"大・小文字を区別しない", true);
    Action_ReplaceShow = NewAction(this, u"置換", u"置換パネルを表示");
    Action_Replace = NewAction(this, u"置換", u"検索ヒット部分を置換");
    Action_ReplaceAndSearch = NewAction(this, u"置換＆次検索", u"置換＆次検索");
    Action_ReplaceAll = NewAction(this, u"全て置換", u"全て置換");

    auto* parts = new TTwoPartLayout(this);
    parts->setContentsMargins(2, 1, 2, 1);
    parts->setSpacing(2);
    Panel_Search = new QFrame(this);
    auto* row = new QHBoxLayout(Panel_Search);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    ComboBox_Search = new TKZNHistoryComboBox(Panel_Search);
    // The 100-pixel floor counts toward each panel's minimum width and so decides when the bar
    // takes two rows.
    ComboBox_Search->setMinimumWidth(100);
    BitBtn1 = NewButton(Panel_Search, Action_Execute);
    BitBtn6 = NewButton(Panel_Search, Action_AllowToggle);
    BitBtn2 = NewButton(Panel_Search, Action_Down);
    BitBtn3 = NewButton(Panel_Search, Action_Up);
    // cut short before the bar has to take a second row
    CheckBox_IgnoreCase = new TShortenedCheckBox(Action_IgnoreCaseToggle->text(), Panel_Search);
    CheckBox_IgnoreCase->setToolTip(Action_IgnoreCaseToggle->text());
    BitBtn7 = NewButton(Panel_Search, Action_ReplaceShow);
    // Stretch 1 gives the panel's spare width to the combo box; the buttons keep their hinted
    // sizes.
    row->addWidget(ComboBox_Search, 1);
    for (QWidget* w : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn6), static_cast<QWidget*>(BitBtn2),
                       static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(CheckBox_IgnoreCase),
                       static_cast<QWidget*>(BitBtn7)})
        row->addWidget(w);

    Panel_Replace = new QFrame(this);
    auto* rep = new QHBoxLayout(Panel_Replace);
    rep->setContentsMargins(0, 0, 0, 0);
    rep->setSpacing(2);
    KZNHistoryComboBox_Replace = new TKZNHistoryComboBox(Panel_Replace);
    KZNHistoryComboBox_Replace->setMinimumWidth(100);
    Label_Ni = new QLabel(QString::fromUtf16(u"に"), Panel_Replace);
    BitBtn4 = NewButton(Panel_Replace, Action_Replace);
    BitBtn8 = NewButton(Panel_Replace, Action_ReplaceAndSearch);
    BitBtn5 = NewButton(Panel_Replace, Action_ReplaceAll);
    Label_ReplaceCount = new QLabel(Panel_Replace);
    rep->addWidget(KZNHistoryComboBox_Replace, 1);
    for (QWidget* w : {static_cast<QWidget*>(Label_Ni), static_cast<QWidget*>(BitBtn4), static_cast<QWidget*>(BitBtn8),
                       static_cast<QWidget*>(BitBtn5), static_cast<QWidget*>(Label_ReplaceCount)})
        rep->addWidget(w);
    parts->addWidget(Panel_Search);
    parts->addWidget(Panel_Replace);
    // Hidden at start, so the layout leaves the replace panel out until ReplaceShow.
    Panel_Replace->hide();

    // Each handler runs inside app::Guard. f is a pointer to a member, called on this.
    auto on = [this](QAction* a, void (TFrame_KZNEditorSearch::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { app::Guard([this, f] { (this->*f)(); }); });
    };
    on(Action_Execute, &TFrame_KZNEditorSearch::Execute);
    // the action has flipped its own check mark when its trigger runs
    connect(Action_AllowToggle, &QAction::triggered, this, [this] {
        DirectionImage();
        if (FEditor) FEditor->setFocus();
    });
    on(Action_Down, &TFrame_KZNEditorSearch::Down);
    on(Action_Up, &TFrame_KZNEditorSearch::Up);
    // The action and the check box both lead to SetIgnoreCase, which sets both marks. setChecked
    // emits neither triggered nor clicked, so there is no loop.
    connect(Action_IgnoreCaseToggle, &QAction::triggered, this, [this](bool Checked) { SetIgnoreCase(Checked); });
    connect(CheckBox_IgnoreCase, &QCheckBox::clicked, this, [this](bool Checked) { SetIgnoreCase(Checked); });
    on(Action_ReplaceShow, &TFrame_KZNEditorSearch::ReplaceShow);
    on(Action_Replace, &TFrame_KZNEditorSearch::Replace);
    on(Action_ReplaceAndSearch, &TFrame_KZNEditorSearch::ReplaceAndSearch);
    on(Action_ReplaceAll, &TFrame_KZNEditorSearch::ReplaceAll);
    // Editing the search text may make the current selection stop matching, so the replace actions
    // are re-checked.
    connect(ComboBox_Search, &QComboBox::editTextChanged, this, [this] { UpdateActionStates(); });
    // Enter reaches the line edit first and, ignored there, the box: both are watched
    ComboBox_Search->installEventFilter(this);
    ComboBox_Search->lineEdit()->installEventFilter(this);

    // The initial state: case ignored, a count of 0, the icon for the current direction, and the
    // replace actions set.
    SetIgnoreCase(true);
    SetReplaceCount(0);
    DirectionImage();
    UpdateActionStates();
}

TFrame_KZNEditorSearch::~TFrame_KZNEditorSearch() {
    if (FEditor) FEditor->removeEventFilter(this);
    delete FFocusMark;
}

void TFrame_KZNEditorSearch::SetEditor(TKZNEditor* Editor) {
    // The old editor stops being watched, and the mark made over its viewport is dropped before
    // the new editor is taken.
    if (FEditor) FEditor->removeEventFilter(this);
    delete FFocusMark;
    FEditor = Editor;
    FWatched = Editor;
    if (FEditor) FEditor->installEventFilter(this);
    UpdateActionStates();
}

bool TFrame_KZNEditorSearch::eventFilter(QObject* Watched, QEvent* E) {
    // Enter runs the search through the action and is consumed, so the combo box does not handle
    // it as well.
    if ((Watched == ComboBox_Search || Watched == ComboBox_Search->lineEdit()) && E->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(E)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Action_Execute->trigger();
            return true;
        }
    }
    // compared as an object: the editor may be half destroyed when its last events come
    if (E->type() == QEvent::FocusIn && Watched == FWatched.data() && FFocusMark) FFocusMark->hide();
    // Every other event goes on unchanged to the watched object.
    return QFrame::eventFilter(Watched, E);
}

void TFrame_KZNEditorSearch::SetIgnoreCase(bool Value) {
    Action_IgnoreCaseToggle->setChecked(Value);
    CheckBox_IgnoreCase->setChecked(Value);
    UpdateActionStates();
}

void TFrame_KZNEditorSearch::SetReplaceCount(int N) {
    // The count is shown as, for example, "3 Replaced".
    Label_ReplaceCount->setText(QString::number(N) + QStringLiteral(" Replaced"));
}

bool TFrame_KZNEditorSearch::IsSelectionMatched() const {
    if (!FEditor || !FEditor->GetSelected()) return false;
    // a text with "?" or a look-alike in place of a character searches for something else
    std::string text;
    // When the box's text does not come through exactly, or is empty, nothing counts as matched.
    if (!ComboBox_Search->ExactText(text) || text.empty()) return false;
    const std::string sel = FEditor->GetSelText();
    if (sel.empty()) return false;
    // When case matters, the bytes must be equal.
    if (!IgnoreCase()) return sel == text;
    // the selection is the whole of what the search finds in it
    int start = 0, length = 0;
    // The search runs inside the selection itself. Searching "abc" in a selection "ABC" gives
    // start 0 and length 3, so it matches. In "xABC" it starts at 1, so it does not.
    return SearchText(sel, start, length, text, soForward) && start == 0 &&
           length == static_cast<int>(sel.size());
}

void TFrame_KZNEditorSearch::UpdateActionStates() {
    // These four are always enabled. Only the two replace actions depend on the selection.
    for (QAction* a : {Action_Up, Action_Execute, Action_AllowToggle, Action_ReplaceShow}) a->setEnabled(true);
    const bool matched = IsSelectionMatched();
    Action_Replace->setEnabled(matched);
    Action_ReplaceAndSearch->setEnabled(matched);
}

void TFrame_KZNEditorSearch::Execute() {
    if (!FEditor) return;
    uint16_t options = 0;
    // soForward is set unless the search goes upward; soMatchCase is set unless case is ignored.
    if (!Upward()) options |= soForward;
    if (!IgnoreCase()) options |= soMatchCase;
    std::string text;
    // A refused text leaves the selection, the history and the action states untouched.
    if (!ExactTextOrSay(ComboBox_Search->currentText(), text, "検索する文字列", this)) return;
    if (FFocusMark) FFocusMark->hide();
    // On a hit the editor takes focus before ConfirmSelection; on a miss the selection is cleared.
    if (FEditor->Search(text, options)) {
        FEditor->setFocus();
        FEditor->ConfirmSelection();
    } else {
        FEditor->CleanSelection();
    }
    UpdateActionStates();
    FEditor->setFocus();
    // The text goes into the history whether or not it was found.
    ComboBox_Search->AddHistory();
    FEditor->ScrollCaretIntoView();
    // If the editor could not take focus, for example while its window is inactive, the mark
    // stands at the caret instead.
    if (!FEditor->hasFocus()) ShowFocusMark();
}

void TFrame_KZNEditorSearch::ShowFocusMark() {
    // The mark is made once per editor, as a child of the viewport, so it scrolls and is clipped
    // with the text.
    if (!FFocusMark) FFocusMark = new TFocusMark(FEditor->viewport());
    const TPoint p = FEditor->CalcCaretPoint();
    FFocusMark->setGeometry(p.X, p.Y, 5, FEditor->RowHeight());
    FFocusMark->show();
    // raise keeps it above the viewport's other children.
    FFocusMark->raise();
}

void TFrame_KZNEditorSearch::DirectionImage() {
    // the style loads a standard icon from its files each time: every page's bar shares the two
    static QStyle* loadedBy = nullptr;
    static QIcon up, down;
    if (loadedBy != style()) {
        loadedBy = style();
        up = style()->standardIcon(QStyle::SP_ArrowUp);
        down = style()->standardIcon(QStyle::SP_ArrowDown);
    }
    BitBtn6->setIcon(Upward() ? up : down);
}

// Going through the action flips its check mark and runs its handler, which updates the icon and
// focuses the editor.
void TFrame_KZNEditorSearch::AllowToggle() { Action_AllowToggle->trigger(); }

// One search the other way: the direction is turned for it and turned back,
// even when the search raises.
void TFrame_KZNEditorSearch::ExecuteTurned() {
    AllowToggle();
    // The ScopeExit turns the direction back when Execute returns or throws.
    auto back = ScopeExit([this] { AllowToggle(); });
    Execute();
}

void TFrame_KZNEditorSearch::Down() {
    // When the bar already searches downward this is a plain search; otherwise the search runs
    // once the other way.
    if (!Upward()) return Execute();
    ExecuteTurned();
}

void TFrame_KZNEditorSearch::Up() {
    if (Upward()) return Execute();
    ExecuteTurned();
}

void TFrame_KZNEditorSearch::ReplaceShow() {
    // Showing or hiding the panel changes what the two-part layout arranges. When the panel is
    // shown, focus goes to the replace box.
    if (Panel_Replace->isVisible()) {
        Panel_Replace->hide();
    } else {
        Panel_Replace->show();
        KZNHistoryComboBox_Replace->setFocus();
    }
    UpdateActionStates();
}

void TFrame_KZNEditorSearch::Replace() {
    std::string with;
    // The text is replaced only while the selection still matches and the replacement comes
    // through exactly. Otherwise only the states and focus are refreshed.
    if (IsSelectionMatched() && ExactTextOrSay(KZNHistoryComboBox_Replace->currentText(), with, "置換後の文字列", this)) {
        FEditor->SetSelText(with);
        KZNHistoryComboBox_Replace->AddHistory();
    }
    UpdateActionStates();
    if (FEditor) FEditor->setFocus();
}

void TFrame_KZNEditorSearch::ReplaceAndSearch() {
    Replace();
    // Execute runs even when Replace changed nothing, so the button still moves on to the next
    // match.
    Execute();
}

void TFrame_KZNEditorSearch::ReplaceAll() {
    if (!FEditor) return;
    auto* w = new TForm_KZNEditorSearch_Progress(FEditor, this);
    // If the dialog is destroyed while exec runs, the guard becomes null and the delete does
    // nothing.
    QPointer<TForm_KZNEditorSearch_Progress> guard = w;
    w->adjustSize();
    const QPoint topRight = mapToGlobal(QPoint(width(), 0));
    // The dialog's right edge is lined up with the bar's top-right corner.
    w->move(topRight.x() - w->width(), topRight.y());
    w->exec();
    delete guard.data();
}
