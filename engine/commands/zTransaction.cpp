/*
 * Defines the three transaction commands Begin, RollBack and Commit. Each is a
 * TUserImplementsCommand whose constructor sets only its title and help lines, and each leaves the
 * work to the base Execute. Only Begin checks anything first: it refuses to run while the host is
 * in auto-commit mode.
 */
#include "zTransaction.h"

Z_DEFINE_COMMAND_CLASS(TzBegin);
Z_DEFINE_COMMAND_CLASS(TzRollBack);
Z_DEFINE_COMMAND_CLASS(TzCommit);

TzBegin::TzBegin(IScriptHost* Host, const TParamsArr& Params) : TUserImplementsCommand(Host, Params) {
    Title = "トランザクションの開始";
    Help.Add("トランザクションを開始します");
    Help.Add("  使用方法");
    Help.Add("    Param  : なし");
}

void TzBegin::Execute() {
    // The check comes before the base Execute, so in auto-commit mode ECommand is raised and the
    // base never runs.
    if (Host->GetIsAutoCommit()) throw ECommand("オートコミットモードではトランザクションを明示的に開始できません");
    TUserImplementsCommand::Execute();
}

TzRollBack::TzRollBack(IScriptHost* Host, const TParamsArr& Params) : TUserImplementsCommand(Host, Params) {
    Title = "トランザクションのロールバック";
    Help.Add("トランザクションをロールバックします");
    Help.Add("  使用方法");
    Help.Add("    Param  : なし");
}

// the driver tells the window of the transaction's end itself, as it does of every other end
void TzRollBack::Execute() { TUserImplementsCommand::Execute(); }

TzCommit::TzCommit(IScriptHost* Host, const TParamsArr& Params) : TUserImplementsCommand(Host, Params) {
    Title = "トランザクションのコミット";
    Help.Add("トランザクションをコミットします");
    Help.Add("  使用方法");
    Help.Add("    Param  : なし");
}

void TzCommit::Execute() { TUserImplementsCommand::Execute(); }
