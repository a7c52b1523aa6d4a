/*
 * Runs a script. TScriptManager splits the source text into statements with comments removed and
 * wraps each one in a TScriptItem. An item's Execute puts user variable values into a copy of its
 * text. By its first visible character it then goes to TSQLManager (the host's SQL event, with the
 * wait cursor shown), to the command manager, or to ImportScript. An import reads a regular file
 * and runs it through the host, which may call back into this code on the same thread; a shared
 * depth count stops nesting beyond a limit. Each item keeps its result, error and message text for
 * the manager's getters.
 */
#include "U_ScriptManager.h"

#include <algorithm>
#include <new>

#include "CP932Text.h"
#include "DataSet.h"
#include "FileSystem.h"
#include "Headless.h"
#include "SysUtils.h"
#include "U_CommandLineParser.h"
#include "U_CommandManager.h"
#include "T_FolderFile.h"
#include "U_SQL99.h"
#include "U_SQL99Splitter.h"
#include "U_UserEnvManager.h"

namespace {

// Imports now running, outermost first counted; runs are re-entrant on one thread.
int ImportDepth = 0;

constexpr const char* kOutOfMemory = kOutOfMemoryText;

// Counts an import only while its nested run lasts; the destructor takes the count back even when
// the run throws, so a failed import never pushes later imports toward the limit.
struct TImportDepthGuard {
    TImportDepthGuard() { ++ImportDepth; }
    ~TImportDepthGuard() { --ImportDepth; }
};

// Every occurrence of UpperPattern in S, compared in upper case, that begins
// on a character boundary, replaced by Value. Upper casing keeps the length.
void ReplaceIgnoreCase(std::string& S, const std::string& UpperS, const std::string& UpperPattern,
                       const std::string& Value) {
    std::string out;
    size_t copied = 0;  // S[0, copied) is in out
    for (size_t at = cp932::FindText(UpperS, UpperPattern); at != std::string::npos;
         at = cp932::FindText(UpperS, UpperPattern, copied)) {
        // Offsets found in UpperS are used in S, which holds only because upper casing keeps the
        // length; the search resumes at copied, so inserted values are never searched. Example: S
        // "a{!x}b", a match at 1, out gets "a" then Value, copied becomes 5, and "b" is appended
        // last.
        out.append(S, copied, at - copied);
        out += Value;
        copied = at + UpperPattern.size();
    }
    out.append(S, copied, std::string::npos);
    S = std::move(out);
}

}  // namespace

// Empty unless the bytes look like UTF-8; when the file starts with the three BOM bytes, the
// suggested command drops them with tail before converting.
std::string ScriptFileEncodingNotice(const std::string& FileName, std::string_view Bytes) {
    if (!cp932::LooksLikeUtf8(Bytes)) return std::string();
    const bool bom = Bytes.substr(0, 3) == "\xEF\xBB\xBF";
    const std::string quoted = "'" + FileName + "'";
    return "■スクリプトファイル [ " + FileName + " ] は UTF-8 で書かれています" + (bom ? "（BOM 付き）" : "") +
           "。シフトJIS（CP932）として読み込むため、日本語などは正しく読めません。CP932 に変換してください："
           " " + (bom ? "tail -c +4 " + quoted + " | iconv -f UTF-8 -t CP932" : "iconv -f UTF-8 -t CP932 " + quoted) +
           " > 変換後のファイル名";
}

// ---- TScriptItem

TScriptItem::TScriptItem(IScriptHost* Host, TScriptManager* Manager, std::string Text)
    : Host(Host), Manager(Manager) {
    Lines.Add(std::move(Text));
}

// Only the first character above 0x20 across all lines decides the kind, so blank lines and
// indentation are skipped; text of only spaces and control characters is empty.
uint8_t TScriptItem::GetKind() const {
    for (const std::string& line : Lines.Items)
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x21) continue;
            if (c == Host->GetCommandPrefix()) return sikCommand;
            if (c == Host->GetImportScriptFileNamePrefix()) return sikScriptImport;
            return sikSQL;
        }
    return sikEmpty;
}

// Names are matched as {!NAME} in upper case against an upper-cased copy, so {!name} and {!Name}
// both match. The copy is made again for each variable because an earlier replacement changes the
// text. Target is rewritten only when something was replaced.
void TScriptItem::ReplaceUserVariables(TStringList& Target) const {
    TUserEnvManager& env = Host->GetUserEnvManager();
    if (env.Count() == 0) return;
    std::string text = Target.Text();
    bool changed = false;
    TEnvItem item;
    for (int i = 0; i < env.Count(); ++i) {
        env.GetItem(i, item);
        std::string pattern = "{!" + sys::UpperCase(item.Name) + "}";
        std::string upper = sys::UpperCase(text);
        if (cp932::FindText(upper, pattern) == std::string::npos) continue;
        ReplaceIgnoreCase(text, upper, pattern, item.Value);
        changed = true;
    }
    if (changed) Target.SetText(text);
}

