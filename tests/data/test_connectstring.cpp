// Connection strings: what JoinOdbcString writes, SplitConnectString reads
// back as it was; double-byte characters are read whole; passwords are
// masked wherever a message shows a connection string.
#include <gtest/gtest.h>

#include "DataSet.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "OdbcConnectString.h"
#include "OdbcConnection.h"
#include "OdbcQuery.h"
#include "TestUtil.h"

using odbc::TKeyValues;

// Each table row: the pairs, the ODBC string they are written as, and (by the
// round trip) the pairs read back from it.
TEST(ConnectString, WhatIsJoinedSplitsBackAsItWas) {
    struct Case {
        TKeyValues kv;
        std::string joined;
    };
    const std::vector<Case> cases = {
        // a lone lead byte at the end of a value keeps the ';' after it
        {{{"DSN", "ab\x82"}, {"UID", "u"}}, "DSN=ab\x82;UID=u;"},
        {{{"X", "\x82"}, {"Y", "\x82="}}, "X=\x82;Y=\x82=;"},
        // control bytes and blanks at the ends are kept inside braces
        {{{"Database", "a\x01"}, {"UID", "\tu"}, {"PWD", " p "}}, "Database={a\x01};UID={\tu};PWD={ p };"},
        // a leading quote or brace, ';' and '}' characters
        {{{"A", "\"q\""}, {"B", "'s'"}, {"C", "{x}"}, {"D", "a;b"}}, "A={\"q\"};B={'s'};C={{x}}};D={a;b};"},
        // マ (83 7D) holds the byte of '}': it needs no braces, and inside them it stays single
        {{{"Database", "/tmp/データマート.db"}}, "Database=/tmp/データマート.db;"},
        {{{"PWD", "マ;}"}}, "PWD={マ;}}};"},
        {{{"PWD", "a;マ"}}, "PWD={a;マ};"},
        // the driver's name is always braced
        {{{"DRIVER", "SQLite3"}, {"DRIVER", "a}b"}, {"DRIVER", ""}}, "DRIVER={SQLite3};DRIVER={a}}b};DRIVER=;"},
        {{{"DRIVER", "x\x82"}}, "DRIVER=x\x82;"},
        {{{"K", std::string("n\0l", 3)}}, std::string("K=n\0l;", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testutil::Hex(c.joined));
        EXPECT_EQ(odbc::JoinOdbcString(c.kv), c.joined);
        EXPECT_EQ(odbc::SplitConnectString(c.joined), c.kv);
    }
}

// The one value that cannot be written: braces needed, and a lone lead byte
// last, which would take the closing brace as its second byte.
TEST(ConnectString, ABracedValueEndingInALoneLeadByteIsRefused) {
    for (const char* v : {"a;b\x82", " x\x82", "{\x82"}) {
        try {
            odbc::JoinOdbcString({{"DSN", "d"}, {"PWD", v}});
            ADD_FAILURE() << testutil::Hex(v);
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, "接続文字列の PWD の値が、2バイト文字の途中で終わっています。");
        }
    }
}

TEST(ConnectString, DoubleByteCharactersAreReadWhole) {
    const TKeyValues expected = {{"Database", "データマート"}, {"UID", "u"}};
    EXPECT_EQ(odbc::SplitConnectString("Database={データマート};UID=u"), expected);
    EXPECT_EQ(odbc::SplitConnectString("Database = データマート ; UID=u;"), expected);
    // the system's form quotes in '"'; a completed string reads back too
    odbc::TOdbcConnectParams p = odbc::ParseAdoConnectString("Provider=MSDASQL.1;DSN=d");
    p.PersistSecurityInfo = true;
    const std::string completed = odbc::CompletedAdoString("DSN=d;A={ x};B={'y'};C={マ;};PWD={p\"w};", p);
    EXPECT_EQ(completed, "Provider=MSDASQL.1;DSN=d;A=\" x\";B=\"'y'\";C=\"マ;\";PWD=\"p\"\"w\";");
    EXPECT_EQ(odbc::SplitConnectString(completed),
              (TKeyValues{{"Provider", "MSDASQL.1"}, {"DSN", "d"}, {"A", " x"}, {"B", "'y'"}, {"C", "マ;"}, {"PWD", "p\"w"}}));
}

