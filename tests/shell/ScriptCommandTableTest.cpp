/*
 * Checks the table that script commands are registered in, and that parser, help text and runner
 * all work from it. The first tests walk the standard table, building for every entry a line with
 * all its parameters and feeding it to the parser. The later ones fill a small table by hand, to
 * see bad entries refused and a separate group parsed, listed and run without the standard
 * commands.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "shell/script/ScriptParser.h"
#include "shell/script/ScriptRunner.h"
#include "shell/script/StandardScriptCommands.h"

namespace Kelvo3D::Shell {
namespace {

using ::testing::EndsWith;

// An argument the parser accepts for the parameter.
std::string ValidArgument(const ScriptParam& param) {
    // Values sit at the edge of a range where there is one, such as 0 for a count and 9 for a
    // finger id, so that a limit drawn too tightly fails the parse.
    switch (param.Kind) {
        case ScriptArgKind::Word:
            return "\"a word\"";
        case ScriptArgKind::Fraction:
            return "0.25";
        case ScriptArgKind::Number:
            return "-2.5";
        case ScriptArgKind::NonNegative:
            return "0.5";
        case ScriptArgKind::Count:
            return "0";
        case ScriptArgKind::PositiveCount:
            return "3";
        case ScriptArgKind::Finger:
            return "9";
        case ScriptArgKind::PrimitiveType:
            return "cone";
        case ScriptArgKind::Choice:
            // The last choice also shows that the parser looks through the whole list and not just
            // at its first name.
            return param.Choices.back().first;
    }
    // A kind the switch lacks gives no text, so the line holds fewer arguments than FullLine
    // counts and the parse test fails.
    return "";
}

// The line with every parameter of `entry` given, and how many arguments that is.
std::pair<std::string, std::size_t> FullLine(const ScriptCommandEntry& entry) {
    // Point lists have no Required or Optional parameters to walk, so three X Y pairs are written
    // out: 6 numbers.
    if (entry.PointList) return {entry.Name + " 0 0 1 0.5 0.5 1", 6};
    std::string line = entry.Name;
    for (const auto& p : entry.Required) line += " " + ValidArgument(p);
    for (const auto& p : entry.Optional) line += " " + ValidArgument(p);
    return {line, entry.Required.size() + entry.Optional.size()};
}

TEST(ScriptCommandTableTest, TheProductsCommandsHaveOneEntryEach) {
    std::set<std::string> names;
    // insert().second is false when the name is already in the set, which is how a duplicate
    // shows.
    for (const auto& entry : StandardScriptCommands().Entries())
        EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name << " is in the table twice";
    EXPECT_THAT(names,
                ::testing::IsSupersetOf({"tap", "new-scene", "click", "create", "screenshot", "onboarding"}))
        << "every group is registered";
}

TEST(ScriptCommandTableTest, EveryCommandIsParsedInFullAndListedInHelpOnce) {
    const std::string help = ScriptParser::Help();
    for (const auto& entry : StandardScriptCommands().Entries()) {
        const auto [line, count] = FullLine(entry);
        std::vector<ScriptCommand> parsed;
        ASSERT_NO_THROW(parsed = ScriptParser::Parse(line)) << line;
        ASSERT_EQ(parsed.size(), 1u) << line;
        EXPECT_EQ(parsed[0].Name, entry.Name);
        EXPECT_EQ(parsed[0].Args.size(), count) << line;
        // One argument beyond the full line must be refused. Point lists are left out because they
        // take a varying number of pairs.
        if (!entry.PointList) {
            EXPECT_THROW(ScriptParser::Parse(line + " 1"), ScriptError) << line << " 1";
        }

        // The two leading spaces keep "tap X Y" from matching inside the row of "doubletap X Y",
        // and the trailing one ends the usage at a whole word.
        const std::string listed = "  " + entry.Usage() + " ";
        const std::size_t at = help.find(listed);
        EXPECT_NE(at, std::string::npos) << entry.Name << " is not in help";
        // If the first search failed, at + 1 wraps round to 0 and this search finds nothing
        // either, so just the check above reports it.
        EXPECT_EQ(help.find(listed, at + 1), std::string::npos) << entry.Name << " is in help twice";
        if (at != std::string::npos) {
            // Cuts the row from the usage to its line end; the entry's help text must close it.
            EXPECT_THAT(help.substr(at, help.find('\n', at) - at), EndsWith(" " + entry.Help));
        }
    }
}

TEST(ScriptCommandTableTest, ANameTakenOrAMissingHandlerIsRefused) {
    ScriptCommandTable table;
    const ScriptHandler nothing = [](ScriptContext&, const ScriptCommand&) {};
    table.Add({.Name = "ping", .Help = "answers", .Handler = nothing});
    EXPECT_THROW(table.Add({.Name = "ping", .Help = "answers again", .Handler = nothing}), std::logic_error);
    EXPECT_THROW(table.Add({.Name = "pong", .Help = "cannot answer"}), std::logic_error);
    // The refused entries leave no trace: one entry remains, and it is the first "ping", not
    // overwritten by the second.
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_EQ(table.Entries()[0].Help, "answers");
}

// A layer with commands of its own registers a group into a table and hands that to the parser
// and the runner; nothing of the product's groups is needed for it.
TEST(ScriptCommandTableTest, AGroupOfItsOwnIsParsedListedAndRun) {
    std::vector<std::string> heard;
    ScriptCommandTable table;
    table.Add({.Name = "say",
               .Required = {{"WORD", ScriptArgKind::Word}},
               .Optional = {{"FRAMES", ScriptArgKind::Count}},
               .Help = "says WORD, then waits",
               .Handler = [&heard](ScriptContext& run, const ScriptCommand& c) {
                   // Fail is expected to leave the handler by throwing, so the refused word is not
                   // pushed to the heard list.
                   if (c.Text(0) == "no") run.Fail("refuses");
                   heard.push_back(c.Text(0));
                   // FRAMES is optional, so its presence is read from the argument count before
                   // Int(1) is touched; without it the step is 0 frames.
                   run.Step(c.Args.size() > 1 ? c.Int(1) : 0);
               }});

    EXPECT_EQ(ScriptParser::Help(table), "  say WORD [FRAMES]                  says WORD, then waits\n");
    EXPECT_THROW(ScriptParser::Parse("tap 0.5 0.5", table), ScriptError)
        << "the product's commands are not in it";

    Platform::Log::SetConsoleEnabled(false);
    Platform::Host host;
    ScriptRunOptions options;
    // The options hold a pointer to the table, which is declared first and so outlives both them
    // and the runner.
    options.Commands = &table;
    ScriptRunner runner(host, options);
    runner.Run(ScriptParser::Parse("say hello 4\nsay \"good bye\"", table));
    EXPECT_EQ(heard, (std::vector<std::string>{"hello", "good bye"}));
    // "say hello 4" steps 4 frames and "say "good bye"" steps 0, which makes 4.
    EXPECT_EQ(runner.FramesRun(), 4);
    try {
        runner.Run(ScriptParser::Parse("say again\nsay no", table));
        ADD_FAILURE() << "'say no' ran";
    } catch (const ScriptError& e) {
        // The runner puts the line and the command in front; the handler supplied just "refuses".
        EXPECT_STREQ(e.what(), "script line 2: say: refuses");
    }
    Platform::Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace Kelvo3D::Shell
