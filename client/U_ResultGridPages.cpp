/*
 * Shows result grids as the tabs of a QTabWidget that is built only on the first AddGrid, with one
 * context menu whose actions delete tabs in different ways. Every deletion goes through DeleteTab,
 * which first asks the grid to write its pending edits and keeps the tab if that fails. A removed
 * widget is detached and handed to reentry::FreeWhenIdle rather than deleted at once. After tabs
 * are added or deleted, Arrange resyncs the fold strip and calls OnArrange. Folding hides the tab
 * widget and shows a separate QTabBar that copies its tab texts; a left click there selects a grid
 * and unfolds through OnUnfold, or through SetFolded(false) when no handler is set.
 */
#include "U_ResultGridPages.h"

#include <QTabBar>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <vector>

#include "AppException.h"
#include "CP932Qt.h"
#include "KZNPopupMenu.h"
#include "Reentrancy.h"
#include "U_Form_Grid.h"

// Build and FoldBar append the tab widget and the strip through layout(), so this zero-margin
// layout must exist from construction on.
TResultGridPages::TResultGridPages(QWidget* Parent) : QWidget(Parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TResultGridPages::Build() {
    // PageControl1 serves as the built flag, so the call in every AddGrid after the first returns
    // here.
    if (PageControl1) return;
    PageControl1 = new QTabWidget(this);
    layout()->addWidget(PageControl1);
    PopupMenu_PageControl = new QMenu(this);
    // Each action runs its delete method through app::Guard; the member pointer is captured by
    // value because the connection outlives this helper.
    auto item = [this](const char16_t* caption, void (TResultGridPages::*run)()) {
        QAction* a = PopupMenu_PageControl->addAction(QString::fromUtf16(caption));
        QObject::connect(a, &QAction::triggered, this, [this, run] { app::Guard([&] { (this->*run)(); }); });
        return a;
    };
    N1 = item(u"このグリッドを削除", &TResultGridPages::DeleteActive);
    N2 = item(u"このグリッド 以外 全て削除", &TResultGridPages::DeleteOthers);
    N3 = item(u"全て削除", &TResultGridPages::DeleteAll);
    N5 = item(u"無効グリッドをすべて削除", &TResultGridPages::DeleteInvalid);
    N6 = item(u"このグリッドより前を削除", &TResultGridPages::DeleteBefore);
    // a right press selects the tab under the mouse first
    QTabBar* bar = PageControl1->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& At) {
        // tabAt gives -1 over the bar's empty area; the menu then acts on whichever grid was
        // already current.
        const int i = bar->tabAt(At);
        if (i >= 0) {
            PageControl1->setCurrentIndex(i);
            if (QWidget* w = PageControl1->widget(i)) w->setFocus();
        }
        popupmenu::Exec(*PopupMenu_PageControl, bar->mapToGlobal(At));
    });
    // A right click anywhere else in the grid pages (a grid's cells, its
    // empty area, its header, its tool bar, the row beside the tabs) is for
    // the grid shown: its menu, as its tab gives it, never the menu of the
    // result page around it, whose items delete the whole page.
    setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // Count() is 0 while PageControl1 is null, so this also keeps the menu, which is built
        // with it, from being opened before Build.
        if (Count() == 0) return;
        app::Guard([&] { popupmenu::Exec(*PopupMenu_PageControl, mapToGlobal(At)); });
    });
}

TForm_Grid* TResultGridPages::AddGrid(std::unique_ptr<TDataSet> DataSet, const std::string& Caption) {
    Build();
    auto* grid = new TForm_Grid(nullptr, std::move(DataSet));
    const int i = PageControl1->addTab(grid, cp932::ToQString(Caption));
    grid->show();
    Arrange();
    PageControl1->setCurrentIndex(i);
    return grid;
}

TForm_Grid* TResultGridPages::Grid(int Index) const {
    // The cast relies on AddGrid being the only code in this file that adds tabs; an index out of
    // range yields a null widget and so a null grid.
    return PageControl1 ? static_cast<TForm_Grid*>(PageControl1->widget(Index)) : nullptr;
}

std::string TResultGridPages::Caption(int Index) const {
    return PageControl1 ? cp932::FromQString(PageControl1->tabText(Index)) : std::string();
}

bool TResultGridPages::DeleteTab(int Index) {
    // what was typed into the grid is written first; a grid that cannot write it stays, in front, saying why
    if (TForm_Grid* grid = Grid(Index); grid && !grid->WriteEdits()) {
        PageControl1->setCurrentIndex(Index);
        return false;
    }
    QWidget* w = PageControl1->widget(Index);
    PageControl1->removeTab(Index);
    if (w) {
        w->hide();
        // The widget is detached so the tab widget no longer owns it, and it is freed later
        // instead of now, while code inside it may still be on the stack.
        w->setParent(nullptr);
        reentry::FreeWhenIdle(w);
    }
    return true;
}

bool TResultGridPages::WriteEdits() {
    if (!PageControl1) return true;
    // every grid writes what it can; the first that cannot is shown
    std::vector<QPointer<TForm_Grid>> grids;
    for (int i = 0; i < PageControl1->count(); ++i) grids.emplace_back(Grid(i));
    QPointer<TForm_Grid> failed;
    for (const QPointer<TForm_Grid>& grid : grids)
        if (grid && !grid->WriteEdits() && !failed) failed = grid;
    if (!failed || !PageControl1) return !failed;
    // The result is -1 when the failed grid's tab went away meanwhile; nothing is shown then, but
    // false is still returned.
    const int index = PageControl1->indexOf(failed);
    if (index >= 0) {
        PageControl1->setCurrentIndex(index);
        if (FFolded) {
            if (OnUnfold)
                OnUnfold(index);
            else
                SetFolded(false);
        }
    }
    return false;
}

