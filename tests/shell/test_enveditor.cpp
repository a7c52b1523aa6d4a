// The settings dialog: its captions, the shortcut rows loaded from a record
// and their colours, each page's fields written back into the record and the
// client window, saving, cancelling and refused input.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CP932Qt.h"
#include "FileSystem.h"
#include "Form_Main.h"
#include "KZNMessageDlg.h"
#include "LayoutCheck.h"
#include "MainTestUtil.h"
#include "QtTestApp.h"
#include "ShortCutText.h"
#include "TestUtil.h"
#include "U_EnvEditorLaunch.h"
#include "U_Environment.h"
#include "U_Form_EnvEditor.h"
#include "U_Form_Script.h"
#include "U_ClientMessages.h"
#include "U_Frame_SQLClient.h"
#include "U_ScriptSheetManager.h"

namespace {

using TRow = TFrame_ENVForm_ShortCutKey::TRow;

std::string S(const QString& q) { return cp932::FromQString(q); }
std::string KeysOf(const QAction* a) { return shortcut::ShortCutToText(shortcut::FromKeySequence(a->shortcut())); }

// Each test gets a fresh temp folder, its own message window and client frame, and builds the
// record and the dialog only when it calls Open, so a test can change the frame's live values
// first.
struct EnvEditorTest : ::testing::Test, testutil::WithApp {
    std::string dir = testutil::TempFolder("enveditor");
    // No test writes this file unless it passes text to Open or saves, so several tests can check
    // that nothing was written by asking whether the file exists.
    std::string file = dir + "Zintavor.Environment";
    winmsg::TMessageWindow centre;
    std::unique_ptr<TFrameSQLClient> frame;
    std::unique_ptr<TEnvironment> env;
    std::unique_ptr<TForm_EnvEditor> dlg;
    std::vector<std::string> messages;
    // Holds the message-dialog presenter replacement that the constructor installs, for the life
    // of the fixture.
    testutil::THookScope hooks;

