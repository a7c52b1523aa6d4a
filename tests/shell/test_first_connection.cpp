// A first connection made the way the README tells a newcomer with a display:
// the connections dialog, "新規接続情報作成", the connection string typed into
// "接続文字列" and Enter, "OK", a name typed for the new entry, "保存して接続";
// afterwards the saved name connects by itself. On SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "CP932Qt.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "KZNTreeView.h"
#include "QtTestApp.h"
#include "TestUtil.h"
#include "U_ADODriver.h"
#include "U_Dialog_ConnectString.h"
#include "U_Form_Connect.h"

namespace {

class TFolderProp : public TDriverInterfaceProp {
public:
    void GetCurrentFolder(std::string& f) override { f = Path; }
    std::string Path;
};

struct FirstConnectionTest : ::testing::TestWithParam<dbtest::Db>, testutil::WithApp {
    TFolderProp Prop;
    TADODriver Driver;
    std::string File = TForm_Connect::DefaultFileName();
    testutil::THookScope Hooks;

    void SetUp() override {
        if (GetParam() == dbtest::Db::PostgreSQL) DBTEST_REQUIRE_PG();
        RemoveStore();
        Prop.Path = testutil::TempFolder("first-connection");
        Hooks.Keep(TConnectPrompts::DataLinkPrompt);
        TConnectPrompts::DataLinkPrompt = &TDialog_ConnectString::Prompt();
        Driver.SetClientProp(Prop);
        TForm_Connect::PlugInto(Driver);
    }
    void TearDown() override {
        Hooks.Restore();
        RemoveStore();
    }
    void RemoveStore() {
        EXPECT_EQ(std::system(("rm -f '" + fs932::ToNative(File) + "'*").c_str()), 0);
    }
    std::string Query(const std::string& sql) {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        Driver.Execute(nullptr, sql, TSQLKind::Query, ds, msg);
        return msg.substr(0, msg.find(" ("));
    }
};

INSTANTIATE_TEST_SUITE_P(Both, FirstConnectionTest, ::testing::Values(dbtest::Db::SQLite, dbtest::Db::PostgreSQL),
                         dbtest::DbName);

TEST_P(FirstConnectionTest, TypedIntoTheDialogSavedAndConnectedByName) {
    const std::string conn = dbtest::ConnFor(GetParam(), "first-connection");
    int keyRows = 0;
    bool named = false;
    testutil::AnswerModal<TForm_Connect>([&](TForm_Connect* d) {
        testutil::AnswerModal<TDialog_ConnectString>([&](TDialog_ConnectString* s) {
            s->Edit_ConnectString->setFocus();
            QTest::keyClicks(s->Edit_ConnectString, cp932::ToQString(conn));
            QTest::keyClick(s->Edit_ConnectString, Qt::Key_Return);
            keyRows = s->Grid_Values->rowCount();
            s->Button_OK->click();
        });
        d->Action_CreateRootNode->trigger();
        // the new entry waits for its name
        auto* editor = qobject_cast<QLineEdit*>(d->ConnectTree->indexWidget(d->ConnectTree->currentIndex()));
        if (editor) {
            named = true;
            editor->selectAll();
            // typed through the input method, as Japanese is
            QInputMethodEvent typed;
            typed.setCommitString(cp932::ToQString("はじめて"));
            QApplication::sendEvent(editor, &typed);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        d->Button_Connect->click();
    });
    ASSERT_TRUE(Driver.ConnectWithDialog());
    EXPECT_TRUE(named);
    EXPECT_GE(keyRows, 2);  // Enter split the typed string into its keys
    EXPECT_EQ(Query("select 1"), "結果:1件");
    std::string description;
    Driver.GetDescription(description);
    EXPECT_EQ(description, " [ はじめて ] ");

    // "#Connect はじめて" later on, as a script does it
    Driver.Disconnect();
    ASSERT_TRUE(Driver.Connect("はじめて"));
    EXPECT_EQ(Query("select 2"), "結果:1件");
}

}  // namespace
