/*
 * Moves a connection string between two forms: one string of ';'-separated key=value pairs, and a
 * list with one pair per line. It also hands the string to the data-link editor, opens a
 * connection to get back the string the driver completes, and reads the string out of a UDL file.
 * The editor and login prompts are the two static pointers below, set from outside. When a pointer
 * is null, editing throws and connecting runs without a login callback. EditWithDataLink and
 * GetMoreDetail both turn the list into the string, pass it on, and read the result back.
 */
#include "U_ADOConnectStringsUtil.h"

#include "CP932.h"
#include "FileSystem.h"
#include "I_ConnectionStore.h"
#include "OdbcConnection.h"
#include "SysUtils.h"

ILoginPrompt* TConnectPrompts::LoginPrompt = nullptr;
IDataLinkPrompt* TConnectPrompts::DataLinkPrompt = nullptr;

namespace {
const char* const kNullList = "内部エラー：コネクション文字列格納用リストがNullです";
}

void TADOConnectStringsUtil::ListToString(const TStringList* List, std::string& S) {
    if (!List) throw EADOConnectStringsUtil(kNullList);
    // Each line break of the list's text becomes ';', so lines "A=1" and "B=2" give "A=1;B=2" plus
    // whatever Text() puts after the last line.
    S = sys::StringReplaceAll(List->Text(), "\r\n", ";");
}

void TADOConnectStringsUtil::StringToList(const std::string& S, TStringList* List) {
    if (!List) throw EADOConnectStringsUtil(kNullList);
    std::string t = S;
    bool quoted = false;
    // A ';' splits only outside double quotes: a="x;y";b=1 gives the lines a="x;y" and b=1. Split
    // points are first marked with \x06 and then all turned into line breaks at once.
    for (size_t i = 0; i < t.size(); ++i) {
        // a double-byte character is passed over whole; a lone lead byte keeps the ';' after it
        if (cp932::IsLeadByte(t[i]) && i + 1 < t.size() && cp932::IsTrailByte(t[i + 1])) {
            ++i;
            continue;
        }
        if (t[i] == '"') quoted = !quoted;
        else if (t[i] == ';' && !quoted) t[i] = '\x06';
    }
    List->SetText(sys::StringReplaceAll(t, "\x06", "\r\n"));
}

void TADOConnectStringsUtil::EditWithDataLink(void* ParentWindow, TStringList* List) {
    std::string s;
    ListToString(List, s);
    if (!TConnectPrompts::DataLinkPrompt)
        throw EADOConnectStringsUtil("内部エラー：接続文字列の編集ダイアログが組み込まれていません");
    s = TConnectPrompts::DataLinkPrompt->Edit(ParentWindow, s);
    StringToList(s, List);
}

void TADOConnectStringsUtil::GetMoreDetail(const TStringList* List, std::string& S) {
    ListToString(List, S);
    TStringList lines;
    StringToList(S, &lines);
    TOdbcConnection conn;
    conn.SetConnectionString(S);
    // The login prompt is asked for only when the string lacks a user ID or a password.
    conn.LoginPrompt = lines.Values("User ID").empty() || lines.Values("Password").empty();
    if (ILoginPrompt* prompt = TConnectPrompts::LoginPrompt)
        conn.OnLogin = [prompt](std::string& user, std::string& password) { return prompt->Execute(user, password); };
    try {
        conn.Open();
    } catch (const std::exception& e) {
        throw EADOConnectStringsUtil(std::string("詳細情報を取得するため、ADO接続を試みましたが失敗しました。\r\n[") + e.what() + "]");
    }
    // S is replaced only after Open succeeds; on failure the caller gets the wrapped driver
    // message.
    S = conn.CompletedConnectionString();
}

void TADOConnectStringsUtil::ReadUDLFile(const std::string& FileName, std::string& S) {
    S.clear();
    if (!fs932::FileExists(FileName)) return;
    std::string bytes;
    // a UDL file is a few hundred bytes: anything past 64 MB is none
    fs932::TWholeReadRules rules;
    rules.MaxSize = fs932::kSettingsFileLimit;
    const fs932::ReadResult read = fs932::ReadRegularFile(FileName, bytes, rules);
    if (read == fs932::ReadResult::Failed) throw EFOpenError(fs932::ReadFailureMessage(FileName, errno));
    // Failed carries the system error text; any other result that is not Ok gets only the file
    // name.
    if (read != fs932::ReadResult::Ok) throw EFOpenError("ファイル " + FileName + " を開けません");
    // the first two bytes (the byte-order mark) are skipped unexamined
    std::u16string text;
    // Reads UTF-16 little-endian units and stops at the first zero unit. A last odd byte is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (u == 0) break;
        text.push_back(u);
    }
    TStringList lines;
    bool lossy = false;
    lines.SetText(cp932::FromUtf16(text, &lossy));
    // Fewer than three lines means the file is corrupt. Only the third line (index 2) is taken as
    // the connection string.
    if (lines.Count() < 3) throw EADOConnectStringsUtil("UDLファイルが壊れています");
    // a substitute in the connection string would reach another database or file
    if (lossy) throw EADOConnectStringsUtil("UDLファイル " + FileName + " に、シフトJISで表せない文字が含まれています。");
    S = lines[2];
}
