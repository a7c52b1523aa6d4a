// The grid window as a person uses it, on the program's own connection (a
// UDL file, as the demo connects; on SQLite the layer adds its LongNames key):
// keys and clicks into the grid and its cell editor on a table with Japanese
// names, on SQLite and PostgreSQL, with the table read back afterwards; the
// refusal of an edit over a result that cannot be written; and the error
// editor under the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "CP932.h"
#include "CP932Qt.h"
#include "DbTestUtil.h"
#include "OdbcConnection.h"
#include "OdbcTestUtil.h"
#include "FileSystem.h"
#include "QtTestApp.h"
#include "StringList.h"
#include "U_ADODriver.h"
#include "U_Form_Grid.h"
#include "GridKeysUtil.h"
#include "U_ResultGridPages.h"
#include "U_Frame_SQLClient.h"
#include "U_Form_Result.h"
#include "U_ResultSeetManager.h"
#include "ScopeExit.h"
#include "WindowMessage.h"
#include "AppException.h"
#include "KZNPopupMenu.h"
#include "TestUtil.h"
#include <QMenu>
#include <QTabBar>
#include "KZNTabFloat.h"
#include "ScreenMetrics.h"
#include "TabDragUtil.h"
#include "U_ClientMessages.h"

namespace {

using namespace gridkeys;

using dbtest::Db;
using Lines = std::vector<std::string>;

QString Q(const char* cp932) { return cp932::ToQString(cp932); }

struct GridKeysTest : ::testing::TestWithParam<Db>, testutil::WithApp {
    std::string ConnString;
    std::string Udl;     // the UDL file the driver connects through
    TADODriver Driver;
    std::string Goods;   // a table like the demo's 商品
    int Flashes = 0;

