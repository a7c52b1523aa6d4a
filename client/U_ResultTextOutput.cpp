#include "U_ResultTextOutput.h"

#include <cstring>

#include "U_DataSetStrings.h"

const char* const kUserBreakLine = "■■■ユーザーによる中断■■■";

std::string StepDisplayPauseReason(int32_t Count) {
    return "表示中断中 [StepDisplayCount:" + std::to_string(Count) + "]";
}

namespace {

// Begin and end of the console's update mode, ended however the output ends.
class TUpdateScope {
public:
    explicit TUpdateScope(TResultConsole& C) : Console(C) { Begin(); }
    ~TUpdateScope() { End(); }
    void Begin() {
        if (!Active) Console.BeginUpdate(), Active = true;
    }
    void End() {
        if (Active) Console.EndUpdate(), Active = false;
    }

private:
    TResultConsole& Console;
    bool Active = false;
};

// The records' lines gathered as rows for the console. A record's text is
// written where its rows stay (the lines each followed by CR LF, as the
// layouts write them) and its line breaks are taken out right after, so the
// console takes the rows over without another copy. The rows are cut into
// pieces as the row store builds its blocks (up to 512 rows, about 64 KB).
// A line is cut at CR LF, CR or LF, as the editor cuts a text.
class TRowGather {
public:
    // The text a record's lines are appended to.
    std::string& Out() { return Cur.Text; }
    // The lines ended since the last Take become rows.
    void Take() {
        std::string& t = Cur.Text;
        const size_t n = t.size();
        char* p = t.data();
        size_t r = Scan, w = Scan;
        while (r < n) {
            size_t k = r;
            while (k < n && !IsBreak(p[k])) ++k;
            if (w != r) std::memmove(p + w, p + r, k - r);
            w += k - r;
            r = k;
            if (r == n) break;
            // a CR at the end may be the first half of a CR LF still to come
            if (p[r] == '\r' && r + 1 == n) {
                p[w] = '\r';
                t.resize(w + 1);
                Scan = w;
                return;
            }
            Cur.Ends.push_back(static_cast<uint32_t>(w));
            if (p[r] == '\r') ++r;
            if (r < n && p[r] == '\n') ++r;
        }
        t.resize(w);
        Scan = w;
        if (Cur.Ends.size() >= kPieceRows || RowsEnd() >= kPieceBytes) Cut();
    }
    size_t Bytes() const { return DoneBytes + Cur.Text.size(); }
    // Hands every row to the console; a line not ended goes after them as text.
    void Flush(TResultConsole& Console) {
        std::string open = Cur.Text.substr(RowsEnd());
        Cur.Text.resize(RowsEnd());
        if (!Cur.Ends.empty()) {
            Done.push_back(std::move(Cur));
            Cur = TRowPiece();
        }
        Cur.Text.clear();
        Cur.Ends.clear();
        Scan = 0;
        if (!Done.empty()) Console.AddPieces(Done);
        Done.clear();
        DoneBytes = 0;
        if (!open.empty()) Console.AddText(open);
    }

private:
    static constexpr size_t kPieceRows = 512;
    static constexpr size_t kPieceBytes = 64 * 1024;
    static bool IsBreak(char c) { return c == '\r' || c == '\n'; }
    size_t RowsEnd() const { return Cur.Ends.empty() ? 0 : Cur.Ends.back(); }
    // The rows so far become a piece; the next one starts with room for about as many bytes.
    void Cut() {
        const size_t rows = RowsEnd();
        TRowPiece next;
        next.Text.reserve(rows + rows / 32 + (Cur.Text.size() - rows) + 256);
        next.Text.append(Cur.Text, rows, std::string::npos);
        Cur.Text.resize(rows);
        DoneBytes += rows;
        Done.push_back(std::move(Cur));
        Cur = std::move(next);
        Scan = 0;
    }

    std::vector<TRowPiece> Done;
    TRowPiece Cur;
    size_t Scan = 0;       // the first byte of Cur.Text not looked at yet
    size_t DoneBytes = 0;
};

}  // namespace

