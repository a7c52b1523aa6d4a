// The commands SaveToFile and SaveToFileXLS, which save the active result
// page's text to a text file or to a BIFF2 worksheet, and the save dialog
// they share.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "I_ScriptHost.h"
#include "U_Command.h"

#include "XWriteBiff.h"

class TXBiff;

// The save dialog of the export commands. One instance lives for the whole
// program, so it offers the file name chosen last.
class TSaveResultDialog {
public:
    std::string InitialDir;  // CP932, the folder the dialog starts in
    std::string Title;
    std::string DefaultExt;  // without the dot
    std::string Filter;      // description|pattern pairs, separated by '|'
    std::string FileName;    // CP932; the name chosen last

    // Shows the dialog; true when the user chose a file (FileName holds it).
    bool Execute();
    // What shows the dialog and answers; empty: a save-file dialog of the
    // toolkit started in InitialDir.
    std::function<bool(TSaveResultDialog&)> Chooser;
};

TSaveResultDialog& SaveResultDialog();
TXBiff& XBiff();

// The line a result page writes for a result shown in a grid, before the
// grid's caption; the grid's rows are not in the result text.
inline constexpr const char* kGridOutMark = "■GRID OUT■ ";

// What the export commands say after saving a result text that holds such
// lines (their rows are not in the file); empty when it holds none.
std::string GridRowsLeftOutMessage(const TStringList& Lines);

// What SaveToFileXLS says after a save in which cells were cut at the 255
// bytes a cell holds: how many, and the first few by row and column
// (1-based, as the worksheet shows them); empty when none was cut.
std::string CutCellsMessage(size_t Count, const std::vector<TWriteBiff::TCutCell>& First);

// Name with "." and Ext appended when it has no extension (no '.' after its
// last '\', '/' or ':').
std::string AddDefaultExt(const std::string& Name, const std::string& Ext);

class TzSaveToFile : public TNativCommand {
public:
    TzSaveToFile(IScriptHost* Host, const TParamsArr& Params);
    void Execute() override;
};

class TzSaveToFileXLS : public TNativCommand {
public:
    TzSaveToFileXLS(IScriptHost* Host, const TParamsArr& Params);
    void Execute() override;
};
