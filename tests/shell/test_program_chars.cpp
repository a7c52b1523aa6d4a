// Script text with every double-byte character of CP932, run by the program
// itself (offscreen, "@script") and by the peers psql and sqlite3 on the same
// texts: the rows each shows must be the same, and a literal that ends in a
// character whose trail byte is 0x5C (Ⅸ, 表, 纊, the user-defined ones ...)
// must never carry the next literal's text out as SQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "CP932.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "MainTestUtil.h"
#include "ProgramRunner.h"
#include "SysUtils.h"
#include "TestUtil.h"

namespace {

using dbtest::Db;
using programrun::TRun;

QStringList ScriptArg(const std::string& Path) { return {QString::fromStdString(fs932::ToNative("@" + Path))}; }

// The value of Key (KEY=value;) in an ODBC connection string.
std::string ConnValue(const std::string& Conn, const std::string& Key) {
    const std::string upper = sys::UpperCase(Conn);
    const size_t at = upper.find(Key + "=");
    if (at == std::string::npos) return std::string();
    const size_t from = at + Key.size() + 1;
    const size_t end = Conn.find(';', from);
    return Conn.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Runs a peer (psql or sqlite3) on a UTF-8 script file; its standard output
// in CP932 (through the program's own codec, as the program shows text).
std::string RunPeer(const QString& Program, const QStringList& Args, const QProcessEnvironment& Env, int* Code) {
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(Program, Args);
    p.waitForFinished(120000);
    *Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_TRUE(err.empty()) << Program.toStdString() << ": " << err;
    return cp932::FromUtf8(p.readAllStandardOutput().toStdString());
}

// The lines of a result text that are rows or column headers: without the
// empty lines and the program's own count and notice lines.
std::vector<std::string> RowLines(const std::string& Text) {
    std::vector<std::string> out;
    TStringList lines;
    lines.SetText(Text);
    for (const std::string& l : lines.Items) {
        if (l.empty() || l.rfind("結果", 0) == 0 || l.rfind("列名の文字", 0) == 0) continue;
        out.push_back(l);
    }
    return out;
}

std::string Hexes(const std::vector<std::string>& Lines) {
    std::string s;
    for (const std::string& l : Lines) s += testutil::Hex(l) + "\n";
    return s;
}

struct ProgramChars : ::testing::TestWithParam<Db> {};

}  // namespace

// For every lead byte: one literal of all its characters, the one with the
// trail byte 0x5C last (right before the closing quote), the same character
// as a quoted column name, in comments before and inside the statement, and
// a second literal that would delete every row if the first one ended early.
// In the ";" style and in the "/" style; psql and sqlite3 run the ";" text.
TEST_P(ProgramChars, EveryLeadByteRunsAsThePeerRunsIt) {
    const Db db = GetParam();
    if (db == Db::PostgreSQL) DBTEST_REQUIRE_PG();
    const bool pg = db == Db::PostgreSQL;
    const std::string dir = programrun::ProgramFolder(pg ? "chars-pg" : "chars-sqlite");
    ASSERT_FALSE(dir.empty());
    const std::string conn = pg ? dbtest::PgConn() : "DRIVER=SQLite3;Database=" + dir + "prog.sqlite";
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "db.udl", maintest::UdlBytes(conn)));

    const std::string table = pg ? "CREATE TEMP TABLE" : "CREATE TABLE";
    std::vector<std::string> setup = {table + " victim (n INTEGER)", "INSERT INTO victim VALUES (1)",
                                      "INSERT INTO victim VALUES (2)", "INSERT INTO victim VALUES (3)"};
    std::vector<std::string> selects;  // each with the comment lines before it
    selects.push_back("SELECT '\x87\x5C' AS a, '; DELETE FROM victim; --' AS b");  // Ⅸ
    selects.push_back("SELECT 'FF\x87\x5C' AS v");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        const std::string c5c{static_cast<char>(lead), '\x5C'};
        std::string all;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F && trail != 0x5C) all += std::string{static_cast<char>(lead), static_cast<char>(trail)};
        selects.push_back("-- " + c5c + "'\r\n/* " + c5c + "' */ SELECT '" + all + c5c + "' AS a, /* " + c5c +
                          " */ '; DELETE FROM victim; --' AS \"" + c5c + "\"");
    }
    selects.push_back("SELECT count(*) AS n FROM victim");

    auto scriptFor = [&](bool slash, const std::string& out) {
        const std::string end = slash ? "\r\n/\r\n" : ";\r\n";
        std::string s = slash ? "/\r\n" : "";
        s += "#Connect UDL:" + dir + "db.udl" + end;
        for (const std::string& t : setup) s += t + end;
        s += "#Erase" + end + "#TAB" + end;
        for (const std::string& t : selects) s += t + end;
        s += "#SaveToFile " + dir + out + end + "#Exit" + end;
        return s;
    };
    std::string peer;
    for (const std::string& t : setup) peer += t + ";\r\n";
    for (const std::string& t : selects) peer += t + ";\r\n";

    // The program, in both styles (SQLite: a fresh file for each).
    std::vector<std::vector<std::string>> programRows;
    for (bool slash : {false, true}) {
        SCOPED_TRACE(slash ? "\"/\" style" : "\";\" style");
        if (!pg) fs932::DeleteFile(dir + "prog.sqlite");
        ASSERT_TRUE(fs932::WriteFileAtomic(dir + "run.sql", scriptFor(slash, "out.txt")));
        const TRun run = programrun::Run(dir, ScriptArg(dir + "run.sql"), 300);
        ASSERT_TRUE(run.Finished) << run.Errors;
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        std::string out;
        ASSERT_TRUE(fs932::ReadFile(dir + "out.txt", out));
        programRows.push_back(RowLines(out));
    }

    // The peer on the same text, in UTF-8.
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "peer.sql", cp932::ToUtf8(peer)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    int code = -1;
    std::string peerOut;
    if (pg) {
        env.insert("PGPASSWORD", QString::fromStdString(ConnValue(conn, "PWD")));
        env.insert("PGCLIENTENCODING", "UTF8");
        peerOut = RunPeer("psql",
                          {"-X", "-q", "-A", "-F", "\t", "-P", "footer=off", "-v", "ON_ERROR_STOP=1", "-h",
                           QString::fromStdString(ConnValue(conn, "SERVER")), "-p",
                           QString::fromStdString(ConnValue(conn, "PORT")), "-U",
                           QString::fromStdString(ConnValue(conn, "UID")), "-d",
                           QString::fromStdString(ConnValue(conn, "DATABASE")), "-f",
                           QString::fromStdString(fs932::ToNative(dir + "peer.sql"))},
                          env, &code);
    } else {
        peerOut = RunPeer("sqlite3",
                          {"-batch", "-bail", "-header", "-tabs", "-cmd",
                           QString::fromStdString(".read " + fs932::ToNative(dir + "peer.sql")),
                           QString::fromStdString(fs932::ToNative(dir + "shell.sqlite")), ".quit"},
                          env, &code);
    }
    ASSERT_EQ(code, 0);
    const std::vector<std::string> peerRows = RowLines(peerOut);
    // one header and one row a statement, and the peer deleted nothing
    ASSERT_EQ(peerRows.size(), selects.size() * 2);
    EXPECT_EQ(peerRows.back(), "3");
    EXPECT_EQ(peerRows[1], "\x87\x5C\t; DELETE FROM victim; --");
    for (const auto& rows : programRows) EXPECT_EQ(Hexes(rows), Hexes(peerRows));
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, ProgramChars, ::testing::Values(Db::SQLite, Db::PostgreSQL),
                         [](const auto& info) { return std::string(info.param == Db::SQLite ? "SQLite" : "PostgreSQL"); });

