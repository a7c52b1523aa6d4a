#include "zSaveResult.h"

#include <QFileDialog>
#include <QStringList>

#include "CP932Qt.h"
#include "Headless.h"
#include "KZNFileDialog.h"
#include "CP932Text.h"
#include "FileSystem.h"
#include "StringList.h"
#include "XBiff.h"
#include "XWriteBiff.h"

Z_DEFINE_COMMAND_CLASS(TzSaveToFile);
Z_DEFINE_COMMAND_CLASS(TzSaveToFileXLS);

namespace {

// "テキストファイル(*.txt)|*.txt|全て(*.*)|*.*" as the toolkit's name filters.
QStringList NameFilters(const std::string& Filter) {
    TStringList parts;
    for (size_t start = 0;;) {
        size_t bar = cp932::FindChar(Filter, '|', start);
        parts.Add(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    QStringList filters;
    for (int i = 0; i + 1 < parts.Count(); i += 2) {
        std::string desc = parts[i];
        size_t paren = cp932::FindChar(desc, '(');
        if (paren != std::string::npos) desc.erase(paren);
        filters << cp932::ToQString(desc + " (" + parts[i + 1] + ")");
    }
    return filters;
}

bool ShowFileDialog(TSaveResultDialog& D) {
    if (headless::Declined("保存するファイル名の選択（" + D.Title + "）")) return false;
    QFileDialog dialog(nullptr, cp932::ToQString(D.Title));
    filedialog::MakeJapanese(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(D.Filter));
    dialog.setDefaultSuffix(QString::fromUtf8(D.DefaultExt.c_str()));
    if (fs932::DirectoryExists(D.InitialDir))
        dialog.setDirectory(QString::fromUtf8(fs932::ToNative(D.InitialDir).c_str()));
    if (!D.FileName.empty()) dialog.selectFile(QString::fromUtf8(fs932::ToNative(D.FileName).c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    std::string chosen;
    // a substitute would write another file
    if (!fs932::FromNativeExact(dialog.selectedFiles().first().toUtf8().toStdString(), chosen))
        throw EFCreateError(fs932::UnusableNameMessage(chosen));
    D.FileName = std::move(chosen);
    return true;
}

// Steps shared by both commands: the dialog's settings, then the name given
// as Param 1 (taken as written: a relative name is relative to the process's
// working directory) or the one chosen in the dialog. False: nothing to save.
bool ChooseFileName(TCommand& Cmd, const char* Title, const char* Ext, const char* Filter, std::string& Name) {
    TSaveResultDialog& dialog = SaveResultDialog();
    dialog.InitialDir = Cmd.Host->GetActiveScriptFolder();
    dialog.Title = Title;
    dialog.DefaultExt = Ext;
    dialog.Filter = Filter;
    Name.clear();
    if (Cmd.Params[0].empty()) {
        if (!dialog.Execute()) return false;
        Name = dialog.FileName;
    } else {
        Name = Cmd.Params[0];
    }
    if (Name.empty()) return false;
    // a name with bytes CP932 does not map would be written under another
    // name; the refusal names it as written, before any extension is added
    if (!fs932::IsUsableName(Name)) throw EFCreateError(fs932::UnusableNameMessage(Name));
    Name = AddDefaultExt(Name, Ext);
    return true;
}

// Where the quoted item that is open at Line[From] ends: after its closing
// quote (a quote not doubled); npos when it goes on past the line's end.
size_t QuotedItemEnd(std::string_view Line, size_t From) {
    const size_t n = Line.size();
    for (size_t p = From; p < n;) {
        if (cp932::IsLeadByte(Line[p]) && p + 1 < n) {
            p += 2;
        } else if (Line[p] != '"') {
            ++p;
        } else if (p + 1 < n && Line[p + 1] == '"') {
            p += 2;
        } else {
            return p + 1;
        }
    }
    return std::string_view::npos;
}

// True when comma text Line, from From (where an item may begin), ends
// inside a quoted item (read as SetDelimitedText reads it).
bool EndsInsideQuotes(std::string_view Line, size_t From) {
    const size_t n = Line.size();
    auto blank = [&](size_t at) { return static_cast<unsigned char>(Line[at]) <= 0x20; };
    for (size_t p = From; p < n;) {
        while (p < n && blank(p)) ++p;
        if (p >= n) break;
        if (Line[p] == '"') {
            p = QuotedItemEnd(Line, p + 1);
            if (p == std::string_view::npos) return true;
        } else {
            // an item without quotes ends at a blank or the comma; a quote in it is its own
            while (p < n && !blank(p) && Line[p] != ',') p += cp932::IsLeadByte(Line[p]) && p + 1 < n ? 2 : 1;
        }
        while (p < n && blank(p)) ++p;
        if (p < n && Line[p] == ',') ++p;
    }
    return false;
}

// The last line of the record that begins at line First: First itself,
// unless a quoted item opened on it goes on over the lines that follow
// (as comma-separated results write a value holding line breaks) and its
// closing quote ends the item (a comma or the line's end after it). A quote
// never closed, or one that closes inside an item, keeps the line alone.
int RecordEnd(const TStringList& Lines, int First) {
    if (!EndsInsideQuotes(Lines[First], 0)) return First;
    for (int k = First + 1; k < Lines.Count(); ++k) {
        const std::string_view line = Lines[k];
        size_t at = QuotedItemEnd(line, 0);
        if (at == std::string_view::npos) continue;   // the whole line is inside the item
        while (at < line.size() && static_cast<unsigned char>(line[at]) <= 0x20) ++at;
        if (at < line.size() && line[at] != ',') return First;
        if (!EndsInsideQuotes(line, at)) return k;
        // another item of several lines opens on this line
    }
    return First;
}

// A notice of the save: into the result page, and, when there is no display
// to read it on, to the error output too.
void Tell(TCommand& Cmd, const std::string& Text) {
    if (Text.empty()) return;
    Cmd.Output.Add(Text);
    if (headless::NoDisplay()) headless::ErrorLine(Text);
}

}  // namespace

bool TSaveResultDialog::Execute() { return Chooser ? Chooser(*this) : ShowFileDialog(*this); }

TSaveResultDialog& SaveResultDialog() {
    static TSaveResultDialog dialog;
    return dialog;
}

TXBiff& XBiff() {
    static TXBiff biff;
    return biff;
}

std::string GridRowsLeftOutMessage(const TStringList& Lines) {
    const std::string_view mark = kGridOutMark;
    std::string grids;
    int count = 0;
    for (const std::string& line : Lines.Items) {
        if (line.compare(0, mark.size(), mark) != 0) continue;
        if (++count <= 5) grids += (grids.empty() ? "" : "、") + line.substr(mark.size());
    }
    if (count == 0) return std::string();
    if (count > 5) grids += " ほか " + std::to_string(count - 5) + " 件";
    return "■グリッドに出力した結果（" + grids + "）の行はファイルに含まれていません。" +
           "行を保存するには、テキストまたは SDF の出力モードで実行してください。";
}

std::string CutCellsMessage(size_t Count, const std::vector<TWriteBiff::TCutCell>& First) {
    if (Count == 0) return std::string();
    std::string cells;
    for (const TWriteBiff::TCutCell& c : First)
        cells += (cells.empty() ? "" : "、") + std::string("行 ") + std::to_string(c.Row + 1) + " 列 " +
                 std::to_string(c.Col + 1) + "（" + std::to_string(c.Bytes) + " バイト）";
    if (Count > First.size()) cells += " ほか " + std::to_string(Count - First.size()) + " 個";
    return "■XLS形式のセルには " + std::to_string(TWriteBiff::MaxTextBytes) + " バイトまでしか入らないため、" +
           std::to_string(Count) + " 個のセルの値を切り詰めて保存しました：" + cells;
}

std::string AddDefaultExt(const std::string& Name, const std::string& Ext) {
    const size_t sep = cp932::FindLastCharOf(Name, "\\/:");
    const size_t dot = cp932::FindLastCharOf(Name, ".");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return Name;
    return Name + "." + Ext;
}

TzSaveToFile::TzSaveToFile(IScriptHost* Host, const TParamsArr& Params) : TNativCommand(Host, Params) {
    Title = "結果テキストの保存";
    Help.Add("結果エディタの内容をファイルに保存します");
    Help.Add("  使用方法");
    Help.Add("    Param  : \"ファイル名\"");
    Help.Add("    （パラメータなしの場合は保存ファイル指定ダイアログが表示されます）");
}

void TzSaveToFile::Execute() {
    std::string name;
    if (!ChooseFileName(*this, "結果テキストを保存", "txt", "テキストファイル(*.txt)|*.txt|全て(*.*)|*.*", name)) return;
    const TStringList lines = Host->GetResultConsole().GetLines();
    lines.SaveToFile(name);
    Tell(*this, GridRowsLeftOutMessage(lines));
}

TzSaveToFileXLS::TzSaveToFileXLS(IScriptHost* Host, const TParamsArr& Params) : TNativCommand(Host, Params) {
    Title = "結果テキストの保存(XLS)";
    Help.Add("結果エディタの内容をXLS形式でファイルに保存します");
    Help.Add("  使用方法");
    Help.Add("    Param  : \"ファイル名\"");
    Help.Add("    （パラメータなしの場合は保存ファイル指定ダイアログが表示されます）");
}

void TzSaveToFileXLS::Execute() {
    std::string name;
    if (!ChooseFileName(*this, "結果テキストを保存(XLS形式)", "xls", "XLSファイル(*.XLS)|*.xls|全て(*.*)|*.*", name))
        return;
    const TStringList lines = Host->GetResultConsole().GetLines();
    TWriteBiff writer(name, lines.Count(), TWriteBiff::MaxCols);
    TStringList values;  // comma text: Delimiter ',' and QuoteChar '"', kept between lines
    std::string record;
    for (int i = 0, row = 0; i < lines.Count(); ++i, ++row) {
        // a quoted item holding line breaks goes on over the lines up to its closing quote
        const int last = RecordEnd(lines, i);
        record = lines[i];
        for (int k = i + 1; k <= last; ++k) record.append("\r\n").append(lines[k]);
        i = last;
        values.SetDelimitedText(record);  // an empty line gives no cell
        writer.WriteRow(row, values);
    }
    writer.SaveToFile();
    Tell(*this, CutCellsMessage(writer.CutCount(), writer.FirstCuts()));
    Tell(*this, GridRowsLeftOutMessage(lines));
}
