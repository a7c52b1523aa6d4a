// The main program block and the main form: the command-line gate and the
// command line, the start-up order, the message centre's table, the settings
// applied to the client window and read back, a fatal start-up error, and
// whole runs of scripts through the main form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include "AppException.h"
#include "CP932.h"
#include "CP932Qt.h"
#include "DataSet.h"
#include "DM_MessageCenter.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "Form_Main.h"
#include "KZNMessageDlg.h"
#include "Reentrancy.h"
#include "ScreenMetrics.h"
#include "QtTestApp.h"
#include "ShortCutText.h"
#include "StringList.h"
#include "MainTestUtil.h"
#include "OdbcConnection.h"
#include "OdbcQuery.h"
#include "TestUtil.h"
#include "U_ADODriver.h"
#include "U_ClientMessages.h"
#include "U_Form_Connect.h"
#include "U_Form_Script.h"
#include "U_Environment.h"
#include "U_Form_Result.h"
#include "U_Form_Script.h"
#include "U_Form_Version.h"
#include "U_Frame_SQLClient.h"
#include "U_ResultSeetManager.h"
#include "U_ShellForms.h"
#include "U_StartUp.h"

namespace {

using Lines = std::vector<std::string>;

using maintest::UdlBytes;

// Adds two readers of the client window's active result page to the folder fixture. The tests
// below also use the base's main, dir, Write, Client, Send, notices, fatal and hooks.
struct MainTest : maintest::TMainFolderTest {
    // Returns the whole text of the active result page's editor with its line ends, which are CRLF
    // in the expected values below.
    std::string ResultText() { return Client().ActiveResultPage()->Editor->Lines().GetText(); }
    // Splits the result text into single lines through TStringList, so a test can find one printed
    // line with std::find and compare the positions of two lines to check their order.
    Lines ResultLines() { return TStringList(ResultText()).Items; }
};

}  // namespace

// ---- the gate and the command line

