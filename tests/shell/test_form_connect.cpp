// The saved-connections store and dialog, its prompts, and connecting by a
// saved name through the ADO driver to SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "CP932Qt.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "Headless.h"
#include "KZNEditor.h"
#include "KZNMessageDlg.h"
#include "KZNTreeView.h"
#include "QtTestApp.h"
#include "SysUtils.h"
#include "TestUtil.h"
#include "U_ADOConnectStringsUtil.h"
#include "U_ADODriver.h"
#include "U_Dialog_ConnectString.h"
#include "U_Dialog_Login.h"
#include "U_Form_Connect.h"

namespace {

// Reports Path as the client's current folder, which every form and driver here is given through
// SetClientProp or its constructor; the UDL import checks that the file chooser opens in exactly
// this folder.
class Folder : public TDriverInterfaceProp {
public:
    void GetCurrentFolder(std::string& f) override { f = Path; }
    std::string Path;
};

// Answers the connection-string dialog with a fixed text ("" keeps what it was given).
class FixedDataLink : public IDataLinkPrompt {
public:
    std::string Answer;
    // Counts every Edit call, including those whose answer is then thrown away; the new-connection
    // case expects 3 after three create actions, the last one cancelled, so each create asks
    // exactly once.
    int Calls = 0;
    // The window handle is ignored. With Answer empty the input comes straight back, so for a new
    // connection, whose input is empty, the result is empty as well, which the form treats as a
    // cancel.
    std::string Edit(void*, const std::string& s) override {
        ++Calls;
        return Answer.empty() ? s : Answer;
    }
};

// A cell without an item reads as "(none)" instead of dereferencing null, so a half-filled row
// still shows up in a comparison, e.g. "Database=(none)".
std::string Cell(QTableWidget* g, int r, int c) {
    auto* item = g->item(r, c);
    return item ? cp932::FromQString(item->text()) : std::string("(none)");
}

// The visible rows of the key/value grid, "key=value" each.
std::vector<std::string> GridRows(QTableWidget* g) {
    // Only rows the user can see are collected; hidden rows are skipped, so the result matches
    // what is on screen.
    std::vector<std::string> rows;
    for (int r = 0; r < g->rowCount(); ++r)
        if (!g->isRowHidden(r)) rows.push_back(Cell(g, r, 0) + "=" + Cell(g, r, 1));
    return rows;
}

// Each entry is "[x]" or "[ ]" followed by the item text, in list order, e.g. "[x]B C" for a
// checked folder named "B C".
std::vector<std::string> CheckList(QListWidget* l) {
    std::vector<std::string> items;
    for (int i = 0; i < l->count(); ++i)
        items.push_back((l->item(i)->checkState() == Qt::Checked ? "[x]" : "[ ]") +
                        cp932::FromQString(l->item(i)->text()));
    return items;
}

// The path is single-quoted for the shell so names with spaces stay one argument; -f makes a path
// that is already gone a success, so Clean's exit status is 0 on a fresh run.
std::string Rm(const std::string& path) { return "rm -rf '" + fs932::ToNative(path) + "'"; }

// Every case starts with no store file and no ObjectTree folder; message boxes land in Messages
// instead of opening, and the connection-string prompt is replaced by DataLink. Both prompt
// pointers are put back by the destructor.
struct ConnectFormTest : ::testing::Test, testutil::WithApp {
    Folder Prop;
    FixedDataLink DataLink;
    std::vector<std::string> Messages;
    std::string File = TForm_Connect::DefaultFileName();
    testutil::THookScope hooks;

    ConnectFormTest() {
        // Cleaning before as well as after means leftovers from an earlier aborted run cannot
        // change what a form loads here.
        Clean();
        Prop.Path = testutil::TempFolder("connect-client");
        // Messages are collected in order, so cases can assert both the exact text and how many
        // times the user was told.
        hooks.Set(SetMessageDlgPresenter, [this](const std::string& t, TMsgDlgType) { Messages.push_back(t); });
        // Keep records the current pointers before they are replaced; the replacement must come
        // after it, or Restore would put back DataLink instead of the original prompt.
        hooks.Keep(TConnectPrompts::DataLinkPrompt);
        hooks.Keep(TConnectPrompts::LoginPrompt);
        TConnectPrompts::DataLinkPrompt = &DataLink;
    }
    ~ConnectFormTest() override {
        hooks.Restore();
        Clean();
    }
    void Clean() {
        // The "*" sits outside the quotes so the shell expands it, removing the store and its kept
        // copies such as File + ".bad" and File + ".bad2".
        EXPECT_EQ(std::system((Rm(File) + "*; " + Rm(fs932::ProgramFolder() + "ObjectTree")).c_str()), 0);
    }
    // A store with the given nodes: "name|k=v;k=v|trees", saved.
    void Write(std::initializer_list<const char*> nodes, const std::string& selected = "") {
        // The form is a temporary used only to build the tree and write it; its destruction ends
        // the setup, so later forms read just the file.
        TForm_Connect f(nullptr, &Prop);
        for (const char* spec : nodes) {
            std::string s = spec;
            // For "SQLite|DRIVER={SQLite3};Database=a.db|\"a\",\"b\"", a is 6 and b is 37: name
            // "SQLite", connection "DRIVER={SQLite3};Database=a.db", trees "\"a\",\"b\"". Without
            // a second bar b is npos, the length wraps and substr takes the rest, and no trees are
            // set.
            size_t a = s.find('|'), b = s.find('|', a + 1);
            TTreeNodeEx* n = f.ConnectTree->Add(nullptr, s.substr(0, a));
            TADOConnectStringsUtil::StringToList(s.substr(a + 1, b - a - 1), n->GetStringList());
            if (b != std::string::npos) n->GetStringList02()->SetText(s.substr(b + 1));
        }
        // An empty name selects nothing, so the saved store remembers no current connection.
        if (!selected.empty()) f.SelectNode(selected);
        f.SaveToFile();
    }
};

}  // namespace

