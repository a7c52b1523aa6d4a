/*
 * Builds the client window: a vertical splitter with the script tabs above the result tabs, the
 * object tree, the menus, the toolbar and the window-wide shortcut actions. The script and result
 * sheet managers hold the pages. Most requests go to whichever page is active, and a missing
 * active page turns a request into a no-op. Connection and transaction commands are run as "#"
 * script lines on the active script page. Window events and state changes are reported to the
 * message window through Send, and the shell answers them. The constructor has to build the
 * widgets and actions before the managers that use them, and Initialize runs only once after
 * construction.
 */
#include "U_Frame_SQLClient.h"

#include <algorithm>

#include <chrono>
#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "AppException.h"
#include "CP932Qt.h"
#include "Editor.h"
#include "ScopeExit.h"
#include "Headless.h"
#include "KZNPopupMenu.h"
#include "Reentrancy.h"
#include "ShortCutText.h"
#include "SysUtils.h"
#include "T_KZNUtil.h"
#include "U_ClientMessages.h"
#include "U_DescTreeManager.h"
#include "U_Form_Grid.h"
#include "U_Form_Result.h"
#include "U_Form_Script.h"
#include "U_PageFormManager.h"
#include "U_ResultGridPages.h"
#include "U_ResultSeetManager.h"
#include "U_ScriptFileDialog.h"
#include "U_ScriptSheetManager.h"

namespace {

// Every grid of every result page, held so that one freed meanwhile is passed over.
std::vector<QPointer<TForm_Grid>> AllGrids(TResultSeetManager& Pages) {
    // Each grid is held by a QPointer, which turns null when its grid is destroyed, so callers
    // check every entry before use. The list is taken up front, so pages or grids closed by a
    // guarded call during the caller's loop do not shift the indices being walked.
    std::vector<QPointer<TForm_Grid>> grids;
    for (int i = 0; i < Pages.GetCount(); ++i) {
        TResultGridPages* pages = Pages.GetForm(i)->Panel_PageBase;
        for (int j = 0; j < pages->Count(); ++j) grids.emplace_back(pages->Grid(j));
    }
    return grids;
}

// For example, Round(29.5) gives 30 and Round(26.5) gives 26; the script-height steps further down
// depend on this.
int Round(double x) { return static_cast<int>(std::nearbyint(x)); }  // halves to the even neighbour

// The grid of the page's active grid tab when it has the focus; null otherwise.
QTableView* FocusedResultGrid(TForm_Result* Page) {
    // Pages with no grid tabs give null at once, before the tab control's current index is used.
    if (!Page || Page->Panel_PageBase->Count() == 0) return nullptr;
    // The grid comes from the page's own grid tab control, not from the result tabs; a null grid
    // for that index also gives null.
    TForm_Grid* grid = Page->Panel_PageBase->Grid(Page->Panel_PageBase->PageControl1->currentIndex());
    return grid && grid->DBGrid1->hasFocus() ? grid->DBGrid1 : nullptr;
}

}  // namespace

TFrameSQLClient::TFrameSQLClient(QWidget* AOwner, winmsg::HWND MessageWindow)
    : QMainWindow(AOwner),
      EnvData(std::make_unique<TWritableEnvData>()),
      UserEnvManager(std::make_unique<TUserEnvManager>(this)),
      MessageWindowHandle(MessageWindow) {
    setWindowTitle(QString::fromUtf16(u"クライアントフォーム"));

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ClientStatusPanel0 = new QLabel(this);
    ClientStatusPanel0->setMinimumWidth(50);
    statusBar()->addWidget(ClientStatusPanel0, 1);

    Panel_ClientBase = new QWidget(this);
    auto* baseLayout = new QVBoxLayout(Panel_ClientBase);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    Splitter_Script_Result = new QSplitter(Qt::Vertical, Panel_ClientBase);
    // Neither the script area nor the result area can be dragged down to zero height.
    Splitter_Script_Result->setChildrenCollapsible(false);
    Page_Script = new TPageControl(Splitter_Script_Result);
    Page_Script->setTabPosition(QTabWidget::South);
    Page_Result = new TPageControl(Splitter_Script_Result);
    Splitter_Script_Result->addWidget(Page_Script);
    Splitter_Script_Result->addWidget(Page_Result);
    // Only the result area has a stretch factor, so height gained or lost by resizing the window
    // goes to the result area and the script area keeps its size.
    Splitter_Script_Result->setStretchFactor(1, 1);
    baseLayout->addWidget(Splitter_Script_Result);
    BuildDescTreePane();  // the object tree on the left of the client area

    // The actions have to exist before ApplyShortCuts reads them from the table, and that includes
    // the search actions built on the next line. SetIsAutoCommit needs Action_Commit and
    // Action_RollBack.
    BuildMenusAndBars();
    BuildEditorSearchActions();
    ApplyShortCuts(*EnvData);
    SetIsAutoCommit(true);

    // The managers are created after the tab widgets because they are handed Page_Script and
    // Page_Result.
    ScriptSheetManager = std::make_unique<TScriptSheetManager>(this, Page_Script);
    ResultSeetManager = std::make_unique<TResultSeetManager>(this, Page_Result);
    DriverInterfaceProp = std::make_unique<TDriverInterfaceProp_ClientImpl>(this);
    DescTreeManager = std::make_unique<TDescTreeManager>(this, TreeView_Desc);

    // unique_ptr assigns its pointer only after make_unique returns, and reset clears it before
    // deleting. So a tab change raised while a manager is being built or torn down finds it null
    // and is skipped.
    QObject::connect(Page_Script, &QTabWidget::currentChanged, this, [this](int) {
        if (ScriptSheetManager) ScriptSheetManager->ActiveSheetChanged();
    });
    QObject::connect(Page_Result, &QTabWidget::currentChanged, this, [this](int) {
        if (ResultSeetManager) ResultSeetManager->ActiveSheetChanged();
    });
    QObject::connect(Page_Script->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int) { TabDoubleClicked(true); });
    QObject::connect(Page_Result->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int) { TabDoubleClicked(false); });
    // The tab bars are filtered so that a right-button press selects its tab. The filter on the
    // splitter handle between the two areas watches for presses (see eventFilter).
    Page_Script->tabBar()->installEventFilter(this);
    Page_Result->tabBar()->installEventFilter(this);
    Splitter_Script_Result->handle(1)->installEventFilter(this);
    QObject::connect(Splitter_Script_Result, &QSplitter::splitterMoved, this,
                     [this](int, int) { app::Guard([this] { Send(mc::WM_MC_SCRIPTRESULTSPLIT); }); });
    // The menu is asked for in tab-widget coordinates, and TabMenu maps the point onto the tab
    // bar.
    Page_Script->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Page_Script, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& p) { app::Guard([&] { TabMenu(true, p); }); });
    Page_Result->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Page_Result, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& p) { app::Guard([&] { TabMenu(false, p); }); });

    // Gestures are traced over the result tabs. A move feeds the status bar and circle scrolling,
    // and a finished gesture can switch or delete result sheets.
    MouseGesture = std::make_unique<TgMouseGesture>(Page_Result);
    MouseGesture->OnMouseGestureExecute = [this](TObject*, const TMouseGestureArray& g) {
        app::Guard([&] { ResultGestureExecute(g); });
    };
    MouseGesture->OnMouseGestureNotifyMove = [this](TObject*, const TMouseGestureArray& g) {
        app::Guard([&] { ResultGestureMove(g); });
    };
    // The circle-scroll speed is measured from here until the first scroll.
    LastCircleScrollTime = TickCount();
    // The hook is installed on the whole application, and its predicate lets gestures through only
    // while the active result page's editor or its focused grid has the focus.
    FGestureHook = std::make_unique<TMouseGestureHook>(
        MouseGesture.get(), [this] { return ActiveResultEditorFocused() || FocusedResultGrid(ActiveResultPage()); });
    qApp->installEventFilter(FGestureHook.get());

    UpdateCaption();
}