TEST(StartUp, OnlyNoArgumentOrAFirstArgumentWithAtOpensTheWindows) {
    // Each case gives the arguments after the program name and whether OpensWindows accepts them.
    // No argument, or a first argument that begins with '@', opens the windows. Any other first
    // argument refuses, including an empty one, "-@x", and "x" followed by "@a.sql".
    struct Case {
        std::vector<const char*> args;  // after the program
        bool opens;
    } cases[] = {
        {{}, true},
        {{"@"}, true},
        {{"@a.sql", "b c", "d"}, true},
        {{"x"}, false},
        {{"/help"}, false},
        {{"-@x"}, false},
        {{""}, false},
        {{"x", "@a.sql"}, false},
    };
    for (const auto& c : cases) {
        // argv[0] is the program name and a null pointer ends the array, as in a real argv, so the
        // count passed is size() - 1. For {"@a.sql", "b c", "d"} the array has five entries and
        // the count is 4.
        std::vector<const char*> argv{"Zintavor"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        // The first argument, or "(none)", labels a failing case.
        EXPECT_EQ(startup::OpensWindows(static_cast<int>(argv.size()) - 1, argv.data()), c.opens)
            << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

// The first argument goes in as it is and each later one is wrapped in double quotes, with single
// spaces between them. The delimiter is appended at the end. No arguments give an empty line,
// whatever the delimiter. For {"@a.sql", "b c"} with ';' the line is @a.sql "b c"; and an empty
// later argument becomes "".
TEST(StartUp, TheCommandLineQuotesEveryArgumentAfterTheFirst) {
    struct Case {
        Lines args;
        // 0 stands for no configured delimiter, which gives ';'.
        char delimiter;
        std::string line;
    } cases[] = {
        {{}, ';', ""},
        {{"@"}, ';', "@;"},
        {{"@a.sql"}, ';', "@a.sql;"},
        {{"@a.sql", "b c"}, ';', "@a.sql \"b c\";"},
        {{"@daily.sql", "2024", "A B"}, ';', "@daily.sql \"2024\" \"A B\";"},
        {{"@a.sql", "", "x\"y"}, ';', "@a.sql \"\" \"x\"y\";"},  // not escaped
        {{"@表.sql", "値"}, ';', "@表.sql \"値\";"},
        // the configured delimiter ends the line; none configured is ";"
        {{"@a.sql", "2024"}, '|', "@a.sql \"2024\"|"},
        {{"@a.sql"}, '/', "@a.sql/"},
        {{"@a.sql"}, 0, "@a.sql;"},
        {{}, '|', ""},
    };
    // BuildCommandLine is static, so no window or main form is needed here.
    for (const auto& c : cases) EXPECT_EQ(TMain::BuildCommandLine(c.args, c.delimiter), c.line);
}

// The expected literals are the program's CP932 text. ToUtf8 turns the script name into the UTF-8
// bytes a process receives, and Arguments must turn them back.
TEST(StartUp, ArgumentsArriveAsCP932) {
    const std::string utf8 = cp932::ToUtf8("@表.sql");
    const char* argv[] = {"Zintavor", utf8.c_str(), "x", nullptr};
    // The count of 3 includes argv[0], which Arguments leaves out of its result.
    EXPECT_EQ(startup::Arguments(3, argv), (Lines{"@表.sql", "x"}));
}

// An argument that has no exact CP932 form refuses the command line: the
// script's name with the name message, any other with the argument message.
TEST(StartUp, ArgumentsCP932CannotHoldRefuseTheCommandLine) {
    const std::string name = "ファイル名に、シフトJISで表せない文字が含まれています。このファイルは使えません。\r\n";
    const std::string arg = "コマンドラインの引数に、シフトJISで表せない文字が含まれています。この引数は使えません。\r\n";
    // A valid first argument, so that the refusal in the last case comes from a later argument and
    // uses the argument message.
    const std::string ok = cp932::ToUtf8("@表.sql");
    struct Case {
        std::vector<const char*> args;
        // An empty refusal means the command line is accepted.
        std::string refusal;
    } cases[] = {
        {{ok.c_str(), "2024", "A B"}, ""},
        {{"@a\xC0\xAF" "b.sql"}, name + "a??b.sql"},          // an overlong "/"
        {{"@\xC0\xAE\xC0\xAE/x.sql"}, name + "????" "/x.sql"},  // an overlong ".."
        {{"@caf\xC3\xA9.sql"}, name + "caf?.sql"},              // a character CP932 lacks
        {{ok.c_str(), "x", "\xED\xA0\x80"}, arg + "???"},        // a surrogate
    };
    // The argv is built as in the gate test above: program name first, a null pointer last, and
    // the count one less than the size.
    for (const auto& c : cases) {
        std::vector<const char*> argv{"Zintavor"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        // The last argument is the one that fails, so its hex form labels the case.
        EXPECT_EQ(startup::ArgumentsRefusal(static_cast<int>(argv.size()) - 1, argv.data()), c.refusal)
            << testutil::Hex(c.args.back());
    }
}

// ---- what the process gets before its windows

TEST(StartUp, APrivateRuntimeFolderIsMadeAsADesktopLoginWould) {
    // base is a fresh temporary folder in native form that ends with a separator. mine is the
    // folder name the runtime folder is expected to get: base, then "runtime-", then the user id.
    const std::string base = fs932::ToNative(testutil::TempFolder("runtime"));
    const std::string mine = base + "runtime-" + std::to_string(getuid());
    // before sets up what already lies at mine. fresh means a new folder whose name starts with
    // mine plus "-" is expected instead of mine itself.
    struct Case {
        const char* name;
        const char* already;  // XDG_RUNTIME_DIR before, or null
        std::function<void()> before;
        bool fresh;  // a folder beside the usual name
    } cases[] = {
        {"already set", "/somewhere/else", [] {}, false},
        {"missing", nullptr, [] {}, false},
        {"empty variable", "", [] {}, false},
        {"ours but open to others", nullptr, [&] { ::mkdir(mine.c_str(), 0755); }, false},
        {"a file in its place", nullptr, [&] { std::FILE* f = std::fopen(mine.c_str(), "w"); std::fclose(f); }, true},
        {"a link in its place", nullptr, [&] { ::symlink(base.c_str(), mine.c_str()); }, true},
    };
    // The variable is saved and restored at the end, because setenv and unsetenv change it for the
    // whole test process.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty base folder, so what one case left at mine cannot affect
        // the next.
        ASSERT_EQ(std::system(("rm -rf '" + base + "'; mkdir -p '" + base + "'").c_str()), 0);
        // A null value unsets the variable. An empty value is set as empty and is expected to be
        // treated like a missing one, giving mine.
        if (c.already) setenv("XDG_RUNTIME_DIR", c.already, 1); else unsetenv("XDG_RUNTIME_DIR");
        c.before();
        // The base is passed without its trailing separator, and PrepareRuntimeFolder adds its
        // own.
        const std::string dir = startup::PrepareRuntimeFolder(base.substr(0, base.size() - 1));
        // Whatever folder is chosen is also exported as XDG_RUNTIME_DIR.
        EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), dir);
        // A non-empty value that was already set is kept as it is, and nothing is made or checked
        // on disk.
        if (c.already && *c.already) {
            EXPECT_EQ(dir, c.already);
            continue;
        }
        // A file or a symbolic link at mine is not used, and a new folder is made beside it. An
        // existing folder of ours with mode 0755 is reused under the same name.
        if (c.fresh) {
            EXPECT_EQ(dir.rfind(mine + "-", 0), 0u) << dir;
        } else {
            EXPECT_EQ(dir, mine);
        }
        // lstat does not follow a link, so the result must itself be a directory with mode 0700
        // owned by the user. This also holds for the reused 0755 folder, which must end up as
        // 0700.
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
    }
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
}

TEST(StartUp, QtsOwnDialogsSpeakJapanese) {
    // Installs Qt's Japanese catalogue into the application and returns the translator, or null
    // when the catalogue is not found.
    QTranslator* qt = startup::LoadQtTranslations(*qApp);
    ASSERT_NE(qt, nullptr) << "qtbase_ja is missing: install qt6-translations-l10n";
    // One string is checked for its exact translation. The other two are only checked to differ
    // from the English source.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf16(u"キャンセル"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_NE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Select Color"));
    // The translator is removed and deleted here, so the caller owns it, and later tests see Qt's
    // untranslated strings.
    QCoreApplication::removeTranslator(qt);
    delete qt;
}

// The overflow buttons of tool bars and menu bars, which the program's style
// makes once for all bars, show the style's own icons, each orientation and
// direction its own.
TEST(StartUp, OverflowButtonsKeepTheStylesIcons) {
    // The style name is kept so the plain style can be set again at the end, because
    // ShareToolBarExtensionIcons replaces the application's style.
    const QString before = QApplication::style()->name();
    // Icons are compared as 16×16 images.
    auto image = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    // Gets the current style's standard icon for one layout direction, passed through a style
    // option.
    auto standard = [&](QStyle::StandardPixmap p, Qt::LayoutDirection d) {
        QStyleOption o;
        o.direction = d;
        return image(QApplication::style()->standardIcon(p, &o));
    };
    // The reference icons are taken from the plain style before the change. Horizontal and
    // vertical must differ, or the orientation checks below would prove nothing.
    const QImage horizontal = standard(QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight);
    const QImage vertical = standard(QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight);
    const QImage horizontalRtl = standard(QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft);
    ASSERT_NE(horizontal, vertical);
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    // The application's style becomes a QProxyStyle over the style that was current before.
    startup::ShareToolBarExtensionIcons();
    // the same colours and font
    EXPECT_EQ(QApplication::palette(), palette);
    EXPECT_EQ(QApplication::font(), font);
    // the same style underneath
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), before);
    // Finds Qt's overflow button inside a bar by its object name: qt_toolbar_ext_button for tool
    // bars and qt_menubar_ext_button for menu bars.
    auto button = [](QWidget& bar, const char* name) { return bar.findChild<QToolButton*>(QString::fromLatin1(name)); };
    // Three tool bars are used: top keeps the default horizontal orientation, side is vertical,
    // and right lays out right to left.
    QToolBar top, side, right;
    side.setOrientation(Qt::Vertical);
    right.setLayoutDirection(Qt::RightToLeft);
    QMenuBar menus;
    // The bars are shown and events processed, so each bar builds its overflow button before the
    // lookups.
    for (QWidget* bar : std::initializer_list<QWidget*>{&top, &side, &right, &menus}) bar->show();
    QApplication::processEvents();
    ASSERT_NE(button(top, "qt_toolbar_ext_button"), nullptr);
    ASSERT_NE(button(menus, "qt_menubar_ext_button"), nullptr);
    EXPECT_EQ(image(button(top, "qt_toolbar_ext_button")->icon()), horizontal);
    EXPECT_EQ(image(button(side, "qt_toolbar_ext_button")->icon()), vertical);
    // A menu bar's overflow button takes the horizontal tool-bar icon.
    EXPECT_EQ(image(button(menus, "qt_menubar_ext_button")->icon()), horizontal);
    // a bar turned on its side takes the other icon, and back again
    side.setOrientation(Qt::Horizontal);
    // Turning the bar horizontal updates the icon of its existing button.
    EXPECT_EQ(image(button(side, "qt_toolbar_ext_button")->icon()), horizontal);
    // A right-to-left request still returns the style's own right-to-left icon taken before the
    // change.
    EXPECT_EQ(standard(QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft), horizontalRtl);
    // other icons are the style's, made as it makes them
    EXPECT_EQ(image(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
              image(QApplication::style()->proxy()->standardIcon(QStyle::SP_DirIcon)));
    // Restores the plain style by the name saved at the start.
    QApplication::setStyle(before);
}

// ---- start-up

TEST_F(MainTest, HelloScriptRunsBeforeTheCommandLine) {
    // Hello.Script in the fixture folder runs at start-up. In cmd.sql, {%1} and {%2} take the
    // first and second arguments after the script name.
    Write("Hello.Script", "#Print こんにちは;\r\n");
    Write("cmd.sql", "#Print {%1}と{%2};\r\n");
    // Building TMain carries out start-up: the client window is shown, and the main form itself
    // stays hidden.
    main = std::make_unique<TMain>();
    ASSERT_FALSE(main->StartUpFailed());
    EXPECT_TRUE(Client().isVisible());
    EXPECT_FALSE(main->isVisible());
    // ExecuteStartUp runs Hello.Script first and then the command line built from the arguments.
    // "二 三" is one argument and fills {%2} whole, space included.
    main->ExecuteStartUp({"@" + dir + "cmd.sql", "一", "二 三"});
    const Lines lines = ResultLines();
    // Both printed lines must be in the result page, and the greeting must come first.
    const auto hello = std::find(lines.begin(), lines.end(), "こんにちは");
    const auto cmd = std::find(lines.begin(), lines.end(), "一と二 三");
    ASSERT_NE(hello, lines.end()) << ResultText();
    ASSERT_NE(cmd, lines.end()) << ResultText();
    EXPECT_LT(hello, cmd);
    // The command line stays in the active script page.
    EXPECT_EQ(Client().ActiveScriptPage()->ScriptEditor->Lines().GetText(),
              "@" + dir + "cmd.sql \"一\" \"二 三\";\r\n");
}

