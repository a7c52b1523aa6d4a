// The console of a result page over its editor.
//
// Runs add lines, move the caret to the end and scroll after every
// statement. Painting is what costs, so the console shows its changes at most
// every ViewIntervalMs: caret and view requests that come sooner are kept,
// and lines added sooner are not painted, until the interval is over (a timer
// then applies the requests and repaints, so the view always catches up).
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <QTimer>

#include "KZNEditor.h"
#include "TimeSource.h"
#include "U_ResultConsole.h"

class TEditorResultConsole : public TResultConsole {
public:
    explicit TEditorResultConsole(TKZNEditor& Editor);

    // Output starts on a line of its own (a line the user was typing is
    // ended first) and ends its last line, so that what is typed next goes
    // on a line of its own.
    void AddLine(const std::string& S) override;
    // The whole block goes in as one item.
    void AddText(const std::string& Text) override;
    // The rows go in without a copy where the text allows it.
    void AddPieces(std::vector<TRowPiece>& Pieces) override;
    void Clear() override {
        Changing();
        Editor.Lines().Clear();
        FOutputEnd = 0;
        FLastOutput.clear();
        if (OnClear) OnClear();
    }
    // The text of logical line Row as the user typed it: without the output's
    // last line when Row holds it and the user typed before or after it on
    // that line; empty for any other line output wrote that still reads as
    // written. Lines after the output, and any when the text was changed
    // around the output, are the user's as they stand.
    std::string TypedText(const TStringList& Lines, int Row) const;
    // A line typed and run with Enter: the text gets its line end and the
    // caret goes after it, so the next line typed is a line of its own.
    void EndTypedLine();
    TStringList GetLines() const override { return TStringList(Editor.Lines().GetText()); }
    int LineCount() const override { return Editor.Lines().Count(); }
    void DeleteLine(int Index) override {
        Changing();
        Editor.Lines().Delete(Index);
    }
    void CaretToEnd() override { Request(kCaretToEnd); }
    void SetCol(int Col) override {
        FCol = Col;
        Request(kCol);
    }
    void ScrollCaretIntoView() override { Request(kCaretIntoView); }
    void ScrollToEnd() override { Request(kToEnd); }
    void FormatLinesToWidth(const std::string& Text, TStringList& Lines) override { Editor.FormatLinesToWidth(Text, Lines); }
    // The views are told of an output's lines once, at its end, and repaint
    // only the rows it changed (the editor's own update repaints them whole).
    void BeginUpdate() override { Editor.Lines().Store().BeginUpdate(); }
    void EndUpdate() override { Editor.Lines().Store().EndUpdate(); }

    // Applies the caret and view requests not applied yet and paints what was held back.
    void ApplyView();
    bool ViewPending() const { return FPending != 0 || FHeld; }

    TKZNEditor& Editor;
    std::function<void()> OnClear;  // after the text was emptied
    static constexpr int ViewIntervalMs = 100;
    // The time the interval is measured on (the steady clock unless set).
    timing::TTimeSource Clock;

private:
    enum : unsigned { kCaretToEnd = 1, kCol = 2, kCaretIntoView = 4, kToEnd = 8 };
    void Request(unsigned What);
    // Before a change of the text: within the interval the views do not paint it yet.
    void Changing();
    bool Due() const;
    void Schedule();
    void Hold(bool On);
    // The text ends with a line break, unless it is empty.
    void EndOpenLine();
    // Output of Text was written (Text ends with a line break, or the
    // break was added after it).
    void Written(std::string_view Text, bool EndsWithBreak = true);

    int FOutputEnd = 0;         // the logical line count after the last output
    std::string FLastOutput;    // the last line the output wrote
    unsigned FPending = 0;
    bool FHeld = false;
    int FCol = 0;
    timing::TTimePoint FLastApplied{};
    QTimer FTimer;
};
