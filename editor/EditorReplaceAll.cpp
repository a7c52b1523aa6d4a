#include "EditorReplaceAll.h"

#include <cstring>

#include "CP932Text.h"
#include "Editor.h"
#include "EditorScreenStrings.h"

namespace {

bool HasBreak(std::string_view S) { return S.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

TReplaceAllRun::TReplaceAllRun(TEditor& Editor, std::string_view SearchStr, uint16_t Options,
                               std::string_view ReplaceStr)
    : FStore(Editor.StorePtr()), FReplace(ReplaceStr) {
    FChangeNumber = FStore->ChangeNumber();
    const int n = FStore->GetCount();
    const TSelStrRec sel = Editor.SelStr();
    FSupported = EditorSearchTextProc == &SearchText && (Options & ~(soForward | soMatchCase)) == 0 &&
                 !SearchStr.empty() && !HasBreak(SearchStr) && !HasBreak(ReplaceStr) && !Editor.SelectionMode() &&
                 Editor.HitStyle() == hsSelect && Editor.GetSelected() && sel.StartRow >= 0 && sel.StartRow < n &&
                 sel.StartIndex >= 0 && static_cast<size_t>(sel.StartIndex) <= FStore->Str(sel.StartRow).size();
    if (!FSupported) {
        FDone = true;
        return;
    }
    FPattern = std::make_unique<editorsearch::TPattern>(SearchStr, static_cast<uint16_t>(Options | soForward));
    FReadOnly = Editor.ReadOnly();
    FWordWrap = FStore->WordWrap();
    FMetrics = Editor.Metrics();
    if (FMetrics.BreakChars) FBreakChars = *FMetrics.BreakChars;
    FMetrics.BreakChars = &FBreakChars;
    // the search starts at the hit, in its line
    FFirstRow = FStore->LineStart(sel.StartRow);
    FLineRow = FFirstRow;
    BeginLine();
    size_t at = static_cast<size_t>(sel.StartIndex);
    for (int r = FFirstRow; r < sel.StartRow; ++r) at += FStore->Str(r).size();
    AppendOut(std::string_view(FLine).substr(0, at));
    FAt = at;
}

TReplaceAllRun::~TReplaceAllRun() = default;

// The next line's rows joined; false past the last row.
bool TReplaceAllRun::BeginLine() {
    const int n = FStore->GetCount();
    if (FLineRow >= n) return false;
    FLine.clear();
    int r = FLineRow, attr = raLineBreak;
    do {
        const TRowRun run = FStore->ItemRun(r);
        int k = 0;
        for (; k < run.Count; ++k) {
            FLine.append(run.Str(k));
            attr = run.Attribute(k);
            if (attr != raWrapped) break;
        }
        r += k < run.Count ? k + 1 : k;
    } while (attr == raWrapped && r < n);
    FLineRows = r - FLineRow;
    FLineBreak = attr == raLineBreak;
    FAt = 0;
    FLineOut = FOut.size();
    FLeadOpen = false;
    FLineTab = false;
    FInLine = true;
    return true;
}

// The rest of the line goes into the new text as it is.
void TReplaceAllRun::EndLine() {
    AppendOut(std::string_view(FLine).substr(FAt));
    if (FLineBreak) FOut += "\r\n";
    FLineOld += static_cast<int64_t>(FLine.size()) + (FLineBreak ? 2 : 0);
    FLineRow += FLineRows;
    FInLine = false;
}

// Bytes of the current line's new text, read as the search reads characters:
// FLeadOpen tells whether the line's new text ends with a lead byte that
// stands alone there, so that a trail byte after it makes one character with it.
void TReplaceAllRun::AppendOut(std::string_view Bytes) {
    FOut.append(Bytes);
    if (!FLineTab && std::memchr(Bytes.data(), '\t', Bytes.size())) FLineTab = true;
    const std::string_view line = std::string_view(FOut).substr(FLineOut);
    FLeadOpen = !line.empty() && cp932::IsLeadByte(line.back()) && !cp932::IsSecondByteAt(line, line.size() - 1);
}

bool TReplaceAllRun::Next(int MaxCount) {
    int found = 0;
    while (!FDone && found < MaxCount) {
        if (!FInLine && !BeginLine()) {
            FDone = true;
            break;
        }
        // a lead byte the last replacement left open takes the next byte as its trail
        size_t from = FAt;
        if (FLeadOpen && FAt < FLine.size()) {
            const char pair[2] = {FOut.back(), FLine[FAt]};
            if (cp932::CharLen(std::string_view(pair, 2), 0) == 2) ++from;
        }
        size_t pos = 0, len = 0;
        const bool match = from < FLine.size() &&
                           editorsearch::FindForward(*FPattern,
                                                     editorsearch::TPiece{std::string_view(FLine).substr(from), false, true},
                                                     0, pos, len) == editorsearch::TFound::Match;
        if (!match) {
            EndLine();
            continue;
        }
        const size_t start = from + pos;
        const std::string_view hit = std::string_view(FLine).substr(start, len);
        AppendOut(std::string_view(FLine).substr(FAt, start - FAt));
        FAt = start;
        if (!FWordWrap) {
            // a match whose end the caret cannot reach is passed over with the rest of its row
            const size_t end = FOut.size() - FLineOut + len;
            bool reach = end <= static_cast<size_t>(TEditor::kMaxCaretCol);
            if (reach && (FLineTab || std::memchr(hit.data(), '\t', hit.size()))) {
                std::string row = FOut.substr(FLineOut);
                row.append(hit);
                reach = TextColumns(FMetrics, row) <= TEditor::kMaxCaretCol;
            }
            if (!reach) {
                EndLine();
                continue;
            }
        }
        AppendOut(FReadOnly ? hit : std::string_view(FReplace));
        FAt = start + len;
        ++FCount;
        ++found;
        FOutEnd = FOut.size();
        FOldEnd = FLineOld + static_cast<int64_t>(FAt);
        FLastRow = FLineRow + FLineRows - 1;
    }
    return !FDone;
}

bool TReplaceAllRun::Apply(TEditor& Editor) {
    if (!FSupported || &Editor.Store() != FStore.get() || FStore->ChangeNumber() != FChangeNumber) return false;
    if (FCount == 0) return true;
    Editor.CleanSelection();
    if (!FReadOnly)
        FStore->ReplaceRows(FFirstRow, FLastRow - FFirstRow + 1, 0, FOldEnd,
                            std::string_view(FOut).substr(0, FOutEnd));
    Editor.SetCaretByOffset(FFirstRow, static_cast<int>(FOutEnd));
    FChangeNumber = FStore->ChangeNumber();
    FSupported = false;  // applied once
    return true;
}