// An unclosed literal is said at its own line and column, also after lines
// whose literals end in a character with the trail byte 0x5C; and the lines
// that failed before (a literal ending in Ⅸ) now run.
TEST(ProgramWithoutDisplay, ALiteralErrorNamesTheLineOfTheUnclosedLiteral) {
    const std::string dir = programrun::ProgramFolder("chars-literal-error");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "db.udl", maintest::UdlBytes("DRIVER=SQLite3;Database=" + dir + "g.sqlite")));
    const std::string script = "#Connect UDL:" + dir + "db.udl;\r\n"
                               "CREATE TABLE game (n INTEGER, t TEXT);\r\n"
                               "INSERT INTO game VALUES (1, 'FF\x87\x5C');\r\n"  // Ⅸ
                               "INSERT INTO game VALUES (2, 'DQ\x87\x5B');\r\n"  // Ⅷ
                               "INSERT INTO game VALUES (3, '表');\r\n"
                               "SELECT 'x' AS a, '\xFA\x5C AS b;\r\n"  // 纊
                               "#Exit;\r\n";
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "run.sql", script));
    const TRun run = programrun::Run(dir, ScriptArg(dir + "run.sql"));
    ASSERT_TRUE(run.Finished) << run.Errors;
    EXPECT_EQ(run.ExitCode, 1) << run.Errors;
    const std::string said = cp932::FromUtf8(run.Errors);
    EXPECT_NE(said.find("リテラルが終了していません[Line:6,Pos:18]"), std::string::npos) << run.Errors;
}