TFrameSQLClient::~TFrameSQLClient() {
    // Destroying an installed event filter removes it from the application. Resetting the hook
    // first keeps its predicate from running against pages that are being torn down below.
    FGestureHook.reset();
    if (OnFinalize) app::Guard([this] { OnFinalize(this); });
    // The object tree and the pages go before the window's widgets.
    DescTreeManager.reset();
    ScriptSheetManager.reset();
    ResultSeetManager.reset();
    // SetScreenCursor pushes at most one override cursor, so a single restore leaves the
    // application's cursor stack balanced.
    if (FOverrideCursor) QGuiApplication::restoreOverrideCursor();
}

QAction* TFrameSQLClient::NewAction(const char16_t* Caption) {
    // With WindowShortcut context and addAction on the window, a shortcut works anywhere in the
    // window, even for actions in no menu or toolbar, such as the search keys.
    auto* a = new QAction(QString::fromUtf16(Caption), this);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
}

void TFrameSQLClient::BuildMenusAndBars() {
    Action_Connect = NewAction(u"接続");
    Action_ReConnect = NewAction(u"再接続");
    Action_DisConnect = NewAction(u"切断");
    Action_AutoCommitToggle = NewAction(u"オートコミット");
    Action_AutoCommitToggle->setCheckable(true);
    Action_Commit = NewAction(u"明示コミット");
    Action_RollBack = NewAction(u"明示ロールバック");
    Action_NewScriptEditor = NewAction(u"新しいスクリプトエディタ");
    Action_CloneScriptEditor = NewAction(u"スクリプトエディタをクローンコピー");
    Action_DelActiveScriptSheet = NewAction(u"このシートの削除");
    Action_DelInActiveScriptSheet = NewAction(u"このシート以外全て削除");
    Action_ClearActiveScriptSheet = NewAction(u"このシートのクリア");
    Action_AddResultSeet = NewAction(u"新しいシートの作成");
    Action_DelActiveResultSeet = NewAction(u"このシートの削除");
    Action_DelInActiveResultSeet = NewAction(u"このシート以外全て削除");
    Action_ClearActiveResultSheet = NewAction(u"このシートをクリア");
    Action_ScriptFileOpen = NewAction(u"スクリプトを開く");
    Action_ScriptSave = NewAction(u"スクリプトを保存");
    Action_Exit = NewAction(u"終了");
    Action_ObjectTreeViewConfig = NewAction(u"オブジェクトツリー表示設定");
    Action_EnvEdit = NewAction(u"環境設定");
    Action_About = NewAction(u"バージョン情報");

    // Each handler runs inside the event loop: nothing may leave it.
    auto on = [this](QAction* a, std::function<void()> f) {
        QObject::connect(a, &QAction::triggered, this, [f = std::move(f)] { app::Guard(f); });
    };
    // Built-in command lines are written with "#" whatever the command prefix is.
    on(Action_Connect, [this] { ExecuteScriptText("#Connect"); });
    on(Action_ReConnect, [this] { ExecuteScriptText("#ReConnect"); });
    on(Action_DisConnect, [this] { ExecuteScriptText("#DisConnect"); });
    on(Action_Exit, [this] { ExecuteScriptText("#Exit"); });
    on(Action_ScriptFileOpen, [this] { ScriptFileOpen(); });
    on(Action_ScriptSave, [this] { ScriptSave(); });
    on(Action_ObjectTreeViewConfig, [this] { ExecuteScriptText("#ObjectTreeViewConfig"); });
    on(Action_AutoCommitToggle, [this] { AutoCommitToggle(); });
    on(Action_Commit, [this] { Commit(); });
    on(Action_RollBack, [this] { RollBack(); });
    on(Action_NewScriptEditor, [this] { ScriptSheetManager->NewSheet(*EnvData); });
    on(Action_CloneScriptEditor, [this] { CloneScriptEditor(); });
    on(Action_DelActiveScriptSheet, [this] { ScriptSheetManager->DeleteActiveSheet(); });
    on(Action_DelInActiveScriptSheet, [this] { ScriptSheetManager->DeleteInActiveSheets(); });
    on(Action_ClearActiveScriptSheet, [this] { ScriptSheetManager->ClearActiveSheet(); });
    // A page kept because its grid could not write its record is in front,
    // the grid saying why: the menu items add nothing to that.
    auto quietly = [](auto f) {
        return [f] {
            try {
                f();
            } catch (const EResultSeetManager&) {
            }
        };
    };
    on(Action_AddResultSeet, quietly([this] { ResultSeetManager->NewSheet(); }));
    on(Action_DelActiveResultSeet, [this] { ResultSeetManager->DeleteActiveSheetQuietly(); });
    on(Action_DelInActiveResultSeet, quietly([this] { ResultSeetManager->DeleteInActiveSheets(); }));
    on(Action_ClearActiveResultSheet, [this] { ResultSeetManager->ClearActiveSheet(); });
    // Unlike the other window requests, the settings editor is asked for through
    // mc::PostFromClient rather than Send.
    on(Action_EnvEdit, [this] {
        mc::PostFromClient<mc::WM_MC_ENVEDIT>(MessageWindowHandle, this);
    });
    on(Action_About, [this] { Send(mc::WM_MC_ABOUT); });

    QMenuBar* bar = menuBar();
    Menu_File = bar->addMenu(QString::fromUtf16(u"ファイル"));
    Menu_File->addActions({Action_ScriptFileOpen, Action_ScriptSave, Action_Exit});
    Menu_Database = bar->addMenu(QString::fromUtf16(u"データベース"));
    Menu_Database->addActions({Action_Connect, Action_ReConnect, Action_DisConnect});
    Menu_Transaction = bar->addMenu(QString::fromUtf16(u"トランザクション"));
    Menu_Transaction->addActions({Action_AutoCommitToggle, Action_Commit, Action_RollBack});
    Menu_Tool = bar->addMenu(QString::fromUtf16(u"ツール"));
    Menu_Tool->addActions({Action_ObjectTreeViewConfig, Action_EnvEdit});
    Menu_Help = bar->addMenu(QString::fromUtf16(u"ヘルプ"));
    Menu_Help->addAction(Action_About);

    ToolBar1->addActions({Action_Connect, Action_ReConnect});
    ToolBar1->addSeparator();
    ToolBar1->addAction(Action_DisConnect);
    ToolBar1->addSeparator();
    ToolBar1->addActions({Action_NewScriptEditor, Action_CloneScriptEditor});
    ToolBar1->addSeparator();
    ToolBar1->addActions({Action_AutoCommitToggle, Action_Commit, Action_RollBack});
    ToolBar1->addSeparator();
    ToolBar1->addAction(Action_EnvEdit);

    // The menu of the result tabs, opened by TabMenu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(Action_ClearActiveResultSheet);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Action_DelActiveResultSeet);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Action_DelInActiveResultSeet);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Action_AddResultSeet);

    // The script sheet menu names the sheets in full.
    PopupMenu_ScriptSheet = new QMenu(this);
    // Adds a menu item with its own caption that triggers the window action. Its shortcut is
    // copied now, and later changes to the action's shortcut or enabled state are copied by the
    // changed connection.
    auto alias = [this](QAction* a, const char16_t* caption) {
        auto* item = new QAction(QString::fromUtf16(caption), PopupMenu_ScriptSheet);
        QObject::connect(item, &QAction::triggered, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, item, [a, item] {
            item->setShortcut(a->shortcut());
            item->setEnabled(a->isEnabled());
        });
        item->setShortcut(a->shortcut());
        PopupMenu_ScriptSheet->addAction(item);
    };
    PopupMenu_ScriptSheet->addAction(Action_ClearActiveScriptSheet);
    alias(Action_DelActiveScriptSheet, u"このスクリプトシートの削除");
    alias(Action_DelInActiveScriptSheet, u"このスクリプトシート以外全て削除");
    PopupMenu_ScriptSheet->addActions({Action_NewScriptEditor, Action_CloneScriptEditor});
}

