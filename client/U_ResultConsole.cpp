/*
 * Joins the rows of pieces into one text for a single AddText call, and gives a console that drops
 * all output.
 */
#include "U_ResultConsole.h"

void TResultConsole::AddPieces(std::vector<TRowPiece>& Pieces) {
    std::string text;
    for (TRowPiece& p : Pieces) {
        // Each end is an offset into the piece's text: Text "abcde" with Ends {2,5} appends "ab"
        // and "cde", each followed by CR LF.
        uint32_t b = 0;
        for (uint32_t e : p.Ends) {
            text.append(p.Text, b, e - b).append("\r\n");
            b = e;
        }
        p.Text.clear();
        p.Ends.clear();
    }
    // Nothing is written when no piece held a row.
    if (!text.empty()) AddText(text);
}

namespace {

class TNullConsole : public TResultConsole {
public:
    void AddLine(const std::string&) override {}
    void Clear() override {}
    TStringList GetLines() const override { return TStringList(); }
    int LineCount() const override { return 0; }
    void DeleteLine(int) override {}
    void CaretToEnd() override {}
    void SetCol(int) override {}
    void ScrollCaretIntoView() override {}
    void ScrollToEnd() override {}
    // No width to cut at: Lines are just the lines of Text.
    void FormatLinesToWidth(const std::string& Text, TStringList& Lines) override { Lines.SetText(Text); }
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

}  // namespace

TResultConsole& NullResultConsole() {
    // One shared instance, built on first use.
    static TNullConsole none;
    return none;
}