TEST_F(MainTest, TheCommandLineEndsWithTheConfiguredDelimiter) {
    // The settings file makes '|' the SQL delimiter, so the two statements in cmd.sql end at their
    // '|'.
    Write("Zintavor.Environment", "[SQLDELIMITER]\r\nDelimiter=\"|\"\r\n");
    Write("cmd.sql", "#Print {%1}|\r\n#Print 二|\r\n");
    main = std::make_unique<TMain>();
    ASSERT_FALSE(main->StartUpFailed());
    // The delimiter is already on the client window once the main form's constructor returns.
    ASSERT_EQ(Client().SQLDelimiter, '|');
    main->ExecuteStartUp({"@" + dir + "cmd.sql", "一"});
    const Lines lines = ResultLines();
    // Two separate lines in order show that the script was split at '|' into two statements.
    const auto first = std::find(lines.begin(), lines.end(), "一");
    const auto second = std::find(lines.begin(), lines.end(), "二");
    ASSERT_NE(first, lines.end()) << ResultText();
    ASSERT_NE(second, lines.end()) << ResultText();
    EXPECT_LT(first, second);
    // The command line kept in the script page ends with the configured '|', not ';'.
    EXPECT_EQ(Client().ActiveScriptPage()->ScriptEditor->Lines().GetText(), "@" + dir + "cmd.sql \"一\"|\r\n");
}

TEST_F(MainTest, WithoutHelloScriptAndArgumentsNothingRuns) {
    // Without Hello.Script or arguments, start-up leaves the result page empty and raises neither
    // a notice nor a fatal message.
    main = std::make_unique<TMain>();
    // The saved connections and their prompts are plugged into the driver.
    EXPECT_TRUE(main->ADODriver->ConnectionStoreFactory);
    EXPECT_TRUE(main->ADODriver->ConnectDialog);
    main->ExecuteStartUp({});
    EXPECT_EQ(ResultText(), "");
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(fatal.empty());
}

TEST_F(MainTest, TheConnectionsDialogsFileDialogOpensInTheActivePagesFolder) {
    main = std::make_unique<TMain>();
    ASSERT_FALSE(main->StartUpFailed());
    // A folder with a space in its name is made inside the fixture folder.
    const std::string folder = dir + "udl files/";
    ASSERT_TRUE(fs932::ForceDirectories(folder));
    // The page's folder is set after TMain was built, so the check below shows that the dialog
    // reads the page's folder when it opens, not the copy the driver took at start-up.
    Client().ActiveScriptPage()->SetCurrentFolder(folder);  // after the driver took its copy
    std::string shownIn = "(not shown)";
    // AnswerModal takes the next modal TForm_Connect. Its file chooser is replaced so the folder
    // it was given is recorded and false (no file) is returned. The UDL open action is then
    // triggered, and the dialog is rejected.
    testutil::AnswerModal<TForm_Connect>([&](TForm_Connect* d) {
        d->OnChooseFile = [&](const std::string&, const std::string& Folder, std::string&) {
            shownIn = Folder;
            return false;
        };
        d->Action_UDLOpen->trigger();
        d->reject();
    });
    // An empty driver-properties object and name for the dialog to fill.
    TDriverInterfaceProp_DriverImpl startUpCopy;
    std::string name;
    // The dialog was rejected, so ConnectDialog returns false.
    EXPECT_FALSE(main->ADODriver->ConnectDialog(startUpCopy, name));
    std::string expected;
    Client().ActiveScriptPage()->GetCurrentFolder(expected);
    EXPECT_EQ(shownIn, expected);
    // The folder the chooser got must be the page's folder as GetCurrentFolder returns it, and it
    // must start with the folder that was set.
    EXPECT_EQ(shownIn.rfind(folder, 0), 0u) << shownIn;
}

TEST_F(MainTest, AFatalStartUpErrorIsShownAndEndsTheProgramWithANonZeroCode) {
    // Makes the client window factory throw, so the main form cannot be built.
    TMain::Hooks().MakeClient = [](QWidget*, winmsg::HWND) -> TFrameSQLClient* {
        throw EFrameSQLClient("ウィンドウを作れません");
    };
    Write("Hello.Script", "#Print never\r\n");
    // RunWindows returns 1 after a fatal start-up error. The exception's message is the only fatal
    // text shown, and the program is marked as terminating.
    EXPECT_EQ(startup::RunWindows(*qApp, {"@x.sql"}), 1);
    EXPECT_EQ(fatal, Lines{"ウィンドウを作れません"});
    EXPECT_TRUE(reentry::Terminating());
}

TEST_F(MainTest, AnOrderlyRunEndsWithZeroAndWritesTheCloseTimeSection) {
    // The script prints a line and then #Exit ends the run.
    Write("cmd.sql", "#Print abc;\r\n#Exit;\r\n");
    // An orderly end gives exit code 0 and no fatal message.
    EXPECT_EQ(startup::RunWindows(*qApp, {"@" + dir + "cmd.sql"}), 0);
    EXPECT_TRUE(fatal.empty());
    std::string file;
    // At exit the settings file holds the close-time section and not the [SCRIPTEDITOR] section.
    ASSERT_TRUE(fs932::ReadFile(dir + "Zintavor.Environment", file));
    EXPECT_NE(file.find("[CLOSETIMEESAVE]"), std::string::npos);
    EXPECT_EQ(file.find("[SCRIPTEDITOR]"), std::string::npos) << "only the close-time section is written at exit";
}

// A save at close that fails is a save error naming its file, never a start-up error.
TEST_F(MainTest, AFailedSaveAtCloseIsASaveErrorAndEndsWithCodeOne) {
    // For each of the two files, a folder with the file's name is made in the fixture folder, so
    // writing that file at close fails.
    for (const char* name : {"Zintavor.History", "Zintavor.Environment"}) {
        SCOPED_TRACE(name);
        // Clears every file and folder starting with the program's prefix left by the previous
        // round, including the folder made in its place.
        const std::string rm = "rm -rf '" + fs932::ToNative(dir) + "Zintavor.'*";
        ASSERT_EQ(std::system(rm.c_str()), 0);
        ASSERT_TRUE(fs932::ForceDirectories(dir + name));
        Write("cmd.sql", "#Print abc;\r\n#Exit;\r\n");
        // Notices and the terminating flag are reset, because the previous round's run set them.
        notices.clear();
        reentry::SetTerminating(false);
        // A failed save at close gives exit code 1 and no fatal message. Exactly one notice names
        // the file's full path in brackets and says that a folder of the same name exists.
        EXPECT_EQ(startup::RunWindows(*qApp, {"@" + dir + "cmd.sql"}), 1);
        EXPECT_TRUE(fatal.empty());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("の保存に失敗しました。[" + dir + name + "]\r\n"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("同じ名前のフォルダがあります"), std::string::npos) << notices[0];
    }
}

// ---- the message centre