TEST(ConnectString, PasswordsAreMaskedAndNothingElse) {
    struct Case {
        const char* s;
        const char* shown;
    } cases[] = {
        {"DRIVER={PostgreSQL Unicode};UID=zt;PWD=S3cret", "DRIVER={PostgreSQL Unicode};UID=zt;PWD=****"},
        {"Provider=MSDASQL.1;User ID=zt;Password=S3cret;Data Source=d", "Provider=MSDASQL.1;User ID=zt;Password=****;Data Source=d"},
        {"pwd=a;PASSWORD = b ; password=", "pwd=****;PASSWORD =****; password=****"},
        {"PWD={se;cr}}et};UID=u", "PWD=****;UID=u"},
        {"Password=\"se;\"\"cret\";UID=u", "Password=****;UID=u"},
        {"Password='se;cret'", "Password=****"},
        {"Extended Properties=\"DSN=a;PWD=inner\";User ID=u",
         "Extended Properties=\"DSN=a;PWD=****\";User ID=u"},
        {"X={DSN=a;Password={p;q}}}", "X={DSN=a;Password=****}"},
        // braces never closed, a lone lead byte last: nothing but the password changes
        {"X={PWD=c;Y=d\x82", "X={PWD=****;Y=d\x82"},
        {"PWD=表ソ;x=1", "PWD=****;x=1"},
        {"PWD", "PWD"},
        {"接続名", "接続名"},
        {"UDL:c:\\x.udl", "UDL:c:\\x.udl"},
        {"PWDX=1;APWD=2;Passwords=3", "PWDX=1;APWD=2;Passwords=3"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(odbc::MaskPasswords(c.s), c.shown) << c.s;
}

// The echo of a command line: the command word never hides a key, a quoted
// word keeps its closing quote, and a value the connection-string reader would
// take whole (beyond the quote that closes the word) is hidden whole.
TEST(ConnectString, EveryPasswordOfACommandLineIsMasked) {
    struct Case {
        const char* s;
        const char* shown;
    } cases[] = {
        {"#Connect PWD=sekret3", "#Connect PWD=****"},
        {"#Connect \"Password=sekret8;DRIVER=SQLite3;Database=a.db\"", "#Connect \"Password=****;DRIVER=SQLite3;Database=a.db\""},
        {"#Set C = Password=sekret7;DSN=x", "#Set C = Password=****;DSN=x"},
        {"#Desc \"x;PWD=sekret5\"", "#Desc \"x;PWD=****\""},
        // the connection-string reader takes "se""k' y" for the password
        {"#Desc 'x;pwd = se\"\"k' y", "#Desc 'x;pwd =****"},
        {"#Connect \"DSN=d;PWD=se\"\"kret\"\"\";UID=u", "#Connect \"DSN=d;PWD=****\";UID=u"},
        {"#Connect pAsSwOrD\t= {se;cr}}et};UID=u", "#Connect pAsSwOrD\t=****;UID=u"},
        {"#Connect PASSWORD='se;cret' next", "#Connect PASSWORD=**** next"},
        {"#Connect DSN=d,PWD=s", "#Connect DSN=d,PWD=****"},
        {"#Connect X={DSN=a;Password=inner}", "#Connect X={DSN=a;Password=****}"},
        {"#Connect PWD=表ソ;x=1", "#Connect PWD=****;x=1"},
        {"#Print APWD=1 PWDX=2 Passwords=3 _PWD=4 9PWD=5 PWD", "#Print APWD=1 PWDX=2 Passwords=3 _PWD=4 9PWD=5 PWD"},
        {"#Print 表PWD=1", "#Print 表PWD=****"},
        {"#Set v1=PWD=sekret1", "#Set v1=PWD=****"},
        {"#Print x:PWD=sekret2", "#Print x:PWD=****"},
        {"#Print \"a=Pwd = sekret4\"", "#Print \"a=Pwd =****\""},
        {"#Connect あPWD=sekret6", "#Connect あPWD=****"},
        {"#Connect 'PWD=''a;b'''", "#Connect 'PWD=****'"},
        {"#Connect \"x;PWD=\"\"a;\"\"\"\"b\"\";y=1\"", "#Connect \"x;PWD=****;y=1\""},
        // a password running on past a quote that does not end the word
        {"#Connect \"PWD=se\"cret next", "#Connect \"PWD=**** next"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(odbc::MaskPasswords(c.s), c.shown) << c.s;
}

// Every spelling of a password in a line: where the key stands (the start,
// after '=', ':', ',', ';', '(', a blank or a double-byte character), its case,
// blanks around '=', the value bare, quoted with ' or " (doubled quotes
// inside) or braced, and all of it inside a quoted word of either quote or a
// brace. The secret never shows; what stands before the key and after the
// value stays.
TEST(ConnectString, APasswordIsHiddenInEverySpelling) {
    const std::vector<std::string> before = {"", "#Connect ", "#Set v1=", "#Print x:", "#Print a,", "#Print a;",
                                             "#Print (", "#Connect あ", "#Print 表", "#Print \t", "#Print ="};
    const std::vector<std::string> keys = {"PWD", "pwd", "Pwd", "PASSWORD", "password", "PassWord"};
    const std::vector<std::string> equals = {"=", " =", "= ", " = ", "\t=\t"};
    const std::vector<std::string> values = {"s3CRET", "'s3;\"CR''ET'", "\"s3;'CR\"\"ET\"", "{s3;CR}}ET}", "秘密s3CRET"};
    // text inside a word quoted with q, each q doubled
    auto word = [](char q, const std::string& text) {
        const char close = q == '{' ? '}' : q;
        std::string out(1, q);
        for (char c : text) {
            out.push_back(c);
            if (c == close) out.push_back(close);
        }
        return out + close;
    };
    for (const std::string& b : before)
        for (const std::string& k : keys)
            for (const std::string& e : equals)
                for (const std::string& v : values) {
                    const std::string pair = k + e + v;
                    const std::vector<std::pair<std::string, std::string>> lines = {
                        {b + pair + ";DSN=d", ";DSN=d"},
                        {b + word('"', "DSN=d;" + pair + ";UID=u") + " next", ";UID=u\" next"},
                        {b + word('\'', pair + ";UID=u"), ";UID=u'"},
                        {b + word('{', pair + ";x=1"), ";x=1}"},
                    };
                    for (const auto& [line, after] : lines) {
                        const std::string shown = odbc::MaskPasswords(line);
                        EXPECT_EQ(shown.find("s3"), std::string::npos) << line << " -> " << shown;
                        EXPECT_EQ(shown.find("CR"), std::string::npos) << line << " -> " << shown;
                        EXPECT_EQ(shown.find("ET"), std::string::npos) << line << " -> " << shown;
                        EXPECT_EQ(shown.rfind(b, 0), 0u) << line << " -> " << shown;
                        EXPECT_EQ(shown.size() >= after.size() && shown.compare(shown.size() - after.size(), after.size(), after) == 0,
                                  true)
                            << line << " -> " << shown;
                    }
                }
}

// A database whose path holds マ (its second byte is the byte of '}') is
// reached through the real driver: the path is not cut at that byte.
TEST(ConnectString, APathWithTheByteOfABraceInACharacterReachesTheDriver) {
    const std::string file = testutil::TempFolder("connect-brace") + "データマート.sqlite";
    TOdbcConnection conn;
    conn.SetConnectionString("DRIVER=SQLite3;Database=" + file);
    conn.Open();
    TOdbcQuery q(&conn);
    q.SetParamCheck(false);
    q.SetSQL("create table t (n integer)");
    q.ExecSQL();
    conn.Close();
    EXPECT_TRUE(fs932::FileExists(file));
}