TEST_F(ConnectFormTest, WithoutAFileTheStoreIsEmpty) {
    // Clean has removed the file, so the form starts from nothing and, as the last check shows,
    // reports nothing.
    TForm_Connect f(nullptr, &Prop);
    EXPECT_EQ(f.GetCount(), 0);
    EXPECT_EQ(f.NewConnectionName(), "新規接続");
    EXPECT_EQ(cp932::FromQString(f.windowTitle()), fs932::ProgramBaseName() + " - ADO接続情報");
    EXPECT_EQ(f.FileName(), fs932::ProgramFolder() + fs932::ProgramBaseName() + ".Connection");
    // The name starts as "x" so the check proves GetSelectedName clears it when nothing is
    // selected, rather than leaving it alone.
    std::string name = "x";
    f.GetSelectedName(name);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ConnectFormTest, NewConnectionNames) {
    // By these cases the next name is the base followed by one more than the largest all-digit
    // suffix found. The bare base counts as 0, other suffixes are ignored, and the bare base is
    // returned while no node takes it: {"新規接続x"} gives the base itself, {"新規接続5","新規接続"} gives 6.
    // A trailing space still takes the base.
    struct Case {
        std::vector<std::string> names;
        std::string next;
    } cases[] = {
        {{"新規接続"}, "新規接続1"},
        {{"新規接続", "新規接続5"}, "新規接続6"},
        {{"新規接続5", "新規接続"}, "新規接続6"},
        {{"新規接続x"}, "新規接続"},
        {{"新規接続", "新規接続abc", "新規接続2"}, "新規接続3"},
        {{"接続", "新規接続 "}, "新規接続1"},
    };
    for (const auto& c : cases) {
        TForm_Connect f(nullptr, &Prop);
        TTreeNodeEx* parent = nullptr;
        // Each name is added under the previous one, so later cases build a chain several levels
        // deep and the name search must walk all of it.
        for (const auto& n : c.names) parent = f.ConnectTree->Add(parent, n);  // nested nodes count too
        EXPECT_EQ(f.NewConnectionName(), c.next) << c.names.back();
    }
}

// Each create asks the prompt for a string; a non-empty answer adds a root node, selects it, opens
// its name for editing and shows the split string in the grid.
TEST_F(ConnectFormTest, ANewConnectionIsEditedAndKeptOnlyWithLines) {
    TForm_Connect f(nullptr, &Prop);
    // The trailing ";" yields no empty fourth row; the grid below holds exactly three keys.
    DataLink.Answer = "Provider=MSDASQL.1;DRIVER={SQLite3};Database=a.db;";
    f.Action_CreateRootNodeExecute();
    f.Action_CreateRootNodeExecute();
    ASSERT_EQ(f.GetCount(), 2);
    // The first create took the bare base name, so the second becomes "新規接続1" by the numbering
    // rule above.
    EXPECT_EQ(f.ConnectTree->Root(1)->Text(), "新規接続1");
    EXPECT_EQ(f.Selected(), f.ConnectTree->Root(1));
    EXPECT_TRUE(f.ConnectTree->IsEditing());
    EXPECT_EQ(GridRows(f.StringGrid1),
              (std::vector<std::string>{"Provider=MSDASQL.1", "DRIVER={SQLite3}", "Database=a.db"}));

    DataLink.Answer.clear();  // cancelled: the empty string comes back
    f.Action_CreateRootNodeExecute();
    // The prompt returned an empty string, so no node is kept and the count stays at 2.
    EXPECT_EQ(f.GetCount(), 2);
    EXPECT_EQ(DataLink.Calls, 3);
}

TEST_F(ConnectFormTest, SavedAndReadBackByName) {
    // " 本番 " and "本番" differ only in spaces, so both match a trimmed lookup, and the later one is
    // the one that wins.
    Write({"SQLite|DRIVER={SQLite3};Database=a.db|\"a\",\"b\"", " 本番 |DSN=prod|", "本番|DSN=last|"}, "SQLite");
    TForm_Connect f(nullptr, &Prop);
    EXPECT_EQ(f.GetCount(), 3);
    std::string s;
    f.GetSelectedName(s);
    EXPECT_EQ(s, "SQLite");
    // Lookup ignores case, and each stored line comes back followed by ";": two lines give
    // "DRIVER={SQLite3};Database=a.db;".
    f.GetConnectString("sqlite", s);
    EXPECT_EQ(s, "DRIVER={SQLite3};Database=a.db;");
    f.GetConnectString("  本番", s);  // trimmed, ignoring case, the last match wins
    EXPECT_EQ(s, "DSN=last;");
    f.GetConnectString("none", s);
    EXPECT_EQ(s, "");
    f.GetObjectTreeNames("SQLITE", s);
    // The trees text comes back with "\r\n" after it, just as the connection string gets ";" after
    // each line.
    EXPECT_EQ(s, "\"a\",\"b\"\r\n");
    EXPECT_EQ(f.FindNode("none"), nullptr);
    // FindNode agrees with GetConnectString: of the two matches it returns the later root, index
    // 2.
    EXPECT_EQ(f.FindNode("本番"), f.ConnectTree->Root(2));

    // the selection is what the file remembers
    f.SelectNode(std::string("本番"));
    // A second form reads only the file, so its selected name shows what the save wrote.
    f.SaveToFile();
    TForm_Connect g(nullptr, &Prop);
    g.GetSelectedName(s);
    EXPECT_EQ(s, "本番");
}

TEST_F(ConnectFormTest, DuplicateNamesGetMarked) {
    // Setting EditRole stands for the user finishing an edit, which is the point where names are
    // checked against every other node, trimmed and ignoring case.
    TForm_Connect f(nullptr, &Prop);
    f.ConnectTree->Add(nullptr, "Test");
    f.ConnectTree->Add(nullptr, "test[Duplicate]");
    TTreeNodeEx* n = f.ConnectTree->Add(nullptr, "other");
    n->setData(0, Qt::EditRole, QStringLiteral(" TEST "));  // the user's edit
    // " TEST " matches "Test", so "[Duplicate]" is appended to the text as typed, spaces included.
    EXPECT_EQ(n->Text(), " TEST [Duplicate]");
    n->setData(0, Qt::EditRole, QStringLiteral("test"));
    // "test" matches "Test"; "test[Duplicate]" then matches the existing node of that name, so the
    // mark is added again until the name is unique.
    EXPECT_EQ(n->Text(), "test[Duplicate][Duplicate]");
    n->setData(0, Qt::EditRole, QStringLiteral("own"));
    n->setData(0, Qt::EditRole, QStringLiteral("own"));  // its own name does not count
    EXPECT_EQ(n->Text(), "own");
}

