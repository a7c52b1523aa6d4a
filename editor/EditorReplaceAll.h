// Replace all, as the search bar does it: from the selected hit on, each match
// is replaced, the next is searched from the end of the replacement, and so on
// to the end of the text. Doing that one replacement and one search at a time
// on the editor costs a change of the rows, an undo step and the view's work
// for every match. This run finds the same matches in one pass over the rows,
// building the new text as it goes, and puts it in as one change: one undo
// step, one notification of the views.
//
// The same matches: the search starts after each replacement, so a character
// the replacement leaves open takes the next byte as its trail, and a match
// whose end lies past the caret's last column is passed over with the rest of
// its row, as the editor's search passes it over. What this run does not cover
// (Supported() false) the caller does one replacement at a time: a pattern or a
// replacement with a line break, search options other than case, a search
// routine put in place of the editor's own, box selection, hits shown as the
// caret only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "EditorSearch.h"
#include "EditorWrap.h"

class TEditor;
class TEditorScreenStrings;

class TReplaceAllRun {
public:
    // From the start of Editor's selected hit on. Options: the search's option
    // word (soForward and soMatchCase are the ones looked at).
    TReplaceAllRun(TEditor& Editor, std::string_view SearchStr, uint16_t Options, std::string_view ReplaceStr);
    ~TReplaceAllRun();
    TReplaceAllRun(const TReplaceAllRun&) = delete;
    TReplaceAllRun& operator=(const TReplaceAllRun&) = delete;

    bool Supported() const { return FSupported; }
    // Finds up to MaxCount further matches; false once the text holds no further one.
    bool Next(int MaxCount);
    // The matches found so far (each one replaced, when applied).
    int Count() const { return FCount; }
    // The row the search has come to (in the text as it stands).
    int Row() const { return FLineRow; }
    // Puts the replacements found so far into Editor's text as one change
    // (a read-only editor keeps its text); the caret ends after the last one,
    // with no selection. False, with nothing done, when the text has changed
    // since the run began or Editor does not show the run's text.
    bool Apply(TEditor& Editor);

private:
    bool BeginLine();
    void EndLine();
    void AppendOut(std::string_view Bytes);

    std::shared_ptr<TEditorScreenStrings> FStore;
    uint64_t FChangeNumber = 0;
    bool FSupported = false;
    bool FReadOnly = false;
    bool FWordWrap = false;
    std::unique_ptr<editorsearch::TPattern> FPattern;
    std::string FReplace;
    TBreakChars FBreakChars;
    TColumnMetrics FMetrics;

    // The rows from the first match's line on, as far as the search has come:
    // FOut holds their new text from that line's start (CR LF after a line).
    int FFirstRow = 0;     // the first row of the first match's line
    std::string FOut;
    // Where the last replacement ends: in FOut, and in the old text of the
    // rows from FFirstRow; the row of the old text it lies in.
    size_t FOutEnd = 0;
    int64_t FOldEnd = 0;
    int FLastRow = -1;
    int FCount = 0;

    // The line being searched: its rows, its old text (its rows joined), how
    // far into it the search has come, where its new text begins in FOut, the
    // old text's offset of its start, and whether a lead byte of the new text
    // waits for its trail.
    int FLineRow = 0, FLineRows = 0;
    bool FLineBreak = false;
    bool FInLine = false;
    std::string FLine;
    size_t FAt = 0;
    size_t FLineOut = 0;
    int64_t FLineOld = 0;
    bool FLeadOpen = false;
    bool FLineTab = false;
    bool FDone = false;
};
