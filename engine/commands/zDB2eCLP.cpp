/*
 * Switches the host between driver kind 0 and the DB2eCLP processor (kind 1). "OFF" in any letter
 * case sets kind 0. A folder that exists becomes the working folder and sets kind 1, and the
 * second parameter is stored as the variable DB2eCLP_ConnectTO through a #Set line run by the
 * host.
 */
#include "zDB2eCLP.h"

#include "FileSystem.h"
#include "SysUtils.h"

Z_DEFINE_COMMAND_CLASS(TzDB2eCLP);

TzDB2eCLP::TzDB2eCLP(IScriptHost* Host, const TParamsArr& Params) : TNativCommand(Host, Params) {
    Title = "DB2eCLPモード";
    Help.Add("ZintavorをDB2eCLPモードに変更します");
    Help.Add("");
    Help.Add("  使用方法 DB2eCLPモードをONにする");
    Help.Add("    Param 1 : DB2eCLP.exeが存在するPath");
    Help.Add("    Param 2 : コネクションする（Connect To する）データベース名");
    Help.Add("    ※Param1 のPathにDB2eCLP.exeが存在し、コンソール上でテスト済みである事。");
    Help.Add("    ※Param2 は省略可能。");
    Help.Add("");
    Help.Add("  使用方法 DB2eCLPモードをOFFにする");
    Help.Add("    Param 1 : [off] or [OFF]");
}

void TzDB2eCLP::Execute() {
    const std::string usage = Title + "\r\n" + Help.Text();
    // Without a parameter the command only shows its title and help.
    if (Params[0].empty()) {
        Output.Add(usage);
        return;
    }
    Output.Add("");
    if (sys::UpperCase(Params[0]) == "OFF") {
        Host->SetDriverKind(0);
        Output.Add("DB2eCLP: OFF");
        return;
    }
    // Either separator ends a folder name; the folder is shown as it is
    // tested, with this system's separators.
    std::string folder = fs932::FromNative(fs932::ToNative(sys::Trim(Params[0])));
    // A trailing '/' is added, so a name like "bin" is tested and shown as "bin/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (!fs932::DirectoryExists(folder)) {
        RefusedWith("ERROR!! Path Not Found:" + folder);
        Output.Add("");
        Output.Add(usage);
        Output.Add("");
        return;
    }
    // The processor and its exchange files live in the working folder.
    if (!fs932::SetCurrentDir(folder)) throw EInOutError("フォルダに移動できません [" + folder + "]");
    Host->ExecuteScriptText("#Set DB2eCLP_ConnectTO = " + Params[1]);
    Host->SetDriverKind(1);
    Output.Add("DB2eCLP: ON");
}
