// Helpers of the ADO driver tests: a user-implemented command as the engine
// hands it over to the driver.
#pragma once
#include <string>
#include <utility>

#include "U_CommandInterface.h"

namespace adotest {

// A command of the word Name whose first parameter is Param; the driver fills
// its output and says whether it succeeded.
class FakeCommand : public TCommandInterface {
public:
    FakeCommand(std::string name, std::string param = "") : Name(std::move(name)) { Params[0] = std::move(param); }
    std::string GetCommandName() const override { return Name; }
    void GetParams(TParamsArr& p) const override { p = Params; }
    int GetMaxParamCount() const override { return 256; }
    TStringList& GetOutput() override { return Output; }
    void GetTitle(std::string& S) const override { S.clear(); }
    void SetTitle(const std::string&) override {}
    TStringList& GetHelp() override { return Help; }
    bool GetSucceeded() const override { return Succeeded; }
    void SetSucceeded(bool v) override { Succeeded = v; }
    void Execute() override {}
    std::string Name;
    TParamsArr Params;
    TStringList Output, Help;
    bool Succeeded = true;
};

}  // namespace adotest