namespace {

// The window's actions whose shortcuts come from the settings, with their keys.
constexpr std::pair<QAction* TFrameSQLClient::*, TShortcutKeyIndex> kWindowShortCuts[] = {
    {&TFrameSQLClient::Action_Connect, sk_Connect},
    {&TFrameSQLClient::Action_ReConnect, sk_ReConnect},
    {&TFrameSQLClient::Action_DisConnect, sk_DisConnect},
    {&TFrameSQLClient::Action_AutoCommitToggle, sk_AutoCommitToggle},
    {&TFrameSQLClient::Action_Commit, sk_Commit},
    {&TFrameSQLClient::Action_RollBack, sk_RollBack},
    {&TFrameSQLClient::Action_NewScriptEditor, sk_NewScriptEditor},
    {&TFrameSQLClient::Action_CloneScriptEditor, sk_CloneScriptEditor},
    {&TFrameSQLClient::Action_DelActiveScriptSheet, sk_DelActiveScriptSheet},
    {&TFrameSQLClient::Action_AddResultSeet, sk_AddResultSeet},
    {&TFrameSQLClient::Action_DelActiveResultSeet, sk_DelActiveResultSeet},
    {&TFrameSQLClient::Action_DelInActiveResultSeet, sk_DelInActiveResultSeet},
    {&TFrameSQLClient::Action_EnvEdit, sk_EnvEdit},
    {&TFrameSQLClient::Action_EditorSearch, sk_EditorSearch},
    {&TFrameSQLClient::Action_EditorSearchReverse, sk_EditorSearchReverse},
    {&TFrameSQLClient::Action_EditorSearchShow, sk_EditorSearchShow},
};

}  // namespace

std::vector<std::pair<QAction*, TShortcutKeyIndex>> TFrameSQLClient::ShortCutActions() const {
    std::vector<std::pair<QAction*, TShortcutKeyIndex>> actions;
    // Each pointer-to-member in the table is resolved against this window, so the pairs hold this
    // window's own actions.
    for (const auto& [member, index] : kWindowShortCuts) actions.emplace_back(this->*member, index);
    return actions;
}

// Removes duplicate keys. The window's table is visited first in table order, then every other
// index in ascending order. The first index to hold a key keeps it, and later holders of the same
// key get empty text. For example, if sk_Commit and an index missing from the table both hold
// "F5", Commit keeps F5 and the other is cleared.
std::array<std::string, sk_Count> TFrameSQLClient::ShortcutKeysInUse(const TReadableEnvData& Env) {
    std::array<std::string, sk_Count> keys = Env.ShortcutKeys;
    std::vector<size_t> order;
    for (const auto& entry : kWindowShortCuts) order.push_back(entry.second);
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    std::vector<shortcut::TShortCut> held;
    for (size_t i : order) {
        if (i == sk_ShowExecSQLToggle) continue;   // the key of no action (its settings row sets OutputSQLToggle)
        const shortcut::TShortCut key = shortcut::TextToShortCut(keys[i]);
        // Empty keys claim nothing, so any number of indices can stay empty.
        if (key.IsEmpty()) continue;
        if (std::find(held.begin(), held.end(), key) != held.end())
            keys[i].clear();
        else
            held.push_back(key);
    }
    return keys;
}

void TFrameSQLClient::ApplyShortCuts(const TReadableEnvData& Env) {
    const std::array<std::string, sk_Count> inUse = ShortcutKeysInUse(Env);
    // Only the indices in the window's table are applied; the other deduplicated keys are returned
    // by ShortcutKeysInUse for their own owners.
    for (auto [action, index] : ShortCutActions())
        action->setShortcut(shortcut::ToKeySequence(shortcut::TextToShortCut(inUse[index])));
}