    EnvEditorTest() {
        // Message boxes are collected here instead of shown, so a refused update can be checked
        // for exactly one message with its exact text.
        hooks.Set(SetMessageDlgPresenter, [this](const std::string& t, TMsgDlgType) { messages.push_back(t); });
        // The frame is created before Reset because Reset applies the start-up values to it.
        frame = std::make_unique<TFrameSQLClient>(nullptr, centre.Handle());
        Reset();
    }
    // The window as the start-up leaves it with the defaults.
    void Reset() {
        // A record over the file with no Load call, so it carries only the built-in defaults; the
        // loop tests call Reset between cases so an earlier case's update does not carry into the
        // next.
        TEnvironment start(file);
        start.ApplyToFrame(*frame);
        // The frame keeps its own copy of the record, and the dialog and later script pages read
        // from it, so it must match what was applied to the actions.
        frame->EnvData->Assign(start.GetEnvData());
    }
    ~EnvEditorTest() override {
        // The dialog goes first because it was built with raw pointers to the frame and the
        // record; the record goes next, then the frame.
        dlg.reset();
        env.reset();
        frame.reset();
        // Widgets queued with deleteLater during the test are destroyed here, before the next test
        // builds its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The file's text before the dialog opens; empty: no file.
    void Open(const std::string& fileText = std::string()) {
        // An empty text writes nothing but also leaves an existing file in place, so a test that
        // needs no file must delete it itself.
        if (!fileText.empty()) {
            ASSERT_TRUE(fs932::WriteFileAtomic(file, fileText));
        }
        // The record is loaded before the dialog is built, because the dialog fills its pages from
        // the frame and the record when it is constructed.
        env = std::make_unique<TEnvironment>(file);
        env->Load();
        dlg = std::make_unique<TForm_EnvEditor>(frame.get(), env.get());
        dlg->show();
        // Lets the show and the first layout finish, so geometry and visibility checks see the
        // settled dialog.
        QCoreApplication::processEvents();
    }
    TFrame_ENVForm_ShortCutKey& Keys() { return *dlg->Frame_ENVForm_ShortCutKey1; }
    TRow& Row(const std::string& name) {
        for (TRow& r : Keys().Rows)
            if (r.Name == name) return r;
        // Throwing makes a mistyped row name fail the test instead of returning a bad reference.
        throw std::runtime_error("no row " + name);
    }
    // The row's selections as "MOD/KEY" ("?" for nothing selected).
    std::string Sel(const std::string& name) {
        TRow& r = Row(name);
        // For example, a row whose record text is empty selects neither list and reads "?/?",
        // while a key with no modifier gives "?/F3".
        auto t = [](QComboBox* c) { return c->currentIndex() < 0 ? std::string("?") : S(c->currentText()); };
        return t(r.AsyncKey) + "/" + t(r.Key);
    }
    void Choose(const std::string& name, const std::string& mod, const std::string& key) {
        TRow& r = Row(name);
        // findText returns -1 for a text that is not in the list, and index -1 clears that list's
        // selection.
        r.AsyncKey->setCurrentIndex(r.AsyncKey->findText(cp932::ToQString(mod)));
        r.Key->setCurrentIndex(r.Key->findText(cp932::ToQString(key)));
    }
    // Lists the marked rows in row order, each followed by a space, such as "Connect=blue ", so an
    // empty result means no row is marked.
    std::string Marks() {
        std::string s;
        for (const TRow& r : Keys().Rows)
            if (r.Mark != TFrame_ENVForm_ShortCutKey::mkPlain)
                s += r.Name + (r.Mark == TFrame_ENVForm_ShortCutKey::mkDuplicate ? "=red " : "=blue ");
        return s;
    }
    std::string FileText() {
        std::string t;
        fs932::ReadFile(file, t);
        return t;
    }
};

}  // namespace

TEST_F(EnvEditorTest, CaptionsAndTexts) {
    Open();
    // The expected captions are compared in the CP932 form that S produces.
    EXPECT_EQ(S(dlg->windowTitle()), "環境設定");
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    std::vector<std::string> tabs;
    for (int i = 0; i < dlg->PageControl1->count(); ++i) tabs.push_back(S(dlg->PageControl1->tabText(i)));
    EXPECT_EQ(tabs, (std::vector<std::string>{"ショートカットキー", "結果表示", "スクリプトエディタ", "マウスジェスチャー",
                                              "トランザクション制御"}));
    // The shortcut page is the one shown when the dialog opens.
    EXPECT_EQ(dlg->PageControl1->currentIndex(), 0);
    const std::pair<const char*, const char*> buttons[] = {
        {"Button_SaveAndUpdate", "保存＆更新"}, {"Button_UpdateOnly", "保存しないで更新"},
        {"Button_Cancel", "キャンセル"},        {"Button_DefaultAll", "全てデフォルトに戻す"}};
    for (auto [name, caption] : buttons) {
        auto* b = dlg->findChild<QPushButton*>(QString::fromLatin1(name));
        // Stops this test before a missing button would be dereferenced; the name is streamed so
        // the failure says which button.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(S(b->text()), caption) << name;
    }
    // As the default button, it is the one that Enter in the dialog presses.
    EXPECT_TRUE(dlg->Button_SaveAndUpdate->isDefault());
    for (QWidget* page : {static_cast<QWidget*>(dlg->Frame_ENVForm_ShortCutKey1),
                          static_cast<QWidget*>(dlg->Frame_ENVForm_ResultString1),
                          static_cast<QWidget*>(dlg->Frame_ENVForm_ScriptEditor1),
                          static_cast<QWidget*>(dlg->Frame_ENVForm_MouseJesture1),
                          static_cast<QWidget*>(dlg->Frame_ENVForm_Tranzaction1)}) {
        auto* b = page->findChild<QPushButton*>(QStringLiteral("Button_Default"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(S(b->text()), "デフォルトに戻す");
    }
    // group boxes of every page, in order
    auto groups = [](QWidget* w) {
        std::vector<std::string> v;
        for (QGroupBox* g : w->findChildren<QGroupBox*>()) v.push_back(S(g->title()));
        return v;
    };
    EXPECT_EQ(groups(dlg->Frame_ENVForm_ShortCutKey1),
              (std::vector<std::string>{"メインアクション", "履歴", "結果シート", "環境", "接続", "トランザクション",
                                        "エディタ検索", "スクリプトエディタ"}));
    // The font group's caption includes its current size, which is 11 before anything is changed.
    EXPECT_EQ(groups(dlg->Frame_ENVForm_ResultString1),
              (std::vector<std::string>{"初期フォントサイズ： [ 11 ]", "結果文字列内改行", "Tab文字", "表現方法",
                                        "タブ文字展開数", "形式"}));
    EXPECT_EQ(groups(dlg->Frame_ENVForm_ScriptEditor1),
              (std::vector<std::string>{"初期フォントサイズ： [ 11 ]", "Tab文字", "タブ文字展開数", "Tab表現"}));
    EXPECT_EQ(groups(dlg->Frame_ENVForm_MouseJesture1), (std::vector<std::string>{"マウスジェスチャーを"}));
    EXPECT_EQ(groups(dlg->Frame_ENVForm_Tranzaction1), (std::vector<std::string>{"コミットモード"}));
    const std::pair<const char*, const char*> radios[] = {
        {"RadioButton_CRLFPlastic", "改行文字があれば改行し、整形する"},
        {"RadioButton_CRLFReplace", "改行を以下の文字に置き換える"},
        {"RadioButton_ShowTabKind_Rep", "置き換え"},
        {"RadioButton_ShowTabKind_Tab", "タブ表現"},
        {"RadioButton_SoftTab", "ソフトタブ"},
        {"RadioButton_HardTab", "ハードタブ"},
        {"RadioButton_Active", "有効にする"},
        {"RadioButton_Deactive", "無効にする"},
        {"RadioButton_EndTime", "前回終了時の状態を復元"},
        {"RadioButton_Manual", "起動時は「明示コミット」状態にする"},
        {"RadioButton_Auto", "起動時は「オートコミット」状態にする"},
    };
    for (auto [name, caption] : radios) {
        auto* r = dlg->findChild<QRadioButton*>(QString::fromLatin1(name));
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(S(r->text()), caption) << name;
    }
    const std::string legend = S(Keys().Label_Legend->text());
    for (const char* part : {"説明文が以下のような場合はショートカットキーを変更してください。", "青色文字",
                             " ：推奨されないショートカットキーです。", "バックが赤",
                             "：ショートカットキーが重複しています。"})
        EXPECT_NE(legend.find(part), std::string::npos) << part;
    // the red background holds the whole of "バックが赤"
    dlg->show();
    QApplication::processEvents();
    // Grabs the rendered legend and expects an empty report, meaning no text pixels fall outside
    // the red band.
    EXPECT_EQ(layoutcheck::TextOutsideBand(Keys().Label_Legend->grab().toImage(), qRgb(255, 0, 0)), "");
    // 29 rows with their four controls named after the row
    ASSERT_EQ(Keys().Rows.size(), 29u);
    for (const TRow& r : Keys().Rows) {
        const QString n = QString::fromLatin1(r.Name.c_str());
        EXPECT_EQ(r.Image->objectName(), QStringLiteral("Image_") + n);
        EXPECT_EQ(r.Label->objectName(), QStringLiteral("Label_") + n + QStringLiteral("_Name"));
        EXPECT_EQ(r.AsyncKey->objectName(), QStringLiteral("ComboBox_") + n + QStringLiteral("_AsyncKey"));
        EXPECT_EQ(r.Key->objectName(), QStringLiteral("ComboBox_") + n + QStringLiteral("_Key"));
        EXPECT_NE(r.Action, nullptr) << r.Name;
        // Seven modifier entries, from the blank entry to "CTRL+ALT", and 43 key entries, the last
        // two being the backslash and "^".
        EXPECT_EQ(r.AsyncKey->count(), 7);
        EXPECT_EQ(r.Key->count(), 43);
        EXPECT_EQ(r.Key->maxVisibleItems(), 30);
        EXPECT_FALSE(r.Key->isEditable());
    }
    EXPECT_EQ(S(Row("Connect").AsyncKey->itemText(0)), " ");
    EXPECT_EQ(S(Row("Connect").AsyncKey->itemText(6)), "CTRL+ALT");
    EXPECT_EQ(S(Row("Connect").Key->itemText(42)), "^");
    EXPECT_EQ(S(Row("Connect").Key->itemText(41)), "\\");
    // The label shows the action's caption together with the key the window currently gives it, in
    // the window's notation.
    EXPECT_EQ(S(Row("Connect").Label->text()), "接続 : Ctrl+F2");
    // the gesture help text
    EXPECT_EQ(TStringList(TFrame_ENVForm_MouseJesture::HelpText()).Count(), 25);
    EXPECT_TRUE(dlg->Frame_ENVForm_MouseJesture1->Memo1->isReadOnly());
}

TEST_F(EnvEditorTest, ShortcutRowsShowTheRecordsTexts) {
    // The texts mix case, and "Ctrl+/" has a slash as its key, which Sel shows as "CTRL//" because
    // it also uses "/" as its separator.
    Open("[SHORTCUTKEYS]\r\nALLSQLExec=\r\nSelectedSQLExec=\r\nNewScript=shift+ctrl+f10\r\nScriptStop=Ctrl+/\r\n"
         "SendScriptToHistory=ALT+^\r\n");
    struct Case {
        const char* Row;
        const char* Sel;
    } cases[] = {
        {"Connect", "CTRL/F2"},            // read back from the window in its notation
        {"CloneScriptEditor", "SHIFT+CTRL/F10"},
        {"AllSQLExecute", "?/?"},          // an empty text selects nothing
        {"SelectedSQLExec", "?/?"},
        {"NewScript", "SHIFT+CTRL/F10"},
        {"ScriptStop", "CTRL//"},
        {"SendScriptToHistory", "ALT/^"},
        {"ShowExecSQLToggle", "CTRL/Q"},   // the SQL-echo row shows OutputSQLToggle
        {"EditorSearch", "?/F3"},          // no modifier selects no modifier item
        {"ScriptEditorCommentReOut", "SHIFT+CTRL/-"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sel(c.Row), c.Sel) << c.Row;
    // the two empty rows collide, and so do NewScript and CloneScriptEditor
    EXPECT_EQ(Marks(), "AllSQLExecute=red SelectedSQLExec=red NewScript=red CloneScriptEditor=red ");
}

// Blue marks a key the legend calls discouraged, and red marks a key that two rows share.
TEST_F(EnvEditorTest, DefaultsColourNothingAndChoicesColourRows) {
    Open();
    EXPECT_EQ(Marks(), "");
    struct Case {
        const char* Name;
        std::vector<std::tuple<const char*, const char*, const char*>> Choices;
        std::string Marks;
    } cases[] = {
        {"CTRL and C", {{"Connect", "CTRL", "C"}}, "Connect=blue "},
        {"CTRL and K", {{"RollBack", "CTRL", "K"}}, "RollBack=blue "},
        {"no modifier and Q", {{"Commit", " ", "Q"}}, "Commit=blue "},
        {"SHIFT and Q is fine", {{"Commit", "SHIFT", "Q"}}, ""},
        {"F9 twice", {{"NewScript", " ", "F9"}}, "AllSQLExecute=red NewScript=red "},
        {"red wins over blue", {{"Connect", "CTRL", "C"}, {"ReConnect", "CTRL", "C"}}, "Connect=red ReConnect=red "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // ShowPages reloads the rows from the record before each case; each case's expected marks
        // only hold if the previous case's choices are gone.
        dlg->ShowPages();
        for (const auto& [row, mod, key] : c.Choices) Choose(row, mod, key);
        EXPECT_EQ(Marks(), c.Marks);
    }
    // the style of a marked label
    dlg->ShowPages();
    Choose("Connect", "CTRL", "C");
    const QLabel* l = Row("Connect").Label;
    // A marked label is set bold, italic and underlined, with its text colour carrying the mark.
    EXPECT_TRUE(l->font().bold() && l->font().italic() && l->font().underline());
    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // A row left unmarked keeps its plain font.
    EXPECT_FALSE(Row("ReConnect").Label->font().bold());
}

TEST_F(EnvEditorTest, UpdateWritesEveryPageBackIntoTheRecordAndTheWindow) {
    Open();
    struct Field {
        const char* Name;
        std::function<void(TForm_EnvEditor&)> Edit;
        // Check runs twice per case, once against the dialog's record and once against the frame's
        // own copy, so both must end up with the same values.
        std::function<bool(const TWritableEnvData&)> Check;
    };
    const std::vector<Field> fields = {
        {"blank modifier and F9 is the text F9",
         [this](TForm_EnvEditor&) { Choose("Connect", " ", "F11"); },
         [](const TWritableEnvData& d) { return d.ShortcutKeys[sk_Connect] == "F11"; }},
        {"modifier and key",
         [this](TForm_EnvEditor&) { Choose("ScriptStop", "SHIFT+ALT", "/"); },
         [](const TWritableEnvData& d) { return d.ShortcutKeys[sk_ScriptStop] == "SHIFT+ALT+/"; }},
        {"the SQL-echo row sets OutputSQLToggle",
         [this](TForm_EnvEditor&) { Choose("ShowExecSQLToggle", "CTRL", "W"); },
         [](const TWritableEnvData& d) {
             // The row named ShowExecSQLToggle writes into the OutputSQLToggle slot, while the
             // ShowExecSQLToggle slot keeps its default CTRL+I.
             return d.ShortcutKeys[sk_OutputSQLToggle] == "CTRL+W" && d.ShortcutKeys[sk_ShowExecSQLToggle] == "CTRL+I";
         }},
        {"nothing chosen removes the shortcut",
         [this](TForm_EnvEditor&) { Choose("EnvEdit", " ", " "); },
         [](const TWritableEnvData& d) { return d.ShortcutKeys[sk_EnvEdit].empty(); }},
        {"result font size", [](TForm_EnvEditor& f) { f.Frame_ENVForm_ResultString1->TrackBar_FontSize->setValue(20); },
         [](const TWritableEnvData& d) { return d.ResultEditorFontSize == 20; }},
        {"line breaks replaced",
         [](TForm_EnvEditor& f) {
             f.Frame_ENVForm_ResultString1->RadioButton_CRLFReplace->setChecked(true);
             // The replacement texts are stored in the record as CP932 bytes, so the checks
             // compare byte strings.
             f.Frame_ENVForm_ResultString1->Edit_CRLFStr->setText(QString::fromUtf8(u8"⇒ "));
         },
         [](const TWritableEnvData& d) { return d.CRLFReplace && d.CRLFReplaceStr == "\x81\xcb "; }},
        {"tabs shown as tabs, hard, 8 wide",
         [](TForm_EnvEditor& f) {
             f.Frame_ENVForm_ResultString1->RadioButton_ShowTabKind_Tab->setChecked(true);
             f.Frame_ENVForm_ResultString1->RadioButton_HardTab->setChecked(true);
             f.Frame_ENVForm_ResultString1->RadioButton_Tab_8->setChecked(true);
         },
         [](const TWritableEnvData& d) {
             // Showing tabs as tabs turns TabReplace off; the hard-tab choice and the width of 8
             // are written alongside it.
             return !d.TabReplace && !d.ResultEditorSoftTab && d.ResultEditorSoftTabSpaceCount == 8;
         }},
        {"tab replacement text",
         [](TForm_EnvEditor& f) { f.Frame_ENVForm_ResultString1->Edit_TabReprace->setText(QString::fromUtf8(u8"→")); },
         [](const TWritableEnvData& d) { return d.TabReplace && d.TabRepraceStr == "\x81\xa8"; }},
        {"script editor font, soft tabs 6 wide",
         [](TForm_EnvEditor& f) {
             f.Frame_ENVForm_ScriptEditor1->TrackBar_FontSize->setValue(2);
             f.Frame_ENVForm_ScriptEditor1->RadioButton_SoftTab->setChecked(true);
             f.Frame_ENVForm_ScriptEditor1->RadioButton_Tab_6->setChecked(true);
         },
         [](const TWritableEnvData& d) {
             return d.ScriptEditorFontSize == 2 && d.ScriptEditorSoftTab && d.ScriptEditorSoftTabSpaceCount == 6;
         }},
        {"gestures off", [](TForm_EnvEditor& f) { f.Frame_ENVForm_MouseJesture1->RadioButton_Deactive->setChecked(true); },
         [](const TWritableEnvData& d) { return !d.MouseGestureActive; }},
        {"commit mode: last state", [](TForm_EnvEditor& f) { f.Frame_ENVForm_Tranzaction1->RadioButton_EndTime->setChecked(true); },
         [](const TWritableEnvData& d) { return d.CommitMode == acmk_Env; }},
        {"commit mode: manual", [](TForm_EnvEditor& f) { f.Frame_ENVForm_Tranzaction1->RadioButton_Manual->setChecked(true); },
         [](const TWritableEnvData& d) { return d.CommitMode == acmk_Manual; }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.Name);
        // Each case starts from the default frame and a new dialog, so only its own edit reaches
        // the record.
        Reset();
        Open();
        f.Edit(*dlg);
        // Update returns true when the input was accepted and applied; a refused update would
        // leave the dialog open.
        ASSERT_TRUE(dlg->Update(false));
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_TRUE(f.Check(env->GetEnvData())) << "the record";
        EXPECT_TRUE(f.Check(*frame->EnvData)) << "the window's own record";
        EXPECT_FALSE(fs932::FileExists(file)) << "update only writes no file";
    }
    // the window took them: its actions, the page's actions and its switches
    Open();
    Choose("Connect", " ", "F11");
    Choose("AllSQLExecute", "CTRL", "F9");
    Choose("ShowExecSQLToggle", "CTRL", "W");
    dlg->Frame_ENVForm_MouseJesture1->RadioButton_Deactive->setChecked(true);
    dlg->Frame_ENVForm_ScriptEditor1->TrackBar_FontSize->setValue(15);
    ASSERT_TRUE(dlg->Update(false));
    // The run actions and the SQL-echo toggle belong to the active script page, not to the window,
    // so they are checked there.
    TForm_Script* page = frame->ActiveScriptPage();
    EXPECT_EQ(KeysOf(frame->Action_Connect), "F11");
    EXPECT_EQ(KeysOf(page->Action_ALLSQLExec), "Ctrl+F9");
    // The key chosen on the ShowExecSQLToggle row lands on the page's OutputSQLToggle action.
    EXPECT_EQ(KeysOf(page->Action_OutputSQLToggle), "Ctrl+W");
    EXPECT_FALSE(frame->MouseGestureActive);
    // The script editor's font size follows the bar as soon as the update is applied.
    EXPECT_EQ(page->ScriptEditor->font().pointSize(), 15);
}

TEST_F(EnvEditorTest, SaveAndUpdateWritesTheFile) {
    // The file holds a section the record does not know, which the save must keep, and an Auto
    // commit mode that the edit changes to Manual.
    Open("[USER]\r\nmine=1\r\n[TRANSACTION]\r\nCommitMode=Auto\r\n");
    Choose("Commit", "SHIFT+CTRL", "F6");
    dlg->Frame_ENVForm_Tranzaction1->RadioButton_Manual->setChecked(true);
    ASSERT_TRUE(dlg->Button_SaveAndUpdate->isEnabled());
    dlg->Button_SaveAndUpdate->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    TWritableEnvData back;
    // Reads the saved file back into a separate record, so these checks see only what was written
    // to disk.
    TEnvironment::LoadFromFile(file, back);
    EXPECT_EQ(back.ShortcutKeys[sk_Commit], "SHIFT+CTRL+F6");
    EXPECT_EQ(back.CommitMode, acmk_Manual);
    // Connect was never in the file, yet it is saved in the list's upper-case form, not in the
    // window's "Ctrl+F2" notation.
    EXPECT_EQ(back.ShortcutKeys[sk_Connect], "CTRL+F2") << "the rows write their lists' texts";
    EXPECT_NE(FileText().find("[USER]"), std::string::npos) << "unknown sections stay";
    // the commit mode takes effect at the next start only
    EXPECT_TRUE(frame->IsAutoCommit);
    EXPECT_EQ(frame->AutoCommitMode, acmk_Manual);
}

TEST_F(EnvEditorTest, CancelAndEscapeApplyNothing) {
    // Three ways to close the dialog: 0 presses Cancel, 1 sends Escape and 2 sends Ctrl+Pause,
    // each with a shortcut and the gesture switch already changed.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        Open("[SHORTCUTKEYS]\r\nCommit=CTRL+F6\r\n");
        const std::string before = FileText();
        Choose("Commit", " ", "F1");
        dlg->Frame_ENVForm_MouseJesture1->RadioButton_Deactive->setChecked(true);
        QWidget* focus = Row("Commit").Key;
        if (how == 0) {
            dlg->Button_Cancel->click();
        } else {
            // keys reach the form before the focused list
            QKeyEvent k(QEvent::KeyPress, how == 1 ? Qt::Key_Escape : Qt::Key_Pause,
                        how == 1 ? Qt::NoModifier : Qt::ControlModifier);
            // The key goes straight to the focused key list, so the test shows that the form
            // handles it before the list can.
            QApplication::sendEvent(focus, &k);
        }
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_FALSE(dlg->isVisible());
        // Neither the changed shortcut, nor the gesture switch, nor the file text may change after
        // closing this way.
        EXPECT_EQ(KeysOf(frame->Action_Commit), "Ctrl+F6");
        EXPECT_TRUE(frame->MouseGestureActive);
        EXPECT_EQ(FileText(), before);
    }
}

TEST_F(EnvEditorTest, DefaultButtons) {
    // the result display and the gesture switch show the window's live values
    frame->EnvData->ResultEditorFontSize = 30;
    frame->MouseGestureActive = false;
    Open("[SHORTCUTKEYS]\r\nOutputSQLToggle=F5\r\n[RESULTEDITOR]\r\nFontSize=40\r\n");
    EXPECT_EQ(Sel("ShowExecSQLToggle"), "?/F5");
    // The shortcut page's default button puts the rows back to the defaults and also writes the
    // default keys into the dialog's record straight away.
    Keys().Button_Default->click();
    EXPECT_EQ(Sel("ShowExecSQLToggle"), "CTRL/Q");
    EXPECT_EQ(env->GetEnvData().ShortcutKeys[sk_OutputSQLToggle], "CTRL+Q");
    EXPECT_EQ(Sel("Connect"), "CTRL/F2");
    EXPECT_EQ(Marks(), "");
    // The result page shows the frame's live size of 30, not the 40 in the file.
    EXPECT_EQ(dlg->Frame_ENVForm_ResultString1->TrackBar_FontSize->value(), 30);
    // This page's default button only moves the bar back to 11; unlike the shortcut page, the
    // record keeps 30.
    dlg->Frame_ENVForm_ResultString1->Button_Default->click();
    EXPECT_EQ(dlg->Frame_ENVForm_ResultString1->TrackBar_FontSize->value(), 11);
    EXPECT_EQ(env->GetEnvData().ResultEditorFontSize, 30) << "nothing is written before an update";
    // The gesture page shows the frame's live switch, which was turned off before opening.
    EXPECT_TRUE(dlg->Frame_ENVForm_MouseJesture1->RadioButton_Deactive->isChecked());
    // Resetting everything changes the controls on every page, but applies nothing and leaves the
    // dialog open.
    dlg->Button_DefaultAll->click();
    EXPECT_TRUE(dlg->Frame_ENVForm_MouseJesture1->RadioButton_Active->isChecked());
    EXPECT_TRUE(dlg->Frame_ENVForm_Tranzaction1->RadioButton_Auto->isChecked());
    EXPECT_TRUE(dlg->isVisible()) << "nothing applied until an update";
}

TEST_F(EnvEditorTest, ResultAndScriptPagesShowTheirRecord) {
    struct Case {
        const char* Name;
        std::string File;
        // Sets the frame's live record before the dialog opens, because the result page reads from
        // it.
        std::function<void(TWritableEnvData&)> Window;  // the window's live result settings
        std::function<void(TForm_EnvEditor&)> Check;
    } cases[] = {
        {"defaults", "", [](TWritableEnvData&) {},
         [](TForm_EnvEditor& f) {
             auto* r = f.Frame_ENVForm_ResultString1;
             EXPECT_TRUE(r->RadioButton_CRLFPlastic->isChecked());
             // The line-break text can only be edited while the replace option is chosen, and the
             // tab width and soft-tab choices are disabled while tabs are shown as replacement
             // text.
             EXPECT_FALSE(r->Edit_CRLFStr->isEnabled());
             EXPECT_EQ(S(r->Edit_CRLFStr->text()), "・・");
             EXPECT_TRUE(r->RadioButton_ShowTabKind_Rep->isChecked());
             EXPECT_TRUE(r->Edit_TabReprace->isEnabled());
             EXPECT_FALSE(r->RadioButton_Tab_4->isEnabled());
             EXPECT_FALSE(r->RadioButton_SoftTab->isEnabled());
             EXPECT_TRUE(r->RadioButton_SoftTab->isChecked());
             EXPECT_TRUE(r->RadioButton_Tab_4->isChecked());
             EXPECT_TRUE(f.Frame_ENVForm_ScriptEditor1->RadioButton_HardTab->isChecked());
             EXPECT_TRUE(f.Frame_ENVForm_ScriptEditor1->RadioButton_Tab_4->isChecked());
             EXPECT_TRUE(f.Frame_ENVForm_Tranzaction1->RadioButton_Auto->isChecked());
         }},
        {"odd tab widths show 2; sizes out of range are held to the bar",
         "[SCRIPTEDITOR]\r\nSoftTabSpaceCount=8\r\nSoftTab=1\r\n[TRANSACTION]\r\nCommitMode=UnKnown\r\n",
         [](TWritableEnvData& d) {
             // A width of 5 has no radio button, so the page checks the width-2 button; a size of
             // 200 is held to the bar's upper end of 72.
             d.ResultEditorSoftTabSpaceCount = 5;
             d.CRLFReplace = true;
             d.TabReplace = false;
             d.ResultEditorFontSize = 200;
         },
         [](TForm_EnvEditor& f) {
             auto* r = f.Frame_ENVForm_ResultString1;
             EXPECT_TRUE(r->RadioButton_Tab_2->isChecked());
             EXPECT_TRUE(r->RadioButton_CRLFReplace->isChecked());
             EXPECT_TRUE(r->Edit_CRLFStr->isEnabled());
             // With TabReplace off, the tab-as-tab option is chosen, the replacement text is
             // disabled and the width choices are enabled.
             EXPECT_TRUE(r->RadioButton_ShowTabKind_Tab->isChecked());
             EXPECT_FALSE(r->Edit_TabReprace->isEnabled());
             EXPECT_TRUE(r->RadioButton_Tab_2->isEnabled());
             EXPECT_EQ(r->TrackBar_FontSize->value(), 72);
             EXPECT_TRUE(f.Frame_ENVForm_ScriptEditor1->RadioButton_Tab_8->isChecked());
             EXPECT_TRUE(f.Frame_ENVForm_ScriptEditor1->RadioButton_SoftTab->isChecked());
             // An unknown commit mode in the file falls back to the Auto choice.
             EXPECT_TRUE(f.Frame_ENVForm_Tranzaction1->RadioButton_Auto->isChecked());
         }},
        {"commit mode Env", "[TRANSACTION]\r\nCommitMode=env\r\n", [](TWritableEnvData&) {},
         [](TForm_EnvEditor& f) { EXPECT_TRUE(f.Frame_ENVForm_Tranzaction1->RadioButton_EndTime->isChecked()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Open never deletes an earlier case's file, so it is removed here; the first case then
        // opens with no file at all.
        fs932::DeleteFile(file);
        // Puts the frame's live record back to its defaults before this case's changes are
        // applied.
        frame->EnvData->SetDefaults();
        c.Window(*frame->EnvData);
        Open(c.File);
        c.Check(*dlg);
    }
    // the font group follows its bar, and the bar keeps the room it needs under the caption
    const std::pair<QWidget*, TFontSizeGroup*> groups[] = {
        {dlg->Frame_ENVForm_ScriptEditor1, dlg->Frame_ENVForm_ScriptEditor1->GroupBox_Font},
        {dlg->Frame_ENVForm_ResultString1, dlg->Frame_ENVForm_ResultString1->GroupBox_Font}};
    for (const auto& [page, g] : groups) {
        // The page is made current so its group box is laid out and gets a real height.
        dlg->PageControl1->setCurrentWidget(page);
        for (int size : {2, 9, 20, 40, 72}) {
            SCOPED_TRACE(size);
            g->TrackBar_FontSize->setValue(size);
            QCoreApplication::processEvents();
            EXPECT_EQ(S(g->title()), "初期フォントサイズ： [ " + std::to_string(size) + " ]");
            EXPECT_EQ(g->font().pointSize(), size);
            // For size 20 this is 30 plus the bar's preferred height plus 10; the group must be at
            // least that tall, and never shorter than its own minimum.
            const int planned = static_cast<int>(1.5 * size) + g->TrackBar_FontSize->sizeHint().height() + 10;
            EXPECT_EQ(g->height(), std::max(planned, g->minimumSizeHint().height()));
            EXPECT_GE(g->TrackBar_FontSize->height(), g->TrackBar_FontSize->minimumSizeHint().height());
            // The bar must lie entirely inside the group box, below the caption that grows with
            // the font.
            EXPECT_TRUE(g->rect().contains(g->TrackBar_FontSize->geometry()));
        }
    }
}

TEST_F(EnvEditorTest, RefusedInputAppliesNothing) {
    struct Case {
        const char* Name;
        // The line-break and tab texts are entered directly; the line-break text is checked even
        // though its replace option is not chosen.
        QString CRLF, Tab;
        std::string Message;
    } cases[] = {
        {"a line-break text outside Shift_JIS", QString::fromUtf8(u8"😀"), QString::fromUtf8(u8"・"),
         "「改行を以下の文字に置き換える」の文字に、シフトJISで表せない文字が含まれています。"},
        {"a tab text outside Shift_JIS", QString::fromUtf8(u8"・"), QString::fromUtf8(u8"한"),
         "タブの置き換え文字に、シフトJISで表せない文字が含まれています。"},
        {"a tab text with a blank at its end", QString(), QStringLiteral("> "),
         "タブの置き換え文字の前後に空白は使えません（設定ファイルに残りません）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        Open();
        Choose("Connect", " ", "F11");
        // The shortcut page is shown first, so moving to the result page on refusal can be seen.
        dlg->PageControl1->setCurrentIndex(0);
        dlg->Frame_ENVForm_ResultString1->Edit_CRLFStr->setText(c.CRLF);
        dlg->Frame_ENVForm_ResultString1->Edit_TabReprace->setText(c.Tab);
        dlg->Button_SaveAndUpdate->click();
        // Exactly one message per refused press, with the exact text for that case.
        EXPECT_EQ(messages, std::vector<std::string>{c.Message});
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->PageControl1->currentWidget(), dlg->Frame_ENVForm_ResultString1);
        // The valid shortcut choice made in the same press is not applied to the window or the
        // record either.
        EXPECT_EQ(KeysOf(frame->Action_Connect), "Ctrl+F2");
        EXPECT_EQ(env->GetEnvData().ShortcutKeys[sk_Connect], "Ctrl+F2");
        EXPECT_FALSE(fs932::FileExists(file));
    }
}

TEST_F(EnvEditorTest, AnUnwritableFileDisablesSaving) {
    // The folder does not exist, so the dialog cannot save the file.
    file = dir + "missing/folder/Zintavor.Environment";
    Open();
    EXPECT_FALSE(dlg->Button_SaveAndUpdate->isEnabled());
    Choose("Connect", " ", "F11");
    // Updating without saving still works and applies the key to the window.
    dlg->Button_UpdateOnly->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(KeysOf(frame->Action_Connect), "F11");
}

TEST_F(EnvEditorTest, TheMainFormsEntryShowsTheDialogModally) {
    TEnvironment e(file);
    e.Load();
    std::string title;
    // Registers the answer for the next modal dialog of this type, so the blocking call below
    // returns once the answer presses the update-only button.
    testutil::AnswerModal<TForm_EnvEditor>([&](TForm_EnvEditor* d) {
        title = S(d->windowTitle());
        d->Frame_ENVForm_MouseJesture1->RadioButton_Deactive->setChecked(true);
        d->Button_UpdateOnly->click();
    });
    ShowEnvEditorDialog(*frame, e);
    EXPECT_EQ(title, "環境設定");
    EXPECT_FALSE(frame->MouseGestureActive);
    // No modal widget is left once the call returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The dialog as the program opens it, while another copy of the program saves
// the same settings file: a key this copy did not change keeps what the file
// holds by then, and what this copy saved is what it compares with next.
namespace {

struct EnvEditorTwoCopiesTest : maintest::TMainFolderTest {
    EnvEditorTwoCopiesTest() : TMainFolderTest("enveditor-two") {}
    // Opens the dialog as Ctrl+E does, lets Edit change it and presses Button.
    void EditAndPress(const std::function<void(TForm_EnvEditor&)>& Edit, QPushButton* TForm_EnvEditor::*Button) {
        bool pressed = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dlg = dynamic_cast<TForm_EnvEditor*>(QApplication::activeModalWidget());
            // The timer fires every 10 ms; the flag makes sure the dialog is edited and pressed
            // only once, even if the dialog is still open on the next tick.
            if (!dlg || pressed) return;
            pressed = true;
            Edit(*dlg);
            (dlg->*Button)->click();
        });
        timer.start(10);
        // Sends the environment-edit message to this copy's own window, which opens the dialog
        // modally; pressed stays false if no dialog ever appeared.
        Send(mc::WM_MC_ENVEDIT, Me());
        EXPECT_TRUE(pressed);
    }
    std::string Value(const std::string& Key) {
        // Reads the file fresh on each call, returning "-" when the key is missing.
        TKZNMemIniFile ini;
        ini.SetRunTimeFileName(dir + "Zintavor.Environment");
        ini.Open();
        return ini.ReadString("RESULTEDITOR", Key, "-");
    }
};

}  // namespace

TEST_F(EnvEditorTwoCopiesTest, AKeyThisCopyDidNotChangeKeepsAnotherCopysSave) {
    // The first contents are written before TMain starts, so this copy's view of the file begins
    // with them.
    Write("Zintavor.Environment", "[RESULTEDITOR]\r\nNullStr=(NULL)\r\nTabRepraceStr=t\r\n");
    main = std::make_unique<TMain>();
    ASSERT_TRUE(main->SQLClient);
    auto nothing = [](TForm_EnvEditor&) {};
    const auto save = &TForm_EnvEditor::Button_SaveAndUpdate;

    // another copy saves; this one saves with nothing changed
    Write("Zintavor.Environment", "[RESULTEDITOR]\r\nNullStr=<<B>>\r\nTabRepraceStr=t\r\n");
    EditAndPress(nothing, save);
    EXPECT_EQ(Value("NullStr"), "<<B>>");
    EXPECT_EQ(Value("TabRepraceStr"), "t");

    // this copy changes a key and saves; another copy then saves that key
    EditAndPress([](TForm_EnvEditor& d) { d.Frame_ENVForm_ResultString1->Edit_TabReprace->setText("mine"); }, save);
    EXPECT_EQ(Value("TabRepraceStr"), "mine");
    // Another copy then overwrites both keys, including the one this copy saved last.
    Write("Zintavor.Environment", "[RESULTEDITOR]\r\nNullStr=<<C>>\r\nTabRepraceStr=<<C>>\r\n");
    // neither an update without saving nor a save with nothing changed writes this copy's old values back
    EditAndPress(nothing, &TForm_EnvEditor::Button_UpdateOnly);
    EditAndPress(nothing, save);
    EXPECT_EQ(Value("NullStr"), "<<C>>");
    EXPECT_EQ(Value("TabRepraceStr"), "<<C>>");
}

// A key given to a second action is refused by both update buttons, naming
// the key and the two actions (the rows with a red background, as the legend
// says), and nothing is applied; a key that an action without a row holds
// counts too.
TEST_F(EnvEditorTest, AKeyTwoActionsWouldShareIsRefusedNamingBoth) {
    // The message is compared by prefix only, since it may carry more text after the part naming
    // the key and the two actions.
    struct Case {
        const char* Name;
        const char* Row;
        const char* Mod;
        const char* Key;
        std::string Message;
    } cases[] = {
        {"F9 for 選択範囲を実行", "SelectedSQLExec", " ", "F9",
         "ショートカットキー「F9」が「実行」と「選択範囲を実行」で重複しています。"},
        {"Ctrl+F3 for 切断", "DisConnect", "CTRL", "F3",
         "ショートカットキー「CTRL+F3」が「再接続」と「切断」で重複しています。"},
        {"the key of AfterClearToggle", "Commit", "SHIFT+CTRL", "C",
         "ショートカットキー「SHIFT+CTRL+C」が「明示コミット」と「AfterClearToggle」で重複しています。"},
    };
    TForm_Script* page = frame->ActiveScriptPage();
    ASSERT_NE(page, nullptr);
    for (const auto& c : cases) {
        // Each case runs once with each update button, and both must refuse the same way.
        for (QPushButton* TForm_EnvEditor::*button : {&TForm_EnvEditor::Button_UpdateOnly, &TForm_EnvEditor::Button_SaveAndUpdate}) {
            SCOPED_TRACE(c.Name);
            messages.clear();
            Open();
            Choose(c.Row, c.Mod, c.Key);
            const TRow& row = Row(c.Row);
            // Choosing the key marks the row red at once, with a filled red background while the
            // text keeps another colour.
            EXPECT_EQ(row.Mark, TFrame_ENVForm_ShortCutKey::mkDuplicate);
            EXPECT_TRUE(row.Label->autoFillBackground());
            EXPECT_EQ(row.Label->palette().color(QPalette::Window), QColor(Qt::red));
            EXPECT_NE(row.Label->palette().color(QPalette::WindowText), QColor(Qt::red));
            // The result page is made current so the jump back to the shortcut page on refusal can
            // be seen.
            dlg->PageControl1->setCurrentIndex(1);
            (dlg.get()->*button)->click();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].substr(0, c.Message.size()), c.Message);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->PageControl1->currentWidget(), dlg->Frame_ENVForm_ShortCutKey1);
            // The window's keys stay at their defaults, and the save button writes no file.
            EXPECT_EQ(KeysOf(page->Action_ALLSQLExec), "F9");
            EXPECT_EQ(KeysOf(page->Action_SelectedSQLExec), "F8");
            EXPECT_EQ(KeysOf(frame->Action_DisConnect), "Ctrl+F4");
            EXPECT_FALSE(fs932::FileExists(file));
            // mended, the keys are applied
            Choose(c.Row, " ", "F11");
            EXPECT_EQ(row.Mark, TFrame_ENVForm_ShortCutKey::mkPlain);
            EXPECT_FALSE(row.Label->autoFillBackground());
            messages.clear();
            (dlg.get()->*button)->click();
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            // Saving has now written the file and changed the window, so both are put back before
            // the next run.
            Reset();
            if (fs932::FileExists(file)) {
                ASSERT_TRUE(fs932::DeleteFile(file));
            }
        }
    }
}

// A settings file that gives one key to two actions (written by hand or by
// an older copy) stays as it is, and the actions take the key in order (the
// window's before the script page's, each in the settings' order): the first
// keeps it and works, the later one gets none, so the key is not dead for both.
TEST_F(EnvEditorTest, AFilesSharedKeyStaysWithTheFirstActionAndWorks) {
    // Commit and EnvEdit share Ctrl+E, written in two different cases, so the key compares without
    // regard to case.
    ASSERT_TRUE(fs932::WriteFileAtomic(file, "[SHORTCUTKEYS]\r\nALLSQLExec=F9\r\nSelectedSQLExec=F9\r\n"
                                             "Commit=Ctrl+E\r\nEnvEdit=CTRL+E\r\n"));
    // the start-up over that file
    TEnvironment start(file);
    start.Load();
    // Applies the file the way start-up does; the record keeps both texts while the later action
    // in each pair gets no key.
    start.ApplyToFrame(*frame);
    TForm_Script* page = frame->ActiveScriptPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(KeysOf(page->Action_ALLSQLExec), "F9");
    EXPECT_EQ(KeysOf(page->Action_SelectedSQLExec), "");
    EXPECT_EQ(KeysOf(frame->Action_Commit), "Ctrl+E");
    EXPECT_EQ(KeysOf(frame->Action_EnvEdit), "");
    // so does a script page made later, from the window's record
    frame->EnvData->Assign(start.GetEnvData());
    frame->Action_NewScriptEditor->trigger();
    ASSERT_NE(frame->ActiveScriptPage(), page);
    EXPECT_EQ(KeysOf(frame->ActiveScriptPage()->Action_SelectedSQLExec), "");
    EXPECT_EQ(KeysOf(frame->ActiveScriptPage()->Action_ALLSQLExec), "F9");
    // The first page is made current again so that F9 goes to its action.
    frame->ScriptSheetManager->PageManager().SetCurrent(page);
    // F9 in the script editor runs the script
    int runs = 0;
    QObject::connect(page->Action_ALLSQLExec, &QAction::triggered, [&] { ++runs; });
    frame->show();
    // The window must be active and the editor focused, or the key press would not reach the
    // page's shortcut.
    QApplication::setActiveWindow(frame.get());
    page->ScriptEditor->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(page->ScriptEditor, Qt::Key_F9);
    QCoreApplication::processEvents();
    // A single press runs the script exactly once.
    EXPECT_EQ(runs, 1);
}