std::unique_ptr<TDataSet> TScriptItem::Execute() {
    ErrorText.clear();
    ResultText.clear();
    MessageLines.Clear();
    // The values go into a copy, so Lines keeps its placeholders and a later Execute takes the
    // variables' values at that time.
    TStringList work(Lines);
    ReplaceUserVariables(work);
    try {
        // GetKind reads Lines, not work, so a value put in by a variable cannot change the item's
        // kind.
        switch (GetKind()) {
            case sikSQL:
                // Only an SQL item returns a dataset; commands, imports and empty items give
                // nullptr.
                return TSQLManager(Host, work).Execute(ResultText);
            case sikCommand:
                TCommandManager(Host).ExecuteLine(work, MessageLines);
                break;
            case sikScriptImport:
                ImportScript(work);
                break;
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
        // The bare "std::bad_alloc" tells a user nothing; what held the memory
        // is released by now.
        ErrorText = kOutOfMemory;
        throw EScriptManager(ErrorText);
    } catch (const std::exception& e) {
        // The message stays for GetErrorText, and the exception passes on unchanged.
        ErrorText = e.what();
        throw;
    }
    return nullptr;
}

void TScriptItem::ImportScript(const TStringList& Work) {
    // Trimming first makes the import prefix the first character, which substr(1) then drops.
    std::string line = sys::Trim(Work.Text()).substr(1);
    TScriptFileImportCommandLineParser parser(line, Host->GetActiveScriptFolder());
    TStringList args;
    std::string s;
    // Index 0 is the file name word, so inside the imported script {%0} is the file name as
    // written.
    for (int i = 0; i < parser.GetArgCount(); ++i) {
        parser.GetArg(i, s);
        args.Add(s);
    }
    std::string name;
    parser.GetFileName(name);
    // Only a regular file is read: a folder, a FIFO or a device such as
    // /dev/zero would block or never end.
    std::string bytes;
    TStringList script;
    try {
        switch (fs932::ReadRegularFile(name, bytes)) {
            case fs932::ReadResult::Ok: break;
            case fs932::ReadResult::Missing: throw EScriptManager("ファイルが見つかりません:[ " + name + " ]");
            case fs932::ReadResult::NotRegular:
                throw EScriptManager("通常のファイルではないため読み込めません:[ " + name + " ]");
            case fs932::ReadResult::Failed: throw EScriptManager("ファイルを読み込めません:[ " + name + " ]");
        }
        // The depth is checked after the read, so a missing file is reported as missing even past
        // the limit; the count is of imports now running, not of all imports so far.
        if (ImportDepth >= TScriptManager::MaxImportDepth)
            throw EScriptManager("スクリプトのインポートが" + std::to_string(TScriptManager::MaxImportDepth) +
                                 "段を超えました。インポートが循環していないか確認してください:[ " + name + " ]");
        script.SetText(bytes);  // CR LF, LF or CR
        // told once, before the file runs; the text runs as it was read
        const std::string notice = ScriptFileEncodingNotice(name, bytes);
        if (!notice.empty()) {
            Host->GetResultConsole().AddLine(notice);
            if (headless::NoDisplay()) headless::ErrorLine(notice);
        }
    } catch (const std::bad_alloc&) {
        // The buffers are released before the message is built, so building it has memory to use.
        bytes = std::string();
        script.Clear();
        throw EScriptManager(std::string(kOutOfMemory) + ":[ " + name + " ]");
    }
    bytes = std::string();  // the lines hold the text now
    // The guard starts only here, around the nested run, so a failed read never changes the count.
    TImportDepthGuard depth;
    Host->ExecuteScriptWithParams(script, args);
}

// ---- TSQLManager

std::unique_ptr<TDataSet> TSQLManager::Execute(std::string& Msg) {
    // The saved cursor comes back when Execute leaves, whether ExecuteSQL returns or throws, so
    // the wait cursor set inside never stays.
    struct CursorGuard {
        IScriptHost* Host;
        int Saved;
        ~CursorGuard() { Host->SetScreenCursor(Saved); }
    } guard{Host, Host->GetScreenCursor()};
    Msg.clear();
    return ExecuteSQL(Msg);
}

std::unique_ptr<TDataSet> TSQLManager::ExecuteSQL(std::string& Msg) {
    Host->SetScreenCursor(crSQLWait);
    std::unique_ptr<TDataSet> dataSet;
    try {
        if (!Host->OnExecuteSQL) throw ESQLManager("ユーザ実装エラー：SQL発行が実装されていません");
        const std::string sql = Lines.Text();
        // The kind is worked out from the whole statement text and handed to the execution event.
        const TSQLKind kind = TSQL99Parser::GetSQLKind(sql);
        Host->OnExecuteSQL(Host, sql, kind, dataSet, Msg);
    } catch (const std::bad_alloc&) {
        dataSet.reset();
        throw ESQLManager(kOutOfMemory);
    } catch (const std::exception& e) {
        dataSet.reset();
        // With an error handler assigned, its text replaces the exception's message; the handler
        // gets this manager as Sender, while the execution event gets the host. A partly filled
        // dataset is dropped first in every case.
        if (Host->OnSQLError) {
            std::string text;
            Host->OnSQLError(this, e, text);
            throw ESQLManager(text);
        }
        throw ESQLManager(e.what());
    }
    return dataSet;
}

// ---- TScriptFileImportCommandLineParser

TScriptFileImportCommandLineParser::TScriptFileImportCommandLineParser(std::string_view L, std::string F)
    : Line(L), Folder(std::move(F)), Parser(std::make_unique<TCommandLineParser>(L)) {
    // A line without a first word names no file, so it is refused here, before any argument or
    // file name is asked for.
    if (Parser->Words.Empty() || Parser->Words[0].empty())
        throw EScriptFileImportCommandLineParser("ファイル名がありません");
}

TScriptFileImportCommandLineParser::~TScriptFileImportCommandLineParser() = default;

int TScriptFileImportCommandLineParser::GetArgCount() const { return Parser->Words.Count(); }

void TScriptFileImportCommandLineParser::GetArg(int Index, std::string& S) const {
    if (Index < 0 || Index >= GetArgCount())
        throw EScriptFileImportCommandLineParser("範囲外の引数インデックスです");
    S = Parser->Words[Index];
}

void TScriptFileImportCommandLineParser::GetFileName(std::string& S) const {
    std::string name = Parser->Words[0];
    // Words[0] is non-empty (the constructor checks it), so name[0] is valid. A bare "a.sql"
    // becomes "./a.sql" and is resolved against the folder, while "../x.sql" or "sub/x.sql" pass
    // as written.
    if (cp932::FindLastCharOf(name, "\\/") == std::string::npos && name[0] != '.') name = "./" + name;
    // A page without a folder looks in the current folder.
    S = TFolderFile::ResolveRelativePath(Folder.empty() ? TFolderFile::GetCurrentFolder() : Folder, name, '/');
}

// ---- TScriptManager

TScriptManager::TScriptManager(IScriptHost* Host, const TStringList& Src, char Delimiter,
                               TSQL99Splitter::TSplitMode Mode)
    : Host(Host) {
    // Comments are removed and the text is split in one scan; Lines keeps the
    // comment-free text. The source lines are not copied first: their text is
    // the splitter's own.
    auto splitter = TSQL99Splitter::CreateWithoutComments(Src.Text(), Delimiter, Mode);
    // Lines takes the splitter's comment-free text, not Src, so it shows exactly what the items
    // were cut from.
    Lines.SetText(splitter->Text);
    Items.reserve(static_cast<size_t>(splitter->Count()));
    std::string statement;
    for (int i = 0; i < splitter->Count(); ++i) {
        splitter->GetStatement(i, statement);
        // Items keep the splitter's order, so an item index is the statement index.
        Items.push_back(std::make_unique<TScriptItem>(Host, this, statement));
    }
}

TScriptManager::~TScriptManager() {
    while (!Items.empty()) Items.pop_back();
}

// GetItem, Execute and ItemForText each check the index and throw EScriptManager with their own
// message, so a bad index never reaches the vector.
TScriptItem& TScriptManager::GetItem(int Index) {
    if (Index < 0 || Index >= Count()) throw EScriptManager("内部エラー：範囲外のアイテム要求です");
    return *Items[static_cast<size_t>(Index)];
}

std::unique_ptr<TDataSet> TScriptManager::Execute(int Index) {
    if (Index < 0 || Index >= Count()) throw EScriptManager("内部エラー：範囲外のSQLを実行しようとしました");
    return Items[static_cast<size_t>(Index)]->Execute();
}

TScriptItem& TScriptManager::ItemForText(int Index) {
    if (Index < 0 || Index >= Count())
        throw EScriptManager("内部エラー：スクリプトインデックス範囲外のエラー文字列を取得しようとしました");
    return *Items[static_cast<size_t>(Index)];
}

// These give what the item's last Execute left, since Execute clears them when it starts; before
// any run they are empty.
void TScriptManager::GetResultText(int Index, std::string& S) { S = ItemForText(Index).ResultText; }
void TScriptManager::GetErrorText(int Index, std::string& S) { S = ItemForText(Index).ErrorText; }
TStringList& TScriptManager::GetMessageLines(int Index) { return ItemForText(Index).MessageLines; }