void TFrameSQLClient::ReadShortCuts(TReadableEnvData& Env) const {
    // The reverse of ApplyShortCuts: the window actions' current shortcuts are written back as
    // text, and indices outside the table are left as they are.
    for (auto [action, index] : ShortCutActions())
        Env.ShortcutKeys[index] = shortcut::ShortCutToText(shortcut::FromKeySequence(action->shortcut()));
}

void TFrameSQLClient::Initialize() {
    // The flag is set before any work, so a failed Initialize is not tried again.
    if (FInitialized) return;
    FInitialized = true;
    try {
        if (OnInitialize) {
            auto finalize = ScopeFail([this] {
                if (OnFinalize) OnFinalize(this);
            });
            OnInitialize(this);
        }
        // The editors and the connection state are set up after OnInitialize, which runs first.
        if (TForm_Result* result = ActiveResultPage()) result->InitEditor();
        ScriptSheetManager->ApplyEnvToSheets(*EnvData);
        RefreshConnectState();
        if (TForm_Script* page = ActiveScriptPage()) page->FocusEditor();
    } catch (const std::exception& e) {
        // Every std::exception, EFrameSQLClient included, leaves as an EFrameSQLClient with the
        // same message.
        throw EFrameSQLClient(e.what());
    }
}

// ---- pages

TForm_Script* TFrameSQLClient::ActiveScriptPage() const {
    return ScriptSheetManager ? ScriptSheetManager->ActiveForm() : nullptr;
}

TForm_Result* TFrameSQLClient::ActiveResultPage() const {
    return ResultSeetManager ? ResultSeetManager->ActiveForm() : nullptr;
}

TResultConsole* TFrameSQLClient::ActiveResultConsole() {
    TForm_Result* page = ActiveResultPage();
    return page ? page->Console() : nullptr;
}

void TFrameSQLClient::ShowDataSetInActiveResult(std::unique_ptr<TDataSet> DataSet, bool CutSheet, TForm_Script* RunPage) {
    if (TForm_Result* page = ActiveResultPage()) page->ShowDataSet(std::move(DataSet), CutSheet, RunPage);
}

void TFrameSQLClient::ResultPageClosing(const TForm_Result* Page) {
    if (!ScriptSheetManager) return;
    TPageFormManager& pages = ScriptSheetManager->PageManager();
    // Every script page is told, not only the active one, since a pause on any page may be showing
    // output in the result page that is closing.
    for (int i = 0; i < pages.GetCount(); ++i) static_cast<TForm_Script*>(pages.GetForm(i))->ResultPageClosing(Page);
}

void TFrameSQLClient::EndRuns() {
    if (!ScriptSheetManager) return;
    TPageFormManager& pages = ScriptSheetManager->PageManager();
    // Every page's run is ended, whether or not it is the active one.
    for (int i = 0; i < pages.GetCount(); ++i) static_cast<TForm_Script*>(pages.GetForm(i))->EndRun();
}

bool TFrameSQLClient::WriteGridEdits() {
    if (!ResultSeetManager) return true;
    // The pages are held by QPointer because a write can close a page while the loop is still
    // running.
    std::vector<QPointer<TForm_Result>> pages;
    for (int i = 0; i < ResultSeetManager->GetCount(); ++i) pages.emplace_back(ResultSeetManager->GetForm(i));
    // every grid writes what it can; the page of the first that cannot is shown
    QPointer<TForm_Result> failed;
    for (const QPointer<TForm_Result>& page : pages) {
        bool written = true;
        // A page that is already closing, or was freed, counts as written.
        if (page && !page->IsClosing()) {
            // The flag is cleared before the guarded call, so a write that throws counts as a
            // failure.
            written = false;
            app::Guard([&] { written = page->Panel_PageBase->WriteEdits(); });
        }
        // Later pages are still written after a failure, but only the first failed page is kept to
        // be shown.
        if (!written && !failed) failed = page;
    }
    if (!failed) return true;
    ResultSeetManager->SetActiveForm(failed);
    // A failed page floating in another window has that window raised and activated as well.
    if (failed->window() != window()) {
        failed->window()->raise();
        failed->window()->activateWindow();
    }
    return false;
}

// Before the connection goes, every grid's pending edit is written. False means a grid could not
// write its edit, and the caller is expected not to go ahead.
bool TFrameSQLClient::ConnectionGoing() { return WriteGridEdits(); }

IResultConsole& TFrameSQLClient::GetResultConsole() {
    TResultConsole* c = ActiveResultConsole();
    // Without an active result page, callers get NullResultConsole, so they always have a console
    // to write to.
    return c ? *c : NullResultConsole();
}

void TFrameSQLClient::ExecuteScriptWithParams(const TStringList& Lines, const TStringList& Params) {
    TForm_Script* page = ActiveScriptPage();
    if (!page) return;
    page->Execute(Lines, Params);
}

void TFrameSQLClient::ExecuteScriptTextWithParams(const std::string& Text, const TStringList& Params) {
    ExecuteScriptWithParams(TStringList(Text), Params);
}

void TFrameSQLClient::SetActiveScriptLines(const TStringList& Lines) {
    if (TForm_Script* page = ActiveScriptPage()) page->SetScriptLines(Lines);
}

void TFrameSQLClient::SetActiveScriptText(const std::string& Text) {
    TStringList one;
    // The text goes in through Add as a single entry of the list.
    one.Add(Text);
    SetActiveScriptLines(one);
}

std::string TFrameSQLClient::GetActiveScriptFolder() const {
    std::string folder;
    // Without an active script page the folder is empty.
    if (TForm_Script* page = ActiveScriptPage()) page->GetCurrentFolder(folder);
    return folder;
}

void TFrameSQLClient::SetActiveScriptFolder(const std::string& Folder) {
    if (TForm_Script* page = ActiveScriptPage()) page->SetCurrentFolder(Folder);
}

bool TFrameSQLClient::GetActiveScriptOutputSQL() const {
    TForm_Script* page = ActiveScriptPage();
    // Without an active script page the answer is false.
    return page && page->OutputSQL();
}

void TFrameSQLClient::SetActiveScriptOutputSQL(bool Value) {
    if (TForm_Script* page = ActiveScriptPage()) page->SetOutputSQL(Value);
}

void TFrameSQLClient::SetActiveScriptResultEcho(bool Value) {
    if (TForm_Script* page = ActiveScriptPage()) page->SetResultEcho(Value);
}