TEST_F(MainTest, TheTableDispatchesTheClientWindowsMessages) {
    // The thirteen message numbers that the table must hold a handler for.
    const uint32_t dispatched[] = {mc::WM_MC_ENVEDIT,        mc::WM_MC_ABOUT,          mc::WM_MC_UPDATECAPTION,
                                   mc::WM_MC_CLOSECLIENT,    mc::WM_MC_REVIVESCRIPT,   mc::WM_MC_CLIENTACTIVATE,
                                   mc::WM_MC_CLIENTMOVE,     mc::WM_MC_CLIENTRESIZE,   mc::WM_MC_CLIENTMAXIMIZE,
                                   mc::WM_MC_CLIENTRESTORE,  mc::WM_MC_ESCAPEREPLACECHANGE, mc::WM_MC_RELOADENV,
                                   mc::WM_MC_SCRIPTRESULTSPLIT};
    // Find returns a handler for each of these numbers, and null for numbers it has none for.
    for (uint32_t m : dispatched) EXPECT_NE(TMessageCenter::Find(m), nullptr) << std::hex << m;
    // Numbers without an entry, among them WM_APP itself and some offsets from it, must give null.
    for (uint32_t m : {winmsg::WM_APP, winmsg::WM_APP + 3, winmsg::WM_APP + 16, winmsg::WM_APP + 1000, 0x0010u})
        EXPECT_EQ(TMessageCenter::Find(m), nullptr) << std::hex << m;
    // Message numbers are pinned to exact values, including two that are not in the dispatched
    // list above. A renumbering fails here.
    EXPECT_EQ(mc::WM_MC_ENVEDIT, 0x8001u);
    EXPECT_EQ(mc::WM_MC_LOADOBJECTTREE, 0x802Cu);
    EXPECT_EQ(mc::WM_MC_RELOADENV, 0x83E9u);
    EXPECT_EQ(mc::WM_MC_HISTORYAUTOMOVE, 0x87DDu);
}

TEST_F(MainTest, MessagesReachTheWindowTheyNameOrTheCurrentOne) {
    main = std::make_unique<TMain>();
    TFrameSQLClient& c = Client();
    const std::string caption = " Zintavor " + shellforms::ProgramFileVersion();
    // Never activated (offscreen windows need not be): the one client window is current.
    EXPECT_EQ(main->GetCurrentTarget(), &c);
    // The caption is a space, the program's name, a space and the program file's version, and the
    // window's constructor already set it.
    EXPECT_EQ(cp932::FromQString(c.windowTitle()), caption) << "the window's constructor asked for its caption";

    // wparam names the target of the message: the window itself, 0 for the current window, or an
    // address that is not a window (a member inside it), which also falls back to the current
    // window.
    struct Case {
        const char* name;
        uint32_t msg;
        winmsg::WPARAM wparam;
    } cases[] = {
        {"the window itself", mc::WM_MC_UPDATECAPTION, Me()},
        {"the current window", mc::WM_MC_UPDATECAPTION, 0},
        {"not a window: the current one", mc::WM_MC_UPDATECAPTION, reinterpret_cast<winmsg::WPARAM>(&c.EscapeSQ)},
    };
    for (const auto& k : cases) {
        // The title is reset to "x" each time, so each send has to restore the caption to pass.
        c.setWindowTitle(QStringLiteral("x"));
        // The handled caption update answers 0.
        EXPECT_EQ(Send(k.msg, k.wparam), 0) << k.name;
        EXPECT_EQ(cp932::FromQString(c.windowTitle()), caption) << k.name;
    }
    // Numbers outside the table do nothing and answer 0.
    c.setWindowTitle(QStringLiteral("x"));
    // A number outside the table answers 0 and leaves the title alone.
    EXPECT_EQ(Send(winmsg::WM_APP + 3, Me()), 0);
    EXPECT_EQ(c.windowTitle(), QStringLiteral("x"));

    // WM_MC_CLIENTACTIVATE makes the window it names the main form's CurrentTarget.
    Send(mc::WM_MC_CLIENTACTIVATE, Me());
    EXPECT_EQ(main->CurrentTarget.data(), &c);

    // WM_MC_REVIVESCRIPT carries a pointer to a TStringList in lparam. Its lines replace the
    // active script page's text, which then ends with CRLF.
    TStringList revived("SELECT 1\r\nFROM DUAL");
    Send(mc::WM_MC_REVIVESCRIPT, 0, reinterpret_cast<winmsg::LPARAM>(&revived));
    EXPECT_EQ(c.ActiveScriptPage()->ScriptEditor->Lines().GetText(), "SELECT 1\r\nFROM DUAL\r\n");

    // The options run in the order SQ, DQ, Y, 5C, EscapeDouble. Setting them on the window records
    // them in the main form's close-time data.
    c.SetEscapeReplaceOptions({true, false, true, false, true});
    const TWritableCloseTimeEnvData& ct = *main->CloseTimeEnvData;
    EXPECT_EQ((std::vector<bool>{ct.EscapeSQ, ct.EscapeDQ, ct.EscapeY, ct.Escape5C, ct.EscapeEscapeDouble}),
              (std::vector<bool>{true, false, true, false, true}));

    // WM_MC_SCRIPTRESULTSPLIT records the script pane's size. It is compared with the splitter's
    // actual size, because the splitter may not keep 123.
    c.Splitter_Script_Result->setSizes({123, 300});
    Send(mc::WM_MC_SCRIPTRESULTSPLIT, Me());
    EXPECT_EQ(main->CloseTimeEnvData->ScriptResultPos, c.Splitter_Script_Result->sizes()[0]);

    EXPECT_FALSE(reentry::Terminating());
    // Closing the one client window marks the program as terminating.
    Send(mc::WM_MC_CLOSECLIENT, Me());
    EXPECT_TRUE(reentry::Terminating()) << "the one client window closed ends the program";
}

TEST_F(MainTest, ASizeIsRecordedOnlyBelowEightyPercentOfTheDesktop) {
    // With the desktop fixed at 1000×800, 80 % is 800×640.
    hooks.Set(screen::SetVirtualScreenProvider, [] { return screen::TScreenSize{1000, 800}; });
    main = std::make_unique<TMain>();
    TFrameSQLClient& c = Client();
    // Each case resizes the window, sends WM_MC_CLIENTRESIZE, and gives the size expected in the
    // close-time data. 790×600 is recorded. 800×700 and 1000×800 are not, so 790×600 stays.
    // 640×480 is recorded again.
    struct Case {
        int width, height;
        int recordedW, recordedH;
    } cases[] = {
        {500, 400, 500, 400},
        {790, 600, 790, 600},
        {800, 700, 790, 600},  // 80 %: the size before stays
        {1000, 800, 790, 600},
        {640, 480, 640, 480},
    };
    for (const auto& k : cases) {
        c.resize(k.width, k.height);
        Send(mc::WM_MC_CLIENTRESIZE, Me());
        EXPECT_EQ(main->CloseTimeEnvData->ClientWindowWidth, k.recordedW) << k.width;
        EXPECT_EQ(main->CloseTimeEnvData->ClientWindowHeight, k.recordedH) << k.width;
    }
}

TEST_F(MainTest, ReloadAppliesTheSettingsFileToTheWindow) {
    main = std::make_unique<TMain>();
    // The default delimiter ';' is on the window before the file is written.
    EXPECT_EQ(Client().SQLDelimiter, ';');
    Write("Zintavor.Environment", "[SQLDELIMITER]\r\nDelimiter=\"!\"\r\n[SCRIPTPREFIX]\r\nCommand=\"%\"\r\n");
    // WM_MC_RELOADENV with 0 reads the settings file again and applies it to the current window,
    // giving '!' and '%'.
    Send(mc::WM_MC_RELOADENV, 0);
    EXPECT_EQ(Client().SQLDelimiter, '!');
    EXPECT_EQ(Client().CommandPrefix, '%');
}