void TResultGridPages::DeleteActive() {
    if (!PageControl1) return;
    // currentIndex is -1 when there are no tabs.
    if (PageControl1->currentIndex() >= 0) DeleteTab(PageControl1->currentIndex());
    Arrange();
}

void TResultGridPages::DeleteOthers() {
    if (!PageControl1) return;
    QWidget* keep = PageControl1->currentWidget();
    // Counting down keeps the lower indices valid while tabs go; a tab whose grid refuses stays,
    // and the loop goes on.
    for (int i = PageControl1->count() - 1; i >= 0; --i)
        if (PageControl1->widget(i) != keep) DeleteTab(i);
    Arrange();
}

void TResultGridPages::DeleteAll() {
    if (!PageControl1) return;
    for (int i = PageControl1->count() - 1; i >= 0; --i) DeleteTab(i);
    Arrange();
}

void TResultGridPages::DeleteInvalid() {
    if (!PageControl1) return;
    QWidget* active = PageControl1->currentWidget();
    for (int i = PageControl1->count() - 1; i >= 0; --i) {
        // A grid with no dataset or a closed one counts as invalid. The current widget is
        // remembered by pointer because deletions shift indices: with tabs A, B, C, C current and
        // A invalid, C moves from 2 to 1 and indexOf finds it there.
        TDataSet* d = Grid(i)->DataSet();
        if (!d || !d->Active()) DeleteTab(i);
    }
    const int stay = PageControl1->indexOf(active);
    if (stay >= 0) PageControl1->setCurrentIndex(stay);
    Arrange();
}

void TResultGridPages::DeleteBefore() {
    if (!PageControl1) return;
    // Only indices below the current one are visited, nearest first: with current index 3, tabs 2,
    // 1 and 0 go unless one refuses.
    for (int i = PageControl1->currentIndex() - 1; i >= 0; --i) DeleteTab(i);
    Arrange();
}

void TResultGridPages::Arrange() {
    // The strip is resynced only while folded; SetFolded(true) resyncs it when folding.
    if (FFolded) SyncFoldBar();
    if (OnArrange) OnArrange();
}

QTabBar* TResultGridPages::FoldBar() {
    if (!FFoldBar) {
        FFoldBar = new QTabBar(this);
        FFoldBar->setObjectName(QStringLiteral("FoldBar"));
        FFoldBar->setExpanding(false);
        FFoldBar->hide();
        layout()->addWidget(FFoldBar);
        // a right click opens the grid menu for that grid (below), and unfolds nothing
        FFoldBar->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter lets eventFilter swallow non-left presses on the strip.
        FFoldBar->installEventFilter(this);
        QObject::connect(FFoldBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
            const int i = FFoldBar->tabAt(At);
            if (!PageControl1 || !PopupMenu_PageControl) return;
            app::Guard([&] {
                // i is -1 outside a tab; the menu then acts on the current grid.
                if (i >= 0 && i < Count()) {
                    PageControl1->setCurrentIndex(i);
                    SyncFoldBar();
                }
                popupmenu::Exec(*PopupMenu_PageControl, FFoldBar->mapToGlobal(At));
            });
        });
        QObject::connect(FFoldBar, &QTabBar::tabBarClicked, this, [this](int Index) {
            // tabBarClicked reports -1 for a click that hits no tab.
            if (Index < 0 || Index >= Count()) return;
            app::Guard([&] {
                PageControl1->setCurrentIndex(Index);
                if (OnUnfold)
                    OnUnfold(Index);
                else
                    SetFolded(false);
            });
        });
    }
    return FFoldBar;
}

// Swallowing presses and double clicks of other buttons stops the strip from switching tabs or
// emitting tabBarClicked for them.
bool TResultGridPages::eventFilter(QObject* Watched, QEvent* Event) {
    // only the left button clicks a tab of the strip (and unfolds it)
    if (Watched == FFoldBar && (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(Event)->button() != Qt::LeftButton)
        return true;
    return QWidget::eventFilter(Watched, Event);
}

int TResultGridPages::FoldedHeight() {
    QTabBar* bar = FoldBar();
    // An empty strip is filled first so that its size hint includes a tab's height.
    if (bar->count() == 0) SyncFoldBar();
    return bar->sizeHint().height();
}

void TResultGridPages::SetFolded(bool Value) {
    // A repeated call with the same value changes nothing.
    if (Value == FFolded) return;
    FFolded = Value;
    if (Value) SyncFoldBar();
    if (PageControl1) PageControl1->setVisible(!Value);
    FoldBar()->setVisible(Value);
}

void TResultGridPages::SyncFoldBar() {
    if (!FFoldBar || !PageControl1) return;
    // The blocker keeps the bar's signals quiet while it is rebuilt.
    const QSignalBlocker quiet(FFoldBar);
    while (FFoldBar->count() > 0) FFoldBar->removeTab(FFoldBar->count() - 1);
    for (int i = 0; i < PageControl1->count(); ++i) FFoldBar->addTab(PageControl1->tabText(i));
    // With no tabs this is -1 and the strip shows none as current.
    FFoldBar->setCurrentIndex(PageControl1->currentIndex());
}
