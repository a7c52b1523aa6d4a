/*
 * Runs page scripts through the fake host to check the "@" import command of TScriptManager. An
 * import line names a file, resolved against the page folder unless given absolute. The words
 * after the file name become {%1}, {%2} and so on, while {%0} is the file name itself. The file's
 * text runs with its line ends turned into CRLF, and each statement reaches the host's
 * OnExecuteSQL without its ';'. The tests also cover the parser and manager errors, the refusal of
 * anything but a regular file, the out-of-memory message, the nesting depth limit and the notice
 * for UTF-8 files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "FileSystem.h"
#include "Headless.h"
#include "SysUtils.h"
#include "TestUtil.h"
#include "U_ScriptManager.h"

namespace {

class ScriptImportTest : public ::testing::Test {
protected:
    // Each test gets its own temp root with a page/ subfolder as the page's folder. OnExecuteSQL
    // only records the SQL, so Host.SQLs lists the statements sent, in order.
    void SetUp() override {
        Root = testutil::TempFolder("engine-import");
        ASSERT_FALSE(Root.empty());
        ASSERT_TRUE(fs932::CreateDir(Root + "page"));
        Host.Folder = Root + "page/";
        Host.OnExecuteSQL = [this](void*, const std::string& SQL, TSQLKind, std::unique_ptr<TDataSet>&, std::string&) {
            Host.SQLs.push_back(SQL);
        };
    }
    // Names are relative to Root, so "page/x.sql" lands in the page folder and "top.sql" one level
    // above it.
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fs932::WriteFileAtomic(Root + name, bytes)) << name;
    }
    // Runs Script as the page's script.
    void Run(const std::string& Script) { Host.ExecuteScriptWithParams(TStringList(Script), TStringList()); }

    std::string Root;
    TFakeHost Host;
};

TEST_F(ScriptImportTest, ImportRunsTheFileFromThePageFolderWithItsParameters) {
    Write("page/x.sql", "SELECT '{%0}';\nSELECT {%1}, {%2};\n");  // Linux line ends
    // A blank after "@" is allowed, and the quoted "b c" is one parameter.
    Run("@ x.sql a \"b c\";");
    // Runs[0] is the page script itself and Runs[1] is the imported file.
    ASSERT_EQ(Host.Runs.size(), 2u);
    // Parameter 0 is the file name as written, so {%0} becomes "x.sql".
    EXPECT_EQ(Host.Runs[1].Params, (std::vector<std::string>{"x.sql", "a", "b c"}));
    EXPECT_EQ(Host.Runs[1].Text, "SELECT '{%0}';\r\nSELECT {%1}, {%2};\r\n");
    // Each statement is sent without its ';' and ends in CRLF. {%1} and {%2} are replaced as plain
    // text, by a and b c.
    EXPECT_EQ(Host.SQLs, (std::vector<std::string>{"SELECT 'x.sql'\r\n", "SELECT a, b c\r\n"}));
    EXPECT_TRUE(Host.Errors.empty());
}

TEST_F(ScriptImportTest, LineEndsOfImportedFiles) {
    Write("page/crlf.sql", "SELECT 1\r\nFROM t;");
    Write("page/cr.sql", "SELECT 2\rFROM t;");
    Write("page/lf.sql", "SELECT 3\nFROM t;");
    // Three imports on one line, one per file: CRLF, a lone CR and a lone LF all reach the host as
    // CRLF.
    Run("@crlf.sql;@cr.sql;@lf.sql;");
    EXPECT_EQ(Host.SQLs, (std::vector<std::string>{"SELECT 1\r\nFROM t\r\n", "SELECT 2\r\nFROM t\r\n", "SELECT 3\r\nFROM t\r\n"}))
        << testutil::Hex(Host.SQLs.empty() ? "" : Host.SQLs[0]);
}

TEST_F(ScriptImportTest, FileNames) {
    Write("top.sql", "SELECT 'top';");
    Write("page/here.sql", "SELECT 'here';");
    Write("page/表.sql", "SELECT 'kanji';");
    Write("page/my file.sql", "SELECT 'blank';");
    struct Case {
        std::string Line;
        std::string Sent;
    };
    // Names resolve against the page folder. "./" and "../" work with either "/" or "\", a quoted
    // name may hold a blank, and an absolute path is used as given.
    const std::vector<Case> cases = {
        {"@here.sql", "SELECT 'here'"},
        {"@./here.sql", "SELECT 'here'"},
        {"@.\\here.sql", "SELECT 'here'"},
        {"@../top.sql", "SELECT 'top'"},
        {"@..\\top.sql", "SELECT 'top'"},
        {"@表.sql", "SELECT 'kanji'"},
        {"@\"my file.sql\"", "SELECT 'blank'"},
        {"@" + Root + "top.sql", "SELECT 'top'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Cleared for each case, since Host keeps its lists across runs.
        Host.SQLs.clear();
        Host.Errors.clear();
        Run(c.Line);
        EXPECT_EQ(Host.Errors, std::vector<std::string>{});
        EXPECT_EQ(Host.SQLs, std::vector<std::string>{c.Sent + "\r\n"});
    }
}

TEST_F(ScriptImportTest, ImportErrors) {
    struct Case {
        std::string Line;
        std::string Error;
    };
    // A missing file is named by its resolved absolute path, with "..\" already applied. "@" alone
    // and an empty quoted name both lack a file name. A quote directly after the name is a
    // delimiting error of the general parser.
    const std::vector<Case> cases = {
        {"@nosuch.sql a", "EScriptManager:ファイルが見つかりません:[ " + Root + "page/nosuch.sql ]"},
        {"@..\\nosuch.sql", "EScriptManager:ファイルが見つかりません:[ " + Root + "nosuch.sql ]"},
        {"@", "EScriptFileImportCommandLineParser:ファイル名がありません"},
        {"@   \"\"", "EScriptFileImportCommandLineParser:ファイル名がありません"},
        {"@ x.sql\"a\"", "ECommandLineParser:正しくデリミットされていません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // The manager is built directly with ';' as delimiter, so Execute throws the error to the
        // test instead of reporting it through the host.
        auto m = std::make_unique<TScriptManager>(&Host, TStringList(c.Line), ';', TSQL99Splitter::smDelimiter);
        std::string error;
        try {
            m->Execute(0);
        } catch (const Exception& e) {
            error = std::string(e.ClassName()) + ":" + e.Message;
        }
        EXPECT_EQ(error, c.Error);
        std::string kept;
        m->GetErrorText(0, kept);
        // GetErrorText keeps only the message, which is the expected text after its first ':'.
        EXPECT_EQ(c.Error.substr(c.Error.find(':') + 1), kept);
    }
    // None of these lines ever started a run of an imported file.
    EXPECT_TRUE(Host.Runs.empty());
}

// Only regular files are imported: a folder, a FIFO without a writer or a
// device is refused at once, neither read to exhaustion nor waited on.
TEST_F(ScriptImportTest, ImportsReadOnlyRegularFiles) {
    // A folder carrying a script's name.
    ASSERT_TRUE(fs932::CreateDir(Root + "page/folder.sql"));
    // A FIFO with no writer, which would block a reader that opened it.
    ASSERT_EQ(mkfifo(fs932::ToNative(Root + "page/fifo.sql").c_str(), 0600), 0);
    // A link to /dev/zero, which never ends when read. The refusal names the link, not its target.
    ASSERT_EQ(symlink("/dev/zero", fs932::ToNative(Root + "page/zero.sql").c_str()), 0);
    Write("page/ok.sql", "SELECT 1;");
    const std::string refused = "EScriptManager:通常のファイルではないため読み込めません:[ ";
    struct Case {
        std::string Line;
        std::string Error;
    } cases[] = {
        {"@folder.sql", refused + Root + "page/folder.sql ]"},
        {"@fifo.sql", refused + Root + "page/fifo.sql ]"},
        {"@zero.sql", refused + Root + "page/zero.sql ]"},
        {"@/dev/zero", refused + "/dev/zero ]"},
        {"@/dev/null", refused + "/dev/null ]"},
        {"@ok.sql", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        TScriptManager m(&Host, TStringList(c.Line), ';', TSQL99Splitter::smDelimiter);
        std::string error;
        try {
            m.Execute(0);
        } catch (const Exception& e) {
            error = std::string(e.ClassName()) + ":" + e.Message;
        }
        EXPECT_EQ(error, c.Error);
    }
    // Only ok.sql sent its statement; each refused case raised its error and sent nothing.
    EXPECT_EQ(Host.SQLs, std::vector<std::string>{"SELECT 1\r\n"});
}

// Running out of memory while a statement runs is told in words, not as the
// bare name of the exception.
TEST_F(ScriptImportTest, OutOfMemoryIsAClearMessage) {
    // Every statement fails as if memory ran out.
    Host.OnExecuteSQL = [](void*, const std::string&, TSQLKind, std::unique_ptr<TDataSet>&, std::string&) {
        throw std::bad_alloc();
    };
    TScriptManager m(&Host, TStringList("SELECT 1"), ';', TSQL99Splitter::smDelimiter);
    std::string error, kept;
    try {
        m.Execute(0);
    } catch (const Exception& e) {
        error = std::string(e.ClassName()) + ":" + e.Message;
    }
    m.GetErrorText(0, kept);
    // The bad_alloc comes back as an ESQLManager with a readable message, and GetErrorText keeps
    // the same words.
    EXPECT_EQ(error, "ESQLManager:メモリが不足しています");
    EXPECT_EQ(kept, "メモリが不足しています");

    // In an imported script the statement's error is told the same way.
    Write("page/big.sql", "SELECT 1;");
    // Through an import, the host reports the error into Errors instead of throwing it to the
    // test.
    Run("@big.sql");
    EXPECT_EQ(Host.Errors, std::vector<std::string>{"ESQLManager:メモリが不足しています"});
}

TEST_F(ScriptImportTest, ArgumentIndexes) {
    // The file name counts as argument 0, so "x.sql a" has two arguments and index 1 is "a". Both
    // -1 and 2 are out of range and throw.
    TScriptFileImportCommandLineParser p("x.sql a", Root);
    EXPECT_EQ(p.GetArgCount(), 2);
    std::string s;
    p.GetArg(1, s);
    EXPECT_EQ(s, "a");
    for (int i : {-1, 2}) {
        try {
            p.GetArg(i, s);
            ADD_FAILURE() << i;
        } catch (const EScriptFileImportCommandLineParser& e) {
            EXPECT_EQ(e.Message, "範囲外の引数インデックスです");
        }
    }
}

TEST_F(ScriptImportTest, NestedImports) {
    // outer.sql passes its own {%1} on to inner.sql.
    Write("page/outer.sql", "SELECT 'outer';\r\n@inner.sql {%1}\r\n");
    Write("page/inner.sql", "SELECT '{%0}:{%1}';");
    Run("@outer.sql v;SELECT 'after';");
    // inner's {%0} is its own name and its {%1} is outer's v; the page script then goes on to
    // 'after'.
    EXPECT_EQ(Host.SQLs, (std::vector<std::string>{"SELECT 'outer'\r\n", "SELECT 'inner.sql:v'\r\n", "SELECT 'after'\r\n"}));
    // Three levels deep: the page script, outer.sql and inner.sql.
    EXPECT_EQ(Host.MaxDepth, 3);
    EXPECT_TRUE(Host.Errors.empty());
}

TEST_F(ScriptImportTest, SelfImportStopsAtTheDepthLimit) {
    Write("page/self.sql", "SELECT 1;\r\n@self.sql;\r\n");
    Run("@self.sql;SELECT 'after';");
    const int limit = TScriptManager::MaxImportDepth;
    // With the limit at N, N nested copies of self.sql each send SELECT 1. The next import is
    // refused with one error naming the file, and the page script still runs 'after'. That gives a
    // depth of N + 1 and N + 1 statements.
    EXPECT_EQ(Host.MaxDepth, limit + 1);
    EXPECT_EQ(Host.Errors,
              std::vector<std::string>{"EScriptManager:スクリプトのインポートが" + std::to_string(limit) +
                                       "段を超えました。インポートが循環していないか確認してください:[ " + Root +
                                       "page/self.sql ]"});
    EXPECT_EQ(Host.SQLs.size(), static_cast<size_t>(limit) + 1);
    EXPECT_EQ(Host.SQLs.back(), "SELECT 'after'\r\n");
}

TEST_F(ScriptImportTest, ImportCycleStopsAtTheDepthLimit) {
    Write("page/a.sql", "@b.sql");
    Write("page/b.sql", "@./a.sql");
    Run("@a.sql");
    ASSERT_EQ(Host.Errors.size(), 1u);
    // The error shows a.sql by its resolved path, with "./" removed.
    EXPECT_NE(Host.Errors[0].find("[ " + Root + "page/a.sql ]"), std::string::npos) << Host.Errors[0];
    // The limit is for the nesting only: the next import starts at the top again.
    Host.Errors.clear();
    // A second run fails exactly once again, so the depth count starts afresh from the top.
    Run("@a.sql");
    EXPECT_EQ(Host.Errors.size(), 1u);
}

}  // namespace

// A file in UTF-8 (Japanese, or only a byte-order mark) is said once, with
// its name and how to convert it, before it runs as read (as CP932); a CP932
// or ASCII file says nothing. Without a display the error output says it too.
TEST_F(ScriptImportTest, AFileInUtf8IsSaidWithHowToConvertIt) {
    const std::string utf8 = "SELECT * FROM \xE7\xA4\xBE\xE5\x93\xA1;";  // 社員 in UTF-8
    const struct {
        const char* name;
        std::string bytes;
        std::string said;  // after the name
    } cases[] = {
        {"u8.sql", utf8, " ] は UTF-8 で書かれています。シフトJIS（CP932）として読み込むため、日本語などは正しく読めません。"
                         "CP932 に変換してください： iconv -f UTF-8 -t CP932 '<dir>u8.sql' > 変換後のファイル名"},
        {"bom.sql", "\xEF\xBB\xBFSELECT 1;", " ] は UTF-8 で書かれています（BOM 付き）。シフトJIS（CP932）として読み込むため、"
                                             "日本語などは正しく読めません。CP932 に変換してください： tail -c +4 '<dir>bom.sql' | "
                                             "iconv -f UTF-8 -t CP932 > 変換後のファイル名"},
        {"sjis.sql", "SELECT * FROM 社員;", ""},
        {"ascii.sql", "SELECT 1;", ""},
        {"broken.sql", "SELECT '\xE7\xA4';", ""},  // no well-formed UTF-8: CP932 as ever
    };
    // Each case runs with and without a display; only without one does the notice also go to the
    // error output.
    for (bool display : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (display ? "" : ", without a display"));
            Write("page/" + std::string(c.name), c.bytes);
            std::vector<std::string> errors;
            // The hooks are swapped in only around the run and restored before any expectation is
            // checked.
            const bool was = headless::SetNoDisplay(!display);
            auto old = headless::SetErrorLineWriter([&](const std::string& t) { errors.push_back(t); });
            Host.Console.Lines.Clear();
            Host.SQLs.clear();
            Run(std::string("@") + c.name + ";");
            headless::SetErrorLineWriter(old);
            headless::SetNoDisplay(was);
            // The expected notice is the file's full path followed by the case's text, with the
            // page folder written into its conversion command.
            const std::vector<std::string> said =
                c.said.empty() ? std::vector<std::string>{}
                               : std::vector<std::string>{"■スクリプトファイル [ " + Root + "page/" + c.name +
                                                          sys::StringReplaceAll(c.said, "<dir>", Root + "page/")};
            EXPECT_EQ(Host.Console.Lines.Items, said);
            EXPECT_EQ(errors, display ? std::vector<std::string>{} : said);
            // the text runs as read
            ASSERT_EQ(Host.SQLs.size(), 1u);
            // The text is sent as read, with no conversion: the file's bytes minus the final ';',
            // plus CRLF, and a BOM is kept.
            EXPECT_EQ(Host.SQLs[0], c.bytes.substr(0, c.bytes.size() - 1) + "\r\n");
        }
    }
}