// ---- the settings on the client window

namespace {

// Turns an action's key sequence into the program's shortcut text, which is empty when the action
// has no key.
std::string Keys(QAction* a) { return shortcut::ShortCutToText(shortcut::FromKeySequence(a->shortcut())); }

// A client window built on its own, with no main form, for applying settings to and reading them
// back.
struct FrameSettingsTest : ::testing::Test {
    std::string dir = testutil::TempFolder("framesettings");
    std::unique_ptr<TFrameSQLClient> frame = std::make_unique<TFrameSQLClient>(nullptr, 0);
    // a desktop's screen: the offscreen platform's own is smaller than the
    // sizes applied here, which a window is fitted into
    testutil::THookScope hooks;
    FrameSettingsTest() {
        hooks.Set(screen::SetVirtualScreenProvider, [] { return screen::TScreenSize{1920, 1080}; });
    }
    // The window is freed first, and the deferred deletions it posted are then carried out, so
    // none of its objects outlive the test.
    ~FrameSettingsTest() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

// Each case names an action through a member pointer. Key names are read without regard to case.
// "^N" means Ctrl+N. Modifiers are shown in the order Shift, Ctrl, Alt. An empty text, or an
// unknown key name such as "CTRL+NoSuchKey", leaves the action without a key.
TEST_F(FrameSettingsTest, ShortcutTextsGoToTheActionsAndComeBackInTheToolkitsWords) {
    struct Case {
        TShortcutKeyIndex key;
        QAction* TFrameSQLClient::*action;
        const char* text;      // in the settings file
        const char* shown;     // on the action, and read back
    } cases[] = {
        {sk_Connect, &TFrameSQLClient::Action_Connect, "CTRL+F2", "Ctrl+F2"},
        {sk_ReConnect, &TFrameSQLClient::Action_ReConnect, "SHIFT+Esc", "Shift+Esc"},
        {sk_DisConnect, &TFrameSQLClient::Action_DisConnect, "CTRL+-", "Ctrl+-"},
        {sk_Commit, &TFrameSQLClient::Action_Commit, "shift+ctrl+-", "Shift+Ctrl+-"},
        {sk_RollBack, &TFrameSQLClient::Action_RollBack, "^N", "Ctrl+N"},
        {sk_AutoCommitToggle, &TFrameSQLClient::Action_AutoCommitToggle, "Alt+Ctrl+Shift+F5", "Shift+Ctrl+Alt+F5"},
        {sk_EnvEdit, &TFrameSQLClient::Action_EnvEdit, "", ""},
        {sk_NewScriptEditor, &TFrameSQLClient::Action_NewScriptEditor, "CTRL+NoSuchKey", ""},
        {sk_AddResultSeet, &TFrameSQLClient::Action_AddResultSeet, "F9", "F9"},
    };
    TEnvironment env(dir + "a.Environment");
    for (const auto& c : cases) env.EnvData->ShortcutKeys[c.key] = c.text;
    // This key belongs to a script page, so applying the settings to the window ignores it.
    env.EnvData->ShortcutKeys[sk_ALLSQLExec] = "SHIFT+F1";  // a script page's: not the window's
    env.ApplySettings(*frame);
    for (const auto& c : cases) EXPECT_EQ(Keys((*frame).*c.action), c.shown) << c.text;

    TEnvironment back(dir + "a.Environment");
    // Reading back stores each action's key in the toolkit's words, for example "SHIFT+Esc"
    // becomes "Shift+Esc". The script-page key keeps the "F9" that a fresh TEnvironment holds.
    back.ReadFromFrame(*frame);
    for (const auto& c : cases) EXPECT_EQ(back.EnvData->ShortcutKeys[c.key], c.shown) << c.text;
    EXPECT_EQ(back.EnvData->ShortcutKeys[sk_ALLSQLExec], "F9") << "not the window's: kept as the object held it";
    // Read back and applied again, the actions keep their keys.
    back.ApplySettings(*frame);
    for (const auto& c : cases) EXPECT_EQ(Keys((*frame).*c.action), c.shown) << c.text;
}

TEST_F(FrameSettingsTest, SettingsGoToTheWindowAndComeBack) {
    TEnvironment env(dir + "b.Environment");
    TWritableEnvData& d = *env.EnvData;
    d.SQLDelimiter = '/';
    d.CommandPrefix = '%';
    d.FavoriteExecutePrefix = '&';
    d.ImportScriptFileNamePrefix = '<';
    d.MouseGestureActive = false;
    d.GridCaptionPrefix = "表#";
    d.NullStr = "<ヌル>";
    d.ConvertErrorStr = "??";
    d.ResultEditorFontSize = 14;
    d.TabReplace = false;
    d.TabRepraceStr = "→";
    d.CRLFReplace = true;
    d.CRLFReplaceStr = "↓";
    d.ResultScale = '|';
    d.ResultScaleSpacer = '=';
    d.ResultColumnDelim = ',';
    d.ResultEditorSoftTab = false;
    d.ResultEditorSoftTabSpaceCount = 8;
    d.CommitMode = acmk_Manual;
    d.ScriptEditorFontSize = 20;   // the script pages', not read back
    d.ToolbarPositions[0] = 77;     // never on the window
    // ApplySettings copies each of these fields to the window or to the window's own record.
    env.ApplySettings(*frame);

    EXPECT_EQ(frame->SQLDelimiter, '/');
    EXPECT_EQ(frame->CommandPrefix, '%');
    EXPECT_EQ(frame->FavoriteExecutePrefix, '&');
    EXPECT_EQ(frame->ImportScriptFileNamePrefix, '<');
    EXPECT_FALSE(frame->MouseGestureActive);
    EXPECT_EQ(frame->GridCaptionPrefix, "表#");
    EXPECT_EQ(frame->AutoCommitMode, acmk_Manual);
    // ApplySettings sets AutoCommitMode only. The window's current auto-commit state stays true,
    // whereas ApplyToFrame below also sets that state.
    EXPECT_TRUE(frame->IsAutoCommit) << "the settings' apply leaves the open state alone";
    // The result-text fields are copied into the window's record, and the result editor is rebuilt
    // at the new font size of 14.
    EXPECT_EQ(frame->EnvData->NullStr, "<ヌル>");
    EXPECT_EQ(frame->EnvData->CRLFReplaceStr, "↓");
    EXPECT_EQ(frame->EnvData->ResultColumnDelim, ',');
    EXPECT_EQ(frame->EnvData->ResultEditorFontSize, 14);
    EXPECT_EQ(frame->ActiveResultPage()->Editor->font().pointSize(), 14) << "the result editor is set up anew";
    // The script editor's font size in the window's record stays at 11, not the 20 that was
    // applied.
    EXPECT_EQ(frame->EnvData->ScriptEditorFontSize, 11) << "only the result-text fields go to the window's record";

    TEnvironment back(dir + "b.Environment");
    // Set to 9 before reading back, to show that ReadFromFrame leaves fields the window does not
    // hold unchanged.
    back.EnvData->ScriptEditorFontSize = 9;
    back.ReadFromFrame(*frame);
    const TWritableEnvData& r = *back.EnvData;
    EXPECT_EQ(r.SQLDelimiter, '/');
    EXPECT_EQ(r.CommandPrefix, '%');
    EXPECT_EQ(r.FavoriteExecutePrefix, '&');
    EXPECT_EQ(r.ImportScriptFileNamePrefix, '<');
    EXPECT_FALSE(r.MouseGestureActive);
    EXPECT_EQ(r.GridCaptionPrefix, "表#");
    EXPECT_EQ(r.NullStr, "<ヌル>");
    EXPECT_EQ(r.ConvertErrorStr, "??");
    EXPECT_EQ(r.ResultEditorFontSize, 14);
    EXPECT_FALSE(r.TabReplace);
    EXPECT_EQ(r.TabRepraceStr, "→");
    EXPECT_TRUE(r.CRLFReplace);
    EXPECT_EQ(r.CRLFReplaceStr, "↓");
    EXPECT_EQ(r.ResultScale, '|');
    EXPECT_EQ(r.ResultScaleSpacer, '=');
    EXPECT_FALSE(r.ResultEditorSoftTab);
    EXPECT_EQ(r.ResultEditorSoftTabSpaceCount, 8);
    EXPECT_EQ(r.ScriptEditorFontSize, 9) << "what the window does not hold keeps the object's value";
    // Read back, CommitMode is acmk_Auto and ToolbarPositions[0] is -1, not the applied
    // acmk_Manual and 77.
    EXPECT_EQ(r.CommitMode, acmk_Auto);
    EXPECT_EQ(r.ToolbarPositions[0], -1);
}

TEST_F(FrameSettingsTest, TheLayoutSizesTheWindowAndOpensTheScriptAreaUncollapsed) {
    struct Case {
        int saved;
        bool half;  // opens at half the client panel
    } cases[] = {{200, false}, {300, false}, {50, true}, {0, true}, {10000, true}};
    for (const auto& c : cases) {
        // A new window for each case, so one case's layout does not carry into the next.
        frame = std::make_unique<TFrameSQLClient>(nullptr, 0);
        TEnvironment env(dir + "c.Environment");
        env.EnvData->CloseTimeEnvData->ClientWindowWidth = 900;
        env.EnvData->CloseTimeEnvData->ClientWindowHeight = 700;
        env.EnvData->CloseTimeEnvData->ScriptResultPos = c.saved;
        // ApplyToFrame applies the close-time size and split to the window.
        env.ApplyToFrame(*frame);
        // The window is shown and events processed, so the panel and pages have their laid-out
        // heights.
        frame->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->size(), QSize(900, 700));
        const int panel = frame->Panel_ClientBase->height();
        if (c.half) {
            // ScriptAreaHeight(0, panel) gives the height used for a rejected value: half the
            // panel, within 1 when the panel's height is odd.
            const int half = TEnvironment::ScriptAreaHeight(0, panel);
            EXPECT_EQ(frame->Page_Script->height(), half) << c.saved;
            EXPECT_NEAR(half * 2, panel, 1);
        } else {
            EXPECT_EQ(frame->Page_Script->height(), c.saved);
        }
        // ScriptAreaHeightOf reads the script area's current height from the window, and that is
        // what would be saved.
        EXPECT_EQ(TEnvironment::ScriptAreaHeightOf(*frame), frame->Page_Script->height());
    }
}

TEST_F(FrameSettingsTest, TheCommitModeGivesTheOpeningState) {
    struct Case {
        TAutoCommitModeKind mode;
        bool lastState;
        bool autoCommit;
    } cases[] = {{acmk_Auto, false, true}, {acmk_UnKnown, false, true}, {acmk_Manual, true, false},
                 {acmk_Env, false, false}, {acmk_Env, true, true}};
    for (const auto& c : cases) {
        TEnvironment env(dir + "d.Environment");
        env.EnvData->CommitMode = c.mode;
        env.EnvData->CloseTimeEnvData->CommitModeState = c.lastState;
        // The opposite state is set first, so each case proves that ApplyToFrame set the state.
        frame->SetIsAutoCommit(!c.autoCommit);
        env.ApplyToFrame(*frame);
        EXPECT_EQ(frame->IsAutoCommit, c.autoCommit) << c.mode << " " << c.lastState;
        // The Commit action is enabled only when auto-commit is off.
        EXPECT_EQ(frame->Action_Commit->isEnabled(), !c.autoCommit);
    }
}

TEST_F(MainTest, EscapeOptionsFromTheFileReachTheBarsAndAPagesChoiceIsSaved) {
    // The close-time section turns on Y and EscapeDouble, and the other three options read as
    // false.
    Write("Zintavor.Environment", "[CLOSETIMEESAVE]\r\nESCAPE_Y=1\r\nESCAPE_ESCAPEDOUBLE=1\r\n");
    main = std::make_unique<TMain>();
    TForm_Script& page = *Client().ActiveScriptPage();
    // Opening a bar shows the options last saved, on a script page and on the window.
    const std::vector<bool> saved{false, false, true, false, true};
    EXPECT_EQ((std::vector<bool>{page.EscapeSQ, page.EscapeDQ, page.EscapeY, page.Escape5C, page.EscapeEscapeDouble}),
              saved);
    EXPECT_EQ((std::vector<bool>{Client().EscapeSQ, Client().EscapeDQ, Client().EscapeY, Client().Escape5C,
                                 Client().EscapeEscapeDouble}),
              saved);
    // A script page's choice is the one the close-time section keeps.
    page.SetEscapeReplaceOptions({true, true, false, false, false});
    // The script page's new choice reaches the main form's close-time data.
    const TWritableCloseTimeEnvData& ct = *main->CloseTimeEnvData;
    EXPECT_EQ((std::vector<bool>{ct.EscapeSQ, ct.EscapeDQ, ct.EscapeY, ct.Escape5C, ct.EscapeEscapeDouble}),
              (std::vector<bool>{true, true, false, false, false}));
    // Destroying the main form writes the settings file. Loading it again shows the page's choice:
    // DQ on and Y off.
    main.reset();
    TEnvironment after(dir + "Zintavor.Environment");
    after.Load();
    EXPECT_TRUE(after.EnvData->CloseTimeEnvData->EscapeDQ);
    EXPECT_FALSE(after.EnvData->CloseTimeEnvData->EscapeY);
}

TEST_F(MainTest, StartUpAppliesTheSettingsFileAndKeepsItsCloseTimeValues) {
    // The file sets the delimiter, the Connect key, commit mode Env, a window size of 640×480, a
    // last commit state of 0 and two more close-time values.
    Write("Zintavor.Environment",
          "[SQLDELIMITER]\r\nDelimiter=\"!\"\r\n[SHORTCUTKEYS]\r\nConnect=SHIFT+Esc\r\n"
          "[TRANSACTION]\r\nCommitMode=Env\r\n"
          "[CLOSETIMEESAVE]\r\nCLIENTWINDOWSIZE_W=640\r\nCLIENTWINDOWSIZE_H=480\r\nCommitModeState=0\r\n"
          "ESCAPE_Y=1\r\nBUNDLE_START=<<\r\n");
    main = std::make_unique<TMain>();
    EXPECT_EQ(Client().SQLDelimiter, '!');
    EXPECT_EQ(Client().EnvData->SQLDelimiter, '!') << "the window's own record is the file's";
    EXPECT_EQ(Keys(Client().Action_Connect), "Shift+Esc");
    // With commit mode Env and a last state of 0, the window opens with auto-commit off.
    EXPECT_FALSE(Client().IsAutoCommit);
    EXPECT_EQ(Client().size(), QSize(640, 480));
    EXPECT_TRUE(main->CloseTimeEnvData->EscapeY);
    // BundleStart is not shown on the window, yet it is kept in the main form's close-time data.
    EXPECT_EQ(main->CloseTimeEnvData->BundleStart, "<<");
    EXPECT_TRUE(notices.empty());
    // Closing writes the close-time section back. Values read from the file stay, the window's
    // state is added, and the other sections are left as they were.
    main.reset();
    // At close the section is written back from what was read, with the window's state.
    TEnvironment after(dir + "Zintavor.Environment");
    after.Load();
    const TWritableCloseTimeEnvData& ct = *after.EnvData->CloseTimeEnvData;
    EXPECT_EQ(ct.ClientWindowWidth, 640);
    EXPECT_TRUE(ct.EscapeY);
    EXPECT_EQ(ct.BundleStart, "<<");
    EXPECT_FALSE(ct.CommitModeState);
    EXPECT_EQ(after.EnvData->SQLDelimiter, '!') << "the other sections stay";
}

TEST_F(MainTest, ADamagedSettingsFileIsReportedOnceAndNeverStopsTheStart) {
    // FontSize=abc damages the [SCRIPTEDITOR] section, while [SQLDELIMITER] is still valid.
    Write("Zintavor.Environment", "[SCRIPTEDITOR]\r\nFontSize=abc\r\n[SQLDELIMITER]\r\nDelimiter=\"!\"\r\n");
    main = std::make_unique<TMain>();
    // Start-up continues and the valid section is applied. Exactly one notice is raised, and a
    // .bad file exists beside the settings file.
    EXPECT_FALSE(main->StartUpFailed());
    EXPECT_EQ(Client().SQLDelimiter, '!');
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(fs932::FileExists(dir + "Zintavor.Environment.bad"));
}

// ---- a whole run through the main form

TEST_F(MainTest, TheCommandLineRunsAScriptAgainstSQLiteIntoTheResultPage) {
    // UdlBytes gives the content of a UDL file for the connection string, here a SQLite database
    // in the fixture folder.
    Write("db.udl", UdlBytes("DRIVER=SQLite3;Database=" + dir + "sample.sqlite"));
    // {%1} takes the argument "みかん". #Erase clears the result page, so the table creation and
    // inserts leave nothing in the expected text. The query after #TextGrid is shown in a
    // different form from the first.
    Write("run.sql",
          "#Connect UDL:" + dir + "db.udl;\r\n"
          "CREATE TABLE 商品 (番号 INTEGER, 名前 VARCHAR(20), 価格 INTEGER);\r\n"
          "INSERT INTO 商品 VALUES (1, 'りんご', 120);\r\n"
          "INSERT INTO 商品 VALUES (2, '{%1}', NULL);\r\n"
          "#Erase;\r\n"
          "#SQLResultEchoOff;\r\n"
          "SELECT 番号, 名前, 価格 FROM 商品 ORDER BY 番号;\r\n"
          "#TextGrid;\r\n"
          "#SQLResultEchoOff;\r\n"
          "SELECT 名前 FROM 商品 WHERE 番号 = 1;\r\n");
    main = std::make_unique<TMain>();
    main->ExecuteStartUp({"@" + dir + "run.sql", "みかん"});
    // Column widths count CP932 bytes. 番号 is 4 wide. 名前 and 価格 are 6, the widths of "りんご" and
    // "(NULL)". Numbers are right-aligned and null shows as (NULL). After #TextGrid, each column
    // ends with '|', and rule lines come after the header and after the row.
    EXPECT_EQ(ResultText(),
              "\r\n"
              "番号 名前   価格   \r\n"
              "---- ------ ------ \r\n"
              "   1 りんご    120 \r\n"
              "   2 みかん (NULL) \r\n"
              "\r\n"
              "名前  |\r\n"
              "------|\r\n"
              "りんご|\r\n"
              "------|\r\n")
        << cp932::ToUtf8(ResultText());
    // The connection stays open after the script ends.
    EXPECT_TRUE(main->ADODriver->IsConnected());
    // A picture of the window after the run, under the build folder, for a person to look at.
    const char* tmp = std::getenv("ZINTAVOR_TEST_TMP");
    const QString shots = tmp ? QDir(QString::fromLocal8Bit(tmp)).absoluteFilePath(QStringLiteral("../screenshots"))
                              : QStringLiteral("/tmp/zintavor-screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(Client().grab().save(QDir(shots).absoluteFilePath(QStringLiteral("main-window.png"))));
    std::string caption;
    main->ADODriver->GetDescription(caption);
    // The caption starts with the driver's description of the connection, followed by the
    // program's name.
    EXPECT_EQ(cp932::FromQString(Client().windowTitle()).rfind(caption + " Zintavor ", 0), 0u)
        << "the caption names the connection";
}

// The server ends the session of a manual-commit window: its caption names no
// connection from the statement that found it, until "#ReConnect" names it again.
TEST_F(MainTest, ACaptionNamesNoConnectionOnceTheServerEndedTheSession) {
    // Runs only where a PostgreSQL connection is available.
    DBTEST_REQUIRE_PG();
    Write("pg.udl", UdlBytes(dbtest::PgConn()));
    main = std::make_unique<TMain>();
    // Auto-commit is turned off before connecting, so the window is in manual-commit mode.
    Client().SetIsAutoCommit(false);
    Client().ExecuteScriptText("#Connect UDL:" + dir + "pg.udl;");
    ASSERT_TRUE(main->ADODriver->IsConnected());
    std::string caption;
    main->ADODriver->GetDescription(caption);
    ASSERT_FALSE(caption.empty());
    auto title = [&] { return cp932::FromQString(Client().windowTitle()); };
    ASSERT_EQ(title().rfind(caption, 0), 0u) << title();
    std::unique_ptr<TDataSet> pid;
    std::string msg;
    // Asks the server for the backend process id of this window's own session.
    main->ADODriver->Execute(nullptr, "select pg_backend_pid()", TSQLKind::Query, pid, msg);
    {
        // A separate ODBC connection ends that backend. The block closes it again before the
        // window's next statement.
        TOdbcConnection killer;
        killer.SetConnectionString(dbtest::PgConn());
        killer.Open();
        TOdbcQuery k(&killer);
        k.SetSQL("select pg_terminate_backend(" + pid->Fields(0).AsString() + ")");
        k.Open();
    }
    // The next statement meets the ended session. The caption change is waited for, and the result
    // page must show the disconnect message.
    Client().ExecuteScriptText("select 1;");
    testutil::WaitFor([&] { return title().rfind(caption, 0) != 0; });
    EXPECT_NE(title().rfind(caption, 0), 0u) << "the caption names no connection: " << title();
    EXPECT_NE(ResultText().find("接続が切断されました"), std::string::npos);
    // #ReConnect opens the session again, and the caption names the connection once more.
    Client().ExecuteScriptText("#ReConnect;");
    EXPECT_EQ(title().rfind(caption, 0), 0u) << title();
}

// ---- the DB2e CLP road, freeing, unhandled exceptions

TEST_F(MainTest, InDB2eCLPModeSQLGoesThroughTheProcessorOfTheCurrentFolder) {
    // A processor that answers describe and export and keeps what it was given.
    Write("DB2eCLP.exe",
          "#!/bin/sh\n"
          "input=$(cat)\n"
          "printf '%s\\n==\\n' \"$input\" >> stdin.txt\n"
          "case \"$input\" in\n"
          "  *describe*) printf ' --\\n INTEGER 4 ID\\n VARCHAR 10 NAME\\n' ;;\n"
          "  *export*) printf '1,\"alpha\"\\r\\n2,\"beta\"\\r\\n' > ZINTAVOR_EXPORTCSV.csv; echo 'Number of rows exported: 2' ;;\n"
          "esac\n");
    // The fake processor must be executable. With DriverKind set to 1, queries go through it
    // rather than through the ADO driver.
    ASSERT_EQ(chmod(fs932::ToNative(dir + "DB2eCLP.exe").c_str(), 0755), 0);
    main = std::make_unique<TMain>();
    Client().DriverKind = 1;

    // The processor is run twice for each query, first with describe and then with export, and it
    // ends each input it logs with "==". With DB2eCLP_ConnectTO set, each input begins with
    // "Connect To SAMPLE;".
    struct Case {
        const char* connectTo;  // the user variable; null when not set
        std::string input;      // what the processor was given
    } cases[] = {
        {nullptr,
         "describe select ID, NAME from T;\r\n==\nexport to ZINTAVOR_EXPORTCSV.csv of del select ID, NAME from T;\r\n==\n"},
        {"SAMPLE",
         "Connect To SAMPLE;\r\ndescribe select ID, NAME from T;\r\n==\n"
         "Connect To SAMPLE;\r\nexport to ZINTAVOR_EXPORTCSV.csv of del select ID, NAME from T;\r\n==\n"},
    };
    for (const auto& c : cases) {
        // stdin.txt is removed first, so it holds only this query's inputs.
        std::remove(fs932::ToNative(dir + "stdin.txt").c_str());
        if (c.connectTo) Client().UserEnvManager->SetValue("DB2eCLP_ConnectTO", c.connectTo);
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        // The query goes through the main form's execute path for the given client window.
        main->ClientExecuteSQL(&Client(), "select ID, NAME from T", TSQLKind::Query, ds, msg);
        std::string input;
        ASSERT_TRUE(fs932::ReadFile(dir + "stdin.txt", input));
        EXPECT_EQ(input, c.input);
        // msg carries the processor's output from the export.
        EXPECT_NE(msg.find("Number of rows exported: 2"), std::string::npos) << msg;
        // The dataset is read from the CSV that the export wrote: two rows, with field 1 of the
        // last row being "beta".
        ASSERT_TRUE(ds);
        EXPECT_EQ(ds->RecordCount(), 2);
        ds->Last();
        EXPECT_EQ(ds->Fields(1).AsString(), "beta");
    }
}

TEST_F(MainTest, TheClientWindowIsFreedOnlyOnceNoRunUsesIt) {
    main = std::make_unique<TMain>();
    QPointer<TFrameSQLClient> client = main->SQLClient.data();
    {
        // TBusyGuard marks a run as in progress. Freeing the main form meanwhile leaves the client
        // window alive but hidden, with its callbacks into the main form cleared.
        reentry::TBusyGuard run;  // a run further down the stack
        main.reset();
        ASSERT_TRUE(client) << "still used by the run";
        EXPECT_FALSE(client->isVisible());
        EXPECT_FALSE(client->OnExecuteSQL) << "it can no longer reach the freed main form";
        EXPECT_FALSE(client->OnIsConnected);
    }
    // Once the guard is gone, the window's deferred deletion runs and the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(client);
}

TEST(StartUp, AnExceptionNoCallerTakesIsShownUnlessItIsSilent) {
    std::vector<std::string> shown;
    {
        testutil::THookScope hooks;
        // The presenter hook collects the texts that would be shown in a message dialog.
        hooks.Set(SetMessageDlgPresenter, [&](const std::string& t, TMsgDlgType) { shown.push_back(t); });
        startup::ShowUnhandledException(EFrameSQLClient("フォルダが存在しません [ x ]"));
        startup::ShowUnhandledException(std::runtime_error("plain"));
        startup::ShowUnhandledException(EAbort("silent"));
    }
    // The application's exception and the standard exception are shown with their messages, and
    // EAbort is not shown.
    EXPECT_EQ(shown, (Lines{"フォルダが存在しません [ x ]", "plain"}));
}

namespace {

// A client window whose runs fail outright, counting them.
class TFailingFrame : public TFrameSQLClient {
public:
    using TFrameSQLClient::TFrameSQLClient;
    // Records the text of each script it is given and then throws, so every run fails.
    void ExecuteScriptWithParams(const TStringList& Lines, const TStringList&) override {
        Runs.push_back(Lines.Text());
        throw EFrameSQLClient("実行できません");
    }
    std::vector<std::string> Runs;
};

}  // namespace

TEST_F(MainTest, AStartUpRunThatFailsIsShownAndTheNextStillRuns) {
    TFailingFrame* failing = nullptr;
    // The factory hook builds the failing window and keeps a pointer to it for the checks.
    TMain::Hooks().MakeClient = [&](QWidget*, winmsg::HWND wnd) { return failing = new TFailingFrame(nullptr, wnd); };
    std::vector<std::string> shown;
    // The exception handler hook collects the message of each exception that reaches it.
    hooks.Set(app::SetExceptionHandler, [&](const std::exception& e) { shown.push_back(e.what()); });
    Write("Hello.Script", "#Print 1;\r\n");
    main = std::make_unique<TMain>();
    ASSERT_FALSE(main->StartUpFailed());
    main->ExecuteStartUp({"@a.sql"});
    ASSERT_NE(failing, nullptr);
    // Hello.Script and then the command line, which ends with the default ';', were both run. Each
    // failure went to the handler once, and the first failure did not stop the second run.
    EXPECT_EQ(failing->Runs, (Lines{"#Print 1;\r\n", "@a.sql;\r\n"}));
    EXPECT_EQ(shown, (Lines{"実行できません", "実行できません"}));
}

TEST_F(MainTest, ClosingOneOfTwoClientWindowsReleasesOnlyIt) {
    main = std::make_unique<TMain>();
    // A second client window attached to the main form's message centre by its handle.
    QPointer<TFrameSQLClient> second = new TFrameSQLClient(nullptr, main->MessageCenter->Handle());
    second->show();
    // WM_MC_CLIENTACTIVATE with the second window's address makes it the current target.
    Send(mc::WM_MC_CLIENTACTIVATE, reinterpret_cast<winmsg::WPARAM>(second.data()));
    EXPECT_EQ(main->GetCurrentTarget(), second.data());
    // Closing the second window leaves the program running, because the first is still open. Its
    // deferred deletion frees it, and the current target falls back to the first window.
    Send(mc::WM_MC_CLOSECLIENT, reinterpret_cast<winmsg::WPARAM>(second.data()));
    EXPECT_FALSE(reentry::Terminating()) << "another client window is still open";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_EQ(main->GetCurrentTarget(), &Client()) << "the one left is the current one again";
    // With 0 the current window, the only one left, is closed, which marks the program as
    // terminating.
    Send(mc::WM_MC_CLOSECLIENT, 0);
    EXPECT_TRUE(reentry::Terminating());
}

TEST_F(MainTest, TheAboutBoxOpensModallyOverTheWindowThatAsked) {
    main = std::make_unique<TMain>();
    QWidget* owner = nullptr;
    bool onTop = false;
    // AnswerModal takes the about box when it opens modally, records its parent and its
    // stays-on-top flag, and closes it.
    testutil::AnswerModal<TForm_Version>([&](TForm_Version* about) {
        owner = about->parentWidget();
        onTop = about->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        about->reject();
    });
    Client().Action_About->trigger();
    // The about box's parent is the client window whose About action was triggered, and it stays
    // on top.
    EXPECT_EQ(owner, &Client());
    EXPECT_TRUE(onTop);
}
