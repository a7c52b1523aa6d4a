// The result page's own save actions ("ファイルに保存", the Excel save) in
// each of the five layouts, with a display: what the file does not hold
// (cells cut at 255 bytes, the rows of a grid) is said in the result page
// after the save, and nothing goes to the error output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>

#include "CP932.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "Headless.h"
#include "KZNMessageDlg.h"
#include "QtTestApp.h"
#include "SysUtils.h"
#include "TestUtil.h"
#include "U_ADODriver.h"
#include "KZNEditor.h"
#include "U_Form_Result.h"
#include "U_Frame_SQLClient.h"
#include "WindowMessage.h"
#include "zSaveResult.h"

namespace {

// Fixture that wires a SQL client frame to a SQLite connection through the driver, with message
// dialogs silenced so nothing modal blocks the test.
struct SaveNoticeTest : ::testing::Test, testutil::WithApp {
    winmsg::TMessageWindow centre;
    std::unique_ptr<TFrameSQLClient> frame;
    TADODriver driver;
    std::string dir = testutil::TempFolder("savenotices");
    testutil::THookScope hooks;

    SaveNoticeTest() {
        centre.WndProc = [](winmsg::TMessage&) {};
        frame = std::make_unique<TFrameSQLClient>(nullptr, centre.Handle());
        frame->SQLDelimiter = ';';
        frame->CommandPrefix = '#';
        frame->ImportScriptFileNamePrefix = '@';
        frame->resize(900, 700);
        // A no-op presenter keeps message dialogs from opening during the saves.
        hooks.Set(SetMessageDlgPresenter, [](const std::string&, TMsgDlgType) {});
        driver.ConnectByConnectionString(dbtest::SqliteConn("savenotices"), "test");
        frame->OnExecuteSQL = [this](void* sender, const std::string& sql, TSQLKind kind, std::unique_ptr<TDataSet>& ds,
                                     std::string& msg) { driver.Execute(sender, sql, kind, ds, msg); };
        // The frame is always told it is connected, so scripts run without a connect step.
        frame->OnIsConnected = [](void*, bool& c) { c = true; };
        frame->show();
        frame->Initialize();
    }
    ~SaveNoticeTest() override {
        // Resetting the dialog drops the test's Chooser, whose captured locals do not outlive the
        // test.
        SaveResultDialog() = TSaveResultDialog();
        frame.reset();
        // Runs deferred deletions so the frame's widgets are gone before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST_F(SaveNoticeTest, ThePagesSaveActionsSayWhatTheFileDoesNotHold) {
    ASSERT_FALSE(headless::NoDisplay());
    std::vector<std::string> errors;
    hooks.Set(headless::SetErrorLineWriter, [&](const std::string& t) { errors.push_back(t); });
    const std::string cut = "■XLS形式のセルには 255 バイトまでしか入らないため、";
    const std::string grid = "■グリッドに出力した結果（G#1）の行はファイルに含まれていません。";
    for (const char* mode : {"Text", "TextGrid", "Grid", "TAB", "SDF"}) {
        SCOPED_TRACE(mode);
        // One row with a column of 300 あ (600 hex zeros, each pair replaced) and a column of
        // 40,000 x, run after erasing the page and choosing the mode.
        frame->ExecuteScriptText(std::string("#Erase;\r\n#") + mode +
                                 ";\r\nSELECT replace(hex(zeroblob(300)), '00', 'あ') AS a, "
                                 "replace(hex(zeroblob(40000)), '00', 'x') AS b;\r\n");
        TForm_Result* page = frame->ActiveResultPage();
        ASSERT_TRUE(page);
        std::string chosen = dir + mode + ".xls";
        // Both saves use this chooser, which returns the current value of chosen, so setting
        // chosen between the saves gives each save its own file.
        SaveResultDialog().Chooser = [&](TSaveResultDialog& d) {
            d.FileName = chosen;
            return true;
        };
        page->Action_SaveToExcel->trigger();
        ASSERT_TRUE(fs932::FileExists(chosen));
        chosen = dir + mode + ".txt";
        page->Action_SaveToFile->trigger();
        ASSERT_TRUE(fs932::FileExists(chosen));
        // Removing line breaks lets the notices be found even when they run across several lines.
        const std::string text = sys::StringReplaceAll(page->Editor->Lines().GetText(), "\r\n", "");
        const bool isGrid = std::string(mode) == "Grid";
        if (isGrid) {
            EXPECT_EQ(text.find(cut), std::string::npos);
            const size_t first = text.find(grid);
            ASSERT_NE(first, std::string::npos);
            // In Grid mode each of the two saves adds its own grid notice.
            EXPECT_NE(text.find(grid, first + 1), std::string::npos) << "after both saves";
        } else {
            const size_t at = text.find(cut);
            ASSERT_NE(at, std::string::npos);
            // the cells by row and column: 300 あ and 40,000 x, or both in one ruled word
            EXPECT_NE(text.find(std::string(mode) == "TextGrid" ? "行 3 列 1（40602 バイト）" : "行 3 列 2（40000 バイト）", at),
                      std::string::npos)
                << cp932::ToUtf8(text.substr(at));
            EXPECT_EQ(text.find(grid), std::string::npos);
        }
    }
    // Neither save may write anything to the error output, in any mode.
    EXPECT_TRUE(errors.empty());
}
