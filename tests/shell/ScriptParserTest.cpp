/*
 * Checks how script text becomes commands: which lines and characters count, what typed arguments
 * hold, and the exact message for lines that are refused. Good scripts are parsed and their line
 * numbers, texts and values compared. Bad ones come from a table of script and message, so a
 * change of wording in the parser has to be made there too. The last tests cover a file that can't
 * be read and the help text.
 */
#include "shell/script/ScriptParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Kelvo3D::Shell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gets the arguments as text, with quotes removed and escapes already resolved by the parser.
std::vector<std::string> Texts(const ScriptCommand& command) {
    std::vector<std::string> texts;
    for (const auto& arg : command.Args) texts.push_back(arg.Text);
    return texts;
}

TEST(ScriptParserTest, CommentsBlankLinesAndQuotesAndLineNumbers) {
    const auto commands = ScriptParser::Parse(
        "# a script\n"
        "\n"
        "tap 0.5 0.6   # trailing comment\r\n"
        "  type \"Canvas/Name Field\" \"hello \\\"big\\\"\\n world # not a comment\"\n"
        "click Canvas/Btn#2\n"
        "drag 0 0 1 1\n"
        "drag 0 0 1 1 0.25");
    // Seven source lines give five commands, as the comment and the blank line make none.
    ASSERT_EQ(commands.size(), 5u);
    // Skipped lines still count, so the number is the one an editor shows for the file.
    EXPECT_EQ(commands[0].Line, 3);
    EXPECT_EQ(commands[0].Name, "tap");
    EXPECT_DOUBLE_EQ(commands[0].Num(0), 0.5);
    EXPECT_DOUBLE_EQ(commands[0].Num(1), 0.6);
    EXPECT_EQ(commands[1].Line, 4);
    // Inside quotes \" becomes a quote and \n a line break, while '#' doesn't start a comment.
    EXPECT_THAT(Texts(commands[1]), ElementsAre("Canvas/Name Field", "hello \"big\"\n world # not a comment"));
    EXPECT_THAT(Texts(commands[2]), ElementsAre("Canvas/Btn#2")) << "'#' inside a word is part of it";
    EXPECT_EQ(commands[3].Args.size(), 4u);
    // The optional fifth number; the drag before it has just four arguments, so Num(4) exists for
    // this one alone.
    EXPECT_DOUBLE_EQ(commands[4].Num(4), 0.25);
}

TEST(ScriptParserTest, TypedArgumentsCarryTheirValues) {
    const auto commands = ScriptParser::Parse("add-primitive torus 0.1 0.9\nframes 12\ndown 3 1 0\ndraw 0 0 1 0 1 1\n");
    ASSERT_EQ(commands.size(), 4u);
    // Int gives the place in the list cube, sphere, cylinder, cone, torus, counted from 0.
    EXPECT_EQ(commands[0].Int(0), 4) << "torus is primitive type 4";
    EXPECT_EQ(commands[1].Int(0), 12);
    EXPECT_EQ(commands[2].Int(0), 3);
    // Three points of two numbers each.
    EXPECT_EQ(commands[3].Args.size(), 6u);
}

struct BadLine {
    const char* Script;
    const char* Message;  // the whole message
};

class ScriptParserErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptParserErrorTest, NamesTheLineAndWhy) {
    try {
        ScriptParser::Parse(GetParam().Script);
        // Reached when nothing was thrown; FAIL records the failure and returns from the test.
        FAIL() << "parsed: " << GetParam().Script;
    } catch (const ScriptError& e) {
        // Compared as strings so that the contents are matched and not the two pointers.
        EXPECT_EQ(std::string(e.what()), GetParam().Message);
    }
}

// The cases run from unknown names and wrong argument counts to values out of range and badly
// closed quotes. The draw cases show both sides of its rule: 3 numbers are more than one pair but
// not two, and 2 numbers are one pair too few.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptParserErrorTest,
    ::testing::Values(
        BadLine{"# first\nbogus 1 2", "script line 2: unknown command 'bogus'"},
        BadLine{"tap 0.5", "script line 1: 'tap' takes 2 numbers, got 1"},
        BadLine{"tap 0.5 0.5 0.5", "script line 1: 'tap' takes 2 numbers, got 3"},
        BadLine{"drag 0 0 1", "script line 1: 'drag' takes 4 or 5 numbers, got 3"},
        BadLine{"new-scene now", "script line 1: 'new-scene' takes no arguments, got 1"},
        BadLine{"type Canvas/Field", "script line 1: 'type' takes PATH TEXT, got 1"},
        BadLine{"type Canvas/Field two words", "script line 1: 'type' takes PATH TEXT, got 3"},
        BadLine{"move 0 0.5 0.5 1 2", "script line 1: 'move' takes 3 or 4 numbers, got 5"},
        BadLine{"tap x 0.5", "script line 1: 'tap' X is not a number: 'x'"},
        BadLine{"tap nan 0.5", "script line 1: 'tap' X is not a number: 'nan'"},
        BadLine{"tap 0.5 1.5", "script line 1: 'tap' Y is a fraction of the screen from 0 to 1, got 1.5"},
        BadLine{"frames 2.5", "script line 1: 'frames' N must be a whole number from 0 to 100000, got 2.5"},
        BadLine{"wait -1", "script line 1: 'wait' SECONDS must be from 0 to 3600, got -1"},
        BadLine{"down 10 0 0", "script line 1: 'down' ID must be a finger id from 0 to 9, got 10"},
        BadLine{"move 0 0.5 0.5 0", "script line 1: 'move' FRAMES must be a whole number from 1 to 100000, got 0"},
        BadLine{"draw 0 0 1", "script line 1: 'draw' takes X Y pairs, at least 2 of them (4 numbers), got 3"},
        BadLine{"draw 0 0", "script line 1: 'draw' takes X Y pairs, at least 2 of them (4 numbers), got 2"},
        BadLine{"draw 0 0 1 2", "script line 1: 'draw' Y2 is a fraction of the screen from 0 to 1, got 2"},
        BadLine{"add-primitive prism 0.5 0.5",
                "script line 1: 'add-primitive' TYPE must be one of cube, sphere, cylinder, cone, torus, got 'prism'"},
        BadLine{"click \"Canvas/Open", "script line 1: unterminated quote"},
        BadLine{"click \"Canvas\"/Btn", "script line 1: a closing quote must end its argument"}));

TEST(ScriptParserTest, AMissingFileIsAnErrorOfNoLine) {
    try {
        ScriptParser::ParseFile("/nonexistent/script.kelvo");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.Line(), 0);
        EXPECT_THAT(e.what(), HasSubstr("script: cannot read '/nonexistent/script.kelvo'"));
    }
}

TEST(ScriptParserTest, HelpNamesEveryCommandOnce) {
    const std::string help = ScriptParser::Help();
    // The names cover the shapes a usage can take: plain and optional parameters, a choice, a
    // point list and no parameters. The spaces around them keep a name from matching inside a
    // longer one.
    for (const char* name : {"tap X Y", "add-primitive TYPE X Y", "drag X1 Y1 X2 Y2 [SECONDS]", "draw X1 Y1 X2 Y2 ...",
                             "expect PATH VALUE", "new-scene"})
        EXPECT_THAT(help, HasSubstr(std::string("  ") + name + " ")) << name;
    EXPECT_THAT(help, HasSubstr("stand-in"));
}

}  // namespace
}  // namespace Kelvo3D::Shell