void TFrameSQLClient::SetActiveScriptCutSheet(bool Value) {
    if (TForm_Script* page = ActiveScriptPage()) page->SetCutSheet(Value);
}

void TFrameSQLClient::SetResultOutputMode(TResultOutputMode Mode) {
    if (TForm_Result* page = ActiveResultPage()) page->SetOutputMode(Mode);
}

// Unlike the forwards above, these assume the result manager exists, which holds from the
// constructor until the destructor resets it.
void TFrameSQLClient::NewResultSheet() { ResultSeetManager->NewSheet(); }
void TFrameSQLClient::AddResultSheet(const std::string& Name) { ResultSeetManager->AddSheet(Name); }
void TFrameSQLClient::DeleteResultSheet(const std::string& Name) { ResultSeetManager->DeleteSheet(Name); }
void TFrameSQLClient::DeleteActiveResultSheet() { ResultSeetManager->DeleteActiveSheet(); }
void TFrameSQLClient::InitResultSheets(const std::string& Name) { ResultSeetManager->InitSheets(Name); }
void TFrameSQLClient::DeleteInActiveResultSheets() { ResultSeetManager->DeleteInActiveSheets(); }

void TFrameSQLClient::FormatResultLinesToWidth(const std::string& Text, TStringList& Lines) {
    if (TResultConsole* c = ActiveResultConsole()) c->FormatLinesToWidth(Text, Lines);
    else Lines.SetText(Text);
}

int TFrameSQLClient::ShowModalDialog(QDialog& Dialog) {
    // A dialog that headless::Declined turns down, looked up by its title, is rejected without
    // being shown.
    if (headless::Declined(cp932::FromQString(Dialog.windowTitle()))) return QDialog::Rejected;
    // Passing the dialog's own window flags keeps it a top-level dialog; setParent without them
    // would make it a child widget of this window.
    Dialog.setParent(this, Dialog.windowFlags());  // owned by and centred on this window
    return Dialog.exec();
}

void TFrameSQLClient::CloneScriptEditor() {
    TForm_Script* old = ActiveScriptPage();
    // A new sheet is made even when there is no active page to copy from.
    TForm_Script* page = ScriptSheetManager->NewSheet(*EnvData);
    if (!old) return;
    // The text is copied before the caret column and row, so the caret is placed inside the copied
    // text. The four run toggles follow.
    page->ScriptEditor->Lines().SetText(old->ScriptEditor->Lines().GetText());
    page->ScriptEditor->SetCol(old->ScriptEditor->Col());
    page->ScriptEditor->SetRow(old->ScriptEditor->Row());
    page->SetEveryTimeStop(old->EveryTimeStop());
    page->SetErrorTimeStop(old->ErrorTimeStop());
    page->SetAfterClear(old->AfterClear);
    page->SetOutputSQL(old->OutputSQL());
}

void TFrameSQLClient::ScriptResultSplitterPressed() {
    // A minimum height of 1 lets the splitter drag the script area down as far as the editor
    // allows.
    if (TForm_Script* page = ActiveScriptPage()) page->ScriptEditor->setMinimumHeight(1);
}

// ---- gestures

double TFrameSQLClient::TickCount() {
    using namespace std::chrono;
    // Milliseconds on the steady clock, which changes to the wall clock do not move.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TFrameSQLClient::SetStatusText(const std::string& Text) { ClientStatusPanel0->setText(cp932::ToQString(Text)); }

std::string TFrameSQLClient::StatusText() const { return cp932::FromQString(ClientStatusPanel0->text()); }

bool TFrameSQLClient::ActiveResultEditorFocused() const {
    TForm_Result* page = ActiveResultPage();
    return page && page->Editor->hasFocus();
}


// The last five strokes have to make one full loop, starting from any arrow. A clockwise loop such
// as "→↓←↑→" gives +1 (down) and a counter-clockwise loop gives -1; any other stroke sequence, or
// fewer than five strokes, gives 0.
int TFrameSQLClient::CircleScrollSteps(const TMouseGestureArray& Gestures, bool Speed, double ElapsedMs) {
    if (Gestures.size() < 5) return 0;
    std::string k;
    for (size_t i = Gestures.size() - 5; i < Gestures.size(); ++i) k += MouseGestureToText(Gestures[i]);
    static const char* const clockwise[] = {"→↓←↑→", "↓←↑→↓", "←↑→↓←", "↑→↓←↑"};
    static const char* const counter[] = {"←↓→↑←", "↓→↑←↓", "→↑←↓→", "↑←↓→↑"};
    int direction = 0;
    for (const char* c : clockwise)
        if (k == c) direction = 1;
    for (const char* c : counter)
        if (k == c) direction = -1;
    if (direction == 0) return 0;
    int n = 1;
    // Faster circles scroll further. A gap of 40 ms since the last circle scroll gives 20 steps,
    // 150 ms gives 4, and 500 ms gives 1. Without Speed, a circle is always one step.
    if (Speed) {
        // A negative gap gives one step.
        const long e = static_cast<long>(std::floor(ElapsedMs));
        n = e < 0 ? 1 : e <= 1 ? 30 : e <= 50 ? 20 : e <= 100 ? 10 : e <= 200 ? 4 : e <= 300 ? 2 : 1;
    }
    return direction * n;
}

// A null editor or a stroke sequence that is no circle scrolls nothing and returns false.
bool TFrameSQLClient::CircleScroll(const TMouseGestureArray& Gestures, TKZNEditor* Editor, bool Speed) {
    if (!Editor) return false;
    const double now = TickCount();
    const int steps = CircleScrollSteps(Gestures, Speed, now - LastCircleScrollTime);
    if (steps == 0) return false;
    // Each step scrolls the editor by one line, so -4 means four lines up.
    for (int i = 0; i < std::abs(steps); ++i) Editor->WMHScroll(steps > 0 ? TKZNEditor::SB_LINEDOWN : TKZNEditor::SB_LINEUP);
    // The time is updated only when a scroll happens, so the speed is the gap between two
    // successive circles.
    LastCircleScrollTime = now;
    return true;
}

void TFrameSQLClient::ResultGestureMove(const TMouseGestureArray& Gestures) {
    // The status bar shows the strokes so far even when nothing can be scrolled.
    SetStatusText(" MouseGesture: " + MouseGesturesToText(Gestures));
    if (ActiveResultEditorFocused()) {
        CircleScroll(Gestures, ActiveResultPage()->Editor, true);
    } else if (QTableView* grid = FocusedResultGrid(ActiveResultPage())) {
        // a grid scrolls one column step per circle, whatever the speed
        const double now = TickCount();
        const int steps = CircleScrollSteps(Gestures, false, now - LastCircleScrollTime);
        if (steps != 0) {
            grid->horizontalScrollBar()->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                 : QAbstractSlider::SliderSingleStepSub);
            LastCircleScrollTime = now;
        }
    }
}