TEST_F(ConnectFormTest, ObjectTreeChoicesOfAConnection) {
    // Folders under ObjectTree are the choices the check list offers; the node's own saved names
    // are merged in.
    for (const char* d : {"ObjectTree/Tables", "ObjectTree/B C", "ObjectTree/Views"})
        ASSERT_TRUE(fs932::ForceDirectories(fs932::ProgramFolder() + d));
    Write({"db|DSN=x|\"gone\",\"b c\"", "empty||\"Views\""}, "db");
    TForm_Connect f(nullptr, &Prop);
    // The saved "b c" matches the folder "B C" ignoring case and takes the folder's spelling.
    // "gone" has no folder but stays checked after the folder names. The unchecked folders
    // "Tables" and "Views" follow in name order.
    EXPECT_EQ(CheckList(f.ObjectTreeCheckListBox),
              (std::vector<std::string>{"[x]B C", "[ ]Tables", "[ ]Views", "[x]gone"}));
    // Item 1 is "Tables"; the save writes the checked items in list order, quoted, comma-joined
    // and ending in "\r\n".
    f.ObjectTreeCheckListBox->item(1)->setCheckState(Qt::Checked);
    f.SaveToFile();
    std::string s;
    f.GetObjectTreeNames("db", s);
    EXPECT_EQ(s, "\"B C\",\"Tables\",\"gone\"\r\n");

    // moving to a connection without a connection string shows its own choice, not the last one's
    f.SelectNode(std::string("empty"));
    // Switching nodes reloads the list from the new node's own trees, and its grid is empty
    // because "empty" has no connection string.
    EXPECT_EQ(CheckList(f.ObjectTreeCheckListBox),
              (std::vector<std::string>{"[ ]B C", "[ ]Tables", "[x]Views"}));
    EXPECT_TRUE(GridRows(f.StringGrid1).empty());
    // Leaving "empty" must not store db's checks into it; the lookup below proves it still holds
    // only "Views".
    f.SelectNode(std::string("db"));
    f.GetObjectTreeNames("empty", s);
    EXPECT_EQ(s, "\"Views\"\r\n");
}

TEST_F(ConnectFormTest, TheScriptOfAConnectionIsKept) {
    Write({"a|DSN=a|", "b|DSN=b|"}, "a");
    {
        TForm_Connect f(nullptr, &Prop);
        // The editor holds the script of the selected node "a"; switching to "b" stores the lines
        // into a's list and loads b's empty script.
        f.KZNEditor1->Lines().SetText("SET 日付 = 1\r\n\r\nSELECT 2\r\n");
        f.SelectNode(std::string("b"));
        EXPECT_EQ(f.KZNEditor1->Lines().Count(), 0);
        f.SaveToFile();
    }
    TForm_Connect g(nullptr, &Prop);
    // The CRLF text is split into lines with the blank middle line kept; loading it back into the
    // editor restores the trailing CRLF.
    EXPECT_EQ(g.FindNode("a")->GetStringList01()->Items, (std::vector<std::string>{"SET 日付 = 1", "", "SELECT 2"}));
    g.SelectNode(std::string("a"));
    EXPECT_EQ(g.KZNEditor1->Lines().GetText(), "SET 日付 = 1\r\n\r\nSELECT 2\r\n");
}

TEST_F(ConnectFormTest, ActionsFollowTheSelection) {
    Write({"a|DSN=a|", "b|DSN=b|", "c|DSN=c|"});
    TForm_Connect f(nullptr, &Prop);
    // One digit per action, in the listed order. With nothing selected "01000100101" means only
    // CreateRootNode, UDLOpen, Save and Cancel are on. On the first node PlaceUp is off, and on
    // the last node PlaceDown is off.
    auto state = [&] {
        std::string s;
        for (QAction* a : {f.Action_Connect, f.Action_CreateRootNode, f.Action_GetMoreDetail, f.Action_PlaceUp,
                           f.Action_PlaceDown, f.Action_UDLOpen, f.Action_WEdit, f.Action_TextChange, f.Action_Save,
                           f.Action_Delete, f.Action_Cancel})
            s += a->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(state(), "01000100101");
    f.SelectNode(std::string("a"));
    EXPECT_EQ(state(), "11101111111");
    f.SelectNode(std::string("b"));
    EXPECT_EQ(state(), "11111111111");
    // "b" moves from index 1 to 2 and stays selected, so it becomes last and PlaceDown turns off.
    f.Action_PlaceDownExecute();
    EXPECT_EQ(state(), "11110111111");
    EXPECT_EQ(f.ConnectTree->Root(2)->Text(), "b");
    f.Action_PlaceUpExecute();
    f.Action_PlaceUpExecute();
    EXPECT_EQ(f.ConnectTree->Root(0)->Text(), "b");
    EXPECT_EQ(state(), "11101111111");
    // Delete removes the selected node, which is still "b".
    f.Action_DeleteExecute();
    EXPECT_EQ(f.GetCount(), 2);
    EXPECT_EQ(f.FindNode("b"), nullptr);
}

TEST_F(ConnectFormTest, EditingShowsTheNewLines) {
    Write({"a|DSN=a|"}, "a");
    TForm_Connect f(nullptr, &Prop);
    DataLink.Answer = "Provider=MSDASQL.1;Data Source=b;User ID=u;";
    // The edit prompt is given the node's current string; its answer replaces the node's lines at
    // once, so both the grid and GetConnectString show them without a save.
    f.Action_WEditExecute();
    EXPECT_EQ(GridRows(f.StringGrid1),
              (std::vector<std::string>{"Provider=MSDASQL.1", "Data Source=b", "User ID=u"}));
    std::string s;
    f.GetConnectString("a", s);
    EXPECT_EQ(s, "Provider=MSDASQL.1;Data Source=b;User ID=u;");
}

TEST_F(ConnectFormTest, UdlImportAsksAgainForAMissingFile) {
    // A node named like the UDL file already exists, so the imported one has to be marked as a
    // duplicate.
    Write({"conn.udl|DSN=a|"});
    std::string udl = Prop.Path + "conn.udl";
    // The quoted value holds a ";", which must survive as one key, as the expected lines below
    // show.
    ASSERT_TRUE(fs932::WriteFileAtomic(udl, dbtest::UdlBytes("Provider=MSDASQL.1;Data Source=\"x;y\";User ID=u")));

    TForm_Connect f(nullptr, &Prop);
    std::vector<std::string> asked;
    f.OnChooseFile = [&](const std::string& title, const std::string& folder, std::string& name) {
        // The folder is recorded as "client" when it equals Prop.Path, proving both requests open
        // in the client's current folder.
        asked.push_back(title + "|" + (folder == Prop.Path ? "client" : folder));
        // The first answer names a file that is not there, which makes the form ask again with a
        // different title; the second answer is the real file.
        name = asked.size() == 1 ? Prop.Path + "missing.udl" : udl;
        return true;
    };
    f.Action_UDLOpenExecute();
    EXPECT_EQ(asked, (std::vector<std::string>{"UDLファイルを読み込みます|client",
                                                "ファイルが見つかりません。UDLファイルを指定してください|client"}));
    // The imported node is named after the file, gets the duplicate mark, is appended and
    // selected.
    ASSERT_EQ(f.GetCount(), 2);
    TTreeNodeEx* n = f.ConnectTree->Root(1);
    EXPECT_EQ(n->Text(), "conn.udl[Duplicate]");
    EXPECT_EQ(f.Selected(), n);
    EXPECT_EQ(n->GetStringList()->Items,
              (std::vector<std::string>{"Provider=MSDASQL.1", "Data Source=\"x;y\"", "User ID=u"}));

    // Declining the chooser adds nothing.
    f.OnChooseFile = [](const std::string&, const std::string&, std::string&) { return false; };
    f.Action_UDLOpenExecute();
    EXPECT_EQ(f.GetCount(), 2);
}

TEST_F(ConnectFormTest, ADamagedFileIsKeptAsideAndReportedOnce) {
    // Two well-formed records in the store's format, the first marked as the selected one.
    std::string good = "A\x07" "Focused=False\x07Selected=True\x07StringList=DSN=a\x06\r\n"
                       "B\x07StringList=DSN=b\x06\r\n";
    // Bytes the reader rejects come after the two good records, so only A and B can be loaded.
    std::string damaged = good + "\xA0\xA0" "C\x06\r\n";
    ASSERT_TRUE(fs932::WriteFileAtomic(File, damaged));
    {
        TForm_Connect f(nullptr, &Prop);
        EXPECT_EQ(f.GetCount(), 2);
        std::string s;
        f.GetConnectString("b", s);
        EXPECT_EQ(s, "DSN=b;");
    }
    // Reading happened once, inside the block, and was reported once; the message names both the
    // store and the copy kept aside.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "ファイルのロードに失敗しました。[" + File + "]\r\n読み込めた接続情報で続けます。\r\n"
                           "元のファイルは [" + File + ".bad] に残しました。");
    std::string kept;
    ASSERT_TRUE(fs932::ReadFile(File + ".bad", kept));
    // The kept copy holds the damaged bytes unchanged, not the part that could be read.
    EXPECT_EQ(kept, damaged);

    // the store now loads what could be read, and nobody is told again
    TForm_Connect g(nullptr, &Prop);
    EXPECT_EQ(g.GetCount(), 2);
    std::string name;
    g.GetSelectedName(name);
    EXPECT_EQ(name, "A");
    EXPECT_EQ(Messages.size(), 1u);

    // a second damage keeps the first damaged file too
    ASSERT_TRUE(fs932::WriteFileAtomic(File, "X\x07Selected=yes\x06"));
    // File + ".bad" already holds other bytes, so this damage goes to File + ".bad2" and the first
    // copy is left alone; one more message is given.
    TForm_Connect h(nullptr, &Prop);
    EXPECT_EQ(h.GetCount(), 1);
    EXPECT_EQ(Messages.size(), 2u);
    ASSERT_TRUE(fs932::ReadFile(File + ".bad", kept));
    EXPECT_EQ(kept, damaged);
    ASSERT_TRUE(fs932::ReadFile(File + ".bad2", kept));
    EXPECT_EQ(kept, "X\x07Selected=yes\x06");
}

