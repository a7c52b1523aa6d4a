/*
 * Implements what all commands share: creation with no parameters through a descriptor, copying
 * parameters, a command name taken from the class name, reporting a refusal, and handing
 * user-implemented commands to the host's event.
 */
#include "U_Command.h"

#include "FileSystem.h"
#include "Headless.h"

const char* const TCommand::DefaultTitle =
    "このコマンドはヘルプが記述されていません。開発者に連絡し、ヘルプの記述を依頼してください。";

std::unique_ptr<TCommand> TCommandClass::Create(IScriptHost* Host) const {
    return CreateWithParams(Host, TParamsArr());
}

TCommand::TCommand(IScriptHost* Host, const TParamsArr& Src) : Host(Host), Title(DefaultTitle) {
    // The parameters end at the first empty entry.
    for (size_t i = 0; i < Src.size() && !Src[i].empty(); ++i) Params[i] = Src[i];
}

std::string TCommand::GetCommandName() const {
    std::string name = Class ? Class->ClassName : "";
    // A class name such as "TzWord" gives "Word"; without a descriptor, or with a name of two
    // characters or fewer, the name is empty.
    return name.size() > 2 ? name.substr(2) : std::string();
}

void TCommand::RefusedWith(const std::string& Why) {
    Output.Add(Why);
    Succeeded = false;
    headless::NoteFailure();
    if (headless::NoDisplay()) headless::ErrorLine(Why);
}

void TUserImplementsCommand::Execute() {
    bool handled = false;
    if (Host && Host->OnUserCommand) Host->OnUserCommand(Host, *this, handled);
    if (!handled) {
        Output.Clear();
        Output.Add(GetCommandName() + " is not implement by " + fs932::ProgramFileName());
    }
}
