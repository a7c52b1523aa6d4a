/*
 * Runs a script on a page. Execute substitutes parameters, chooses between delimiter and block
 * splitting, builds a TScriptManager, and has RunItems execute it item by item, echoing the SQL,
 * showing datasets or messages, and writing errors to the page's console. State shared with the
 * page lives in TScriptRunFlags. Depth counts nested runs, so only the outermost one sets and
 * clears the running state, the cursor and the stop flags. Continue, DisContinue, EndRun and
 * PageClosing set Stop, Pausing and EndRun, while Pause waits on the page's message loop. Without
 * a display, a pause becomes a stop, and failures go to the error output and the exit code through
 * headless.
 */
#include "U_ScriptExecutor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

#include <time.h>

#include "Headless.h"
#include "OdbcConnectString.h"
#include "Reentrancy.h"
#include "ScopeExit.h"
#include "SysUtils.h"
#include "U_DataSetStrings.h"
#include "U_SQL99.h"
#include "U_ScriptManager.h"

namespace {

const char* const kBannerRule = "*******************************************************";
const char* const kBannerText = "**** Oracle SQLPlus 仕様でスクリプトを解析しました ****";
const char* const kParseDebugHeader = "************スクリプト解析エラーデバッグ出力************";
const char* const kFatal = "■■■致命的エラーが発生しました■■■";
const char* const kErrorPause = "エラーが発生しました";
const char* const kStepPause = "一時停止";

// The pause after a statement and between looks at the pause panel: idle
// time. A wake-up that comes a little late (the kernel's timer slack, a busy
// machine) is let be late; the thread never waits on the clock.
void SleepOneMillisecond() {
    // nanosleep writes the time still left into left, so after a signal interrupts it the loop
    // sleeps only the rest.
    timespec left{0, 1000000};
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

// A failure of the run: counted for the exit code; without a display its
// message goes to the error output, where someone may read it.
void RunFailed(const std::string& Message) {
    headless::NoteFailure();
    if (headless::NoDisplay()) headless::ErrorLine(Message);
}

std::string ClassNameOf(const std::exception& e) {
    // The app's Exception types give their own class name; any other std::exception is reported as
    // plain Exception.
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->ClassName();
    return "Exception";
}

// What an error says: its message, or the out-of-memory text for a bare std::bad_alloc.
std::string ErrorMessageOf(const std::exception& e) {
    // What bad_alloc's what() says is up to the implementation, so the app's own text is shown in
    // its place.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return kOutOfMemoryText;
    return e.what();
}

}  // namespace

void IScriptRunPage::WaitForMessages() {
    // Pause's wait loop calls this over and over: one round of events, then a 1 ms sleep so the
    // loop does not spin a core.
    ProcessMessages();
    SleepOneMillisecond();
}

TResultConsole* TScriptExecutor::Console() {
    TResultConsole* c = Page.ResultConsole();
    // A page without a console gets the null console, so callers can write without checking.
    return c ? c : &NullResultConsole();
}

TStringList TScriptExecutor::ReplaceParams(const TStringList& Script, const TStringList& Params) {
    TStringList L(Script);
    // Placeholders are replaced one index at a time across the whole text, so a parameter's own
    // text can be replaced by a later pass: parameter 0 "{%1}" becomes parameter 1's value.
    for (int i = 0; i < Params.Count(); ++i)
        L.SetText(sys::StringReplaceAll(L.Text(), "{%" + std::to_string(i) + "}", Params[i]));
    return L;
}

std::string TScriptExecutor::SQLErrorPositionText(const ESQL99Exception& E) {
    const int32_t pos = E.ErrorPosition;
    // A negative position counts as 0, and a position past the SQL counts as its end.
    const size_t n = std::min(static_cast<size_t>(pos > 0 ? pos : 0), E.SQL.size());
    int line = 1;
    for (size_t k = 0; k < n; ++k)
        if (E.SQL[k] == '\r') ++line;
    // Bytes after the nearest LF before the position, up to the position.
    int32_t column = pos;
    // k runs from n-1 down to 1, testing byte k-1. For "ab\r\ncd" at pos 5, the LF at index 3
    // gives k=4, so Line:2 and Pos:1. With no LF found, the column is pos itself.
    for (size_t k = n; k-- > 1;)
        if (E.SQL[k - 1] == '\n') {
            column = pos - static_cast<int32_t>(k);
            break;
        }
    return E.Message + "[Line:" + std::to_string(line) + ",Pos:" + std::to_string(column) + "]" + " [Byte" +
           std::to_string(pos) + "]";
}

void TScriptExecutor::Execute(const TStringList& Script, const TStringList& Params) {
    reentry::TBusyGuard busy;
    TScriptRunFlags& f = Page.RunFlags();
    IScriptHost& host = Page.Host();
    // Execute can be entered again during a run; only the depth-0 call resets the run flags, the
    // cursor and the running state.
    const bool outermost = f.Depth == 0;
    ++f.Depth;

    f.CutSheet = false;
    if (outermost) Page.SendScriptToHistory();
    char delimiter = Page.SQLDelimiter();
    if (outermost) {
        host.SetScreenCursor(crHourGlass);
        f.Executing = true;
        Page.SetRunning(true);
        f.Stop = false;
        f.EndRun = false;
    }

    TStringList scratch;
    try {
        TStringList L = ReplaceParams(Script, Params);
        TSQL99Splitter::TSplitMode mode = TSQL99Splitter::smDelimiter;
        // Only the first non-blank line is looked at; a line that is exactly "/" switches to block
        // splitting with '/' as the delimiter and prints the banner.
        for (const std::string& line : L.Items) {
            if (sys::Trim(line).empty()) continue;
            if (line == "/") {
                mode = TSQL99Splitter::smBlock;
                delimiter = '/';
                TResultConsole* c = Console();
                c->AddLine(kBannerRule);
                c->AddLine(kBannerText);
                c->AddLine(kBannerRule);
            }
            break;
        }
        std::unique_ptr<TScriptManager> manager;
        {
            // ScopeFail runs only when the block is left by an exception, so a script that cannot
            // be parsed is dumped under the debug header, and the exception then reaches the
            // handlers below.
            auto debug = ScopeFail([&] {
                TResultConsole* c = Console();
                c->AddLine(kParseDebugHeader);
                c->AddLines(L);
                c->AddLine("");
            });
            manager = std::make_unique<TScriptManager>(&host, L, delimiter, mode);
        }
        RunItems(*manager, scratch);
    } catch (const ESQL99Exception& e) {
        // SQL errors get the line and column text, wrapped to the console width, without the fatal
        // banner.
        Console()->FormatLinesToWidth(SQLErrorPositionText(e), scratch);
        Console()->AddLines(scratch);
        RunFailed(SQLErrorPositionText(e));
    } catch (const std::exception& e) {
        TResultConsole* c = Console();
        c->AddLine(kFatal);
        c->FormatLinesToWidth(ClassNameOf(e) + ":" + ErrorMessageOf(e), scratch);
        c->AddLines(scratch);
        c->ScrollToEnd();
        RunFailed(std::string(kFatal) + "\r\n" + ClassNameOf(e) + ":" + ErrorMessageOf(e));
    } catch (...) {
        Console()->AddLine(kFatal);
        RunFailed(kFatal);
    }

    // None of the handlers rethrows, so this always runs. Depth drops at every level; ResultEcho
    // and CutSheet go back to their defaults at every level too.
    --f.Depth;
    if (outermost) {
        Page.SetRunning(false);
        f.Executing = false;
        f.EndRun = false;
    }
    f.ResultEcho = true;
    f.CutSheet = false;
    if (outermost) host.SetScreenCursor(crDefault);
    TResultConsole* c = Console();
    // Leaves the caret at column 0 after the last line, ready for further output.
    c->CaretToEnd();
    c->SetCol(0);
    c->ScrollCaretIntoView();
    c->ScrollToEnd();
}

void TScriptExecutor::RunItems(TScriptManager& Manager, TStringList& Scratch) {
    TScriptRunFlags& f = Page.RunFlags();
    const int count = Manager.Count();
    for (int i = 0; i < count; ++i) {
        {
            TResultConsole* c = Console();
            c->CaretToEnd();
            c->ScrollToEnd();
        }
        const bool isSQL = Manager.GetItem(i).GetKind() == sikSQL;
        // The per-statement settings are reset only after an SQL item, so a value set while a
        // non-SQL item ran carries over to the next item.
        auto settle = [&] {
            if (isSQL) {
                f.CutSheet = false;
                f.ResultEcho = true;
            }
            SleepOneMillisecond();
            Page.ProcessMessagesAfterItem();
        };
        // Checked before each item, so a stop ends the run between items; unless the application
        // is terminating, a run cut short counts as a failure.
        if (f.Stop || MustEnd()) {
            if (!reentry::Terminating()) headless::NoteFailure();  // stopped before its end
            settle();
            break;
        }

        bool error = false;
        std::string errorText, lossLine;
        std::unique_ptr<TDataSet> dataSet;
        try {
            if (f.OutputSQL) {
                Scratch.Assign(Manager.GetItem(i).Lines);
                Manager.GetItem(i).ReplaceUserVariables(Scratch);
                // a command's parameter may be a connection string: its password is not shown
                if (Manager.GetItem(i).GetKind() == sikCommand)
                    for (std::string& line : Scratch.Items) line = odbc::MaskPasswords(line);
                TResultConsole* c = Console();
                c->AddLine("");
                c->AddLines(Scratch);
                c->CaretToEnd();
            }
            // A null result means no result set, and the item's message lines are shown instead.
            dataSet = Manager.Execute(i);
            TResultConsole* c = Console();
            c->CaretToEnd();
            if (!dataSet) {
                c->FormatLinesToWidth(Manager.GetMessageLines(i).Text(), Scratch);
                c->AddLines(Scratch);
            } else {
                // The loss line is taken while the dataset is still here, since ShowDataSet takes
                // it over.
                lossLine = TextLossLine(dataSet.get());
                c->AddLine("");
                if (dataSet->Active())
                    Page.ShowDataSet(std::move(dataSet), f.CutSheet);
                else
                    dataSet.reset();
            }
            c = Console();
            c->CaretToEnd();
            c->ScrollToEnd();
        } catch (const std::exception& e) {
            // The dataset is freed before the error text is written.
            dataSet.reset();
            TResultConsole* c = Console();
            c->CaretToEnd();
            c->ScrollToEnd();
            std::string text;
            Manager.GetErrorText(i, text);
            text = sys::Trim(text);
            // a result that ran out of memory while it was shown has no error text of its item
            if (text.empty()) text = ErrorMessageOf(e);
            c->FormatLinesToWidth(text, Scratch);
            c->AddLines(Scratch);
            c->AddLine("");
            error = true;
            errorText = text;
        }

        std::string result;
        // This runs before settle resets ResultEcho, so an item that turned echo off hides its own
        // result text.
        Manager.GetResultText(i, result);
        result = sys::Trim(result);
        if (!result.empty() && f.ResultEcho) {
            TResultConsole* c = Console();
            c->AddLine("");
            c->AddLine(result);
        }
        // said whether the count line is shown or not
        if (!lossLine.empty()) Console()->AddLine(lossLine);
        // A Stop raised while the item ran is cleared here; only a stop set by the pause below, or
        // MustEnd, ends the loop at the next check.
        f.Stop = false;

        settle();
        Page.Host().SetScreenCursor(crAppStart);

        const bool last = i == count - 1;
        // There is no pause after the last item, because nothing follows it.
        const bool errorPause = error && f.ErrorTimeStop && !last;
        if (error) {
            headless::NoteFailure();
            // the pause says it with its reason
            if (!errorPause && headless::NoDisplay()) headless::ErrorLine(errorText);
        }
        if (errorPause) {
            Console()->ScrollToEnd();
            Pause(kErrorPause, errorText);
        } else if (f.EveryTimeStop && !last) {
            Console()->ScrollToEnd();
            Pause(kStepPause);
        }
    }
}

void TScriptExecutor::Pause(const std::string& Reason, const std::string& Detail) {
    TScriptRunFlags& f = Page.RunFlags();
    // With no display, nobody can answer the pause, so it becomes a stop and a failure.
    if (headless::NoDisplay()) {
        headless::ErrorLine("一時停止（" + Reason + "）：画面がないため「中断」しました。" +
                            (Detail.empty() ? std::string() : "\r\n" + Detail));
        headless::NoteFailure();
        f.Pausing = false;
        f.Stop = true;
        return;
    }
    // Nobody could answer a pause in a page that has gone: the run ends.
    if (MustEnd()) {
        f.Pausing = false;
        f.Stop = true;
        return;
    }
    Page.ShowPausePanel(Reason);
    // Waiting already while the panel blinks: an answer, or the page's end, may come meanwhile.
    f.Pausing = true;
    Page.BlinkPausePanel();
    Console()->ScrollToEnd();
    while (f.Pausing && !MustEnd() && Page.PausePanelShown()) Page.WaitForMessages();
    // An end that comes during the wait becomes a stop, so RunItems breaks before the next item.
    if (MustEnd()) f.Stop = true;
    f.Pausing = false;
    Page.HidePausePanel();
}

void TScriptExecutor::Continue() {
    Page.HidePausePanel();
    // Clearing Pausing lets the wait loop in Pause leave on its next check, and the run goes on.
    Page.RunFlags().Pausing = false;
    Page.ProcessMessages();
}

void TScriptExecutor::DisContinue() {
    Page.HidePausePanel();
    // Stop makes RunItems break before the next item once Pause returns.
    Page.RunFlags().Stop = true;
    Page.RunFlags().Pausing = false;
    Page.ProcessMessages();
}

void TScriptExecutor::PageClosing() {
    TScriptRunFlags& f = Page.RunFlags();
    if (!f.Executing) return;
    EndRun();
}

void TScriptExecutor::EndRun() {
    TScriptRunFlags& f = Page.RunFlags();
    if (!f.Executing) return;
    // EndRun makes MustEnd true, which ends both Pause's wait and the item loop; when no run is
    // executing there is nothing to end.
    f.EndRun = true;
    f.Stop = true;
    f.Pausing = false;
    Page.HidePausePanel();
}

bool TScriptExecutor::MustEnd() {
    // True when the run was ended, the page has closed, or the application is terminating; Pause
    // and RunItems both test it.
    return Page.RunFlags().EndRun || Page.PageClosed() || reentry::Terminating();
}