TEST_F(ConnectFormTest, ConnectionsAfterANulAreKeptAndThePrivateModeStays) {
    // Builds one record with a single DSN line; the records are joined with no other text between
    // them.
    auto rec = [](const char* name, const char* dsn) {
        return std::string(name) + "\x07StringList=DSN=" + dsn + "\x06\r\n";
    };
    // std::string(1, '\0') puts a real NUL between A and B, which concatenating a C string literal
    // could not do.
    const std::string damaged = rec("A", "a") + std::string(1, '\0') + rec("B", "b") + rec("C", "c");
    ASSERT_TRUE(fs932::WriteFileAtomic(File, damaged));
    ASSERT_EQ(chmod(fs932::ToNative(File).c_str(), 0600), 0);
    // Gives the permission bits only, or 0 when stat fails, so a missing file fails the 0600 check
    // instead of passing by chance.
    auto mode = [](const std::string& f) {
        struct stat st;
        return stat(fs932::ToNative(f).c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    {
        TForm_Connect f(nullptr, &Prop);
        // Reading stops at the NUL, so only A is loaded even though B and C follow it.
        EXPECT_EQ(f.GetCount(), 1);
        f.SaveToFile();  // as the driver does after a connect
    }
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("[" + File + ".bad]"), std::string::npos) << Messages[0];
    std::string kept;
    ASSERT_TRUE(fs932::ReadFile(File + ".bad", kept));
    EXPECT_EQ(kept, damaged);
    // The copy kept aside has the same private mode as the store it came from.
    EXPECT_EQ(mode(File + ".bad"), 0600u);
    EXPECT_EQ(mode(File), 0600u);
    std::string now;
    ASSERT_TRUE(fs932::ReadFile(File, now));
    // The store written after the load no longer has the NUL.
    EXPECT_EQ(now.find('\0'), std::string::npos);

    // a store made from nothing is private too
    Clean();
    // The store file is first removed by Clean, so this save creates a new file, which also gets
    // mode 0600.
    Write({"n|DSN=n;PWD=secret|"});
    EXPECT_EQ(mode(File), 0600u);
}

// A file cut inside a connection (a copy stopped half way, a full disk) is
// damage: at a save, the connections this store read are written, never taken
// for ones another copy deleted; at start-up those before the cut are kept.
// Either way the cut file is kept aside.
TEST_F(ConnectFormTest, AFileCutInsideAConnectionIsDamage) {
    Write({"A|DSN=a|", "B|DSN=b;PWD=secret|", "C|DSN=c|"});
    std::string whole;
    ASSERT_TRUE(fs932::ReadFile(File, whole));
    // The cut ends right after the "DSN=" of B's record: find gives the index of "D", and the 4
    // extra bytes stop just before "b", so B is left half written.
    const std::string cut = whole.substr(0, whole.find("DSN=b") + 4);
    auto names = [](TForm_Connect& f) {
        std::vector<std::string> n;
        f.ConnectTree->ForEachNode([&](TTreeNodeEx* node) { n.push_back(node->Text()); });
        return n;
    };
    {
        // This form read the whole file with A, B and C before the cut; its save must write those
        // three, not take B and C as deleted by another copy.
        TForm_Connect mine(nullptr, &Prop);
        ASSERT_TRUE(fs932::WriteFileAtomic(File, cut));
        mine.SaveToFile();
    }
    std::string kept;
    ASSERT_TRUE(fs932::ReadFile(File + ".bad", kept));
    EXPECT_EQ(kept, cut);
    {
        // A save never reports, so a form loading the rewritten store finds all three connections
        // and there are no messages.
        TForm_Connect again(nullptr, &Prop);
        EXPECT_EQ(names(again), (std::vector<std::string>{"A", "B", "C"}));
        std::string s;
        again.GetConnectString("B", s);
        EXPECT_EQ(s, "DSN=b;PWD=secret;");
    }
    EXPECT_TRUE(Messages.empty());

    ASSERT_TRUE(fs932::DeleteFile(File + ".bad"));
    // With no earlier copy kept, a start-up read of the cut file keeps only A, reports once, and
    // sets the cut file aside.
    ASSERT_TRUE(fs932::WriteFileAtomic(File, cut));
    TForm_Connect f(nullptr, &Prop);
    EXPECT_EQ(names(f), std::vector<std::string>{"A"});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("元のファイルは [" + File + ".bad] に残しました。"), std::string::npos) << Messages[0];
    ASSERT_TRUE(fs932::ReadFile(File + ".bad", kept));
    EXPECT_EQ(kept, cut);
}