// #SaveToFileXLS in each of the five layouts, run without a display: the
// cells cut at 255 bytes (300 あ, 40000 x) are said on the error output, and
// the same line stands in the result page after the save; a result shown in a
// grid is said by the grid note, after both exports, on both.
TEST(ProgramWithoutDisplay, EveryExportSaysWhatTheFileDoesNotHold) {
    const std::string dir = programrun::ProgramFolder("chars-xls-cut");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "db.udl", maintest::UdlBytes("DRIVER=SQLite3;Database=" + dir + "x.sqlite")));
    const std::string head = "■XLS形式のセルには 255 バイトまでしか入らないため、";
    const std::string grid = "■グリッドに出力した結果（G#1）の行はファイルに含まれていません。";
    const std::vector<std::string> modes = {"Text", "TextGrid", "Grid", "TAB", "SDF"};
    std::string script = "#Connect UDL:" + dir + "db.udl;\r\n";
    for (const std::string& mode : modes)
        script += "#Erase;\r\n#" + mode + ";\r\n#SQLResultEchoOff;\r\n"
                  "SELECT replace(hex(zeroblob(300)), '00', 'あ') AS a, replace(hex(zeroblob(40000)), '00', 'x') AS b;\r\n"
                  "#SaveToFileXLS " + dir + mode + ".xls;\r\n#SaveToFile " + dir + mode + ".txt;\r\n";
    script += "#Exit;\r\n";
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "run.sql", script));
    const TRun run = programrun::Run(dir, ScriptArg(dir + "run.sql"), 300);
    ASSERT_TRUE(run.Finished) << run.Errors;
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // the notices on the error output, one line each, in the order of the saves
    std::vector<std::string> notices;
    {
        TStringList lines;
        lines.SetText(cp932::FromUtf8(run.Errors));
        for (const std::string& l : lines.Items)
            if (l.rfind("■", 0) == 0) notices.push_back(l);
    }
    size_t next = 0;
    for (const std::string& mode : modes) {
        SCOPED_TRACE(mode);
        const bool isGrid = mode == "Grid";
        // XLS: the cut line (the grid's page holds its mark only: nothing cut,
        // the grid note); text: the grid note again
        ASSERT_LE(next + (isGrid ? 2 : 1), notices.size()) << run.Errors;
        const std::string said = notices[next];
        if (isGrid) {
            EXPECT_EQ(said.rfind(grid, 0), 0u) << cp932::ToUtf8(said);
            EXPECT_EQ(notices[next + 1], said);
        } else {
            EXPECT_EQ(said.rfind(head, 0), 0u) << cp932::ToUtf8(said);
            // the cells by row and column: 300 あ and 40,000 x, or both in one ruled word
            if (mode == "TextGrid") {
                EXPECT_NE(said.find("行 3 列 1（40602 バイト）"), std::string::npos) << cp932::ToUtf8(said);
            } else {
                EXPECT_NE(said.find("（40000 バイト）"), std::string::npos) << cp932::ToUtf8(said);
                EXPECT_NE(said.find("（600 バイト）"), std::string::npos) << cp932::ToUtf8(said);
            }
        }
        next += isGrid ? 2 : 1;
        // the page holds the same line, cut to its width between items
        std::string page;
        ASSERT_TRUE(fs932::ReadFile(dir + mode + ".txt", page));
        EXPECT_NE(sys::StringReplaceAll(page, "\r\n", "").find(said), std::string::npos) << cp932::ToUtf8(page);
        EXPECT_EQ(page.find("\r\n" + said + "\r\n"), std::string::npos) << "the page's width cuts it";
    }
    EXPECT_EQ(next, notices.size()) << run.Errors;
}

