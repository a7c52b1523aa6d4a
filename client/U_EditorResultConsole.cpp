#include "U_EditorResultConsole.h"

#include <algorithm>
#include <climits>

#include "EditorScreenStrings.h"
#include "StringList.h"

TEditorResultConsole::TEditorResultConsole(TKZNEditor& AEditor) : Editor(AEditor) {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, &Editor, [this] { ApplyView(); });
}

void TEditorResultConsole::EndOpenLine() {
    TEditorScreenStrings& rows = Editor.Lines().Store();
    const int n = rows.GetCount();
    if (n > 0 && rows.RowAttribute(n - 1) == raEndOfText && !(n == 1 && rows.Str(0).empty())) Editor.Lines().Add("");
}

void TEditorResultConsole::Written(std::string_view Text, bool EndsWithBreak) {
    FOutputEnd = Editor.Lines().Count();
    const std::string_view last = EndsWithBreak ? Text.substr(0, Text.size() >= 2 ? Text.size() - 2 : 0) : Text;
    const size_t cut = last.rfind("\r\n");
    FLastOutput.assign(cut == std::string_view::npos ? last : last.substr(cut + 2));
}

void TEditorResultConsole::AddLine(const std::string& S) {
    Changing();
    EndOpenLine();
    std::string line;
    line.reserve(S.size() + 2);
    line.append(S).append("\r\n");
    Editor.Lines().AddLines(line);
    Written(line);
}

void TEditorResultConsole::AddText(const std::string& Text) {
    if (Text.empty()) return;
    Changing();
    EndOpenLine();
    Editor.Lines().AddLines(Text);
    if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0) {
        Written(Text);
        return;
    }
    EndOpenLine();
    Written(Text, false);
}

void TEditorResultConsole::AddPieces(std::vector<TRowPiece>& Pieces) {
    // the last row written, read before the pieces are taken over
    std::string last;
    bool any = false;
    for (auto p = Pieces.rbegin(); p != Pieces.rend() && !any; ++p)
        if (!p->Ends.empty()) {
            const size_t k = p->Ends.size() - 1;
            const uint32_t b = k ? p->Ends[k - 1] : 0;
            last.assign(p->Text, b, p->Ends[k] - b);
            any = true;
        }
    if (!any) return;
    Changing();
    EndOpenLine();
    Editor.Lines().AddPieces(Pieces);
    FOutputEnd = Editor.Lines().Count();
    FLastOutput = std::move(last);
}

void TEditorResultConsole::EndTypedLine() {
    Changing();
    EndOpenLine();
    Editor.SetCaretByOffset(std::max(0, Editor.Lines().Store().GetCount() - 1), INT_MAX);
}

std::string TEditorResultConsole::TypedText(const TStringList& Lines, int Row) const {
    if (Row < 0 || Row >= Lines.Count()) return std::string();
    const std::string& line = Lines[Row];
    // what the output wrote is known only while its last line is where it was written
    if (FOutputEnd <= 0 || FOutputEnd > Lines.Count() || Row >= FOutputEnd) return line;
    const std::string& last = Lines[FOutputEnd - 1];
    const size_t n = FLastOutput.size();
    auto startsWith = [&](const std::string& s) { return s.size() >= n && s.compare(0, n, FLastOutput) == 0; };
    auto endsWith = [&](const std::string& s) { return s.size() >= n && s.compare(s.size() - n, n, FLastOutput) == 0; };
    if (!startsWith(last) && !endsWith(last)) return line;
    if (Row < FOutputEnd - 1 || line.size() == n) return std::string();
    return endsWith(line) ? line.substr(0, line.size() - n) : line.substr(n);
}

bool TEditorResultConsole::Due() const {
    return Clock.Now() >= FLastApplied + std::chrono::milliseconds(ViewIntervalMs);
}

void TEditorResultConsole::Schedule() {
    if (FTimer.isActive()) return;
    const auto left = FLastApplied + std::chrono::milliseconds(ViewIntervalMs) - Clock.Now();
    FTimer.start(std::max(0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())) + 1);
}

void TEditorResultConsole::Hold(bool On) {
    if (FHeld == On) return;
    FHeld = On;
    // While held, the views of the text (the editor and any other) are told
    // of the changes once, when they are shown: telling them of every line
    // (scroll bars, row marks) costs more than the line. Told nothing, they
    // ask for no paint; told at the end, they repaint the rows that changed
    // and scroll the rest, as for any edit.
    if (On)
        Editor.Lines().Store().BeginUpdate();
    else
        Editor.Lines().Store().EndUpdate();
}

void TEditorResultConsole::Changing() {
    if (Due()) {
        // The first change after a quiet interval is painted as usual.
        FLastApplied = Clock.Now();
        return;
    }
    Hold(true);
    Schedule();
}

void TEditorResultConsole::Request(unsigned What) {
    FPending |= What;
    if (Due())
        ApplyView();
    else
        Schedule();
}

void TEditorResultConsole::ApplyView() {
    FTimer.stop();
    const unsigned what = FPending;
    FPending = 0;
    FLastApplied = Clock.Now();
    Hold(false);
    // after the text's last character: on the empty line after output
    if (what & kCaretToEnd) Editor.SetCaretByOffset(std::max(0, Editor.Lines().Store().GetCount() - 1), INT_MAX);
    if (what & kCol) Editor.SetCol(FCol);
    if (what & kCaretIntoView) Editor.ScrollCaretIntoView();
    if (what & kToEnd) Editor.ScrollToEnd();
}