TEST_F(ConnectFormTest, TheSameDamageKeptBeforeIsNotToldAgain) {
    // the same damage kept by an earlier run is not told again
    const std::string damaged = std::string("A\x06\0B\x06", 6);
    // File + ".bad" already holds these exact bytes, so keeping them again would add nothing, and
    // no File + ".bad2" appears.
    ASSERT_TRUE(fs932::WriteFileAtomic(File + ".bad", damaged));
    ASSERT_TRUE(fs932::WriteFileAtomic(File, damaged));
    {
        TForm_Connect f(nullptr, &Prop);
        EXPECT_EQ(f.GetCount(), 1);
    }
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(fs932::FileExists(File + ".bad2"));
    std::string now;
    ASSERT_TRUE(fs932::ReadFile(File, now));
    EXPECT_EQ(now.find('\0'), std::string::npos);
    // The rewritten store starts with record A in the store's own format.
    EXPECT_EQ(now.substr(0, 2), "A\x07");
}

TEST_F(ConnectFormTest, AnExplicitSaveThatCannotWriteTellsTheUser) {
    // A folder with the store's name makes every write fail, without depending on file
    // permissions.
    ASSERT_TRUE(fs932::CreateDir(File));  // a folder where the file should be
    TForm_Connect f(nullptr, &Prop);
    f.ConnectTree->Add(nullptr, "a");
    // SaveToFile fails silently; Save returns false and reports; the Save action reports again,
    // once for each explicit save.
    EXPECT_NO_THROW(f.SaveToFile());  // the driver's save skips an unwritable file
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(Messages, std::vector<std::string>{"ファイルの保存に失敗しました。[" + File + "]"});
    f.Action_Save->trigger();
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(ConnectFormTest, KeysAndButtonsCloseTheDialog) {
    // "b" is selected so Enter and the double click have a current node to act on.
    Write({"a|DSN=a|", "b|DSN=b|"}, "b");
    struct Case {
        const char* how;
        int result;
    } cases[] = {{"escape", QDialog::Rejected}, {"enter", QDialog::Accepted}, {"cancel", QDialog::Rejected},
                 {"connect", QDialog::Accepted}, {"double click", QDialog::Accepted}};
    for (const auto& c : cases) {
        TForm_Connect f(nullptr, &Prop);
        std::string how = c.how;
        testutil::AnswerModal<TForm_Connect>([how](TForm_Connect* d) {
            // In every case the dialog opens on its first page with the second tab hidden.
            EXPECT_EQ(d->PageControl1->currentIndex(), 0);
            EXPECT_FALSE(d->PageControl1->isTabVisible(1));
            if (how == "escape" || how == "enter") {
                QKeyEvent k(QEvent::KeyPress, how == "escape" ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
                // The cast gives the conditional operator one pointer type, since the form and its
                // tree are different classes. Escape goes to the form and rejects; Return goes to
                // the tree and accepts.
                QApplication::sendEvent(how == "escape" ? static_cast<QWidget*>(d) : d->ConnectTree, &k);
            } else if (how == "cancel") {
                d->Button_Cancel->click();
            } else if (how == "connect") {
                d->Button_Connect->click();
            } else {
                // Emitting the signal directly stands for a double click on the selected node.
                emit d->ConnectTree->itemDoubleClicked(d->Selected(), 0);
            }
        });
        // AnswerModal runs its callback once exec has shown the dialog; exec's result is the
        // outcome checked for each case.
        EXPECT_EQ(f.exec(), c.result) << c.how;
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ConnectFormTest, ScreenshotOfTheDialog) {
    // Folders that the screenshot's trees name, so both connections show real choices.
    for (const char* d : {"ObjectTree/Tables", "ObjectTree/Views"})
        ASSERT_TRUE(fs932::ForceDirectories(fs932::ProgramFolder() + d));
    Write({"開発用 SQLite|Provider=MSDASQL.1;DRIVER={SQLite3};Database=C:\\data\\開発.db|\"Tables\"",
           "本番サーバ (PostgreSQL)|Provider=MSDASQL.1;DRIVER={PostgreSQL Unicode};SERVER=db01;PORT=5432;"
           "DATABASE=sales;User ID=operator;Password=secret|\"Tables\",\"Views\""},
          "本番サーバ (PostgreSQL)");
    TForm_Connect f(nullptr, &Prop);
    f.resize(720, 420);
    f.show();
    QApplication::processEvents();
    const char* tmp = std::getenv("ZINTAVOR_TEST_TMP");
    // The picture goes beside the test temp folder when its environment variable is set, otherwise
    // under /tmp.
    std::string dir = (tmp ? std::string(tmp) + "/.." : std::string("/tmp")) + "/screenshots";
    QDir().mkpath(QString::fromStdString(dir));
    QString png = QString::fromStdString(dir + "/connect_dialog.png");
    ASSERT_TRUE(f.grab().save(png));
    // The selected PostgreSQL node has seven keys, from Provider to Password, so the grid shows
    // seven rows.
    EXPECT_EQ(GridRows(f.StringGrid1).size(), 7u);
    f.hide();
}

// --- the two prompts ---------------------------------------------------------------

TEST(LoginDialog, AsksForUserAndPassword) {
    // Execute opens the dialog filled with the user it is given; OK copies both fields back, and
    // the password field hides its text.
    testutil::App();
    TDialog_Login dialog;
    testutil::AnswerModal<TDialog_Login>([](TDialog_Login* d) {
        EXPECT_EQ(d->Edit_UserName->text(), QStringLiteral("scott"));
        EXPECT_EQ(d->Edit_Password->echoMode(), QLineEdit::Password);
        d->Edit_Password->setText(QString::fromUtf8(u8"秘密"));
        d->Button_OK->click();
    });
    std::string user = "scott", password;
    EXPECT_TRUE(dialog.Execute(user, password));
    EXPECT_EQ(user, "scott");
    EXPECT_EQ(password, "秘密");

    TDialog_Login again;
    testutil::AnswerModal<TDialog_Login>([](TDialog_Login* d) {
        d->Edit_UserName->setText(QStringLiteral("other"));
        d->Button_Cancel->click();
    });
    EXPECT_FALSE(again.Execute(user, password));
    // The name was edited to "other" but Cancel leaves the caller's strings alone.
    EXPECT_EQ(user, "scott");  // cancelled: unchanged
}

// A user name or password with a character CP932 cannot keep exactly would
// be tried with "?" or a look-alike in its place, as another one: the dialog
// says which characters and stays until what is typed comes through.
TEST(LoginDialog, ANameOrPasswordCP932CannotKeepExactlyIsNotTried) {
    // The first case has a character with no CP932 form; the second has one CP932 would replace
    // with a look-alike, which the message names.
    testutil::App();
    const struct {
        QString User, Password;
        std::string Told;
    } cases[] = {
        {QStringLiteral("scott"), QString::fromUtf16(u"p€ss"), "パスワードに、シフトJISで表せない文字（U+20AC）が含まれています。"},
        {QString::fromUtf16(u"sc\u2212ott"), QStringLiteral("x"),
         "ユーザー名に、シフトJISで表せない文字（U+2212→－）が含まれています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Told);
        std::vector<std::string> told;
        testutil::THookScope hooks;
        hooks.Set(SetMessageDlgPresenter, [&](const std::string& t, TMsgDlgType) { told.push_back(t); });
        TDialog_Login dialog;
        // The inner answer is armed before OK is clicked, so it answers the dialog shown again
        // once OK is refused.
        testutil::AnswerModal<TDialog_Login>([&c](TDialog_Login* d) {
            d->Edit_UserName->setText(c.User);
            d->Edit_Password->setText(c.Password);
            // asked again: what comes through is taken
            testutil::AnswerModal<TDialog_Login>([](TDialog_Login* again) {
                again->Edit_UserName->setText(QStringLiteral("scott"));
                again->Edit_Password->setText(QString::fromUtf16(u"秘密～"));
                again->Button_OK->click();
            });
            d->Button_OK->click();
        });
        std::string user = "u", password = "p";
        EXPECT_TRUE(dialog.Execute(user, password));
        // Exactly one message is shown per case, and only the second entry, which CP932 keeps
        // exactly, reaches the caller.
        EXPECT_EQ(told, std::vector<std::string>{c.Told});
        EXPECT_EQ(user, "scott");
        EXPECT_EQ(password, "秘密～");
    }
}

// A key or value with a character CP932 cannot keep exactly, typed into the
// connection string or its grid, would name another file or server: it is
// not taken, the user is told, and the string stays as it was.
TEST(ConnectStringDialog, TextCP932CannotKeepExactlyIsNotTaken) {
    // Each way starts from the same valid string; after the bad text the dialog must keep that
    // string and put it back into the edit line.
    testutil::App();
    std::vector<std::string> told;
    testutil::THookScope hooks;
    hooks.Set(SetMessageDlgPresenter, [&](const std::string& t, TMsgDlgType) { told.push_back(t); });
    TDialog_ConnectString dialog;
    const std::string before = "DRIVER={SQLite3};Database=開発.db;";
    const struct {
        const char* Name;
        std::function<void()> Type;
        std::string Told;
    } ways[] = {
        {"the string",
         [&] {
             dialog.Edit_ConnectString->setText(QString::fromUtf16(u"DRIVER={SQLite3};Database=caf\u00E9.db;"));
             // setText clears the edit's modified flag, so it is set again as typing would leave
             // it before the signal that ends an edit.
             dialog.Edit_ConnectString->setModified(true);
             emit dialog.Edit_ConnectString->editingFinished();
         },
         "接続文字列に、シフトJISで表せない文字（U+00E9）が含まれています。"},
        {"a value in the grid",
         [&] { dialog.Grid_Values->item(1, 1)->setText(QString::fromUtf16(u"10\u301C.db")); },
         "接続文字列の値に、シフトJISで表せない文字（U+301C→～）が含まれています。"},
    };
    // Row 1 is the Database key of the starting string; its value is replaced in the grid.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.Name);
        dialog.SetConnectionString(before);
        told.clear();
        w.Type();
        // Queued handlers run here, so the message and the restored text are visible before the
        // checks.
        QApplication::processEvents();
        EXPECT_EQ(told, std::vector<std::string>{w.Told});
        EXPECT_EQ(dialog.GetConnectionString(), before);
        EXPECT_EQ(cp932::FromQString(dialog.Edit_ConnectString->text()), before);
    }
}

TEST(ConnectStringDialog, ListsTheDriverManagersDriversAndEditsKeys) {
    testutil::App();
    TDialog_ConnectString dialog;
    std::vector<std::string> drivers;
    // The combo lists the drivers that the driver manager reports, so both drivers must be
    // installed where this runs.
    for (int i = 0; i < dialog.Combo_Driver->count(); ++i)
        drivers.push_back(cp932::FromQString(dialog.Combo_Driver->itemText(i)));
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "PostgreSQL Unicode"), drivers.end());

    // The quoted value holds a ";", yet it stays one row: three keys in all.
    dialog.SetConnectionString("Provider=MSDASQL.1;Extended Properties=\"a;b\";Data Source=old;");
    EXPECT_EQ(dialog.Grid_Values->rowCount(), 3);
    EXPECT_EQ(dialog.GetConnectionString(), "Provider=MSDASQL.1;Extended Properties=\"a;b\";Data Source=old;");
    // Choosing a driver drops "Data Source" and appends DRIVER={SQLite3}; SetValue matches keys
    // ignoring case and keeps the first spelling, so "database" ends as y.db.
    dialog.ChooseDriver("SQLite3");
    dialog.SetValue("database", "x.db");
    dialog.SetValue("Database", "y.db");
    EXPECT_EQ(dialog.GetConnectionString(), "Provider=MSDASQL.1;Extended Properties=\"a;b\";DRIVER={SQLite3};database=y.db;");
    // Choosing a data source drops DRIVER and appends "Data Source=dsn1" at the end.
    dialog.ChooseDataSource("dsn1");
    EXPECT_EQ(dialog.GetConnectionString(), "Provider=MSDASQL.1;Extended Properties=\"a;b\";database=y.db;Data Source=dsn1;");
    EXPECT_EQ(cp932::FromQString(dialog.Edit_ConnectString->text()), dialog.GetConnectionString());
}

TEST(ConnectStringDialog, ReturnsTheEditOrWhatItWasGiven) {
    testutil::App();
    IDataLinkPrompt& prompt = TDialog_ConnectString::Prompt();
    testutil::AnswerModal<TDialog_ConnectString>([](TDialog_ConnectString* d) {
        // Index 0 is not taken as a driver, so the found driver must come later.
        int i = d->Combo_Driver->findText(QStringLiteral("SQLite3"));
        ASSERT_GT(i, 0);
        d->Combo_Driver->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
        // emitted by hand as a pick would.
        emit d->Combo_Driver->activated(i);
        d->SetValue("Database", "開発.db");
        d->Button_OK->click();
    });
    EXPECT_EQ(prompt.Edit(nullptr, "Provider=MSDASQL.1;"), "Provider=MSDASQL.1;DRIVER={SQLite3};Database=開発.db;");

    testutil::AnswerModal<TDialog_ConnectString>([](TDialog_ConnectString* d) {
        d->SetValue("DRIVER", "{other}");
        d->Button_Cancel->click();
    });
    // After Cancel, Edit returns the string it was given even though DRIVER was changed in the
    // dialog.
    EXPECT_EQ(prompt.Edit(nullptr, "DSN=x;"), "DSN=x;");
}

// --- connecting by a saved name --------------------------------------------------

namespace {

// A local parameter type, kept apart from the one the first-connection suite uses.
enum class Db { SQLite, PostgreSQL };

// The form fixture plus a driver whose by-name connects read the store; PostgreSQL cases are
// skipped when no server is available.
struct ConnectByNameTest : ConnectFormTest, ::testing::WithParamInterface<Db> {
    TADODriver Driver;
    std::string ConnStr;
    void SetUp() override {
        if (GetParam() == Db::PostgreSQL) {
            DBTEST_REQUIRE_PG();
            ConnStr = dbtest::PgConn();
        } else {
            ConnStr = dbtest::SqliteConn("byname");
        }
        Driver.SetClientProp(Prop);
        TForm_Connect::PlugInto(Driver);
        // An empty Answer makes the prompt hand back whatever it is given.
        DataLink.Answer.clear();
        TConnectPrompts::DataLinkPrompt = &DataLink;
    }
    std::string Query(const std::string& sql) {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        Driver.Execute(nullptr, sql, TSQLKind::Query, ds, msg);
        // Keeps the text before the first " (", e.g. "結果:1件"; without one, npos keeps the whole
        // message.
        return msg.substr(0, msg.find(" ("));
    }
    std::string Description() {
        std::string s;
        Driver.GetDescription(s);
        return s;
    }
};

// Names each instantiation after its database for the test listing.
std::string DbName(const ::testing::TestParamInfo<Db>& i) { return i.param == Db::SQLite ? "SQLite" : "PostgreSQL"; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Both, ConnectByNameTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), DbName);

TEST_P(ConnectByNameTest, ConnectsByASavedNameAndRemembersIt) {
    {
        TForm_Connect f(nullptr, &Prop);
        TTreeNodeEx* other = f.ConnectTree->Add(nullptr, "別の接続");
        other->GetStringList()->Add("DSN=none");
        TTreeNodeEx* n = f.ConnectTree->Add(nullptr, "試験用");
        TADOConnectStringsUtil::StringToList(ConnStr, n->GetStringList());
        n->GetStringList02()->SetText("\"Tables\"");
        // The selection goes to the other node first, so the later check proves that connecting is
        // what moved it.
        f.SelectNode(other);
        f.SaveToFile();
    }
    // Before any connect the description is empty.
    EXPECT_EQ(Description(), "");
    // The spaces around the name are trimmed before lookup; the description then shows the name
    // between " [ " and " ] ".
    ASSERT_TRUE(Driver.Connect(" 試験用 "));
    EXPECT_TRUE(Driver.IsConnected());
    EXPECT_EQ(Query("select 1"), "結果:1件");
    EXPECT_EQ(Description(), " [ 試験用 ] ");
    std::string trees;
    Driver.GetObjectTreeNames(trees);
    EXPECT_EQ(trees, "\"Tables\"\r\n");

    // the store now names it as the current connection
    TForm_Connect f(nullptr, &Prop);
    std::string name;
    f.GetSelectedName(name);
    EXPECT_EQ(name, "試験用");
    // Reconnect uses the connection just made and works again.
    ASSERT_TRUE(Driver.Reconnect());
    EXPECT_EQ(Query("select 2"), "結果:1件");

    // An unknown name throws and leaves the driver disconnected.
    EXPECT_THROW(Driver.Connect("ない接続"), Exception);
    EXPECT_FALSE(Driver.IsConnected());
}

TEST_P(ConnectByNameTest, ConnectsThroughTheDialog) {
    {
        TForm_Connect f(nullptr, &Prop);
        TTreeNodeEx* n = f.ConnectTree->Add(nullptr, "選択する接続");
        TADOConnectStringsUtil::StringToList(ConnStr, n->GetStringList());
        f.ConnectTree->Add(nullptr, "もう一つ")->GetStringList()->Add("DSN=none");
        f.SaveToFile();
    }
    // The user picks the node and clicks Connect; ConnectWithDialog then connects with it and
    // shows its name.
    testutil::AnswerModal<TForm_Connect>([](TForm_Connect* d) {
        d->SelectNode(d->FindNode("選択する接続"));
        d->Button_Connect->click();
    });
    ASSERT_TRUE(Driver.ConnectWithDialog());
    EXPECT_EQ(Description(), " [ 選択する接続 ] ");
    EXPECT_EQ(Query("select 1"), "結果:1件");

    // Cancel makes ConnectWithDialog return false, and no message is shown for it.
    testutil::AnswerModal<TForm_Connect>([](TForm_Connect* d) { d->Button_Cancel->click(); });
    EXPECT_FALSE(Driver.ConnectWithDialog());
    EXPECT_TRUE(Messages.empty());
}

TEST_P(ConnectByNameTest, MoreDetailComesFromTheDriver) {
    // "x" is a placeholder; the next form replaces the lines with the real connection string and
    // saves again.
    Write({"db|x|"}, "db");
    {
        TForm_Connect f(nullptr, &Prop);
        TADOConnectStringsUtil::StringToList(ConnStr, f.FindNode("db")->GetStringList());
        f.SaveToFile();
    }
    TForm_Connect f(nullptr, &Prop);
    // The row count before the trial connection, which the added detail must not lower.
    size_t before = f.Selected()->GetStringList()->Items.size();
    // without both a user and a password the trial connection asks for them
    bool asked = false;
    testutil::AnswerModal<TDialog_Login>([&](TDialog_Login* d) {
        asked = true;
        d->Button_OK->click();
    });
    f.Action_GetMoreDetailExecute();
    EXPECT_TRUE(asked);
    std::vector<std::string> rows = GridRows(f.StringGrid1);
    EXPECT_GE(rows.size(), before);
    // The grid ends up equal to the node's stored lines.
    EXPECT_EQ(rows, f.Selected()->GetStringList()->Items);
}

TEST(ConnectByNamePg, TheLoginPromptAsksBeforeConnecting) {
    DBTEST_REQUIRE_PG();
    testutil::App();
    // the system's form of the string: User ID and Password switch the prompt on
    std::string conn = sys::StringReplaceAll(sys::StringReplaceAll(dbtest::PgConn(), "UID=", "User ID="), "PWD=", "Password=");
    TADODriver driver;
    Folder prop;
    driver.SetClientProp(prop);
    testutil::THookScope hooks;
    hooks.Keep(TConnectPrompts::LoginPrompt);
    TConnectPrompts::LoginPrompt = &TDialog_Login::Prompt();
    std::string asked;
    testutil::AnswerModal<TDialog_Login>([&](TDialog_Login* d) {
        asked = cp932::FromQString(d->Edit_UserName->text());
        d->Button_OK->click();
    });
    EXPECT_TRUE(driver.ConnectByConnectionString(conn, "pg"));
    hooks.Restore();
    EXPECT_EQ(asked, "zintavor");
    EXPECT_TRUE(driver.IsConnected());
}

// A failed connect asks for the user and the password once more. Cancelled,
// the error still says why the driver refused; without a display nobody is
// asked at all, before or after the first try.
TEST(ConnectLogin, ACancelledRetryKeepsTheDriversMessage) {
    // Each case fails to open the database, cancels every login dialog shown, and checks the error
    // text, how many dialogs appeared and what was written to the error output.
    testutil::App();
    const std::string dir = testutil::TempFolder("login-retry");
    ASSERT_FALSE(dir.empty());
    struct Case {
        const char* Name;
        bool NoDisplay;
        std::string Connection;
        int Shown;                       // login dialogs shown (each cancelled)
        std::vector<std::string> Lines;  // on the error output
    };
    // The database sits in a folder that was never made, so the SQLite connect always fails.
    const std::string missing = "DRIVER=SQLite3;Database=" + dir + "missing/db.sqlite";
    const std::string declined = "ログイン（ユーザー名とパスワードの入力）：画面がないため、キャンセルしました。";
    const std::vector<Case> cases = {
        {"window", false, missing, 1, {}},
        {"nodisplay", true, missing, 0, {declined}},
        // "User ID" and "Password" ask before the first try, but not without a display
        {"nodisplay-user", true, missing + ";User ID=u;Password=p", 0, {declined}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> lines;
        testutil::THookScope hooks;
        hooks.Set(headless::SetErrorLineWriter, [&](const std::string& t) { lines.push_back(t); });
        hooks.Set(headless::SetNoDisplay, c.NoDisplay);
        hooks.Keep(TConnectPrompts::LoginPrompt);
        int shown = 0;
        QTimer answer;
        answer.setInterval(5);
        // The connect runs a modal loop, so only a timer firing inside that loop can answer the
        // dialog; every 5 ms it cancels any login dialog it finds and counts it.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* d = dynamic_cast<TDialog_Login*>(QApplication::activeModalWidget())) {
                ++shown;
                d->Button_Cancel->click();
            }
        });
        answer.start();
        TADODriver driver;
        Folder prop;
        driver.SetClientProp(prop);
        TConnectPrompts::LoginPrompt = &TDialog_Login::Prompt();
        std::string error;
        try {
            driver.ConnectByConnectionString(c.Connection, "x");
        } catch (const std::exception& e) {
            error = e.what();
        }
        hooks.Restore();
        // Called after each case, once its hooks are restored, so the next case does not start
        // from what this one left in the headless state.
        headless::ResetFailures();
        EXPECT_NE(error.find("[SQLite]connect failed"), std::string::npos) << error;
        EXPECT_NE(error.find("ログインがキャンセルされました。"), std::string::npos) << error;
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(lines, c.Lines);
        EXPECT_FALSE(driver.IsConnected());
    }
}