// A SQLite trigger's message with Japanese, €, an emoji and U+301C comes from
// the driver as UTF-8 bytes read as Latin-1: it is read as the UTF-8 it is,
// shown in Japanese with its replaced-characters line, on the error output of
// a run without a display.
TEST(ProgramWithoutDisplay, ADriverMessageInUtf8ReadAsLatin1IsReadAsUtf8) {
    const std::string dir = programrun::ProgramFolder("chars-raise");
    ASSERT_FALSE(dir.empty());
    // SQL in CP932 cannot hold € or 😀: the trigger is made by the sqlite3 shell
    const std::string sql = "CREATE TABLE price (n INTEGER);"
                            "CREATE TRIGGER no_price BEFORE INSERT ON price BEGIN SELECT RAISE(ABORT, '"
                            "\xE4\xBE\xA1\xE6\xA0\xBC\xE2\x82\xAC\xE3\x81\xAF\xF0\x9F\x98\x80"
                            "\xE4\xB8\x8D\xE5\x8F\xAF\xE3\x80\x9C\xE3\x81\xA7\xE3\x81\x99'); END;";
    const std::string cmd = "sqlite3 '" + fs932::ToNative(dir) + "p.sqlite' \"" + sql + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "db.udl", maintest::UdlBytes("DRIVER=SQLite3;Database=" + dir + "p.sqlite")));
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "run.sql", "#Connect UDL:" + dir + "db.udl;\r\nINSERT INTO price VALUES (1);\r\n"));
    const TRun run = programrun::Run(dir, ScriptArg(dir + "run.sql"));
    ASSERT_TRUE(run.Finished) << run.Errors;
    EXPECT_EQ(run.ExitCode, 1) << run.Errors;
    const std::string said = cp932::FromUtf8(run.Errors);
    EXPECT_NE(said.find("価格?は?不可～です"), std::string::npos) << run.Errors;
    EXPECT_NE(said.find("メッセージの文字のうち、シフトJISで表せない 3 文字を置き換えました（\"?\" に 2 文字、似た文字に 1 文字）："
                        "U+20AC、U+1F600、U+301C→～"),
              std::string::npos)
        << run.Errors;
}

// "@script" on the command line with a script saved in UTF-8: the error
// output says so once, with the file's name and how to convert it, and the
// script runs as read.
TEST(ProgramWithoutDisplay, AScriptInUtf8IsSaidWithHowToConvertIt) {
    const std::string dir = programrun::ProgramFolder("chars-utf8-script");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "db.udl", maintest::UdlBytes("DRIVER=SQLite3;Database=" + dir + "u.sqlite")));
    // "SELECT '社員' AS a;" in UTF-8, then the file saved from its result
    ASSERT_TRUE(fs932::WriteFileAtomic(dir + "run.sql", "#Connect UDL:" + dir + "db.udl;\nSELECT '\xE7\xA4\xBE\xE5\x93\xA1' AS a;\n#SaveToFile " + dir + "out.txt;\n#Exit;\n"));
    const TRun run = programrun::Run(dir, ScriptArg(dir + "run.sql"));
    ASSERT_TRUE(run.Finished) << run.Errors;
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string said = cp932::FromUtf8(run.Errors);
    const std::string notice = "■スクリプトファイル [ " + dir + "run.sql ] は UTF-8 で書かれています。";
    const size_t at = said.find(notice);
    EXPECT_NE(at, std::string::npos) << run.Errors;
    EXPECT_EQ(said.find(notice, at + 1), std::string::npos) << "once";
    EXPECT_NE(said.find("iconv -f UTF-8 -t CP932 '" + dir + "run.sql' > "), std::string::npos) << run.Errors;
    std::string out;
    ASSERT_TRUE(fs932::ReadFile(dir + "out.txt", out));
    EXPECT_NE(out.find("\xE7\xA4\xBE\xE5\x93\xA1"), std::string::npos);  // the bytes as they were read
}