// Only with gestures switched on and the result editor focused do finished gestures act: ↓ adds a
// sheet, ←→ deletes the active one, and → and ← move to the next or previous visible tab, wrapping
// around.
void TFrameSQLClient::ResultGestureExecute(const TMouseGestureArray& Gestures) {
    if (!MouseGestureActive || !ActiveResultEditorFocused()) {
        // a gesture over a grid only scrolled it
        if (FocusedResultGrid(ActiveResultPage())) SetStatusText("");
        return;
    }
    const std::string t = sys::Trim(MouseGesturesToText(Gestures));
    // Held by QPointer because adding or deleting a sheet can free the page.
    QPointer<TForm_Result> before = ActiveResultPage();
    if (!t.empty()) {
        auto visibleTab = [this](int step) {
            const int n = Page_Result->count();
            // Up to n tries, the last one landing back on the current tab, so with only one
            // visible tab nothing changes. Hidden tabs are passed over.
            for (int i = 1, at = Page_Result->currentIndex(); i <= n; ++i) {
                // The extra "+ n" keeps the remainder positive: with n = 4, at = 0 and step = -1,
                // ((0 - 1) % 4 + 4) % 4 = 3, the last tab.
                const int index = ((at + step * i) % n + n) % n;
                if (Page_Result->isTabVisible(index)) {
                    Page_Result->setCurrentIndex(index);
                    ResultSeetManager->ActiveSheetChanged();
                    return;
                }
            }
        };
        if (t == "↓")
            Action_AddResultSeet->trigger();
        else if (t == "←→")
            Action_DelActiveResultSeet->trigger();
        else if (t == "→")
            visibleTab(1);
        else if (t == "←")
            visibleTab(-1);
        // a floating page that was active stays the active one
        if (t != "←→" && before && before->window() != window()) ResultSeetManager->SetActiveForm(before);
    }
    SetStatusText("");
}

// ---- script files

void TFrameSQLClient::ScriptFileOpen() {
    TForm_Script* page = ActiveScriptPage();
    if (!page) return;
    // The editor's text is not replaced during a run; the page's pause panel blinks instead.
    if (page->Executing()) return page->Blink();  // the text of a running page stays as it is
    TScriptFileDialog dialog;
    dialog.Title = "スクリプトファイルを開く";
    dialog.InitialDir = page->FileDialogFolder();
    // The dialog is modal and the event loop keeps running, so the page can close before it
    // returns; the watch makes the load skip a page that is gone.
    QPointer<TForm_Script> watch = page;
    if (!dialog.Execute(this) || !watch) return;
    page->LoadScriptFile(dialog.FileName);
}

void TFrameSQLClient::ScriptSave() {
    // Saving is not refused while the page runs. The file gets the editor's text as it is at that
    // moment.
    TForm_Script* page = ActiveScriptPage();
    if (!page) return;
    TScriptFileDialog dialog;
    dialog.Save = true;
    dialog.Title = "スクリプトを保存";
    dialog.InitialDir = page->FileDialogFolder();
    QPointer<TForm_Script> watch = page;
    if (!dialog.Execute(this) || !watch) return;
    page->SaveScriptFile(dialog.FileName);
}

// ---- connection and transaction mode

bool TFrameSQLClient::IsConnected() {
    bool connected = false;
    // Without a handler the window counts as not connected.
    if (OnIsConnected) OnIsConnected(this, connected);
    return connected;
}

void TFrameSQLClient::RefreshConnectState() {
    const bool connected = IsConnected();
    // A live connection means no transaction is waiting to be reported as lost.
    if (connected) FTransactionLost = false;
    if (DescTreeManager) DescTreeManager->SetConnected(connected);
    if (ResultSeetManager) {
        // a grid whose rows went with the connection shows none, and no edit
        for (const QPointer<TForm_Grid>& grid : AllGrids(*ResultSeetManager))
            if (grid) app::Guard([&] { grid->ConnectionChanged(); });
    }
    update();
}

void TFrameSQLClient::SetIsAutoCommit(bool Value) {
    IsAutoCommit = Value;
    // setChecked does not emit triggered, so setting the check here does not call AutoCommitToggle
    // again. Commit and RollBack are enabled only in manual mode.
    Action_AutoCommitToggle->setChecked(Value);
    Action_Commit->setEnabled(!Value);
    Action_RollBack->setEnabled(!Value);
}

void TFrameSQLClient::AddResultText(const std::string& Line) {
    if (TResultConsole* c = ActiveResultConsole()) c->AddLine(Line);
}

void TFrameSQLClient::AutoCommitToggle() {
    SetIsAutoCommit(!IsAutoCommit);
    // Manual mode opens a transaction with #Begin when connected. Switching back to automatic
    // rolls the open transaction back. The mode message is written either way.
    if (!IsAutoCommit) {
        if (IsConnected()) ExecuteScriptText("#Begin");
        AddResultText("手動コミットモードに変更しました");
    } else {
        if (IsConnected()) ExecuteScriptText("#RollBack");
        AddResultText("自動コミットモードに変更しました");
    }
    if (TResultConsole* c = ActiveResultConsole()) c->ScrollToEnd();
}

void TFrameSQLClient::EndTransaction(const char* Command, const char* Refusal) {
    // FTransactionLost is set by ServerEnded when the connection was lost in manual mode. The
    // command is still run then, although disconnected, so it can report what became of the
    // transaction.
    if (!IsConnected() && FTransactionLost && !IsAutoCommit) {
        // the driver says that the transaction's changes went with the connection
        FTransactionLost = false;
        ExecuteScriptText(Command);
    } else if (!IsConnected()) {
        AddResultText("接続していません");
    } else if (!IsAutoCommit) {
        ExecuteScriptText(Command);
        // OnTransactionOpen is asked only while the connection still stands after the command.
        if (IsConnected() && OnTransactionOpen && OnTransactionOpen()) {
            // the commit failed and the transaction stands: a #Begin would
            // roll it back; it waits for the next try, and what was said stays
        } else if (IsConnected()) {
            // After a successful commit or rollback in manual mode, the next transaction is opened
            // at once. Then the console's second-to-last line is deleted; with fewer than two
            // lines nothing is deleted.
            ExecuteScriptText("#Begin");
            TResultConsole* c = ActiveResultConsole();
            if (c && c->LineCount() >= 2) c->DeleteLine(c->LineCount() - 2);
        } else {
            // the commit or rollback found the connection gone and said what became of the transaction
            FTransactionLost = false;
        }
    } else {
        // In automatic mode the command is not run; Refusal is shown instead.
        AddResultText(Refusal);
    }
    if (TResultConsole* c = ActiveResultConsole()) c->ScrollToEnd();
}