// Another store (another copy of the program) saved after this one read the
// file: what this store added, changed or deleted is written as it has it,
// every other connection as the file holds it, and the current connection is
// this store's choice only when it chose one.
TEST_F(ConnectFormTest, ASaveKeepsTheConnectionsAnotherCopySavedMeanwhile) {
    // C is selected, so the store starts with C as the current connection.
    Write({"A|DSN=a|", "B|DSN=b|", "C|DSN=c|", "E|DSN=e|"}, "C");
    TForm_Connect mine(nullptr, &Prop);
    {
        TForm_Connect other(nullptr, &Prop);
        TTreeNodeEx* d = other.ConnectTree->Add(nullptr, "D");
        TADOConnectStringsUtil::StringToList("DSN=d", d->GetStringList());
        TADOConnectStringsUtil::StringToList("DSN=b2", other.FindNode("B")->GetStringList());
        other.ConnectTree->Delete(other.FindNode("C"));
        other.SelectNode(std::string("B"));
        other.SaveToFile();
    }
    // While the other copy saved meanwhile, this store changes A and deletes E, starting from the
    // file as it read it.
    TADOConnectStringsUtil::StringToList("DSN=a2", mine.FindNode("A")->GetStringList());
    mine.ConnectTree->Delete(mine.FindNode("E"));
    mine.SaveToFile();
    // this store shows what it saved
    std::vector<std::string> names;
    mine.ConnectTree->ForEachNode([&](TTreeNodeEx* n) { names.push_back(n->Text()); });
    // This store ends with A as it changed it, B as the other copy changed it, D as the other copy
    // added it; C is gone because the other copy deleted it, E because this store did.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D"}));

    TForm_Connect g(nullptr, &Prop);
    names.clear();
    g.ConnectTree->ForEachNode([&](TTreeNodeEx* n) { names.push_back(n->Text()); });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D"}));
    std::string s;
    for (const auto& [name, dsn] : std::vector<std::pair<std::string, std::string>>{
             {"A", "DSN=a2;"}, {"B", "DSN=b2;"}, {"D", "DSN=d;"}}) {
        g.GetConnectString(name, s);
        EXPECT_EQ(s, dsn) << name;
    }
    g.GetSelectedName(s);
    // The current connection is B because this store chose none and B was the file's choice.
    EXPECT_EQ(s, "B");  // this store did not choose
    // a choice made here wins over the file's
    g.SelectNode(std::string("D"));
    // h saves its choice of A first; g saves last with its own choice, D, which is what the file
    // keeps.
    TForm_Connect h(nullptr, &Prop);
    h.SelectNode(std::string("A"));
    h.SaveToFile();
    g.SaveToFile();
    TForm_Connect last(nullptr, &Prop);
    last.GetSelectedName(s);
    EXPECT_EQ(s, "D");
}

// A FIFO in the file's place is never opened for reading (that would wait for
// ever) nor written; the user is told once.
TEST_F(ConnectFormTest, AFifoInPlaceOfTheFileIsToldOnceAndNeverWritten) {
    // The FIFO takes the store's path; a later open for reading would block with no writer.
    ASSERT_EQ(mkfifo(fs932::ToNative(File).c_str(), 0644), 0);
    {
        TForm_Connect f(nullptr, &Prop);
        // No connection is loaded, and the save does not throw.
        EXPECT_EQ(f.GetCount(), 0);
        f.ConnectTree->Add(nullptr, "a");
        EXPECT_NO_THROW(f.SaveToFile());
        // A second form reads the same path; it adds no message, so the FIFO is reported exactly
        // once in all.
        TForm_Connect again(nullptr, &Prop);
    }
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("ファイル " + File + " を開けません"), std::string::npos) << Messages[0];
    struct stat st;
    ASSERT_EQ(lstat(fs932::ToNative(File).c_str(), &st), 0);
    // lstat shows the path is still a FIFO, and no copy was set aside.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(fs932::FileExists(File + ".bad"));
}