void TResultTextOutput::Show(std::unique_ptr<TDataSet> DataSet, TResultOutputMode Mode, bool CutSheet,
                             const TContext& Ctx) {
    if (!DataSet || !DataSet->Active()) return;
    TResultConsole& console = *Ctx.Console;
    const TReadableEnvData& env = *Ctx.EnvData;
    auto stopRequested = [&] { return Ctx.StopRequested && Ctx.StopRequested(); };
    auto processMessages = [&] {
        if (Ctx.ProcessMessages) Ctx.ProcessMessages();
    };

    // 1. The layout.
    std::unique_ptr<TResultSetStrings> layout;
    TResultSetSeparateStrings* columns = nullptr;
    const bool sheet = Mode == rom_Text && CutSheet;
    if ((Mode == rom_Text && !CutSheet) || Mode == rom_TextGrid) {
        auto c = std::make_unique<TResultSetSeparateStrings>(env, false, DataSet.get(), [&] {
            processMessages();
            return stopRequested();
        });
        // The grid's own column rule; the settings keep theirs.
        if (Mode == rom_TextGrid) c->SetColumnDelim('|');
        columns = c.get();
        layout = std::move(c);
    } else if (sheet) {
        layout = std::make_unique<TResultSetCutSheetStrings>(env, DataSet.get());
    } else if (Mode == rom_SDF) {
        layout = std::make_unique<TResultSetCSVStrings>(env, DataSet.get());
    } else if (Mode == rom_Tab) {
        layout = std::make_unique<TResultSetTABStrings>(env, DataSet.get());
    } else {
        return;  // the grid mode is the result page's own
    }

    // 2. The head lines.
    if (Ctx.StartLines) Ctx.StartLines->push_back(console.LineCount() + 1);
    std::string rule;
    if (columns) {
        console.AddLine(columns->GetHeaderLine());
        rule = columns->GetScaleLine();
        console.AddLine(rule);
    } else if (Mode == rom_SDF) {
        console.AddLine(static_cast<TResultSetCSVStrings&>(*layout).GetHeaderLine());
    } else if (Mode == rom_Tab) {
        console.AddLine(static_cast<TResultSetTABStrings&>(*layout).GetHeaderLine());
    }
    if (Mode == rom_TextGrid) rule += "\r\n";

    // 3. and 4. The records, in blocks.
    DataSet->First();
    TUpdateScope update(console);
    TRowGather rows;
    auto flush = [&] { rows.Flush(console); };
    bool stepStop = false;
    int n = 0;
    while (!DataSet->Eof()) {
        ++n;
        std::string& block = rows.Out();
        if (sheet && n > 1) block += "\r\n";
        layout->AppendRecordText(block);
        if (Mode == rom_TextGrid) block += rule;
        rows.Take();

        if (Ctx.StepDisplayCount > 0 && n % Ctx.StepDisplayCount == 0 && Ctx.Pause) {
            // The pause shows everything written so far.
            flush();
            update.End();
            console.ScrollToEnd();
            Ctx.Pause(StepDisplayPauseReason(Ctx.StepDisplayCount));
            if (stopRequested()) {
                stepStop = true;
                break;
            }
            update.Begin();
        }
        DataSet->Next();
        if (n % BlockRecords == 0) {
            // The console takes the rows when they are shown, and in parts of
            // about FlushBytes: each hand-over is an editor step of its own.
            const bool show = !Ctx.ShowDue || Ctx.ShowDue();
            if (show || rows.Bytes() >= FlushBytes) flush();
            if (show) {
                console.ScrollToEnd();
                update.End();
            }
            if (stopRequested()) {
                flush();
                console.AddLine(kUserBreakLine);
                break;
            }
            if (show) {
                processMessages();
                update.Begin();
            }
        }
    }
    flush();

    // 5. A closing empty line for the separated texts.
    if ((Mode == rom_SDF || Mode == rom_Tab) && !stepStop) console.AddLine("");
    // 6. Layout and dataset are freed on leaving, update mode ends.
    layout.reset();
    DataSet.reset();
}
