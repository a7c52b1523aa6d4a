/*
 * Provides a tree widget whose nodes keep their CP932 captions as bytes, a lazily made block of
 * extra string lists, and a serial number each. The tree can be saved and loaded as indented text,
 * and a drop marker is drawn during drags. TTreeNodeEx answers data() from its own bytes, so every
 * edit passes through setData, which refuses text that CP932 cannot hold exactly. TKZNTreeView
 * makes nodes through CreateNode, walks them depth-first in display order, and finds a node again
 * by serial, which is how TTreeNodeRef holds nodes that may be deleted. During a drag the view
 * keeps a mark node and a mark kind, redrawn by a timer that also scrolls near the top or bottom.
 */
#include "KZNTreeView.h"

#include <istream>
#include <iterator>
#include <ostream>

#include <QCoreApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "AppException.h"
#include "CP932Loss.h"
#include "CP932Qt.h"
#include "FileSystem.h"
#include "KZNColor.h"
#include "KZNMessageDlg.h"
#include "KZNRectangle.h"

namespace {
// Message codes that Perform turns into the OnPopUpWindowOpen and OnPopUpWindowClose events.
constexpr uint32_t CM_POPUPWINDOWOPEN = 0x144B;
constexpr uint32_t CM_POPUPWINDOWCLOSE = 0x144C;
// The drag timer's interval, and also the least time between two scroll steps during a drag, in
// milliseconds.
constexpr int kDragPauseMs = 50;
// A node whose caption box ends closer than this many pixels to the viewport's bottom makes a drag
// scroll down one node.
constexpr int kDragBottomMargin = 5;
// Node serial numbers: 64 bits never wrap within a run.
uint64_t gLastNodeSerial = 0;
}  // namespace

// ---------------------------------------------------------------------------
// TKZNExtendNodeData

TStringList& TKZNExtendNodeData::Lists(int index) {
    // Callers pass 0 to 9: index 0 is StringList, and 1 to 9 are StringList01 to StringList09.
    TStringList* lists[10] = {&StringList,   &StringList01, &StringList02, &StringList03, &StringList04,
                              &StringList05, &StringList06, &StringList07, &StringList08, &StringList09};
    return *lists[index];
}

void TKZNExtendNodeData::Clear() {
    List.clear();
    for (int i = 0; i < 10; ++i) Lists(i).Clear();
}

void TKZNExtendNodeData::Assign(const TKZNExtendNodeData& other) {
    Clear();
    List.insert(List.end(), other.List.begin(), other.List.end());
    // The const_cast is there because Lists takes a non-const this; it only picks out the member
    // of the source.
    for (int i = 0; i < 10; ++i) Lists(i).Assign(const_cast<TKZNExtendNodeData&>(other).Lists(i));
}

// ---------------------------------------------------------------------------
// TTreeNodeEx

TTreeNodeEx::TTreeNodeEx(TKZNTreeView* tree) : FTree(tree), FSerial(++gLastNodeSerial) {
    // Every node can be selected, edited in place, dragged, and dropped onto. The expand indicator
    // shows only for real children unless SetHasChildren forces it.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
             Qt::ItemIsDropEnabled);
    setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TTreeNodeEx::~TTreeNodeEx() {
    // The extra data goes first. Then the view forgets this node as its drop mark, so paintEvent
    // never draws a freed node.
    FData.reset();
    if (FTree && FTree->FMarkNode == this) FTree->FMarkNode = nullptr;
    // out of the tree first, so that the tree no longer holds this node when it is told
    if (QTreeWidgetItem* p = parent()) {
        p->removeChild(this);
    } else if (QTreeWidget* w = treeWidget()) {
        int i = w->indexOfTopLevelItem(this);
        if (i >= 0) w->takeTopLevelItem(i);
    }
    // OnAfterDelete runs only after the node has left the tree. It is skipped while the whole view
    // is being destroyed, because FDestroying is set in the view's destructor.
    if (FTree && !FTree->FDestroying && FTree->OnAfterDelete) {
        TKZNTreeView* tree = FTree;
        app::Guard([&] { tree->OnAfterDelete(tree); });
    }
}

TKZNExtendNodeData* TTreeNodeEx::Data() const {
    // The data block is made on first access, so nodes that are never asked for it carry none;
    // FData must be mutable for this const method.
    if (!FData) FData = std::make_unique<TKZNExtendNodeData>();
    return FData.get();
}