// ---- window messages

void TFrameSQLClient::Send(uint32_t Msg) {
    // only messages that carry nothing but the window
    winmsg::SendMessage(MessageWindowHandle, Msg, mc::ClientWindowParam(this), 0);
}

void TFrameSQLClient::UpdateCaption() { Send(mc::WM_MC_UPDATECAPTION); }
void TFrameSQLClient::LoadConnectionObjectTrees() { Send(mc::WM_MC_LOADOBJECTTREE); }

void TFrameSQLClient::TransactionEnded(bool Committed) {
    // Both transaction ends go to the same per-grid notice as a reconnection, with a different
    // reason.
    GridRowsEnded(static_cast<int>(Committed ? TForm_Grid::TRowsEnd::Committed : TForm_Grid::TRowsEnd::RolledBack));
}

void TFrameSQLClient::ConnectionMadeAgain() { GridRowsEnded(static_cast<int>(TForm_Grid::TRowsEnd::Reconnected)); }

void TFrameSQLClient::GridRowsEnded(int Why) {
    if (!ResultSeetManager) return;
    // the grids first, then each tells: one that cannot be read again must not keep the others stale
    for (const QPointer<TForm_Grid>& grid : AllGrids(*ResultSeetManager))
        if (grid) app::Guard([&] { grid->RowsEnded(static_cast<TForm_Grid::TRowsEnd>(Why)); });
}

void TFrameSQLClient::ServerEnded(bool Lost) {
    // The flag is set at once, before the queued part runs, so an EndTransaction called in the
    // meantime already sees the transaction as lost.
    if (Lost && !IsAutoCommit) FTransactionLost = true;
    // The rest is queued to run later from the event loop, and the QPointer skips it if the window
    // was destroyed by then. A lost connection refreshes the connection state and the caption; an
    // ended server tells every grid its rows ended.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<TFrameSQLClient>(this), Lost] {
            if (!self) return;
            app::Guard([&] {
                if (Lost) {
                    self->RefreshConnectState();
                    self->UpdateCaption();
                } else {
                    self->GridRowsEnded(static_cast<int>(TForm_Grid::TRowsEnd::ServerEnded));
                }
            });
        },
        Qt::QueuedConnection);
}

void TFrameSQLClient::SetEscapeReplaceOptions(const TEscapeReplaceOptions& Options) {
    // The options are stored before the message window is told, so whatever handles the message
    // reads the new values.
    AssignEscapeReplaceOptions(Options);
    Send(mc::WM_MC_ESCAPEREPLACECHANGE);
}

void TFrameSQLClient::closeEvent(QCloseEvent* event) {
    // what was typed into a grid is written first; a grid that cannot write it keeps the window open
    bool written = true;
    // While the program terminates, pending grid edits are not written and the close goes ahead.
    if (!reentry::Terminating()) app::Guard([&] { written = WriteGridEdits(); });
    if (!written) {
        event->ignore();
        return;
    }
    // The shell decides: it ends the program or releases this window.
    if (MessageWindowHandle && winmsg::IsWindow(MessageWindowHandle)) {
        // The close is ignored here, and the shell, reached through a synchronous Send, decides
        // whether the window goes. The QPointer notices if it was destroyed during that call.
        event->ignore();
        QPointer<TFrameSQLClient> self = this;
        app::Guard([this] { Send(mc::WM_MC_CLOSECLIENT); });
        // A window let go (or the program's end) takes its runs with it:
        // nobody could answer their pauses any more.
        if (self && (isHidden() || reentry::Terminating())) EndRuns();
        return;
    }
    QMainWindow::closeEvent(event);
    // Without a message window, the window closes the usual way and the runs end only if the close
    // was accepted.
    if (event->isAccepted()) EndRuns();
}

void TFrameSQLClient::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    app::Guard([&] {
        // Activation is reported only when the window becomes active, not when it loses the focus.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            Send(mc::WM_MC_CLIENTACTIVATE);
        } else if (event->type() == QEvent::WindowStateChange) {
            const Qt::WindowStates now = windowState();
            // A minimized window that was maximized carries both flags, and minimized is checked
            // first, so it is reported as minimized.
            if (now & Qt::WindowMinimized)
                Send(mc::WM_MC_CLIENTMINIMIZE);
            else if (now & Qt::WindowMaximized)
                Send(mc::WM_MC_CLIENTMAXIMIZE);
            else
                Send(mc::WM_MC_CLIENTRESTORE);
        }
    });
}

void TFrameSQLClient::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    app::Guard([this] { Send(mc::WM_MC_CLIENTRESIZE); });
}

void TFrameSQLClient::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    app::Guard([this] { Send(mc::WM_MC_CLIENTMOVE); });
}

bool TFrameSQLClient::event(QEvent* event) {
    if (event->type() == TTextSubstitutedEvent::EventType()) {
        // The message is already a QString, so it is set directly, unlike SetStatusText, which
        // converts from CP932 text.
        ClientStatusPanel0->setText(static_cast<TTextSubstitutedEvent*>(event)->Message);
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

bool TFrameSQLClient::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == Splitter_Script_Result->handle(1))
        app::Guard([this] { ScriptResultSplitterPressed(); });
    // A right button press on a tab selects it and makes its page the current one.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const bool script = watched == Page_Script->tabBar();
        if (script || watched == Page_Result->tabBar()) {
            QTabWidget* tabs = script ? Page_Script : Page_Result;
            const int index = tabs->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index >= 0) app::Guard([&] { SelectTab(script, index); });
        }
    }
    // The event is always passed on, so the tab bars and the splitter handle still get their
    // presses.
    return QMainWindow::eventFilter(watched, event);
}

void TFrameSQLClient::SelectTab(bool OnScriptTabs, int Index) {
    QTabWidget* tabs = OnScriptTabs ? Page_Script : Page_Result;
    tabs->setCurrentIndex(Index);
    if (OnScriptTabs) {
        ScriptSheetManager->ActiveSheetChanged();
        if (TForm_Script* p = ActiveScriptPage()) p->FocusEditor();
    } else {
        ResultSeetManager->ActiveSheetChanged();
        if (TForm_Result* p = ActiveResultPage()) p->FocusEditor();
    }
}

