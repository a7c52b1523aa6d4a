// A command that refuses what it was asked (a folder that is not there, a
// parameter it does not know) writes why into its output as always, and the
// run counts it as a failure: without a display the reason also goes to the
// error output and the program's exit code is 1. What it accepts is no failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "FileSystem.h"
#include "Headless.h"
#include "TestUtil.h"

namespace {

using Lines = std::vector<std::string>;

class RefusedCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Old = fs932::GetCurrentDir();
        Dir = testutil::TempFolder("cmd-refusals");
        ASSERT_TRUE(fs932::ForceDirectories(Dir + "there"));
        Hooks.Set(headless::SetErrorLineWriter, [this](const std::string& t) { Errors.push_back(t); });
        Hooks.Set(headless::SetNoDisplay, true);
    }
    void TearDown() override {
        fs932::SetCurrentDir(Old);
        headless::ResetFailures();
    }
    testutil::THookScope Hooks;
    std::string Old, Dir;
    Lines Errors;
};

TEST_F(RefusedCommandTest, CountsAsAFailureAndSaysWhyOnTheErrorOutput) {
    const struct {
        std::string Line;
        std::string Why;  // empty: accepted
    } cases[] = {
        // the folder is shown as it was tested, with "/" and never a "\"
        {"#DB2eCLP " + Dir + "none", "ERROR!! Path Not Found:" + Dir + "none/"},
        {"#DB2eCLP " + Dir + "none\\", "ERROR!! Path Not Found:" + Dir + "none/"},
        {"#DB2eCLP \" " + Dir + "none/ \" DB", "ERROR!! Path Not Found:" + Dir + "none/"},
        {"#DB2eCLP /nonexist_dir", "ERROR!! Path Not Found:/nonexist_dir/"},
        {"#DB2eCLP " + Dir + "there", ""},
        {"#DB2eCLP off", ""},
        {"#CD " + Dir + "none", "フォルダが存在しません [ " + Dir + "none ]"},
        {"#CD " + Dir + "there", ""},
        {"#SQLEcho yes", "パラメータが無効です。 [yes]"},
        {"#SQLEcho on", ""},
        {"#StepDisplayCount ten", "パラメータが不正です [ ten ]"},
        {"#StepDisplayCount 10", ""},
    };
    for (const auto& c : cases) {
        headless::ResetFailures();
        Errors.clear();
        TCommandRunner r;
        ASSERT_TRUE(fs932::SetCurrentDir(Old));
        const Lines out = r.RunLine(c.Line);
        EXPECT_EQ(headless::AnyFailure(), !c.Why.empty()) << c.Line;
        EXPECT_EQ(Errors, c.Why.empty() ? Lines{} : Lines{c.Why}) << c.Line;
        if (!c.Why.empty()) {
            // the output says it too, in its usual place
            const bool said = std::find(out.begin(), out.end(), c.Why) != out.end();
            EXPECT_TRUE(said) << c.Line;
        }
    }
}

}  // namespace