// Copies the caption, the indexes and the cut and drop flags, but not the children, Data() or the
// expanded state. The child indicator is copied only when the source had it forced on.
void TTreeNodeEx::Assign(const TTreeNodeEx& source) {
    SetText(source.Text());
    SetImageIndex(source.GetImageIndex());
    SelectedIndex = source.SelectedIndex;
    StateIndex = source.StateIndex;
    OverlayIndex = source.OverlayIndex;
    SetCut(source.GetCut());
    SetDropTarget(source.GetDropTarget());
    SetHasChildren(source.childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

void TTreeNodeEx::SetText(std::string_view text) {
    FText.assign(text.data(), text.size());
    ShowText();
}

void TTreeNodeEx::ShowText() {
    // The item keeps no copy of the caption: data() makes the shown text from
    // the bytes whenever it is asked for. A view showing the node draws it again.
    if (treeWidget()) emitDataChanged();
}

// Qt's edit and display writes to column 0 end up in FText; other columns and roles go to the base
// class.
void TTreeNodeEx::setData(int column, int role, const QVariant& value) {
    if (column == 0 && (role == Qt::EditRole || role == Qt::DisplayRole)) {
        // an edit by the user (or a direct Qt call): the CP932 caption follows
        const QString typed = value.toString();
        cp932::TLoss loss;
        std::string text = cp932::FromQString(typed, loss);
        if (loss.Any()) {
            // A caption with "?" or a look-alike in place of what was typed is
            // not the name asked for: the node keeps its own, and the user is
            // told once the editor has closed.
            ShowText();
            // The warning is queued on the view, or on the application when the node has no view,
            // so it shows after the editor closes. The QPointer gives the box a null parent if the
            // view has gone by then.
            QPointer<TKZNTreeView> tree(FTree);
            const std::string said = "名前に、シフトJISで表せない文字（" + cp932::LossNames(loss) +
                                     "）が含まれています。名前は変更していません。";
            QMetaObject::invokeMethod(
                FTree ? static_cast<QObject*>(FTree) : qApp,
                [tree, said] { app::Guard([&] { MessageDlg(said, TMsgDlgType::mtWarning, tree); }); },
                Qt::QueuedConnection);
            return;
        }
        // OnEdited runs before FText changes, so the handler can still read the old caption from
        // the node.
        if (FTree && FTree->OnEdited) {
            TKZNTreeView* tree = FTree;
            app::Guard([&] { tree->OnEdited(tree, this, text); });
        }
        FText = text;
        ShowText();
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}

// These casts hold only because every item this view holds is a TTreeNodeEx.
TTreeNodeEx* TTreeNodeEx::Parent() const { return static_cast<TTreeNodeEx*>(parent()); }

TTreeNodeEx* TTreeNodeEx::Item(int index) const { return static_cast<TTreeNodeEx*>(child(index)); }

// Returns -1 for a node that is in no tree.
int TTreeNodeEx::Index() const {
    if (QTreeWidgetItem* p = parent()) return p->indexOfChild(const_cast<TTreeNodeEx*>(this));
    if (QTreeWidget* w = treeWidget()) return w->indexOfTopLevelItem(const_cast<TTreeNodeEx*>(this));
    return -1;
}

// Top-level nodes are level 0, and each ancestor adds one.
int TTreeNodeEx::Level() const {
    int level = 0;
    for (QTreeWidgetItem* p = parent(); p; p = p->parent()) ++level;
    return level;
}

// Gives the pre-order successor: the first child, else the next sibling of this node or of the
// nearest ancestor that has one. For example, the last leaf under a last child yields its
// grandparent's next sibling.
TTreeNodeEx* TTreeNodeEx::GetNext() const {
    if (childCount() > 0) return Item(0);
    for (const TTreeNodeEx* n = this; n; n = n->Parent())
        if (TTreeNodeEx* s = n->GetNextSibling()) return s;
    return nullptr;
}

// A node at index 0, or one outside any tree, has no previous sibling.
TTreeNodeEx* TTreeNodeEx::GetPrevSibling() const {
    int i = Index();
    if (i <= 0) return nullptr;
    if (QTreeWidgetItem* p = parent()) return static_cast<TTreeNodeEx*>(p->child(i - 1));
    return static_cast<TTreeNodeEx*>(treeWidget()->topLevelItem(i - 1));
}

// child(i + 1) and topLevelItem(i + 1) return null past the end, so the last sibling yields null.
TTreeNodeEx* TTreeNodeEx::GetNextSibling() const {
    int i = Index();
    if (i < 0) return nullptr;
    if (QTreeWidgetItem* p = parent()) return static_cast<TTreeNodeEx*>(p->child(i + 1));
    return static_cast<TTreeNodeEx*>(treeWidget()->topLevelItem(i + 1));
}

// Answers null while the view is being destroyed, and also for a node outside any tree.
TTreeNodeEx* TTreeNodeEx::GetFirstSibling() const {
    if (FTree && FTree->IsDestroying()) return nullptr;
    if (QTreeWidgetItem* p = parent()) return static_cast<TTreeNodeEx*>(p->child(0));
    if (QTreeWidget* w = treeWidget()) return static_cast<TTreeNodeEx*>(w->topLevelItem(0));
    return nullptr;
}

TTreeNodeEx* TTreeNodeEx::GetLastSibling() const {
    if (FTree && FTree->IsDestroying()) return nullptr;
    if (QTreeWidgetItem* p = parent()) return static_cast<TTreeNodeEx*>(p->child(p->childCount() - 1));
    if (QTreeWidget* w = treeWidget())
        return static_cast<TTreeNodeEx*>(w->topLevelItem(w->topLevelItemCount() - 1));
    return nullptr;
}

bool TTreeNodeEx::IsFirstSibling() const { return GetFirstSibling() == this; }
bool TTreeNodeEx::IsLastSibling() const { return GetLastSibling() == this; }

// newIndex counts positions after the node has been taken out. The current, selected and expanded
// states are recorded first and set again after the reinsert, because taking an item out and
// putting it back resets them in the view.
void TTreeNodeEx::MoveTo(int newIndex) {
    QTreeWidget* w = treeWidget();
    QTreeWidgetItem* p = parent();
    bool wasCurrent = w && w->currentItem() == this;
    bool wasSelected = isSelected();
    bool wasExpanded = isExpanded();
    // the expanded state of the subtree is kept across the move
    std::vector<QTreeWidgetItem*> expanded;
    if (w) {
        // Collects the expanded descendants depth-first; the node's own expanded state is restored
        // from wasExpanded.
        std::vector<QTreeWidgetItem*> stack{this};
        while (!stack.empty()) {
            QTreeWidgetItem* n = stack.back();
            stack.pop_back();
            if (n != this && n->isExpanded()) expanded.push_back(n);
            for (int i = 0; i < n->childCount(); ++i) stack.push_back(n->child(i));
        }
    }
    int i = Index();
    if (p) {
        p->takeChild(i);
        p->insertChild(newIndex, this);
    } else if (w) {
        w->takeTopLevelItem(i);
        w->insertTopLevelItem(newIndex, this);
    }
    if (w) {
        setExpanded(wasExpanded);
        for (QTreeWidgetItem* n : expanded) n->setExpanded(true);
        if (wasCurrent) w->setCurrentItem(this);
        if (wasSelected) setSelected(true);
    }
}

void TTreeNodeEx::MoveUp() {
    if (IsFirstSibling()) return;
    // At index 3 the node lands at 2, in front of its former previous sibling.
    MoveTo(Index() - 1);
}

void TTreeNodeEx::MoveDown() {
    if (IsLastSibling()) return;
    // taken out first, so the node lands before the sibling after its next one (or at the end)
    MoveTo(Index() + 1);
}

// Walks ancestors only, so a node is never its own descendant, and a null node gives false.
bool TTreeNodeEx::IsDescendantOf(const TTreeNodeEx* node) const {
    if (!node) return false;
    for (QTreeWidgetItem* p = parent(); p; p = p->parent())
        if (p == node) return true;
    return false;
}

void TTreeNodeEx::SetCut(bool value) {
    FCut = value;
    // A cut node draws with the disabled text brush. Clearing removes the role, and the override
    // passes it to the base, so the default color comes back.
    if (value)
        setForeground(0, QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text));
    else
        setData(0, Qt::ForegroundRole, QVariant());
}

void TTreeNodeEx::SetDropTarget(bool value) {
    FDropTarget = value;
    // A drop target is filled with the highlight brush; clearing removes the role again.
    if (value)
        setBackground(0, QGuiApplication::palette().brush(QPalette::Highlight));
    else
        setData(0, Qt::BackgroundRole, QVariant());
}

bool TTreeNodeEx::GetFocused() const {
    QTreeWidget* w = treeWidget();
    return w && w->currentItem() == this;
}

void TTreeNodeEx::SetFocused(bool value) {
    QTreeWidget* w = treeWidget();
    if (!w) return;
    // NoUpdate moves the focus without touching the selection. Focus is cleared only when this
    // node holds it.
    if (value)
        w->setCurrentItem(this, 0, QItemSelectionModel::NoUpdate);
    else if (w->currentItem() == this)
        w->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

void TTreeNodeEx::SetSelected(bool value) {
    QTreeWidget* w = treeWidget();
    if (!w) return;
    // Selecting makes the node current, and the view's selection mode decides what else changes.
    // Deselecting leaves the current item where it is.
    if (value)
        w->setCurrentItem(this);
    else
        setSelected(false);
}

bool TTreeNodeEx::GetHasChildren() const {
    // True for real children, and also for a forced indicator, so a node that is filled later can
    // show as expandable.
    return childCount() > 0 || childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void TTreeNodeEx::SetHasChildren(bool value) {
    setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TTreeNodeEx::SetImageIndex(int value) {
    const bool changed = value != FImageIndex;
    FImageIndex = value;
    // an icon set directly gives way to the image index
    if (QTreeWidgetItem::data(0, Qt::DecorationRole).isValid()) {
        QTreeWidgetItem::setData(0, Qt::DecorationRole, QVariant());
    } else if (changed && treeWidget()) {
        emitDataChanged();
    }
}

QVariant TTreeNodeEx::data(int column, int role) const {
    // Column 0's text always comes from the CP932 bytes. The icon comes from a DecorationRole
    // value stored on the item, else from Images[FImageIndex] when the index is in range, else
    // nothing. For example, index 3 with two images yields an invalid variant.
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) return cp932::ToQString(FText);
    if (column != 0 || role != Qt::DecorationRole) return QTreeWidgetItem::data(column, role);
    QVariant own = QTreeWidgetItem::data(column, role);
    if (own.isValid() || !FTree || FImageIndex < 0 || FImageIndex >= FTree->Images.size()) return own;
    return QVariant(FTree->Images.at(FImageIndex));
}

// ---------------------------------------------------------------------------
// TKZNTreeNode

bool TKZNTreeNode::GetBoolProperty(TKZNTreeNodePublishedProperties p) const {
    // Maps each published flag to the node's live state; an unlisted flag reads false.
    switch (p) {
        case vtnCut: return GetCut();
        case vtnFocused: return GetFocused();
        case vtnDropTarget: return GetDropTarget();
        case vtnSelected: return GetSelected();
        case vtnExpanded: return GetExpanded();
        case vtnHasChildren: return GetHasChildren();
        default: return false;
    }
}

void TKZNTreeNode::SetBoolProperty(TKZNTreeNodePublishedProperties p, bool value) {
    switch (p) {
        case vtnCut: SetCut(value); break;
        case vtnFocused: SetFocused(value); break;
        case vtnDropTarget: SetDropTarget(value); break;
        case vtnSelected: SetSelected(value); break;
        // Expanded is only recorded here; ApplyLoadedExpanded applies it later, so setting it does
        // not expand the node at once.
        case vtnExpanded: LoadedExpanded = value; break;
        case vtnHasChildren: SetHasChildren(value); break;
        default: break;
    }
}

int32_t TKZNTreeNode::GetIntProperty(TKZNTreeNodePublishedProperties p) const {
    // An unlisted index property reads 0.
    switch (p) {
        case vtnImageIndex: return GetImageIndex();
        case vtnOverlayIndex: return OverlayIndex;
        case vtnSelectedIndex: return SelectedIndex;
        case vtnStateIndex: return StateIndex;
        default: return 0;
    }
}

void TKZNTreeNode::SetIntProperty(TKZNTreeNodePublishedProperties p, int32_t value) {
    switch (p) {
        case vtnImageIndex: SetImageIndex(value); break;
        case vtnOverlayIndex: OverlayIndex = value; break;
        case vtnSelectedIndex: SelectedIndex = value; break;
        case vtnStateIndex: StateIndex = value; break;
        default: break;
    }
}

void TKZNTreeNode::ApplyLoadedExpanded() {
    // Calls setExpanded only on a real change.
    if (isExpanded() != LoadedExpanded) setExpanded(LoadedExpanded);
}

// ---------------------------------------------------------------------------
// TKZNTreeView

TKZNTreeView::TKZNTreeView(QWidget* parent) : QTreeWidget(parent) {
    // One column with a hidden header and a single selected node. Editing starts on a click on the
    // already selected node or on the edit key.
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The timer keeps redrawing the mark, and scrolling, while the pointer rests during a drag,
    // since no move events arrive then.
    FDragTimer.setInterval(kDragPauseMs);
    QObject::connect(&FDragTimer, &QTimer::timeout, this, [this] {
        app::Guard([&] { DrawDragTarget(FLastDragPoint); });
    });
}

TKZNTreeView::~TKZNTreeView() {
    // While clear() frees the nodes, FDestroying keeps node destructors from calling OnAfterDelete
    // and keeps the sibling queries from answering.
    FDestroying = true;
    FDragTimer.stop();
    blockSignals(true);  // nobody hears of a tree that is going away
    clear();
}

void TKZNTreeView::SetDblClickExpand(bool value) {
    FDblClickExpand = value;
    setExpandsOnDoubleClick(value);
}

void TKZNTreeView::SetReadOnly(bool value) {
    FReadOnly = value;
    // Read-only removes every edit trigger; writable restores the same triggers as the
    // constructor.
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TKZNTreeView::Fire(const TTreeNotifyEvent& ev) {
    if (ev) ev(this);
}

void TKZNTreeView::Loaded() { Fire(OnLoaded); }

TKZNTreeNode* TKZNTreeView::CreateNode() {
    // Uses the node that OnCreateNodeClass gives, or a plain TKZNTreeNode when it gives none.
    // Either way the node takes the view's default restore set.
    TKZNTreeNode* node = OnCreateNodeClass ? OnCreateNodeClass(this) : nullptr;
    if (!node) node = new TKZNTreeNode(this);
    node->RestoreProperties = DefaultRestoreNodeProperties;
    return node;
}

TKZNTreeNode* TKZNTreeView::Add(TTreeNodeEx* parent, std::string_view text) {
    TKZNTreeNode* node = CreateNode();
    // The caption is set before the node enters the tree, so ShowText signals nothing yet.
    node->SetText(text);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    // Setting the same index again only drops an icon placed directly on the node, so that the
    // image list decides.
    if (!Images.isEmpty()) node->SetImageIndex(node->GetImageIndex());
    return node;
}

void TKZNTreeView::Delete(TTreeNodeEx* node) {
    if (!node) return;
    // taken out while still whole, so that handlers of the selection change see a complete node
    if (QTreeWidgetItem* p = node->parent()) {
        p->removeChild(node);
    } else {
        int i = indexOfTopLevelItem(node);
        if (i >= 0) takeTopLevelItem(i);
    }
    delete node;
}

void TKZNTreeView::ClearNodes() {
    // The mark is dropped before clear() deletes every node, so paintEvent never reaches a freed
    // node.
    FMarkNode = nullptr;
    clear();
}

int TKZNTreeView::GetCount() const {
    int n = 0;
    // Counts the nodes at every depth, not only the top level.
    ForEachNode([&](TTreeNodeEx*) { ++n; });
    return n;
}

TTreeNodeEx* TKZNTreeView::Root(int index) const { return static_cast<TTreeNodeEx*>(topLevelItem(index)); }

TTreeNodeEx* TKZNTreeView::GetSelected() const {
    // Prefers the current item when it is selected, else the first selected item, and null when
    // nothing is selected.
    QList<QTreeWidgetItem*> sel = selectedItems();
    if (sel.isEmpty()) return nullptr;
    QTreeWidgetItem* cur = currentItem();
    if (cur && cur->isSelected()) return static_cast<TTreeNodeEx*>(cur);
    return static_cast<TTreeNodeEx*>(sel.first());
}

void TKZNTreeView::SetSelected(TTreeNodeEx* node) {
    // The node alone, whatever modifier keys the application last saw (a tree
    // that selects several nodes would otherwise add to or toggle the selection).
    if (node)
        setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        clearSelection();
}

// p is in viewport coordinates, as for itemAt.
TTreeNodeEx* TKZNTreeView::NodeAt(QPoint p) const { return static_cast<TTreeNodeEx*>(itemAt(p)); }

void TKZNTreeView::ForEachNode(const std::function<void(TTreeNodeEx* node)>& f) const {
    WalkNodes([&](QTreeWidgetItem* n, int) { f(static_cast<TTreeNodeEx*>(n)); });
}

TTreeNodeEx* TKZNTreeView::FindBySerial(uint64_t serial) const {
    // Serial 0 is never handed out, since the counter is incremented before use, so it matches no
    // node. The search is depth-first, with children pushed in reverse so that they pop in display
    // order.
    if (serial == 0) return nullptr;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        auto* n = static_cast<TTreeNodeEx*>(stack.back());
        stack.pop_back();
        if (n->Serial() == serial) return n;
        for (int i = n->childCount() - 1; i >= 0; --i) stack.push_back(n->child(i));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TTreeNodeRef

TTreeNodeRef::TTreeNodeRef(const TTreeNodeEx* node) {
    // A node outside any view gives an empty reference, whose Get returns null.
    if (!node || !node->Tree()) return;
    FTree = node->Tree();
    FSerial = node->Serial();
}

// Looks the node up again on each call, so a node deleted since then yields null.
TTreeNodeEx* TTreeNodeRef::Get() const { return FTree ? FTree->FindBySerial(FSerial) : nullptr; }

// Visits nodes in pre-order with their depth, top-level nodes at 0: for the tree a(b, c), d the
// calls are a 0, b 1, c 1, d 0.
template <class F>
void TKZNTreeView::WalkNodes(F&& f) const {
    std::vector<std::pair<QTreeWidgetItem*, int>> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.emplace_back(topLevelItem(i), 0);
    while (!stack.empty()) {
        auto [n, level] = stack.back();
        stack.pop_back();
        f(n, level);
        for (int i = n->childCount() - 1; i >= 0; --i) stack.emplace_back(n->child(i), level + 1);
    }
}

void TKZNTreeView::EditText(TTreeNodeEx* node) {
    if (!node) return;
    // Scrolls first, so the editor opens over a visible row.
    scrollToItem(node);
    editItem(node, 0);
}

bool TKZNTreeView::IsEditing() const { return state() == QAbstractItemView::EditingState; }

void TKZNTreeView::EndEdit(bool cancel) {
    // Only the editor of the current index is closed. With cancel, commitData is skipped, so
    // setData never sees the typed text.
    if (!IsEditing()) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    if (!cancel) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// --- saving and loading ----------------------------------------------------

TKZNTreeFormatChars TKZNTreeView::FormatChars(char indentChar) const {
    TKZNTreeFormatChars chars;
    chars.Indent = indentChar;
    chars.Separator = SavedPropertySeparator;
    chars.LineEnd = SaveLineCRLF;
    return chars;
}

std::string TKZNTreeView::SaveToText(char indentChar) {
    // OnEXAfterSave fires from the After destructor, so the after event runs even when
    // KZNTreeSaveText throws.
    Fire(OnEXBefoerSave);
    struct After {
        TKZNTreeView* t;
        ~After() { app::Guard([&] { t->Fire(t->OnEXAfterSave); }); }
    } after{this};
    return KZNTreeSaveText(*this, DefaultRestoreNodeProperties, FormatChars(indentChar));
}

void TKZNTreeView::SaveToStream(std::ostream& stream, char indentChar) {
    // The whole text is built first and then written in one call.
    std::string text = SaveToText(indentChar);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TKZNTreeView::SaveToFile(std::string_view fileName) { SaveToFileEx(fileName, SavedIndentChar); }

void TKZNTreeView::SaveToFileEx(std::string_view fileName, char indentChar) {
    std::string text = SaveToText(indentChar);
    // A false result from WriteFileAtomic becomes EFCreateError naming the file.
    if (!fs932::WriteFileAtomic(fileName, text, NewFileMode))
        throw EFCreateError("ファイル " + std::string(fileName) + " を作成できません");
}

void TKZNTreeView::LoadFromText(std::string_view text, char indentChar) {
    Fire(OnEXBefoerLoad);
    struct After {
        TKZNTreeView* t;
        ~After() {
            t->setUpdatesEnabled(true);
            app::Guard([&] { t->Fire(t->OnEXAfterLoad); });
        }
    } after{this};
    // Updates stay off while nodes are added. After's destructor turns them back on before
    // OnEXAfterLoad, even when loading throws.
    setUpdatesEnabled(false);
    KZNTreeLoadText(*this, text, FormatChars(indentChar));
}

void TKZNTreeView::LoadFromStream(std::istream& stream, char indentChar) {
    // Reads the stream to its end, byte for byte.
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    LoadFromText(text, indentChar);
}

void TKZNTreeView::LoadFromFile(std::string_view fileName) { LoadFromFileEx(fileName, SavedIndentChar); }

void TKZNTreeView::LoadFromFileEx(std::string_view fileName, char indentChar) {
    std::string bytes;
    if (!fs932::ReadFile(fileName, bytes))
        throw EFOpenError("ファイル " + std::string(fileName) + " を開けません");
    LoadFromText(bytes, indentChar);
}

void TKZNTreeView::ClearFormatNodes() { ClearNodes(); }

IKZNTreeFormatNode* TKZNTreeView::AddFormatNode(IKZNTreeFormatNode* parent, const std::string& text) {
    // A null parent adds a top-level node; any other parent must be a node of this view.
    return Add(static_cast<TKZNTreeNode*>(parent), text);
}

IKZNTreeFormatNode* TKZNTreeView::GetFormatParent(IKZNTreeFormatNode* node) {
    auto* n = static_cast<TKZNTreeNode*>(node);
    return static_cast<TKZNTreeNode*>(n->Parent());
}

void TKZNTreeView::ForEachFormatNode(const std::function<void(IKZNTreeFormatNode& node, int level)>& f) {
    WalkNodes([&](QTreeWidgetItem* n, int level) { f(*static_cast<TKZNTreeNode*>(n), level); });
}

void* TKZNTreeView::AddChildNode(void* parent, const std::string& text) {
    // An untyped form of Add; the pointer returned is the new TTreeNodeEx.
    return static_cast<TTreeNodeEx*>(Add(static_cast<TTreeNodeEx*>(parent), text));
}

// --- events -----------------------------------------------------------------

bool TKZNTreeView::event(QEvent* e) {
    // OnWinProc sees every event first but cannot stop it, since the base class always handles it
    // afterwards.
    if (OnWinProc) app::Guard([&] { OnWinProc(this, e); });
    return QTreeWidget::event(e);
}

intptr_t TKZNTreeView::Perform(uint32_t msg, uintptr_t, intptr_t) {
    // Only the two message codes do anything; the parameters are ignored and 0 is returned.
    if (msg == CM_POPUPWINDOWOPEN) Fire(OnPopUpWindowOpen);
    if (msg == CM_POPUPWINDOWCLOSE) Fire(OnPopUpWindowClose);
    return 0;
}

void TKZNTreeView::mousePressEvent(QMouseEvent* e) {
    // The base handler runs first, so selection and editing start as usual. Then the node under
    // the pointer becomes current and the click event for that button fires, or the
    // click-elsewhere event fires when no node is hit.
    QTreeWidget::mousePressEvent(e);
    QPoint p = e->position().toPoint();
    Qt::MouseButton button = e->button();
    Qt::KeyboardModifiers shift = e->modifiers();
    app::Guard([&] {
        TTreeNodeEx* node = NodeAt(p);
        if (node) {
            setCurrentItem(node);
            if (button == Qt::LeftButton && OnNodeClickLeft) OnNodeClickLeft(this, shift, node);
            if (button == Qt::RightButton && OnNodeClickRight) OnNodeClickRight(this, shift, node);
            if (button == Qt::MiddleButton && OnNodeClickMiddle) OnNodeClickMiddle(this, shift, node);
        } else {
            if (button == Qt::LeftButton && OnElseNodeClickLeft) OnElseNodeClickLeft(this, shift);
            if (button == Qt::RightButton && OnElseNodeClickRight) OnElseNodeClickRight(this, shift);
            if (button == Qt::MiddleButton && OnElseNodeClickMiddle) OnElseNodeClickMiddle(this, shift);
        }
    });
}

void TKZNTreeView::startDrag(Qt::DropActions supportedActions) {
    if (!OnStartDrag) {
        QTreeWidget::startDrag(supportedActions);
        return;
    }
    QMimeData* data = nullptr;
    // The handler builds the mime data for the current item, and null cancels the drag. QDrag
    // takes ownership of the data it is given.
    app::Guard([&] { data = OnStartDrag(this, static_cast<TTreeNodeEx*>(currentItem())); });
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions);
}

void TKZNTreeView::dragEnterEvent(QDragEnterEvent* e) {
    if (OnDragOver) {
        // The event is ignored before the handler runs, so the drop is refused unless OnDragOver
        // accepts it.
        e->ignore();
        app::Guard([&] { OnDragOver(this, e); });
    } else {
        QTreeWidget::dragEnterEvent(e);
    }
}

void TKZNTreeView::dragMoveEvent(QDragMoveEvent* e) {
    if (OnDragOver) {
        e->ignore();
        app::Guard([&] { OnDragOver(this, e); });
    } else {
        QTreeWidget::dragMoveEvent(e);
    }
    // The mark is drawn at once and then again on each timer tick while the pointer rests.
    if (ShowDragTargetRectangle) {
        FLastDragPoint = e->position().toPoint();
        app::Guard([&] { DrawDragTarget(FLastDragPoint); });
        if (!FDragTimer.isActive()) FDragTimer.start();
    }
}

void TKZNTreeView::dragLeaveEvent(QDragLeaveEvent* e) {
    // Stops the timer and removes the mark before the drag leaves.
    ClearDragTarget();
    QTreeWidget::dragLeaveEvent(e);
}

void TKZNTreeView::dropEvent(QDropEvent* e) {
    ClearDragTarget();
    if (OnDragDrop) {
        app::Guard([&] { OnDragDrop(this, e); });
    } else {
        QTreeWidget::dropEvent(e);
    }
}

// --- drop marker --------------------------------------------------------------

int TKZNTreeView::DragSplitLine(const TRect& r) {
    // Top + (Bottom - Top) * 0.7 in tenths, rounded to the nearest integer, halves to even
    int64_t tenths = int64_t(r.Top) * 10 + int64_t(r.Bottom - r.Top) * 7;
    // C++ division truncates toward zero, so a negative remainder is raised by 10 and the quotient
    // lowered by 1 to get the floor. With Top 0 and Bottom 15, tenths is 105, q is 10 and rem is
    // 5; q is even, so the result is 10. With Bottom 25, tenths is 175 and q is 17, which is odd,
    // so the result is 18.
    int64_t q = tenths / 10, rem = tenths % 10;
    if (rem < 0) {
        rem += 10;
        --q;
    }
    if (rem > 5 || (rem == 5 && (q & 1))) ++q;
    return static_cast<int>(q);
}

TRect TKZNTreeView::NodeTextRect(TTreeNodeEx* node) const {
    // Gives the caption's box, not the whole row. Its left edge lies past the icon by the icon
    // width plus 4, or by 20 when no icon size is set. Its width is the text's advance plus 6, cut
    // off at the row's right edge.
    QRect row = visualItemRect(node);
    int left = row.left();
    if (!node->icon(0).isNull()) left += iconSize().width() > 0 ? iconSize().width() + 4 : 20;
    int width = fontMetrics().horizontalAdvance(node->text(0)) + 6;
    int right = std::min(left + width, row.left() + row.width());
    return TRect{left, row.top(), right, row.top() + row.height()};
}

int TKZNTreeView::GetDragTargetPosition(QPoint p) {
    // Returns 0 off any node and 2 in the caption box from the split line down. It returns 1
    // anywhere else on the node's row, which means the upper part of the box or beside it.
    TTreeNodeEx* node = NodeAt(p);
    if (!node) return 0;
    TRect r = NodeTextRect(node);
    TRect lower{r.Left, DragSplitLine(r), r.Right, r.Bottom};
    return TRectangle::IsPointInRect(lower, TPoint{p.x(), p.y()}) ? 2 : 1;
}

void TKZNTreeView::ClearDragTarget() {
    // Repaints only when a mark was actually shown.
    FDragTimer.stop();
    if (FMarkNode || FMarkKind) {
        FMarkNode = nullptr;
        FMarkKind = 0;
        viewport()->update();
    }
}

void TKZNTreeView::DrawDragTarget(QPoint p) {
    // Without ShowDragTargetRectangle, or with no node under p, the mark is removed. Over the
    // topmost visible node, the one at (1, 1), the view scrolls up one node. Near the bottom, it
    // makes the next node current and scrolls to it. After either step, neither can happen again
    // for kDragPauseMs.
    TTreeNodeEx* node = ShowDragTargetRectangle ? NodeAt(p) : nullptr;
    if (!node) {
        if (FMarkNode) {
            FMarkNode = nullptr;
            viewport()->update();
        }
        return;
    }
    // each scroll step is followed by a pause before the next one
    bool paused = FScrollPause && Clock.Now() - *FScrollPause < std::chrono::milliseconds(kDragPauseMs);
    if (!paused && node == NodeAt(QPoint(1, 1))) {
        if (auto* prev = static_cast<TTreeNodeEx*>(itemAbove(node))) {
            scrollToItem(prev, QAbstractItemView::PositionAtTop);
            node = prev;
            FScrollPause = Clock.Now();
            paused = true;
        }
    }
    if (!paused) {
        TRect r = NodeTextRect(node);
        // For example, a viewport height of 300 and a caption bottom of 297 leave 3, which is less
        // than 5, so the view moves on one node.
        if (viewport()->height() - r.Bottom < kDragBottomMargin) {
            if (TTreeNodeEx* next = node->GetNext()) {
                setCurrentItem(next);
                scrollToItem(next);
                node = next;
                FScrollPause = Clock.Now();
            }
        }
    }
    FMarkNode = node;
    FMarkKind = GetDragTargetPosition(p);
    viewport()->update();
}

void TKZNTreeView::paintEvent(QPaintEvent* e) {
    QTreeWidget::paintEvent(e);
    // The mark is painted on the viewport over the finished tree, in
    // DragTargetRectangle.LineColor. Kind 1 is a box inset one pixel around the caption; kind 2 is
    // a line along the caption's bottom.
    if (!FMarkNode || FMarkKind == 0) return;
    TRect r = NodeTextRect(FMarkNode);
    QPainter painter(viewport());
    painter.setPen(QPen(ToQColor(DragTargetRectangle.LineColor)));
    if (FMarkKind == 1)
        painter.drawRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1);
    else
        painter.drawLine(r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
}