// The menu of the tabs asked for at At (in the tab widget): the tab under the
// pointer is the current page when it opens, so its items act on that page.
void TFrameSQLClient::TabMenu(bool OnScriptTabs, const QPoint& At) {
    QTabWidget* tabs = OnScriptTabs ? Page_Script : Page_Result;
    QTabBar* bar = tabs->tabBar();
    const int index = bar->tabAt(bar->mapFrom(tabs, At));
    // A click away from any tab still opens the menu, which then acts on the current page.
    if (index >= 0 && index != tabs->currentIndex()) SelectTab(OnScriptTabs, index);
    popupmenu::Exec(OnScriptTabs ? *PopupMenu_ScriptSheet : *PopupMenu1, tabs->mapToGlobal(At));
}

// ---- script area height

int TFrameSQLClient::ScriptHeightAfterTabDoubleClick(bool OnScriptTabs, int H, int S, int Gap) {
    // On the script tabs, the aim is T = 90% of H. A size already near T goes back to half of H.
    // Otherwise S grows by 10% of what the result area has left until it reaches T. With H = 600,
    // S = 300 and Gap = 5, T = 540: the first step is Round(29.5) = 30, giving 330, then 356, 380
    // and so on, ending exactly at 540.
    if (OnScriptTabs) {
        const int T = Round(H * 0.9);
        if (TKZNUtil::IsNear(T, S, 50)) return Round(H / 2.0);
        while (T > S) {
            const int step = Round((H - S - Gap) * 0.1);
            if (step <= 0) break;  // the result area is too small to give more
            S += step;
        }
        return S;
    }
    // On the result tabs, the aim is a script area of T = 10% of H. S shrinks by 10% of itself
    // until it is at most T. With H = 600 and S = 300, T = 60, and S goes 270, 243, 219 and so on,
    // ending at 56.
    const int T = H - Round(H * 0.9);
    if (TKZNUtil::IsNear(T, S, 50)) return Round(H / 2.0);
    while (T < S) {
        // When S is 4 or less, the step rounds to 0 and the loop stops.
        const int step = Round(S * 0.1);
        if (step <= 0) break;  // the script area is too small to give more
        S -= step;
    }
    return S;
}

void TFrameSQLClient::TabDoubleClicked(bool OnScriptTabs) {
    const QList<int> sizes = Splitter_Script_Result->sizes();
    if (sizes.size() < 2) return;
    const int gap = Splitter_Script_Result->handleWidth();
    const int H = Panel_ClientBase->height();
    const int S = ScriptHeightAfterTabDoubleClick(OnScriptTabs, H, sizes[0], gap);
    // The result area gets whatever remains after the handle, never a negative size.
    Splitter_Script_Result->setSizes({S, std::max(0, H - S - gap)});
}

// ---- cursor

void TFrameSQLClient::SetScreenCursor(int Cursor) {
    // a run sets the same cursor after every statement: every window's cursor is not set again
    if (Cursor == FScreenCursor && FOverrideCursor == (Cursor != crDefault)) return;
    FScreenCursor = Cursor;
    if (FOverrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        FOverrideCursor = false;
    }
    if (Cursor == crDefault) return;
    // crAppStart shows the busy cursor and any other non-default cursor shows the wait cursor. At
    // most one override cursor is pushed at a time.
    QGuiApplication::setOverrideCursor(Cursor == crAppStart ? Qt::BusyCursor : Qt::WaitCursor);
    FOverrideCursor = true;
}

// ---- the editor search keys

void TFrameSQLClient::BuildEditorSearchActions() {
    Action_EditorSearchShow = NewAction(u"エディタ検索バー表示");
    Action_EditorSearch = NewAction(u"エディタ検索");
    Action_EditorSearchReverse = NewAction(u"反対方向に検索");
    Action_EditorSearchShow->setObjectName(QStringLiteral("Action_EditorSearchShow"));
    Action_EditorSearch->setObjectName(QStringLiteral("Action_EditorSearch"));
    Action_EditorSearchReverse->setObjectName(QStringLiteral("Action_EditorSearchReverse"));
    auto on = [this](QAction* a, std::function<void()> f) {
        QObject::connect(a, &QAction::triggered, this, [f = std::move(f)] { app::Guard(f); });
    };
    on(Action_EditorSearchShow, [this] {
        TForm_Script* script = ActiveScriptPage();
        TForm_Result* result = ActiveResultPage();
        // The focused editor decides which search bar is opened: the script editor's bar is tried
        // first, then the result editor's. With neither focused, nothing happens.
        if (script && script->ScriptEditor->hasFocus())
            script->Action_ScriptEditor_Search_Show->trigger();
        else if (result && result->Editor->hasFocus())
            result->Action_Search->trigger();
    });
    on(Action_EditorSearch, [this] {
        if (TFrame_KZNEditorSearch* bar = FocusedSearchBar()) bar->Action_Execute->trigger();
    });
    on(Action_EditorSearchReverse, [this] {
        TFrame_KZNEditorSearch* bar = FocusedSearchBar();
        if (!bar) return;
        QAction* toggle = bar->Action_AllowToggle;
        // The direction toggle is flipped for a single search and flipped back by the guard when
        // the handler's scope is left, even if Execute throws.
        toggle->setChecked(!toggle->isChecked());
        auto back = ScopeExit([toggle] { toggle->setChecked(!toggle->isChecked()); });
        bar->Execute();
    });
}

TFrame_KZNEditorSearch* TFrameSQLClient::FocusedSearchBar() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return nullptr;
    // the editor's own bar, built now if it never was; a bar not yet built holds no focus
    auto held = [focus](TKZNEditor* Editor, TKZNEditorToolPanel* Panel) -> TFrame_KZNEditorSearch* {
        if (focus == Editor) return Panel->Search();
        TFrame_KZNEditorSearch* bar = Panel->BuiltSearch();
        return bar && (focus == bar->ComboBox_Search || bar->ComboBox_Search->isAncestorOf(focus)) ? bar : nullptr;
    };
    // The active script page is tried before the active result page. Focus in neither editor nor
    // its built search combo box gives null.
    if (TForm_Script* s = ActiveScriptPage())
        if (TFrame_KZNEditorSearch* bar = held(s->ScriptEditor, s->Panel_Editor_ScriptToolBarBase)) return bar;
    if (TForm_Result* r = ActiveResultPage())
        if (TFrame_KZNEditorSearch* bar = held(r->Editor, r->Panel_ToolBase)) return bar;
    return nullptr;
}