    void SetUp() override {
        if (GetParam() == Db::PostgreSQL) DBTEST_REQUIRE_PG();
        // a UDL file naming the database, as the demo's sample.udl does
        const std::string folder = testutil::TempFolder("gridkeys");
        const std::string udl = Udl = folder + "test.udl";
        ConnString = dbtest::ConnFor(GetParam(), "gridkeys");
        ASSERT_TRUE(fs932::WriteFileAtomic(udl, dbtest::UdlBytes(ConnString)));
        Driver.Connect("UDL:" + udl);
        Goods = "商品_" + dbtest::UniqueName("g");
        Run("CREATE TABLE " + Goods +
            " (商品番号 INTEGER PRIMARY KEY, 商品名 VARCHAR(40) NOT NULL, 単価 INTEGER NOT NULL, 備考 VARCHAR(40))");
        Run("INSERT INTO " + Goods + " VALUES (101, '緑茶', 150, NULL)");
        Run("INSERT INTO " + Goods + " VALUES (102, 'おにぎり 鮭', 180, '期間限定')");
        Run("INSERT INTO " + Goods + " VALUES (103, 'ノート Ａ４', 240, '罫線 7mm')");
        Run("INSERT INTO " + Goods + " VALUES (104, '表計算ソフト解説書', 2980, '第3版')");
    }
    void TearDown() override {
        try {
            if (Driver.IsConnected()) Run("DROP TABLE " + Goods);
        } catch (...) {
        }
    }
    void Run(const std::string& sql) { gridkeys::Run(Driver, sql); }
    std::unique_ptr<TDataSet> Query(const std::string& sql) { return gridkeys::Query(Driver, sql); }
    // The first value of a query's first record, as text.
    std::string Value(const std::string& sql) { return Query(sql)->Fields(0).AsString(); }
    // The SQL of the character of a code point.
    std::string Chr(int code) const {
        return std::string(GetParam() == Db::PostgreSQL ? "chr(" : "char(") + std::to_string(code) + ")";
    }
    // "番号:名前:単価:備考" lines of the table, by number
    std::string Table(const std::string& name = std::string()) {
        auto q = Query("SELECT 商品番号, 商品名, 単価, 備考 FROM " + (name.empty() ? Goods : name) + " ORDER BY 1");
        std::string out;
        for (q->First(); !q->Eof(); q->Next())
            out += q->Fields(0).AsString() + ":" + q->Fields(1).AsString() + ":" + q->Fields(2).AsString() + ":" +
                   (q->Fields(3).IsNull() ? "-" : q->Fields(3).AsString()) + "\n";
        return out;
    }
    std::unique_ptr<TForm_Grid> Open(const std::string& sql) {
        auto g = std::make_unique<TForm_Grid>(nullptr, Query(sql));
        g->FlashSleep = [this](int) { ++Flashes; };
        return gridkeys::Show(std::move(g), 800);
    }
    static void UpdateMode(TForm_Grid& g) { Click(g.ToolBar1->widgetForAction(g.Action_UpdateTggle)); }
    static QPoint At(TForm_Grid& g, int row, int col) { return g.DBGrid1->visualRect(g.Model()->index(row, col)).center(); }
    static void ClickCell(TForm_Grid& g, int row, int col) {
        QTest::mouseClick(g.DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, At(g, row, col));
        Settle();
    }
    // A double click as the mouse makes it: press, release, the second press (a double click), release.
    static void DoubleClickCell(TForm_Grid& g, int row, int col) {
        QWidget* v = g.DBGrid1->viewport();
        const QPoint at = At(g, row, col);
        QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    // Types into the grid: into the open cell editor (Tab opens the next one);
    // else the first character opens it and the rest go into it.
    static void TypeIntoGrid(TForm_Grid& g, const char* cp932) {
        const QString text = Q(cp932);
        if (QLineEdit* e = CellEditor(g)) {
            Type(e, text);
            return;
        }
        Type(g.DBGrid1, text.left(1));
        Settle();
        if (QLineEdit* e = CellEditor(g)) Type(e, text.mid(1));
    }
    // Clicks the first cell of the record in row and types its cells one by
    // one, Tab between them and Return after the last.
    static void TypeRecord(TForm_Grid& g, int row, const std::vector<const char*>& cells) {
        ClickCell(g, row, 0);
        for (size_t i = 0; i < cells.size(); ++i) {
            TypeIntoGrid(g, cells[i]);
            Key(CellEditor(g), i + 1 < cells.size() ? Qt::Key_Tab : Qt::Key_Return);
        }
    }
    static std::string Cell(TForm_Grid& g, int row, int col) {
        QVariant v = g.Model()->data(g.Model()->index(row, col));
        return v.isValid() ? cp932::FromQString(v.toString()) : std::string("<NULL>");
    }
    static Lines ErrorLines(TForm_Grid& g) { return TStringList(g.KZNEditor1->Lines().GetText()).Items; }
    // The client window on the test's driver, as the program wires it, with the settings' shortcuts.
    std::unique_ptr<TFrameSQLClient> Frame(winmsg::TMessageWindow& Centre) {
        auto frame = std::make_unique<TFrameSQLClient>(nullptr, Centre.Handle());
        frame->SQLDelimiter = ';';
        frame->CommandPrefix = '#';
        frame->OnIsConnected = [this](void*, bool& c) { c = Driver.IsConnected(); };
        frame->OnExecuteSQL = [this](void* sender, const std::string& sql, TSQLKind kind,
                                     std::unique_ptr<TDataSet>& ds, std::string& msg) {
            Driver.Execute(sender, sql, kind, ds, msg);
        };
        frame->OnUserCommand = [this](void* sender, TCommandInterface& c, bool& handled) {
            Driver.HandleCommand(sender, c, handled);
        };
        frame->ApplyShortCuts(TReadableEnvData());
        frame->resize(1000, 800);
        frame->move(0, 0);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        Settle();
        return frame;
    }
    static void FreeFrame(std::unique_ptr<TFrameSQLClient>& frame) {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A grid of the table in the active result page, in update mode, with
    // something typed into it and not posted: the name of 102 (Good), or a
    // key another record has (the record cannot be written).
    static TForm_Grid& TypedGrid(TFrameSQLClient& frame, const std::string& table, bool good) {
        frame.ExecuteScriptText("#Grid;select * from " + table + " order by 1;");
        TResultGridPages& pages = *frame.ActiveResultPage()->Panel_PageBase;
        EXPECT_EQ(pages.Count(), 1);
        TForm_Grid& g = *pages.Grid(pages.Count() - 1);
        Settle();
        UpdateMode(g);
        if (good) {
            ClickCell(g, 1, 1);
            TypeIntoGrid(g, "鮭むすび");
        } else {
            ClickCell(g, 3, 0);
            TypeIntoGrid(g, "101");
            Key(CellEditor(g), Qt::Key_Tab);
            TypeIntoGrid(g, "重複");
        }
        return g;
    }
    // A client window over the test's driver, as the program wires it, told
    // of a connection or transaction the server ended, and switched to
    // explicit commits with its button; freed with its deferred deletes.
    struct TransactionWindow {
        TADODriver& Driver;
        winmsg::TMessageWindow Centre;
        std::unique_ptr<TFrameSQLClient> Frame;
        // Manual: switched to explicit commits; else left in auto-commit mode.
        explicit TransactionWindow(TADODriver& driver, bool Manual = true)
            : Driver(driver), Frame(std::make_unique<TFrameSQLClient>(nullptr, Centre.Handle())) {
            Frame->SQLDelimiter = ';';
            Frame->CommandPrefix = '#';
            Frame->OnIsConnected = [this](void*, bool& c) { c = Driver.IsConnected(); };
            Frame->OnExecuteSQL = [this](void* sender, const std::string& sql, TSQLKind kind,
                                         std::unique_ptr<TDataSet>& ds,
                                         std::string& msg) { Driver.Execute(sender, sql, kind, ds, msg); };
            Frame->OnUserCommand = [this](void* sender, TCommandInterface& c, bool& handled) {
                Driver.HandleCommand(sender, c, handled);
            };
            TFrameSQLClient* window = Frame.get();
            // as the main form wires it
            Driver.OnTransactionEnded = [window](odbc::TTransactionEnd How) {
                if (How == odbc::TTransactionEnd::Lost || How == odbc::TTransactionEnd::ServerEnded)
                    window->ServerEnded(How == odbc::TTransactionEnd::Lost);
                else
                    QMetaObject::invokeMethod(
                        window, [window, How] { window->TransactionEnded(How == odbc::TTransactionEnd::Committed); },
                        Qt::QueuedConnection);
            };
            Frame->resize(1000, 800);
            Frame->show();
            QApplication::setActiveWindow(Frame.get());
            if (Manual) Click(Frame->ToolBar1->widgetForAction(Frame->Action_AutoCommitToggle));
        }
        ~TransactionWindow() {
            Driver.OnTransactionEnded = nullptr;
            Frame.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        TransactionWindow(const TransactionWindow&) = delete;
        TransactionWindow& operator=(const TransactionWindow&) = delete;
        TFrameSQLClient* operator->() const { return Frame.get(); }
    };
    // Opens the table in a grid of the window's active result page with
    // "#Grid;", puts it in update mode, and types Price into 102's 単価 and
    // posts it with the button. Grid is the grid.
    static void PostPrice(TFrameSQLClient& frame, const std::string& table, const char* price, TForm_Grid*& grid) {
        frame.ExecuteScriptText("#Grid;select * from " + table + " order by 1;");
        TResultGridPages& pages = *frame.ActiveResultPage()->Panel_PageBase;
        ASSERT_EQ(pages.Count(), 1);
        TForm_Grid& g = *pages.Grid(0);
        grid = &g;
        Settle();
        UpdateMode(g);
        ClickCell(g, 1, 2);
        TypeIntoGrid(g, price);
        Click(g.ToolBar1->widgetForAction(g.Action_Post));
        Settle();
        ASSERT_EQ(Cell(g, 1, 2), price);
    }
    static bool ConsoleHas(TForm_Result* page, const std::string& text) {
        if (auto* console = dynamic_cast<TEditorResultConsole*>(page->Console())) console->ApplyView();
        return page->Editor->Lines().GetText().find(text) != std::string::npos;
    }
};

INSTANTIATE_TEST_SUITE_P(Both, GridKeysTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

TEST_P(GridKeysTest, EditsInsertsAndDeletesTypedIntoTheGridAreWritten) {
    auto g = Open("SELECT * FROM " + Goods + " ORDER BY 1");
    TForm_Grid& grid = *g;
    // the headers are the database's labels
    Lines headers;
    for (int c = 0; c < grid.Model()->columnCount(); ++c)
        headers.push_back(cp932::FromQString(grid.Model()->headerData(c, Qt::Horizontal).toString()));
    EXPECT_EQ(headers, (Lines{"商品番号", "商品名", "単価", "備考"}));
    const std::string before = Table();
    UpdateMode(grid);
    ASSERT_FALSE(grid.GridReadOnly());

    // F2, a new name, Return: the record is changed, not yet written
    ClickCell(grid, 0, 1);
    Key(grid.DBGrid1, Qt::Key_F2);
    QLineEdit* editor = CellEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Type(editor, Q("抹茶"));
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(Cell(grid, 0, 1), "抹茶");
    EXPECT_EQ(grid.DataSet()->State(), dsEdit);
    EXPECT_TRUE(grid.Action_Post->isEnabled());
    EXPECT_EQ(grid.GridColor(), TForm_Grid::clMoneyGreen);
    EXPECT_EQ(Table(), before);
    // Down moves to the next record: the changed one is written
    Key(grid.DBGrid1, Qt::Key_Down);
    EXPECT_EQ(grid.DataSet()->State(), dsBrowse);
    EXPECT_EQ(Table(), "101:抹茶:150:-\n102:おにぎり 鮭:180:期間限定\n103:ノート Ａ４:240:罫線 7mm\n104:表計算ソフト解説書:2980:第3版\n");

    // a double click, a price, Tab to the next cell; a click on another record writes it
    DoubleClickCell(grid, 1, 2);
    editor = CellEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Type(editor, QStringLiteral("200"));
    Key(editor, Qt::Key_Tab);
    EXPECT_EQ(grid.DBGrid1->currentIndex(), grid.Model()->index(1, 3));
    EXPECT_EQ(grid.DataSet()->State(), dsEdit);
    ClickCell(grid, 3, 0);
    EXPECT_EQ(Table(), "101:抹茶:150:-\n102:おにぎり 鮭:200:期間限定\n103:ノート Ａ４:240:罫線 7mm\n104:表計算ソフト解説書:2980:第3版\n");

    // typing straight into a cell, then Down from its editor
    ClickCell(grid, 2, 3);
    TypeIntoGrid(grid, "A4 方眼");
    ASSERT_NE(CellEditor(grid), nullptr);
    Key(CellEditor(grid), Qt::Key_Down);
    EXPECT_EQ(grid.DBGrid1->currentIndex().row(), 3);
    EXPECT_EQ(Table(), "101:抹茶:150:-\n102:おにぎり 鮭:200:期間限定\n103:ノート Ａ４:240:A4 方眼\n104:表計算ソフト解説書:2980:第3版\n");

    // Down on the last record: a new one, typed cell by cell, written when the grid moves off it
    Key(grid.DBGrid1, Qt::Key_Down);
    ASSERT_EQ(grid.Model()->rowCount(), 5);
    EXPECT_EQ(grid.DataSet()->State(), dsInsert);
    TypeRecord(grid, 4, {"105", "新商品", "500"});   // a click on the new record's cell, current already
    EXPECT_EQ(grid.DataSet()->State(), dsInsert);
    Key(grid.DBGrid1, Qt::Key_Up);
    EXPECT_EQ(grid.DataSet()->State(), dsBrowse);
    EXPECT_EQ(Table(), "101:抹茶:150:-\n102:おにぎり 鮭:200:期間限定\n103:ノート Ａ４:240:A4 方眼\n104:表計算ソフト解説書:2980:第3版\n"
                       "105:新商品:500:-\n");

    // Insert appends a record, Escape drops it untouched
    Key(grid.DBGrid1, Qt::Key_Insert);
    EXPECT_EQ(grid.Model()->rowCount(), 6);
    Key(grid.DBGrid1, Qt::Key_Escape);
    EXPECT_EQ(grid.Model()->rowCount(), 5);

    // Ctrl+Delete deletes the current record
    ClickCell(grid, 1, 1);
    Key(grid.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Table(), "101:抹茶:150:-\n103:ノート Ａ４:240:A4 方眼\n104:表計算ソフト解説書:2980:第3版\n105:新商品:500:-\n");
    EXPECT_EQ(grid.Model()->rowCount(), 4);
    EXPECT_EQ(Cell(grid, 1, 1), "ノート Ａ４");
    EXPECT_TRUE(ErrorLines(grid).empty());
    EXPECT_EQ(Flashes, 0);
}

// In update mode over a result that cannot be written, the first edit the
// user tries says why in the error editor, and nothing is written; a
// read-only grid does nothing and says nothing.
TEST_P(GridKeysTest, AnEditOfAResultThatCannotBeWrittenSaysWhy) {
    const std::string departments = "部署_" + dbtest::UniqueName("d");
    Run("CREATE TABLE " + departments + " (部署番号 INTEGER PRIMARY KEY, 部署名 VARCHAR(20))");
    Run("INSERT INTO " + departments + " VALUES (10, '営業部')");
    const char* const kReadOnly = "読み取り専用のデータセットは変更できません";
    struct TResult {
        std::string Sql;
        Lines Why;
        bool WholeResult;   // refused for every record (else only its last column, where the attempts are made)
    };
    const TResult results[] = {
        {"SELECT g.商品名, d.部署名 FROM " + Goods + " g, " + departments + " d ORDER BY 1",
         {kReadOnly, "結果に複数の表の列があります（結合した結果です）。"}, true},
        // the table read twice: 次の商品 is the name of another record than the one in the row
        {"SELECT 甲.商品番号, 甲.商品名, 乙.商品名 AS 次の商品 FROM " + Goods + " 甲 JOIN " + Goods +
             " 乙 ON 乙.商品番号 = 甲.商品番号 + 1 ORDER BY 1",
         {kReadOnly, "結果の列が表のどの列にあたるかを確かめられません（ビュー、副問い合わせ、結合などを通した結果です）。"}, true},
        {"SELECT count(*) AS 件数, max(単価) AS 最高 FROM " + Goods,
         {kReadOnly, "結果の列はどれも表の列ではありません（式や定数の列です）。"}, true},
        {"SELECT 商品番号, 単価 * 2 AS 二倍 FROM " + Goods + " ORDER BY 1",
         {"フィールド '二倍' は表の列ではないため変更できません"}, false},
    };
    struct TAttempt {
        const char* Name;
        bool OfRecords;   // an attempt on the record (Insert, Ctrl+Delete, Down on the last row)
        std::function<void(TForm_Grid&)> Try;
    };
    const TAttempt attempts[] = {
        {"F2", false, [](TForm_Grid& g) { Key(g.DBGrid1, Qt::Key_F2); }},
        {"typing", false, [](TForm_Grid& g) { TypeIntoGrid(g, "7"); }},
        {"double click", false, [](TForm_Grid& g) { DoubleClickCell(g, g.DBGrid1->currentIndex().row(), g.DBGrid1->currentIndex().column()); }},
        {"Insert", true, [](TForm_Grid& g) { Key(g.DBGrid1, Qt::Key_Insert); }},
        {"Ctrl+Delete", true, [](TForm_Grid& g) { Key(g.DBGrid1, Qt::Key_Delete, Qt::ControlModifier); }},
        {"Down on the last row", true, [](TForm_Grid& g) { Key(g.DBGrid1, Qt::Key_Down); }},
    };
    const std::string before = Table();
    for (const TResult& r : results) {
        for (const TAttempt& a : attempts) {
            if (a.OfRecords && !r.WholeResult) continue;
            for (bool update : {true, false}) {
                SCOPED_TRACE(r.Sql + " / " + a.Name + (update ? " / update mode" : " / read-only"));
                auto g = Open(r.Sql);
                const int rows = g->Model()->rowCount();
                if (update) UpdateMode(*g);
                ClickCell(*g, rows - 1, g->Model()->columnCount() - 1);
                Flashes = 0;
                a.Try(*g);
                EXPECT_EQ(CellEditor(*g), nullptr) << "no cell editor opens";
                EXPECT_EQ(g->DataSet()->State(), dsBrowse);
                EXPECT_EQ(g->Model()->rowCount(), rows);
                if (update) {
                    EXPECT_EQ(ErrorLines(*g), r.Why);
                    EXPECT_EQ(Flashes, 5);
                    // the same refusal again only flashes
                    a.Try(*g);
                    EXPECT_EQ(ErrorLines(*g), r.Why);
                    EXPECT_EQ(Flashes, 10);
                } else {
                    EXPECT_TRUE(ErrorLines(*g).empty());
                    EXPECT_EQ(Flashes, 0);
                }
            }
        }
    }
    EXPECT_EQ(Table(), before);
    Run("DROP TABLE " + departments);
}

// The error editor shows the whole of the newest message, its first line at
// the top; it is emptied (and small again) once an edit is written.
TEST_P(GridKeysTest, TheErrorEditorShowsTheWholeMessageFirstLineFirstUntilAnEditIsWritten) {
    auto g = Open("SELECT * FROM " + Goods + " ORDER BY 1");
    TForm_Grid& grid = *g;
    TKZNEditor& box = *grid.KZNEditor1;
    const int small = box.height();
    auto wholeFrom = [&](int first) {
        EXPECT_EQ(box.TopRow(), first);
        EXPECT_GE(box.TopRow() + box.VisibleRows(), box.Lines().Count()) << "the last line is in view";
    };
    UpdateMode(grid);
    // a record with a key that is taken: the database's message over several lines
    Key(grid.DBGrid1, Qt::Key_Insert);
    TypeRecord(grid, 4, {"101", "重複", "1"});
    Key(grid.DBGrid1, Qt::Key_Up);
    const Lines first = ErrorLines(grid);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "行を追加できませんでした。");
    EXPECT_EQ(Flashes, 5);
    EXPECT_EQ(grid.DataSet()->State(), dsInsert);
    // the grid stays on the record, and shows it selected
    EXPECT_EQ(grid.DBGrid1->currentIndex().row(), 4);
    const QModelIndexList selected = grid.DBGrid1->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 4);
    wholeFrom(0);
    if (first.size() > 2) {
        EXPECT_GT(box.height(), small) << "grown to the message";
    }

    // a second message: its own first line goes to the top
    Key(grid.DBGrid1, Qt::Key_Escape);
    ClickCell(grid, 0, 0);
    Key(grid.DBGrid1, Qt::Key_F2);
    ASSERT_NE(CellEditor(grid), nullptr);
    CellEditor(grid)->selectAll();
    Type(CellEditor(grid), QStringLiteral("102"));   // a number that is taken
    Key(CellEditor(grid), Qt::Key_Return);
    Key(grid.DBGrid1, Qt::Key_Down);
    const Lines both = ErrorLines(grid);
    ASSERT_GT(both.size(), first.size());
    EXPECT_EQ(both[first.size()], "行を更新できませんでした。");
    EXPECT_EQ(grid.DBGrid1->currentIndex().row(), 0);
    wholeFrom(static_cast<int>(first.size()));

    // corrected, it is written: the messages are gone
    Key(grid.DBGrid1, Qt::Key_F2);
    ASSERT_NE(CellEditor(grid), nullptr);
    CellEditor(grid)->selectAll();
    Type(CellEditor(grid), QStringLiteral("106"));
    Key(CellEditor(grid), Qt::Key_Return);
    Key(grid.DBGrid1, Qt::Key_Down);
    EXPECT_EQ(grid.DataSet()->State(), dsBrowse);
    EXPECT_TRUE(ErrorLines(grid).empty());
    EXPECT_EQ(box.height(), small);
    EXPECT_EQ(Table(), "102:おにぎり 鮭:180:期間限定\n103:ノート Ａ４:240:罫線 7mm\n104:表計算ソフト解説書:2980:第3版\n"
                       "106:緑茶:150:-\n");

    // a table without a key holding two equal records: the change cannot find one
    const std::string loose = "商品_" + dbtest::UniqueName("n");
    Run("CREATE TABLE " + loose + " (商品番号 INTEGER, 商品名 VARCHAR(40), 単価 INTEGER, 備考 VARCHAR(40))");
    Run("INSERT INTO " + loose + " VALUES (1, '同じ', 10, NULL)");
    Run("INSERT INTO " + loose + " VALUES (1, '同じ', 10, NULL)");
    auto l = Open("SELECT * FROM " + loose);
    UpdateMode(*l);
    ClickCell(*l, 0, 2);
    TypeIntoGrid(*l, "20");
    Key(CellEditor(*l), Qt::Key_Return);
    Key(l->DBGrid1, Qt::Key_Down);
    EXPECT_EQ(ErrorLines(*l), Lines{"更新する行を一つに特定できません（該当 2 行）。同じ値の行が複数あります。"});
    EXPECT_EQ(l->KZNEditor1->TopRow(), 0);
    EXPECT_EQ(Table(loose), "1:同じ:10:-\n1:同じ:10:-\n");
    l.reset();
    Run("DROP TABLE " + loose);
}

// A value still being typed into a cell (its editor open, no Return) is taken
// by Post and by every action that ends the edit of the record: moving to
// another record (a click, the first and last buttons), adding a record, and
// deleting the grid's page. Post is enabled from the first key typed.
TEST_P(GridKeysTest, TheValueBeingTypedIsTakenByPostAndByEveryActionThatEndsTheEdit) {
    using TEnd = std::function<void(TForm_Grid&)>;
    const struct {
        const char* Name;
        TEnd End;
    } ends[] = {
        {"Post", [](TForm_Grid& g) { Click(g.ToolBar1->widgetForAction(g.Action_Post)); }},
        {"a click on another record", [](TForm_Grid& g) { ClickCell(g, 3, 0); }},
        {"先頭へ移動", [](TForm_Grid& g) { Click(g.ToolBar1->widgetForAction(g.Action_First)); }},
        {"最後へ移動", [](TForm_Grid& g) { Click(g.ToolBar1->widgetForAction(g.Action_Last)); }},
        {"レコード追加", [](TForm_Grid& g) { Click(g.ToolBar1->widgetForAction(g.Action_Add)); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Name);
        Run("UPDATE " + Goods + " SET 商品名 = '緑茶', 単価 = 150 WHERE 商品番号 = 101");
        auto g = Open("SELECT * FROM " + Goods + " ORDER BY 1");
        UpdateMode(*g);
        ClickCell(*g, 0, 1);
        EXPECT_FALSE(g->Action_Post->isEnabled());
        TypeIntoGrid(*g, "抹茶");
        ASSERT_NE(CellEditor(*g), nullptr);
        EXPECT_TRUE(g->Action_Post->isEnabled()) << "the record is being edited";
        EXPECT_TRUE(g->Action_Cancel->isEnabled());
        Key(CellEditor(*g), Qt::Key_Tab);
        ASSERT_NE(CellEditor(*g), nullptr);
        CellEditor(*g)->selectAll();
        Type(CellEditor(*g), QStringLiteral("165"));
        end.End(*g);
        Settle();
        EXPECT_EQ(CellEditor(*g), nullptr);
        EXPECT_EQ(Table(), "101:抹茶:165:-\n102:おにぎり 鮭:180:期間限定\n103:ノート Ａ４:240:罫線 7mm\n"
                           "104:表計算ソフト解説書:2980:第3版\n");
        EXPECT_EQ(Cell(*g, 0, 2), "165");
        EXPECT_TRUE(ErrorLines(*g).empty());
    }

    // a new record typed cell by cell, the last one still in its editor, posted
    auto g = Open("SELECT * FROM " + Goods + " ORDER BY 1");
    UpdateMode(*g);
    ClickCell(*g, 3, 0);
    Key(g->DBGrid1, Qt::Key_Insert);
    ASSERT_EQ(g->DataSet()->State(), dsInsert);
    for (const char* typed : {"105", "新商品"}) {
        TypeIntoGrid(*g, typed);
        Key(CellEditor(*g), Qt::Key_Tab);
    }
    TypeIntoGrid(*g, "500");
    Click(g->ToolBar1->widgetForAction(g->Action_Post));
    Settle();
    EXPECT_EQ(g->DataSet()->State(), dsBrowse);
    EXPECT_EQ(Table(), "101:抹茶:165:-\n102:おにぎり 鮭:180:期間限定\n103:ノート Ａ４:240:罫線 7mm\n"
                       "104:表計算ソフト解説書:2980:第3版\n105:新商品:500:-\n");

    // a value the column cannot take (letters in a number, typed as the
    // keyboard sends them): every way of ending the edit is refused with the
    // reason under the grid, the editor keeps the text to be mended, and
    // nothing is written
    const std::string before = Table();
    ClickCell(*g, 1, 1);
    TypeIntoGrid(*g, "鮭むすび");
    Key(CellEditor(*g), Qt::Key_Tab);
    CellEditor(*g)->selectAll();
    QTest::keyClicks(CellEditor(*g), "1x9");
    const struct {
        const char* Name;
        std::function<void()> End;
    } refusedBy[] = {
        {"Post", [&] { Click(g->ToolBar1->widgetForAction(g->Action_Post)); }},
        {"最後へ移動", [&] { Click(g->ToolBar1->widgetForAction(g->Action_Last)); }},
        {"Return", [&] { Key(CellEditor(*g), Qt::Key_Return); }},
        {"Tab", [&] { Key(CellEditor(*g), Qt::Key_Tab); }},
        {"Down", [&] { Key(CellEditor(*g), Qt::Key_Down); }},
        {"a click on another record", [&] { ClickCell(*g, 3, 0); }},
    };
    for (const auto& end : refusedBy) {
        SCOPED_TRACE(end.Name);
        ASSERT_NE(CellEditor(*g), nullptr);
        end.End();
        Settle();
        ASSERT_NE(CellEditor(*g), nullptr);
        EXPECT_EQ(CellEditor(*g)->text(), QStringLiteral("1x9"));
        EXPECT_EQ(g->DBGrid1->currentIndex(), g->Model()->index(1, 2));
        ASSERT_FALSE(ErrorLines(*g).empty());
        EXPECT_EQ(ErrorLines(*g).back(), "'1x9' は有効な整数値ではありません");
        EXPECT_EQ(g->DataSet()->State(), dsEdit);
        EXPECT_EQ(Table(), before);
    }
    // mended, it is written
    CellEditor(*g)->selectAll();
    Type(CellEditor(*g), QStringLiteral("190"));
    Click(g->ToolBar1->widgetForAction(g->Action_Post));
    Settle();
    EXPECT_EQ(CellEditor(*g), nullptr);
    EXPECT_EQ(Table(), "101:抹茶:165:-\n102:鮭むすび:190:期間限定\n103:ノート Ａ４:240:罫線 7mm\n"
                       "104:表計算ソフト解説書:2980:第3版\n105:新商品:500:-\n");
}

// Deleting a grid's page through its tab's menu writes the value being typed
// first; when the record cannot be written the page stays, saying why.
TEST_P(GridKeysTest, DeletingAGridPageWritesTheValueBeingTypedOrStays) {
    TResultGridPages pages;
    pages.resize(800, 400);
    pages.show();
    QApplication::setActiveWindow(&pages);
    TForm_Grid* g = pages.AddGrid(Query("SELECT * FROM " + Goods + " ORDER BY 1"), "G#1");
    g->FlashSleep = [this](int) { ++Flashes; };
    Settle();
    int menus = 0;
    testutil::THookScope hooks;
    hooks.Set(popupmenu::SetPresenter, [&](QMenu& menu, const QPoint&) -> QAction* {
        ++menus;
        EXPECT_EQ(&menu, pages.PopupMenu_PageControl);
        return pages.N1;   // "このグリッドを削除"
    });
    auto deleteByMenu = [&] {
        QTabBar* bar = pages.PageControl1->tabBar();
        const QPoint at = bar->mapTo(&pages, bar->tabRect(0).center());
        QTest::mouseMove(pages.windowHandle(), at);
        QTest::mousePress(pages.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(pages.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        Settle();
    };
    UpdateMode(*g);
    // a key that is taken: the post fails, the page stays with the reason
    ClickCell(*g, 3, 0);
    TypeIntoGrid(*g, "101");
    Key(CellEditor(*g), Qt::Key_Tab);
    TypeIntoGrid(*g, "重複");
    deleteByMenu();
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(g->DataSet()->State(), dsEdit);
    ASSERT_FALSE(ErrorLines(*g).empty());
    EXPECT_EQ(ErrorLines(*g)[0], "行を更新できませんでした。");
    // mended: the page goes and the record is written with the value being typed
    ClickCell(*g, 3, 0);
    TypeIntoGrid(*g, "104");
    Key(CellEditor(*g), Qt::Key_Tab);
    TypeIntoGrid(*g, "解説書");
    deleteByMenu();
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(Table(), "101:緑茶:150:-\n102:おにぎり 鮭:180:期間限定\n103:ノート Ａ４:240:罫線 7mm\n"
                       "104:解説書:2980:第3版\n");
}

// In explicit-commit mode, a rollback (the 明示ロールバック button, or a
// #RollBack line) makes the grids that posted edits show the database's values
// again, in the mode they were in. A grid whose record is being edited keeps
// it and says plainly that its rows may not be what the database holds.
TEST_P(GridKeysTest, ARollbackShowsTheDatabasesValuesAgainInGridsThatPostedEdits) {
    TransactionWindow frame(Driver);   // explicit commits
    ASSERT_FALSE(frame->IsAutoCommit);
    const std::string before = Table();
    struct Case {
        const char* Name;
        std::function<void()> RollBack;
    } cases[] = {
        {"明示ロールバック", [&] { Click(frame->ToolBar1->widgetForAction(frame->Action_RollBack)); }},
        {"#RollBack", [&] { frame->ExecuteScriptText("#RollBack;\r\n#Begin;"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        frame->ExecuteScriptText("#Grid;select * from " + Goods + " order by 1;select * from " + Goods + " order by 1;");
        TResultGridPages& pages = *frame->ActiveResultPage()->Panel_PageBase;
        ASSERT_EQ(pages.Count(), 2);
        TForm_Grid& edited = *pages.Grid(0);
        TForm_Grid& other = *pages.Grid(1);
        pages.PageControl1->setCurrentIndex(0);
        Settle();
        // a name typed into a cell, posted with the button
        UpdateMode(edited);
        ClickCell(edited, 1, 1);
        TypeIntoGrid(edited, "鮭むすび");
        Click(edited.ToolBar1->widgetForAction(edited.Action_Post));
        Settle();
        ASSERT_EQ(Cell(edited, 1, 1), "鮭むすび");
        ASSERT_NE(Table(), before) << "posted in the transaction";
        const TDataSet* otherRows = other.DataSet();
        const int otherRowsRead = other.Model()->rowCount();

        c.RollBack();
        Settle();
        EXPECT_EQ(Table(), before);
        EXPECT_EQ(Cell(edited, 1, 1), "おにぎり 鮭");
        EXPECT_FALSE(edited.GridReadOnly()) << "still in update mode";
        EXPECT_EQ(edited.DBGrid1->currentIndex().row(), 1);
        EXPECT_FALSE(edited.RowsStale());
        EXPECT_TRUE(ErrorLines(edited).empty());
        EXPECT_EQ(other.DataSet(), otherRows);
        EXPECT_EQ(other.Model()->rowCount(), otherRowsRead);

        // posted again, then a record being edited when the rollback comes: it is
        // kept, and the grid says its rows may differ, until they are read again
        ClickCell(edited, 0, 3);
        TypeIntoGrid(edited, "新茶");
        Click(edited.ToolBar1->widgetForAction(edited.Action_Post));
        ClickCell(edited, 2, 1);
        TypeIntoGrid(edited, "ノート");
        c.RollBack();
        Settle();
        EXPECT_EQ(Table(), before);
        EXPECT_TRUE(edited.RowsStale());
        EXPECT_EQ(ErrorLines(edited), Lines{"ロールバックされました。このグリッドの行はデータベースの値と異なる可能性があります"
                                            "（再読み込みで読み直せます）。"});
        ASSERT_NE(CellEditor(edited), nullptr);
        EXPECT_EQ(CellEditor(edited)->text(), Q("ノート"));
        Click(edited.ToolBar1->widgetForAction(edited.Action_Refresh));
        Settle();
        EXPECT_FALSE(edited.RowsStale());
        EXPECT_EQ(Cell(edited, 0, 3), "<NULL>");
        EXPECT_EQ(Cell(edited, 2, 1), "ノート Ａ４");
        frame->ResultSeetManager->ClearActiveSheet();
    }
}

// After "明示コミット" a grid that posted edits reads its rows again: it shows
// what the database made of them by the commit (a statement of the same
// transaction, or, on PostgreSQL, a trigger that runs at the commit).
TEST_P(GridKeysTest, ACommitShowsWhatTheDatabaseMadeOfPostedEdits) {
    const bool pg = GetParam() == Db::PostgreSQL;
    if (pg) {
        Run("CREATE FUNCTION " + Goods + "_f() RETURNS trigger AS $$ BEGIN UPDATE " + Goods +
            " SET 備考 = '確認済' WHERE 商品番号 = NEW.商品番号; RETURN NULL; END $$ LANGUAGE plpgsql");
        Run("CREATE CONSTRAINT TRIGGER " + Goods + "_t AFTER UPDATE ON " + Goods +
            " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.備考 IS DISTINCT FROM '確認済') EXECUTE FUNCTION " +
            Goods + "_f()");
    }
    TransactionWindow frame(Driver);   // explicit commits
    ASSERT_FALSE(frame->IsAutoCommit);
    TForm_Grid* posted = nullptr;
    ASSERT_NO_FATAL_FAILURE(PostPrice(*frame.Frame, Goods, "200", posted));
    TForm_Grid& g = *posted;
    frame->ExecuteScriptText("update " + Goods + " set 単価 = 単価 * 2 where 商品番号 = 102;");
    ASSERT_EQ(Cell(g, 1, 2), "200") << "not yet read again";

    Click(frame->ToolBar1->widgetForAction(frame->Action_Commit));
    Settle();
    EXPECT_EQ(Cell(g, 1, 2), "400");
    EXPECT_EQ(Cell(g, 1, 3), pg ? "確認済" : "期間限定");
    EXPECT_FALSE(g.GridReadOnly()) << "still in update mode";
    EXPECT_EQ(g.DBGrid1->currentIndex().row(), 1);
    EXPECT_TRUE(ErrorLines(g).empty());
    EXPECT_EQ(Table(), std::string("101:緑茶:150:-\n102:おにぎり 鮭:400:") + (pg ? "確認済" : "期間限定") +
                           "\n103:ノート Ａ４:240:罫線 7mm\n104:表計算ソフト解説書:2980:第3版\n");
    if (pg) Run("DROP FUNCTION " + Goods + "_f() CASCADE");   // with its trigger
}

// The server ends the session in the middle of an explicit transaction:
// what finds it (a statement, or "明示コミット" itself) says so, the window
// counts as not connected, "明示コミット" fails saying that the transaction's
// changes went with the connection and begins nothing, and after "再接続" the
// grid reads its rows again, no longer showing the value the server threw away.
TEST_P(GridKeysTest, AfterTheServerEndedTheSessionCommitFailsAndReconnectReadsTheGridAgain) {
    if (GetParam() != Db::PostgreSQL) GTEST_SKIP() << "the session is ended by PostgreSQL";
    TransactionWindow frame(Driver);   // explicit commits
    ASSERT_FALSE(frame->IsAutoCommit);
    const std::string before = Table();
    for (const bool statementFindsIt : {true, false}) {
        SCOPED_TRACE(statementFindsIt ? "a statement finds it" : "the commit finds it");
        const std::string pid = Value("select pg_backend_pid()");
        TForm_Grid* posted = nullptr;
        ASSERT_NO_FATAL_FAILURE(PostPrice(*frame.Frame, Goods, "555", posted));
        TForm_Grid& g = *posted;
        {
            TOdbcConnection killer;
            killer.SetConnectionString(ConnString);
            killer.Open();
            odbctest::Query(killer, "select pg_terminate_backend(" + pid + ")");
        }
        if (statementFindsIt) {
            frame->ExecuteScriptText("select 1;");
            Settle();
            const std::string said = frame->GetResultConsole().GetLines().Text();
            EXPECT_NE(said.find("開いていたトランザクションの変更は、コミットされずに失われました。"), std::string::npos) << said;
            EXPECT_FALSE(frame->IsConnected());
        }
        frame->GetResultConsole().Clear();
        Click(frame->ToolBar1->widgetForAction(frame->Action_Commit));
        Settle();
        const std::string commit = frame->GetResultConsole().GetLines().Text();
        EXPECT_NE(commit.find("接続が切断されているため、コミットできません。トランザクションの変更は接続とともに失われました"),
                  std::string::npos)
            << commit;
        EXPECT_EQ(commit.find("コミットしました。"), std::string::npos) << commit;
        EXPECT_EQ(commit.find("トランザクションをスタートしました。"), std::string::npos) << commit;
        EXPECT_EQ(commit.find("接続していません"), std::string::npos) << commit;
        EXPECT_FALSE(frame->IsConnected());
        // said once: the connection is simply not there until it is made again
        frame->GetResultConsole().Clear();
        Click(frame->ToolBar1->widgetForAction(frame->Action_Commit));
        Settle();
        EXPECT_EQ(frame->GetResultConsole().GetLines().Text(), "接続していません\r\n");

        Click(frame->ToolBar1->widgetForAction(frame->Action_ReConnect));
        Settle();
        EXPECT_TRUE(frame->IsConnected());
        EXPECT_EQ(Cell(g, 1, 2), "180");
        EXPECT_FALSE(g.GridReadOnly()) << "still in update mode";
        EXPECT_EQ(Table(), before);
        frame->ResultSeetManager->ClearActiveSheet();
    }
}

// In an explicit transaction a grid change that fails (a duplicate key) and
// a statement that fails undo only themselves: the change posted before them
// is committed by "明示コミット".
TEST_P(GridKeysTest, AFailingGridChangeInAnOpenTransactionUndoesOnlyItself) {
    TransactionWindow frame(Driver);   // explicit commits
    ASSERT_FALSE(frame->IsAutoCommit);
    TForm_Grid* posted = nullptr;
    ASSERT_NO_FATAL_FAILURE(PostPrice(*frame.Frame, Goods, "200", posted));
    TForm_Grid& g = *posted;
    ClickCell(g, 2, 0);
    TypeIntoGrid(g, "101");
    Click(g.ToolBar1->widgetForAction(g.Action_Post));
    Settle();
    EXPECT_FALSE(ErrorLines(g).empty()) << "the duplicate key is refused";
    Click(g.ToolBar1->widgetForAction(g.Action_Cancel));
    Settle();
    frame->ExecuteScriptText("insert into no_such_table_here values (1);");
    Click(frame->ToolBar1->widgetForAction(frame->Action_Commit));
    Settle();
    EXPECT_EQ(Table(), "101:緑茶:150:-\n102:おにぎり 鮭:200:期間限定\n103:ノート Ａ４:240:罫線 7mm\n"
                       "104:表計算ソフト解説書:2980:第3版\n");
}

// When the server ends the transaction on its own (here a driver told to
// roll the whole transaction back on an error), the failing statement says
// so and every open grid reads its rows again.
TEST_P(GridKeysTest, ATransactionTheServerEndedMakesTheGridsReadTheirRowsAgain) {
    if (GetParam() != Db::PostgreSQL) GTEST_SKIP() << "a driver setting of PostgreSQL's";
    Driver.ConnectByConnectionString(ConnString + ";Protocol=7.4-1", "whole");
    TransactionWindow frame(Driver);   // explicit commits
    ASSERT_FALSE(frame->IsAutoCommit);
    TForm_Grid* posted = nullptr;
    ASSERT_NO_FATAL_FAILURE(PostPrice(*frame.Frame, Goods, "555", posted));
    TForm_Grid& g = *posted;
    TResultGridPages& pages = *frame->ActiveResultPage()->Panel_PageBase;
    // a grid that read a change of the transaction, which the server is about to undo
    frame->ExecuteScriptText("update " + Goods + " set 備考 = '変更';select * from " + Goods + " order by 1;");
    ASSERT_EQ(pages.Count(), 2);
    TForm_Grid& other = *pages.Grid(1);
    Settle();
    ASSERT_EQ(Cell(other, 1, 3), "変更");
    frame->GetResultConsole().Clear();
    frame->ExecuteScriptText("select 1/0;");
    Settle();
    const std::string said = frame->GetResultConsole().GetLines().Text();
    EXPECT_NE(said.find("このエラーでトランザクションが終了しました。"), std::string::npos) << said;
    EXPECT_EQ(Cell(g, 1, 2), "180");
    EXPECT_FALSE(g.GridReadOnly()) << "still in update mode";
    EXPECT_EQ(Cell(other, 1, 3), "期間限定") << "a grid that read the transaction's rows reads them again too";
    EXPECT_TRUE(frame->IsConnected());
}

// A cell whose text did not come through CP932 exactly (shown with "?", or
// with the look-alike it went in as) is never written back from what the grid
// shows: typing into it is refused, naming the characters, while the
// record's other cells are written and leave it as the database holds it. The
// line that says what the result lost stays under the grid while it shows
// those rows.
TEST_P(GridKeysTest, ACellThatDidNotComeThroughExactlyIsNeverWrittenBack) {
    const struct {
        int Code;
        const char* Shown;
        const char* Named;
    } cases[] = {{0xC9, "?tude", "U+00C9"}, {0x301C, "～tude", "U+301C→～"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Named);
        const std::string text = Chr(c.Code) + " || 'tude'";
        Run("UPDATE " + Goods + " SET 単価 = 180, 備考 = " + text + " WHERE 商品番号 = 102");
        auto g = Open("SELECT * FROM " + Goods + " ORDER BY 1");
        // the result's line (its words are the result pages')
        const Lines lost = ErrorLines(*g);
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].rfind("結果の文字のうち、シフトJISで表せない 1 文字を", 0), 0u) << lost[0];
        EXPECT_NE(lost[0].find(std::string(c.Named).substr(0, 6)), std::string::npos) << lost[0];
        UpdateMode(*g);
        EXPECT_EQ(ErrorLines(*g), lost);
        EXPECT_EQ(Cell(*g, 1, 3), c.Shown);
        const std::string refused = std::string("フィールド '備考' の値にはシフトJISで表せない文字（") + c.Named +
                                    "）があり、表示している値はデータベースの値と異なるため、グリッドでは変更できません"
                                    "（書き戻すと元の文字が失われます）。";
        ClickCell(*g, 1, 3);
        for (auto attempt : std::vector<std::function<void()>>{[&] { TypeIntoGrid(*g, " X"); },
                                                               [&] { Key(g->DBGrid1, Qt::Key_F2); },
                                                               [&] { DoubleClickCell(*g, 1, 3); }}) {
            attempt();
            EXPECT_EQ(CellEditor(*g), nullptr) << "no cell editor opens";
            EXPECT_EQ(ErrorLines(*g), (Lines{lost[0], refused}));
        }
        EXPECT_EQ(g->DataSet()->State(), dsBrowse);
        // the price of the same record
        ClickCell(*g, 1, 2);
        TypeIntoGrid(*g, "190");
        Click(g->ToolBar1->widgetForAction(g->Action_Post));
        Settle();
        EXPECT_EQ(g->DataSet()->State(), dsBrowse);
        EXPECT_EQ(Value("SELECT count(*) FROM " + Goods + " WHERE 商品番号 = 102 AND 単価 = 190 AND 備考 = " + text), "1");
        EXPECT_EQ(Cell(*g, 1, 3), c.Shown);
        EXPECT_EQ(ErrorLines(*g), lost) << "said while the rows are shown";
    }
}

// Two records whose keys show alike ("A?B" for A, a character CP932 lacks,
// and B; "A～B" for A〜B and A～B): a change of one that did not come through
// exactly would reach the other, or none. It is refused, saying why, and no
// record changes; a key that did come through finds its own record.
TEST_P(GridKeysTest, ARecordWhoseKeyDidNotComeThroughExactlyIsNotChanged) {
    const std::string table = "bf_" + dbtest::UniqueName("k");
    Run("CREATE TABLE " + table + " (k VARCHAR(10) PRIMARY KEY, v INTEGER)");
    const struct {
        int First, Second;
        const char* Named;
        bool SecondExact;
    } keys[] = {{0xC9, 0xCA, "U+00C9", false},        {0x1F600, 0x1F601, "U+1F600", false},
                {0xD55C, 0xD55D, "U+D55C", false},    {0x301C, 0xFF5E, "U+301C→～", true},
                {0x2212, 0xFF0D, "U+2212→－", true}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Named);
        Run("DELETE FROM " + table);
        Run("INSERT INTO " + table + " VALUES ('A' || " + Chr(k.First) + " || 'B', 1)");
        Run("INSERT INTO " + table + " VALUES ('A' || " + Chr(k.Second) + " || 'B', 1)");
        auto g = Open("SELECT k, v FROM " + table + " ORDER BY k");
        ASSERT_EQ(Cell(*g, 0, 0), Cell(*g, 1, 0));
        UpdateMode(*g);
        ClickCell(*g, 0, 1);
        TypeIntoGrid(*g, "100");
        EXPECT_EQ(CellEditor(*g), nullptr);
        const std::string why = std::string("の値にシフトJISで表せない文字（") + k.Named +
                                "）があり、表示している値はデータベースの値と異なるため、キーの値で行を探せません。何も書き込んでいません。";
        ASSERT_FALSE(ErrorLines(*g).empty());
        EXPECT_EQ(ErrorLines(*g).back(), "更新する行を特定できません。列 'k' " + why);
        Key(g->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(ErrorLines(*g).back(), "削除する行を特定できません。列 'k' " + why);
        EXPECT_EQ(g->Model()->rowCount(), 2);
        EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE v = 1"), "2");
        if (!k.SecondExact) continue;
        ClickCell(*g, 1, 1);
        TypeIntoGrid(*g, "200");
        Click(g->ToolBar1->widgetForAction(g->Action_Post));
        Settle();
        EXPECT_EQ(g->DataSet()->State(), dsBrowse);
        EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE v = 200 AND k = 'A' || " + Chr(k.Second) + " || 'B'"), "1");
        EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE v = 1 AND k = 'A' || " + Chr(k.First) + " || 'B'"), "1");
    }
    Run("DROP TABLE " + table);
}

// What is typed is what is stored, and the record then shows what the
// database holds: a cell emptied holds an empty text (not NULL), a date goes
// in the form the database writes dates in, a number shows in its column's
// form, and a new record whose key was left to the database shows the key it
// was given, by which the next change finds it. A rowid the result selects
// (SQLite) cannot be changed, and finds its record among records alike.
// A value typed into a cell with characters CP932 cannot keep exactly would
// be written with "?" or a look-alike in their place: it is refused, the
// text stays in its cell editor to be mended, the reason names the
// characters, and nothing is written; mended, it goes in.
TEST_P(GridKeysTest, ATypedValueCP932CannotKeepExactlyIsNotWritten) {
    const struct {
        QString Typed;
        const char* Named;
    } cases[] = {{QString::fromUtf16(u"a€b"), "U+20AC"},
                 {QString::fromUtf16(u"10\u301C20"), "U+301C→～"},
                 {QString::fromUtf16(u"\u2212 5 한"), "U+2212→－、U+D55C"}};
    const std::string before = Table();
    auto g = Open("SELECT * FROM " + Goods + " ORDER BY 1");
    UpdateMode(*g);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Named);
        ClickCell(*g, 1, 3);
        Key(g->DBGrid1, Qt::Key_F2);
        ASSERT_NE(CellEditor(*g), nullptr);
        CellEditor(*g)->selectAll();
        Type(CellEditor(*g), c.Typed);
        Key(CellEditor(*g), Qt::Key_Return);
        Settle();
        ASSERT_NE(CellEditor(*g), nullptr) << "the text stays in its editor";
        EXPECT_EQ(CellEditor(*g)->text(), c.Typed);
        const Lines said = ErrorLines(*g);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), std::string("フィールド '備考' に入力した値にはシフトJISで表せない文字（") + c.Named +
                                   "）があるため、書き込めません（\"?\" か似た文字に置き換わります）。");
        Key(CellEditor(*g), Qt::Key_Escape);
        Key(g->DBGrid1, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(Table(), before);
    }
    // what comes through exactly (the look-alikes' own characters) goes in
    ClickCell(*g, 1, 3);
    Key(g->DBGrid1, Qt::Key_F2);
    ASSERT_NE(CellEditor(*g), nullptr);
    CellEditor(*g)->selectAll();
    TypeIntoGrid(*g, "10～20－");
    Key(CellEditor(*g), Qt::Key_Return);
    Click(g->ToolBar1->widgetForAction(g->Action_Post));
    Settle();
    EXPECT_EQ(Value("SELECT 備考 FROM " + Goods + " WHERE 商品番号 = 102"), "10～20－");
}

TEST_P(GridKeysTest, WhatIsTypedIsStoredAndTheRecordShowsWhatTheDatabaseHolds) {
    const bool pg = GetParam() == Db::PostgreSQL;
    const std::string table = "予定_" + dbtest::UniqueName("p");
    Run("CREATE TABLE " + table + " (番号 " + (pg ? "SERIAL" : "INTEGER") +
        " PRIMARY KEY, 日時 TIMESTAMP, 金額 NUMERIC(12,2), 件名 VARCHAR(20))");
    Run("INSERT INTO " + table + " (日時, 金額, 件名) VALUES ('2021-01-01 00:00:00', 100, '会議')");
    auto g = Open("SELECT * FROM " + table + " ORDER BY 1");
    UpdateMode(*g);
    auto post = [&] {
        Click(g->ToolBar1->widgetForAction(g->Action_Post));
        Settle();
        EXPECT_EQ(g->DataSet()->State(), dsBrowse);
    };
    // the subject emptied: BackSpace over its text
    ClickCell(*g, 0, 3);
    Key(g->DBGrid1, Qt::Key_F2);
    ASSERT_NE(CellEditor(*g), nullptr);
    for (int i = 0; i < 2; ++i) Key(CellEditor(*g), Qt::Key_Backspace);
    EXPECT_TRUE(CellEditor(*g)->text().isEmpty());
    Key(CellEditor(*g), Qt::Key_Return);
    post();
    EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE 番号 = 1 AND 件名 = ''"), "1");
    EXPECT_EQ(Cell(*g, 0, 3), "");
    // a date and time, and an amount
    ClickCell(*g, 0, 1);
    TypeIntoGrid(*g, "2021/01/05 10:30:00");
    Key(CellEditor(*g), Qt::Key_Tab);
    TypeIntoGrid(*g, "210");
    post();
    EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE 日時 = '2021-01-05 10:30:00' AND 金額 = 210"), "1");
    EXPECT_EQ(Cell(*g, 0, 1), "2021/01/05 10:30:00");
    EXPECT_EQ(Cell(*g, 0, 2), pg ? "210.00" : "210");
    // a new record, its key left empty
    Key(g->DBGrid1, Qt::Key_Insert);
    ClickCell(*g, 1, 3);
    TypeIntoGrid(*g, "新規");
    post();
    EXPECT_EQ(Cell(*g, 1, 0), "2");
    ClickCell(*g, 1, 3);
    TypeIntoGrid(*g, "新規の件");
    post();
    EXPECT_TRUE(ErrorLines(*g).empty()) << ErrorLines(*g).front();
    EXPECT_EQ(Value("SELECT 件名 FROM " + table + " WHERE 番号 = 2"), "新規の件");
    g.reset();
    Run("DROP TABLE " + table);
    if (pg) return;
    // SQLite: records alike but for the rowid the result selects, which tells them apart
    const std::string loose = "控え_" + dbtest::UniqueName("n");
    Run("CREATE TABLE " + loose + " (件名 VARCHAR(20), 金額 INTEGER)");
    Run("INSERT INTO " + loose + " VALUES ('同じ', 1)");
    Run("INSERT INTO " + loose + " VALUES ('同じ', 1)");
    g = Open("SELECT rowid, * FROM " + loose + " ORDER BY rowid");
    UpdateMode(*g);
    ClickCell(*g, 1, 0);
    TypeIntoGrid(*g, "5");
    EXPECT_EQ(CellEditor(*g), nullptr);
    EXPECT_EQ(ErrorLines(*g), Lines{"フィールド 'rowid' は行の番号（rowid）のため変更できません"});
    ClickCell(*g, 1, 2);
    TypeIntoGrid(*g, "2");
    post();
    EXPECT_EQ(Value("SELECT group_concat(rowid || ':' || 金額, ',') FROM " + loose), "1:1,2:2");
    g.reset();
    Run("DROP TABLE " + loose);
}

// Another session's change to a number or a date of a record (or any of its
// values, for a delete) since the grid read it is never written over: Post and
// Ctrl+Delete are refused, saying which column changed, and the other change
// stays; read again, the same edit goes in.
TEST_P(GridKeysTest, AnotherSessionsChangeIsNeverWrittenOver) {
    const std::string table = "口座_" + dbtest::UniqueName("a");
    Run("CREATE TABLE " + table + " (番号 INTEGER PRIMARY KEY, 残高 NUMERIC(12,2), 更新日 DATE, 名義 VARCHAR(20))");
    Run("INSERT INTO " + table + " VALUES (1, 100.00, '2021-01-01', '山田')");
    Run("INSERT INTO " + table + " VALUES (2, 200.00, '2021-01-01', '佐藤')");
    TOdbcConnection other;
    other.SetConnectionString(ConnString);
    other.Open();
    const struct {
        int Col;
        const char* Name;
        const char* Theirs;
        const char* Typed;
        const char* Written;   // a condition the typed value meets in the table
    } cases[] = {
        {1, "残高", "250.00", "210", "残高 = 210"},
        {2, "更新日", "'2021-02-01'", "2021/03/01", "更新日 = '2021-03-01'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto g = Open("SELECT * FROM " + table + " ORDER BY 1");
        UpdateMode(*g);
        odbctest::Exec(other, "UPDATE " + table + " SET " + c.Name + " = " + c.Theirs + " WHERE 番号 = 2");
        ClickCell(*g, 1, c.Col);
        TypeIntoGrid(*g, c.Typed);
        Click(g->ToolBar1->widgetForAction(g->Action_Post));
        Settle();
        ASSERT_FALSE(ErrorLines(*g).empty());
        EXPECT_EQ(ErrorLines(*g).back(), std::string("更新する行は、読み込んだ後に変更されています（列 '") + c.Name +
                                             "' の値が読み込んだ値と異なります）。何も書き込んでいません。");
        EXPECT_EQ(g->DataSet()->State(), dsEdit);
        EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE 番号 = 2 AND " + c.Name + " = " + c.Theirs), "1");
        // read again: written
        Key(g->DBGrid1, Qt::Key_Escape);
        Click(g->ToolBar1->widgetForAction(g->Action_Refresh));
        UpdateMode(*g);
        ClickCell(*g, 1, c.Col);
        TypeIntoGrid(*g, c.Typed);
        Click(g->ToolBar1->widgetForAction(g->Action_Post));
        Settle();
        EXPECT_EQ(Value("SELECT count(*) FROM " + table + " WHERE 番号 = 2 AND " + c.Written), "1");
        // a delete after another change
        odbctest::Exec(other, "UPDATE " + table + " SET " + c.Name + " = " + c.Theirs + " WHERE 番号 = 2");
        ClickCell(*g, 1, 0);
        Key(g->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(ErrorLines(*g).back(), std::string("削除する行は、読み込んだ後に変更されています（列 '") + c.Name +
                                             "' の値が読み込んだ値と異なります）。何も書き込んでいません。");
        EXPECT_EQ(Value("SELECT count(*) FROM " + table), "2");
    }
    Run("DROP TABLE " + table);
}

}  // namespace

namespace {

// Every way a result page goes writes what was typed into its grids first:
// the sheet commands, このシートの削除 by its key, the page's floating window
// closed, the client window closed. A page whose grid cannot write its
// record stays in front, the grid saying why; a command says the page stayed.
TEST_P(GridKeysTest, EveryWayAResultPageGoesWritesItsGridsRecordFirstOrKeepsThePage) {
    testutil::THookScope hooks;
    // the offscreen platform's own screen is smaller than the window: a desktop's instead
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        hooks.Set(screen::SetVirtualScreenProvider, [] { return screen::TScreenSize{1600, 1000}; });
    winmsg::TMessageWindow centre;
    int closeAsked = 0;
    centre.WndProc = [&](winmsg::TMessage& m) {
        if (m.Msg == mc::WM_MC_CLOSECLIENT) ++closeAsked;
    };
    const std::string before = Table();
    struct Case {
        const char* Name;
        std::function<void(TFrameSQLClient&, TForm_Result*)> Go;
        bool Command;   // a command line: it says when the page stayed
    } cases[] = {
        {"#DelSheet", [](TFrameSQLClient& f, TForm_Result*) { f.ExecuteScriptText("#DelSheet;"); }, true},
        {"#DelSheet #0", [](TFrameSQLClient& f, TForm_Result*) { f.ExecuteScriptText("#DelSheet #0;"); }, true},
        {"#InitSheet", [](TFrameSQLClient& f, TForm_Result*) { f.ExecuteScriptText("#InitSheet;"); }, true},
        {"#NewSheet #0", [](TFrameSQLClient& f, TForm_Result*) { f.ExecuteScriptText("#NewSheet #0;"); }, true},
        {"#DelInActiveSheet",
         [](TFrameSQLClient& f, TForm_Result*) { f.ExecuteScriptText("#NewSheet;\r\n#DelInActiveSheet;"); }, true},
        {"Ctrl+Shift+D",
         [](TFrameSQLClient&, TForm_Result*) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
         },
         false},
        {"floating window closed",
         [](TFrameSQLClient& f, TForm_Result* page) {
             QTabBar* bar = f.Page_Result->tabBar();
             if (!f.ResultSeetManager->IsFloating(page)) clienttest::DragTab(bar, 0, bar->mapToGlobal(QPoint(40, 300)));
             ASSERT_TRUE(f.ResultSeetManager->IsFloating(page));
             page->window()->close();
         },
         false},
        {"window closed", [](TFrameSQLClient& f, TForm_Result*) { f.close(); }, false},
    };
    for (const Case& c : cases) {
        for (const bool good : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (good ? "" : ", a record that cannot be written"));
            Run("UPDATE " + Goods + " SET 商品名 = 'おにぎり 鮭' WHERE 商品番号 = 102");
            Run("UPDATE " + Goods + " SET 商品名 = '表計算ソフト解説書' WHERE 商品番号 = 104");
            closeAsked = 0;
            auto frame = Frame(centre);
            auto freeFrame = ScopeExit([&] { FreeFrame(frame); });
            QPointer<TForm_Result> page = frame->ActiveResultPage();
            QPointer<TForm_Grid> grid = &TypedGrid(*frame, Goods, good);
            ASSERT_TRUE(grid);
            c.Go(*frame, page);
            Settle();
            if (good) {
                EXPECT_EQ(Value("SELECT 商品名 FROM " + Goods + " WHERE 商品番号 = 102"), "鮭むすび");
                if (std::string(c.Name) == "window closed") {
                    EXPECT_EQ(closeAsked, 1);
                } else {
                    EXPECT_TRUE(!page || page->IsClosing());
                }
                continue;
            }
            EXPECT_EQ(Table(), before);
            EXPECT_EQ(closeAsked, 0);
            ASSERT_TRUE(page);
            EXPECT_FALSE(page->IsClosing());
            EXPECT_EQ(frame->ActiveResultPage(), page.data());
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->DataSet()->State(), dsEdit);
            ASSERT_FALSE(ErrorLines(*grid).empty());
            EXPECT_EQ(ErrorLines(*grid)[0], "行を更新できませんでした。");
            if (c.Command) {
                EXPECT_TRUE(ConsoleHas(page, "結果シート「#0」のグリッドの編集を書き込めないため、このシートは削除されませんでした。"));
            }
            // mended, the page goes the same way
            ClickCell(*grid, 3, 0);
            TypeIntoGrid(*grid, "104");
            c.Go(*frame, page);
            Settle();
            EXPECT_EQ(Value("SELECT 商品名 FROM " + Goods + " WHERE 商品番号 = 104"), "重複");
            if (std::string(c.Name) == "window closed") {
                EXPECT_EQ(closeAsked, 1);
            } else {
                EXPECT_TRUE(!page || page->IsClosing());
            }
        }
    }
}

// Closing or replacing the connection (#DisConnect, #ReConnect, #Connect)
// writes what was typed into a grid first; a record that cannot be written
// keeps the connection as it is, and the command says why. A grid whose rows
// went with the connection shows no edit and says why it cannot act.
TEST_P(GridKeysTest, TheConnectionGoesOnlyOnceTheGridsRecordIsWritten) {
    winmsg::TMessageWindow centre;
    const std::string before = Table();
    const std::string commands[] = {"#DisConnect;", "#ReConnect;", "#Connect UDL:" + Udl + ";"};
    for (const std::string& command : commands) {
        for (const bool good : {true, false}) {
            SCOPED_TRACE(command + (good ? "" : ", a record that cannot be written"));
            if (!Driver.IsConnected()) Driver.Connect("UDL:" + Udl);
            Run("UPDATE " + Goods + " SET 商品名 = 'おにぎり 鮭' WHERE 商品番号 = 102");
            auto frame = Frame(centre);
            auto freeFrame = ScopeExit([&] { FreeFrame(frame); });
            TForm_Result* page = frame->ActiveResultPage();
            TForm_Grid& grid = TypedGrid(*frame, Goods, good);
            frame->ExecuteScriptText(command);
            Settle();
            if (!good) {
                EXPECT_TRUE(Driver.IsConnected());
                EXPECT_EQ(Table(), before);
                EXPECT_TRUE(ConsoleHas(page, "書き込めないグリッドの編集があるため、接続はそのままです"));
                EXPECT_EQ(grid.DataSet()->State(), dsEdit);
                ASSERT_FALSE(ErrorLines(grid).empty());
                EXPECT_EQ(ErrorLines(grid)[0], "行を更新できませんでした。");
                EXPECT_EQ(grid.GridColor(), TForm_Grid::clMoneyGreen);
                continue;
            }
            // the record was written before the connection went, and the grid shows no edit
            EXPECT_NE(grid.GridColor(), TForm_Grid::clMoneyGreen);
            EXPECT_FALSE(grid.Action_Post->isEnabled());
            EXPECT_EQ(CellEditor(grid), nullptr);
            if (command == "#DisConnect;") {
                EXPECT_FALSE(Driver.IsConnected());
                EXPECT_EQ(grid.Model()->rowCount(), 0);
                EXPECT_EQ(ErrorLines(grid), Lines{"切断されたグリッドは更新できません。"});
                // the refresh button says so again, rather than nothing
                const int flashes = Flashes;
                grid.FlashSleep = [this](int) { ++Flashes; };
                Click(grid.ToolBar1->widgetForAction(grid.Action_Refresh));
                Settle();
                EXPECT_GT(Flashes, flashes);
                EXPECT_FALSE(ErrorLines(grid).empty());
                Driver.Connect("UDL:" + Udl);
            }
            EXPECT_EQ(Value("SELECT 商品名 FROM " + Goods + " WHERE 商品番号 = 102"), "鮭むすび");
        }
    }
}


// What a grid that was not read again says (after a reconnect its rows went
// with the old connection; after a transaction's end they are still shown).
const Lines kNotRunAtReconnect = {
    "再接続しました。このグリッドの問い合わせは表をそのまま読むものではないため、自動では再実行していません。",
    "再読み込みで実行します。"};
Lines NotReadAgain(const char* Ended) {
    return {std::string(Ended) + "このグリッドの問い合わせは表をそのまま読むものではないため、自動では再実行していません。",
            "行はデータベースの値と異なる可能性があります（再読み込みで読み直せます）。"};
}

// A log table and, on PostgreSQL, a function that writes a row into it (and
// gives the number of rows) and a sequence: statements that must run only
// when the user runs them.
struct TLog {
    GridKeysTest& T;
    std::string Name = "log_" + dbtest::UniqueName("l");
    explicit TLog(GridKeysTest& t) : T(t) {
        T.Run("CREATE TABLE " + Name + " (n INTEGER)");
        if (T.GetParam() != Db::PostgreSQL) return;
        T.Run("CREATE FUNCTION add_" + Name + "(t text) RETURNS integer AS $$ INSERT INTO " + Name +
              " VALUES (1); SELECT count(*)::integer FROM " + Name + " $$ LANGUAGE sql");
        T.Run("CREATE SEQUENCE " + Name + "_sq");
        T.Run("CREATE VIEW " + Name + "_v AS SELECT 商品番号, add_" + Name + "('view') AS n FROM " + T.Goods +
              " WHERE 商品番号 = 101");
    }
    ~TLog() {
        try {
            if (!T.Driver.IsConnected()) return;
            if (T.GetParam() == Db::PostgreSQL) {
                T.Run("DROP VIEW " + Name + "_v");
                T.Run("DROP FUNCTION add_" + Name + "(text)");
                T.Run("DROP SEQUENCE " + Name + "_sq");
            }
            T.Run("DROP TABLE " + Name);
        } catch (...) {
        }
    }
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;
};

// The first value of a query on a connection of its own (what the database
// holds for everyone, outside the window's transaction).
std::string Committed(const std::string& ConnString, const std::string& Sql) {
    TOdbcConnection other;
    other.SetConnectionString(ConnString);
    other.Open();
    return odbctest::Query(other, Sql)->Fields(0).AsString();
}

// After "#ReConnect" only a grid whose statement is a plain read of one table
// (a result the grid can edit, calling no function) reads its rows again.
// Any other grid runs nothing: a function's writes are not made again, a
// sequence does not advance; it says why its rows are gone, and 再読み込み
// runs its statement when the user asks.
TEST_P(GridKeysTest, AfterAReconnectOnlyAPlainReadOfATableRunsAgain) {
    const bool pg = GetParam() == Db::PostgreSQL;
    TLog log(*this);
    const struct {
        std::string Sql;
        int PriceColumn;       // the column showing 102's 単価 of a plain read; -1: not a plain read
        std::string Counter;   // a query whose value each run of the statement adds one to
        bool PgOnly;
    } cases[] = {
        {"select * from " + Goods + " order by 1", 2, "", false},
        {"SELECT 商品番号 AS 番号, 単価 FROM " + Goods + " 商 WHERE 単価 > 100 ORDER BY 1", 1, "", false},
        {"select 商品番号, upper(商品名) from " + Goods + " order by 1", -1, "", false},
        {"select count(*) from " + Goods, -1, "", false},
        {"select a.商品番号, b.単価 from " + Goods + " a join " + Goods + " b on b.商品番号 = a.商品番号 order by 1", -1,
         "", false},
        {"select 1 + 1", -1, "", false},
        {"SELECT add_" + log.Name + "('grid')", -1, "select count(*) from " + log.Name, true},
        {"select nextval('" + log.Name + "_sq')", -1, "select last_value from " + log.Name + "_sq", true},
        {"select 商品番号, add_" + log.Name + "('grid') from " + Goods + " where 商品番号 = 101", -1,
         "select count(*) from " + log.Name, true},
        // a view (which calls the function)
        {"select * from " + log.Name + "_v", -1, "select count(*) from " + log.Name, true},
    };
    winmsg::TMessageWindow centre;
    for (const auto& c : cases) {
        if (c.PgOnly && !pg) continue;
        SCOPED_TRACE(c.Sql);
        Run("DELETE FROM " + log.Name);
        if (pg) Run("SELECT setval('" + log.Name + "_sq', 1, false)");
        auto frame = Frame(centre);
        auto freeFrame = ScopeExit([&] { FreeFrame(frame); });
        frame->ExecuteScriptText("#Grid;" + c.Sql + ";");
        TResultGridPages& pages = *frame->ActiveResultPage()->Panel_PageBase;
        ASSERT_EQ(pages.Count(), 1);
        TForm_Grid& g = *pages.Grid(0);
        Settle();
        const int rows = g.Model()->rowCount();
        ASSERT_GT(rows, 0);
        EXPECT_EQ(g.ReadsAgainUnasked(), c.PriceColumn >= 0);
        if (!c.Counter.empty()) {
            ASSERT_EQ(Value(c.Counter), "1");
        }
        Run("UPDATE " + Goods + " SET 単価 = 999 WHERE 商品番号 = 102");

        frame->ExecuteScriptText("#ReConnect;");
        Settle();
        ASSERT_TRUE(Driver.IsConnected());
        if (c.PriceColumn >= 0) {
            EXPECT_EQ(g.Model()->rowCount(), rows);
            EXPECT_EQ(Cell(g, 1, c.PriceColumn), "999") << "read again";
            EXPECT_TRUE(ErrorLines(g).empty());
        } else {
            EXPECT_EQ(g.Model()->rowCount(), 0) << "its rows went with the old connection";
            EXPECT_EQ(ErrorLines(g), kNotRunAtReconnect);
            if (!c.Counter.empty()) {
                EXPECT_EQ(Value(c.Counter), "1") << "run once, by the user";
            }
            // asked for: run
            Click(g.ToolBar1->widgetForAction(g.Action_Refresh));
            Settle();
            EXPECT_EQ(g.Model()->rowCount(), rows);
            EXPECT_TRUE(ErrorLines(g).empty());
            if (!c.Counter.empty()) {
                EXPECT_EQ(Value(c.Counter), "2");
            }
        }
        Run("UPDATE " + Goods + " SET 単価 = 180 WHERE 商品番号 = 102");
    }
}

// Every way a transaction ends (typed COMMIT, ROLLBACK, END, ABORT, the
// commands #Commit and #RollBack, the 明示コミット and 明示ロールバック
// buttons, #ReConnect, the server ending it), in explicit-commit mode and
// after a typed BEGIN, with three grids: a plain read of the table and a read
// whose statement calls a function, each with an edit posted in the
// transaction, and a grid of a statement that is no read of a table (on
// PostgreSQL a function that writes a log row). The plain read shows what
// the database holds (asked on a connection of its own), and its cell can
// be edited again; the others run nothing again and, where their rows may
// differ, say so.
TEST_P(GridKeysTest, EveryWayATransactionEndsLeavesGridsShowingTheDatabaseOrSayingTheyMayNot) {
    const bool pg = GetParam() == Db::PostgreSQL;
    TLog log(*this);
    enum TEnd { Commits, RollsBack, ServerEnds, Reconnects };
    struct TWay {
        const char* Name;
        bool Manual;              // explicit-commit mode; else auto-commit mode with a typed BEGIN
        TEnd End;
        std::string Script;       // run in the window; empty: a button
        QAction* TFrameSQLClient::*Button;
        bool PgOnly, SqliteOnly;
        bool WholeRollback;       // on PostgreSQL the driver rolls the whole transaction back on an error
    };
    const std::string duplicate = "INSERT OR ROLLBACK INTO " + Goods + " VALUES (101, '重複', 1, NULL);";
    const TWay ways[] = {
        {"明示コミット", true, Commits, "", &TFrameSQLClient::Action_Commit, false, false, false},
        {"明示ロールバック", true, RollsBack, "", &TFrameSQLClient::Action_RollBack, false, false, false},
        {"#Commit", true, Commits, "#Commit;\r\n#Begin;", nullptr, false, false, false},
        {"#RollBack", true, RollsBack, "#RollBack;\r\n#Begin;", nullptr, false, false, false},
        {"COMMIT typed", true, Commits, "COMMIT;", nullptr, false, false, false},
        {"ROLLBACK typed", true, RollsBack, "ROLLBACK;", nullptr, false, false, false},
        {"END typed", true, Commits, "END;", nullptr, false, false, false},
        {"ABORT typed", true, RollsBack, "ABORT;", nullptr, true, false, false},
        {"#ReConnect", true, Reconnects, "#ReConnect;", nullptr, false, false, false},
        {"the server ends it", true, ServerEnds, "select 1/0;", nullptr, true, false, true},
        {"BEGIN, COMMIT", false, Commits, "COMMIT;", nullptr, false, false, false},
        {"BEGIN, ROLLBACK", false, RollsBack, "ROLLBACK;", nullptr, false, false, false},
        {"BEGIN, END", false, Commits, "END;", nullptr, false, false, false},
        {"BEGIN, ABORT", false, RollsBack, "ABORT;", nullptr, true, false, false},
        {"BEGIN, #ReConnect", false, Reconnects, "#ReConnect;", nullptr, false, false, false},
        {"BEGIN, the server ends it", false, ServerEnds, "select 1/0;", nullptr, true, false, true},
        {"BEGIN, SQLite ends it", false, ServerEnds, duplicate, nullptr, false, true, false},
    };
    const char* const rolledBack = "ロールバックされました。";
    const char* const serverEnded = "トランザクションがエラーで終了しました（変更はすべてロールバックされました）。";
    for (const TWay& way : ways) {
        if ((way.PgOnly && !pg) || (way.SqliteOnly && pg)) continue;
        SCOPED_TRACE(way.Name);
        Run("DELETE FROM " + log.Name);
        Run("UPDATE " + Goods + " SET 単価 = 180 WHERE 商品番号 = 102");
        Run("UPDATE " + Goods + " SET 単価 = 240 WHERE 商品番号 = 103");
        if (way.WholeRollback) Driver.ConnectByConnectionString(ConnString + ";Protocol=7.4-1", "whole");
        auto connectAgain = ScopeExit([&] {
            if (way.WholeRollback || !Driver.IsConnected()) Driver.Connect("UDL:" + Udl);
        });
        {
            TransactionWindow frame(Driver, way.Manual);
            ASSERT_EQ(frame->IsAutoCommit, !way.Manual);
            if (!way.Manual) frame->ExecuteScriptText("BEGIN;");
            const std::string other = pg ? "SELECT add_" + log.Name + "('grid')" : "select count(*) from " + Goods;
            frame->ExecuteScriptText("#Grid;select * from " + Goods + " order by 1;select 商品番号, 商品名, 単価, 備考, "
                                     "upper(商品名) as 大文字 from " + Goods + " order by 1;" + other + ";");
            TResultGridPages& pages = *frame->ActiveResultPage()->Panel_PageBase;
            ASSERT_EQ(pages.Count(), 3);
            TForm_Grid& plain = *pages.Grid(0);
            TForm_Grid& calls = *pages.Grid(1);
            TForm_Grid& none = *pages.Grid(2);
            EXPECT_TRUE(plain.ReadsAgainUnasked());
            EXPECT_FALSE(calls.ReadsAgainUnasked());
            EXPECT_FALSE(none.ReadsAgainUnasked());
            // 102 at 200 in the plain read, 103 at 300 in the other, each posted with the button
            const struct {
                TForm_Grid* Grid;
                int Row;
                const char* Price;
            } posts[] = {{&plain, 1, "200"}, {&calls, 2, "300"}};
            for (const auto& post : posts) {
                pages.PageControl1->setCurrentWidget(post.Grid);
                Settle();
                UpdateMode(*post.Grid);
                ClickCell(*post.Grid, post.Row, 2);
                TypeIntoGrid(*post.Grid, post.Price);
                Click(post.Grid->ToolBar1->widgetForAction(post.Grid->Action_Post));
                Settle();
                ASSERT_EQ(Cell(*post.Grid, post.Row, 2), post.Price);
                ASSERT_TRUE(ErrorLines(*post.Grid).empty()) << ErrorLines(*post.Grid)[0];
            }
            const std::string noneShows = Cell(none, 0, 0);

            if (way.Button) Click(frame->ToolBar1->widgetForAction(frame.Frame.get()->*way.Button));
            else frame->ExecuteScriptText(way.Script);
            Settle();
            ASSERT_TRUE(Driver.IsConnected());

            const bool committed = way.End == Commits;
            const std::string price102 = Committed(ConnString, "SELECT 単価 FROM " + Goods + " WHERE 商品番号 = 102");
            const std::string price103 = Committed(ConnString, "SELECT 単価 FROM " + Goods + " WHERE 商品番号 = 103");
            EXPECT_EQ(price102, committed ? "200" : "180");
            EXPECT_EQ(price103, committed ? "300" : "240");
            // the plain read shows what the database holds, in update mode, and says nothing
            EXPECT_EQ(Cell(plain, 1, 2), price102);
            EXPECT_FALSE(plain.GridReadOnly());
            EXPECT_TRUE(ErrorLines(plain).empty()) << ErrorLines(plain)[0];
            EXPECT_FALSE(plain.RowsStale());
            // nothing ran again: the log holds the one row of the transaction, if it was committed
            if (pg) {
                EXPECT_EQ(Committed(ConnString, "select count(*) from " + log.Name), committed ? "1" : "0");
            }
            if (way.End == Reconnects) {
                for (TForm_Grid* g : {&calls, &none}) {
                    EXPECT_EQ(g->Model()->rowCount(), 0);
                    EXPECT_EQ(ErrorLines(*g), kNotRunAtReconnect);
                }
            } else {
                // what the grid that calls a function posted stays shown, and it says that it may differ
                EXPECT_EQ(Cell(calls, 2, 2), "300");
                EXPECT_EQ(ErrorLines(calls), NotReadAgain(committed                 ? "コミットされました。"
                                                          : way.End == ServerEnds ? serverEnded
                                                                                  : rolledBack));
                EXPECT_TRUE(calls.RowsStale());
                EXPECT_EQ(Cell(none, 0, 0), noneShows);
                // one that posted nothing is told only when the server ended the transaction
                if (way.End == ServerEnds) EXPECT_EQ(ErrorLines(none), NotReadAgain(serverEnded));
                else EXPECT_TRUE(ErrorLines(none).empty()) << ErrorLines(none)[0];
            }
            // the cell of the plain read is edited again: no other session changed the record
            pages.PageControl1->setCurrentWidget(&plain);
            Settle();
            ClickCell(plain, 1, 2);
            TypeIntoGrid(plain, "210");
            Click(plain.ToolBar1->widgetForAction(plain.Action_Post));
            Settle();
            EXPECT_TRUE(ErrorLines(plain).empty()) << ErrorLines(plain)[0];
            EXPECT_EQ(Value("SELECT 単価 FROM " + Goods + " WHERE 商品番号 = 102"), "210");
            if (way.Manual) {
                // the next commit commits the edit, and nothing the user saw rolled back
                Click(frame->ToolBar1->widgetForAction(frame->Action_Commit));
                Settle();
                EXPECT_EQ(Committed(ConnString, "SELECT 単価 FROM " + Goods + " WHERE 商品番号 = 102"), "210");
                if (pg) {
                    EXPECT_EQ(Committed(ConnString, "select count(*) from " + log.Name), committed ? "1" : "0");
                }
                frame->ExecuteScriptText("#RollBack;");   // no transaction left open for the next case
            }
        }
    }
}


// A grid's Post that finds the connection gone, or whose failure ends the
// transaction on the server (a trigger that rolls everything back), says
// only what happened: that the open transaction's changes were lost or
// rolled back only where the user had a transaction open (explicit-commit
// mode, a typed BEGIN), never in auto-commit mode, where the post's own
// change was all there was and it was not made.
TEST_P(GridKeysTest, APostThatFindsTheConnectionOrTransactionGoneSaysOnlyWhatHappened) {
    const bool pg = GetParam() == Db::PostgreSQL;
    if (pg) {
        Run("CREATE FUNCTION " + Goods + "_no13() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '単価 13 は使えません'; "
            "END $$ LANGUAGE plpgsql");
        Run("CREATE TRIGGER " + Goods + "_no13 BEFORE UPDATE ON " + Goods + " FOR EACH ROW WHEN (NEW.単価 = 13) "
            "EXECUTE FUNCTION " + Goods + "_no13()");
    } else {
        Run("CREATE TRIGGER " + Goods + "_no13 BEFORE UPDATE ON " + Goods +
            " WHEN NEW.単価 = 13 BEGIN SELECT RAISE(ROLLBACK, '単価 13 は使えません'); END");
    }
    auto dropFunction = ScopeExit([&] {
        if (!pg) return;
        try {
            if (!Driver.IsConnected()) Driver.Connect("UDL:" + Udl);
            Run("DROP FUNCTION " + Goods + "_no13() CASCADE");
        } catch (...) {
        }
    });
    const char* const lost = "データベースとの接続が切断されました。再接続してください。";
    const char* const changesLost = "開いていたトランザクションの変更は、コミットされずに失われました。";
    // said under the grid once the transaction's end has reached it
    const std::string ended = "トランザクションがエラーで終了しました（変更はすべてロールバックされました）。"
                              "このグリッドの行はデータベースの値と異なる可能性があります（再読み込みで読み直せます）。";
    enum TMode { Auto, Manual, TypedBegin };
    const char* const modeNames[] = {"auto-commit", "explicit commits", "typed BEGIN"};
    for (const bool connectionGoes : {true, false}) {
        if (connectionGoes && !pg) continue;   // a file has no connection to lose
        for (const TMode mode : {Auto, Manual, TypedBegin}) {
            SCOPED_TRACE(std::string(modeNames[mode]) + (connectionGoes ? ", the connection goes" : ", a trigger ends it"));
            if (pg && !connectionGoes) Driver.ConnectByConnectionString(ConnString + ";Protocol=7.4-1", "whole");
            auto connectAgain = ScopeExit([&] { Driver.Connect("UDL:" + Udl); });
            TransactionWindow frame(Driver, mode == Manual);
            if (mode == TypedBegin) frame->ExecuteScriptText("BEGIN;");
            frame->ExecuteScriptText("#Grid;select * from " + Goods + " order by 1;");
            TResultGridPages& pages = *frame->ActiveResultPage()->Panel_PageBase;
            ASSERT_EQ(pages.Count(), 1);
            TForm_Grid& g = *pages.Grid(0);
            Settle();
            UpdateMode(g);
            ClickCell(g, 1, 2);
            TypeIntoGrid(g, connectionGoes ? "555" : "13");
            if (connectionGoes) {
                TOdbcConnection killer;
                killer.SetConnectionString(ConnString);
                killer.Open();
                odbctest::Query(killer, "select pg_terminate_backend(" + Value("select pg_backend_pid()") + ")");
            }
            Click(g.ToolBar1->widgetForAction(g.Action_Post));
            Settle();
            const std::string said = g.KZNEditor1->Lines().GetText();
            const bool userTransaction = mode != Auto;
            if (connectionGoes) {
                EXPECT_NE(said.find(lost), std::string::npos) << said;
                EXPECT_EQ(said.find(changesLost) != std::string::npos, userTransaction) << said;
            } else {
                EXPECT_NE(said.find("単価 13 は使えません"), std::string::npos) << said;
                EXPECT_EQ(said.find(ended) != std::string::npos, userTransaction) << said;
                EXPECT_EQ(said.find(changesLost), std::string::npos) << said;
            }
            EXPECT_EQ(said.find("zintavor_step"), std::string::npos) << said;
            Settle();
            EXPECT_EQ(Committed(ConnString, "SELECT 単価 FROM " + Goods + " WHERE 商品番号 = 102"), "180");
            if (mode == Manual && Driver.IsConnected()) frame->ExecuteScriptText("#RollBack;");
        }
    }
}

}  // namespace
