/*
 * Wraps a TMemIniFile held in FIniFile. SetActive creates it from the design-time or run-time name
 * and drops it on close. Every read and write goes through Ini(), which raises while nothing is
 * open. Only UpdateFile reaches the disk, after an optional question answered by the component's
 * OnConfirm or by the shared hook.
 */
#include "KZNMemIniFile.h"

#include <utility>

#include "StringList.h"

#include <vector>

#include "T_KZNUtil.h"

const char* const TKZNMemIniFile::UpdateConfirmText = "更新してよろしいですか";

namespace {
// A function-local static, so one hook exists from first use on and is shared by every component.
TKZNMemIniFile::TConfirmFunc& ConfirmHook() {
    static TKZNMemIniFile::TConfirmFunc hook;
    return hook;
}
}  // namespace

TKZNMemIniFile::TConfirmFunc TKZNMemIniFile::SetConfirmHook(TConfirmFunc Hook) {
    // std::exchange stores the new hook and hands back the old one, so a caller can put it back
    // later.
    return std::exchange(ConfirmHook(), std::move(Hook));
}

void TKZNMemIniFile::SetDesignTimeFileName(std::string Name) {
    // Closing first makes the next Open read the file under the new name instead of keeping the
    // one loaded under the old name.
    SetActive(false);
    FDesignTimeFileName = std::move(Name);
}

void TKZNMemIniFile::SetRunTimeFileName(std::string Name) {
    SetActive(false);
    FRunTimeFileName = std::move(Name);
}

void TKZNMemIniFile::SetActive(bool Value) {
    // Setting the current state again does nothing, so opening an open component keeps its
    // unwritten changes.
    if (Value == Active()) return;
    if (Value) FIniFile = std::make_unique<TMemIniFile>(FDesigning ? FDesignTimeFileName : FRunTimeFileName);
    else FIniFile.reset();
}

void TKZNMemIniFile::OpenText(std::string_view Text) {
    // This skips the Active check and replaces any file already open, so that file's unwritten
    // changes are dropped.
    FIniFile = std::make_unique<TMemIniFile>(FRunTimeFileName, Text);
}

TMemIniFile& TKZNMemIniFile::Ini() const {
    if (!FIniFile) throw EKZNMemIniFile("内部エラー：INIファイルが開かれていません");
    return *FIniFile;
}

std::string TKZNMemIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const {
    return Ini().ReadString(Section, Ident, Default);
}
int32_t TKZNMemIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const {
    return Ini().ReadInteger(Section, Ident, Default);
}
bool TKZNMemIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
    return Ini().ReadBool(Section, Ident, Default);
}
void TKZNMemIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
    Ini().WriteString(Section, Ident, Value);
}
void TKZNMemIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value) {
    Ini().WriteInteger(Section, Ident, Value);
}
void TKZNMemIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
    Ini().WriteBool(Section, Ident, Value);
}
void TKZNMemIniFile::EraseSection(std::string_view Section) { Ini().EraseSection(Section); }
void TKZNMemIniFile::EraseAllSections() {
    TStringList names;
    // The section names are collected first, then each section is erased by name.
    Ini().ReadSections(names);
    for (const std::string& name : names.Items) Ini().EraseSection(name);
}

bool TKZNMemIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
    return Ini().ValueExists(Section, Ident);
}

void TKZNMemIniFile::DeleteKey(std::string_view Section, std::string_view Ident) { Ini().DeleteKey(Section, Ident); }

char TKZNMemIniFile::ReadChar(std::string_view Section, std::string_view Ident, char Default) const {
    // The default goes in as a one-byte string, so a missing key comes back as Default through the
    // one-byte case below.
    std::string v = Ini().ReadString(Section, Ident, std::string(1, Default));
    if (v.empty()) return ' ';
    if (v.size() == 1) return v[0];
    // WriteChar of a double quote stores three of them: read it back as written
    if (v == "\"\"\"") return '"';
    std::vector<std::string> parts(3);
    std::string rest;
    TKZNUtil::SplitByChar(v, '"', parts, rest);
    // Example: the stored text "x" between quotes splits into "", "x" and gives 'x'; a value such
    // as "ab" with no quote puts all of it in parts[0], leaves parts[1] empty and gives a blank.
    return parts[1].empty() ? ' ' : parts[1][0];
}

void TKZNMemIniFile::WriteChar(std::string_view Section, std::string_view Ident, char C) {
    Ini().WriteString(Section, Ident, std::string{'"', C, '"'});
}

void TKZNMemIniFile::UpdateFile() {
    // The file is fetched before the question, so a closed component raises before the user is
    // asked anything.
    TMemIniFile& ini = Ini();
    if (UpdateFileConfirm) {
        const TConfirmFunc& ask = OnConfirm ? OnConfirm : ConfirmHook();
        // With neither OnConfirm nor a hook set, ask is empty and the write goes ahead; a No
        // answer returns before anything is written.
        if (ask && !ask(UpdateConfirmText)) return;
    }
    ini.UpdateFile();
}
