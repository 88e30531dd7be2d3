// kelvo-doc's packet commands, run as a user runs them.

#include "collab/packets/PacketSerializer.h"
#include "collab/packets/RecordArchive.h"
#include "document/DocumentJson.h"
#include "tests/collab/PacketTestSupport.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/document/ToolRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Kelvo3D::Collab {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::Hex;

using Kelvo3D::Testing::ReadAll;
using Kelvo3D::Testing::Result;

// Each test gets a fresh folder, writes its input files there with Write, and starts the tool as a
// separate process with Run. What can be checked is therefore what a user sees: the exit code, the
// two output streams and the files left behind.
class PacketToolTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters in place with a unique ending. That is why the pattern is
    // a writable string, and why _folder is set after the call and not before.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "kelvo-packet-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override { fs::remove_all(_folder); }

    // The stream is a temporary and closes at the end of its statement, so the content is on disk
    // before the path is handed to the tool. Binary mode keeps packet bytes unchanged.
    fs::path Write(const std::string& name, const std::string& content) const {
        std::ofstream(_folder / name, std::ios::binary) << content;
        return _folder / name;
    }
    // Built from a range and not from a C string, so zero bytes inside a packet do not cut it
    // short.
    fs::path Write(const std::string& name, const Bytes& content) const {
        return Write(name, std::string(content.begin(), content.end()));
    }

    // Arguments are quoted for the shell; the test's own names hold no single quotes.
    Result Run(const std::vector<std::string>& args) const {
        // Quoting each argument keeps JSON file paths and packet names whole when the shell splits
        // the command.
        std::string command = std::string("'") + KELVO_DOC_TOOL + "' packet";
        for (const std::string& arg : args) command += " '" + arg + "'";
        // Each run overwrites the files out and err in the test's folder, so input files must not
        // use those two names.
        command += " >'" + (_folder / "out").string() + "' 2>'" + (_folder / "err").string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, so it has to be unpacked first; -1
        // stands for a command that did not exit normally. Both streams are read into the result
        // here, which keeps an earlier Result valid after the next Run.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(_folder / "out"), ReadAll(_folder / "err")};
    }

    fs::path _folder;
};

// Two kinds of absence are covered. Rotation is not set and gets no key at all; Location is there
// but its Y is zero, which the encoder leaves out, so the text shows X and Z without Y.
TEST_F(PacketToolTest, DecodesWithTheFieldNamesAndOnlyTheFieldsOnTheWire) {
    const TransformFigureTrigger trigger{"abc", Location{1.0f, 0.0f, -2.0f}, std::nullopt, Scale{0.5f, 0.5f, 0.5f}};
    const fs::path packet = Write("p.bin", PacketSerializer::AsBytes(trigger));
    // The packet kind may be given as a number or as a name, and both must print the same text.
    for (const char* code : {"17", "TransformFigure"}) {
        const Result result = Run({"decode", code, packet.string()});
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Out, "{\"Id\": \"abc\", \"Location\": {\"X\": 1, \"Z\": -2}, "
                              "\"Scale\": {\"X\": 0.5, \"Y\": 0.5, \"Z\": 0.5}}\n");
    }
}

// Keys missing from the JSON mean the same as fields missing from the wire: Y becomes 0, and
// Rotation and Scale stay unset. The expected bytes come from the serializer itself, so the tool
// cannot drift from it.
TEST_F(PacketToolTest, EncodesTheSameBytesAsTheLibrary) {
    const fs::path json = Write("p.json", "{\"Id\": \"abc\", \"Location\": {\"X\": 1, \"Z\": -2}}");
    const Result result = Run({"encode", "17", json.string(), (_folder / "p.bin").string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const Bytes expected = PacketSerializer::AsBytes(TransformFigureTrigger{"abc", Location{1, 0, -2}, {}, {}});
    EXPECT_EQ(ReadAll(_folder / "p.bin"), std::string(expected.begin(), expected.end()));
}

// On the wire the field is a zip archive held as bytes. The tool opens it and prints the record
// inside as nested JSON, in exactly the text ToJson gives.
TEST_F(PacketToolTest, AnArchiveFieldShowsAsItsRecordAndReadsBack) {
    const auto primitive = Document::Testing::MakePrimitive("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const fs::path packet = Write("p.bin", PacketSerializer::AsBytes(CreatePrimitiveTrigger{PackRecord(primitive)}));
    const Result decoded = Run({"decode", "1", packet.string()});
    ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
    EXPECT_EQ(decoded.Out, "{\"PrimitiveObject\": " + Document::ToJson(primitive) + "}\n");

    // The printed text is fed back unedited, so whatever decode prints must be acceptable to
    // encode.
    const fs::path json = Write("p.json", decoded.Out);
    ASSERT_EQ(Run({"encode", "CreatePrimitive", json.string(), (_folder / "again.bin").string()}).ExitCode, 0);
    const std::string again = ReadAll(_folder / "again.bin");
    const auto trigger = PacketSerializer::AsPacket<CreatePrimitiveTrigger>(Bytes(again.begin(), again.end()));
    // Compares the unpacked records and not the archives, so the test does not depend on how the
    // zip bytes happen to be laid out.
    EXPECT_EQ(UnpackRecord<Document::KelvoPrimitiveObject>(trigger.PrimitiveObject), primitive);
}

// A packet kind without content prints null, while a kind whose record has no fields on the wire
// prints an empty object. The first kind must hold no bytes at all: the two bytes 0a 00 would be a
// legal field elsewhere, but here they are refused.
TEST_F(PacketToolTest, ContentlessAndZeroLengthPackets) {
    const fs::path empty = Write("empty.bin", std::string());
    EXPECT_EQ(Run({"decode", "9", empty.string()}).Out, "null\n");
    EXPECT_EQ(Run({"decode", "100", empty.string()}).Out, "{}\n");
    const Result contentful = Run({"decode", "9", Write("x.bin", Hex("0a 00")).string()});
    EXPECT_EQ(contentful.ExitCode, 1);
    EXPECT_EQ(contentful.Err, "kelvo-doc: packet 9 (DeselectAllFigures) does not decode: DeselectAllFigures packets "
                              "carry no content, but this one holds 2 bytes\n");
}

// The tool puts the code and name of the packet in front of the decoder's own message. Standard
// output stays empty, so a script reading it does not get half a record.
TEST_F(PacketToolTest, APacketThatDoesNotDecodeIsNamedByItsCode) {
    const Result result = Run({"decode", "16", Write("bad.bin", Hex("0a 05 0a")).string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err,
              "kelvo-doc: packet 16 (FigureMesh) does not decode: FigureMeshTrigger: length 5 runs past the end (byte 1)\n");

    // These bytes are a valid bytes field of length 3, so the packet itself decodes and the
    // failure comes from opening its content as an archive. Just the start of the message is
    // compared, as the rest comes from the archive layer.
    const Result badArchive = Run({"decode", "2", Write("zip.bin", Hex("0a 03 010203")).string()});
    EXPECT_EQ(badArchive.ExitCode, 1);
    EXPECT_THAT(badArchive.Err, StartsWith("kelvo-doc: packet 2 (CreateSketch) does not decode: "
                                           "CreateSketchTrigger.SketchObject: figure document: "));
}

// Input that is wrong for a known packet exits with 1, and a code the tool does not know exits
// with 2.
TEST_F(PacketToolTest, BadJsonAndUnknownCodes) {
    const fs::path out = _folder / "out.bin";
    const Result unknownKey = Run({"encode", "10", Write("a.json", "{\"Group\": \"g\"}").string(), out.string()});
    EXPECT_EQ(unknownKey.ExitCode, 1);
    EXPECT_EQ(unknownKey.Err, "kelvo-doc: packet 10 (GroupStateFigures): GroupStateFiguresTrigger has no field \"Group\"\n");
    const Result wrongKind = Run({"encode", "15", Write("b.json", "[]").string(), out.string()});
    EXPECT_THAT(wrongKind.Err, HasSubstr("SyncPlayerColorRequestTrigger must be an object"));
    const Result notInt = Run({"encode", "101", Write("c.json", "{\"PlayerId\": 1.5}").string(), out.string()});
    EXPECT_THAT(notInt.Err, HasSubstr("SyncSceneTrigger.PlayerId must be a 32-bit integer"));
    // All three failed encodes were given this same path, so none of them may create the output
    // file before its JSON has been accepted.
    EXPECT_FALSE(fs::exists(out));

    const Result unknownCode = Run({"decode", "5", Write("e.bin", std::string()).string()});
    EXPECT_EQ(unknownCode.ExitCode, 2);
    EXPECT_THAT(unknownCode.Err, StartsWith("kelvo-doc: unknown packet code 5\n"));
    // Code 3 is known but reserved, so unlike code 5 it exits with 1 and says why.
    const Result reserved = Run({"decode", "3", Write("f.bin", std::string()).string()});
    EXPECT_EQ(reserved.ExitCode, 1);
    EXPECT_THAT(reserved.Err, HasSubstr("CreateModel packets are reserved and carry no record"));
}

// JSON has no number literal for NaN or infinity, so they travel as strings beside ordinary
// numbers. The output must equal the input, which shows that both directions use the same
// spelling.
TEST_F(PacketToolTest, NonFiniteNumbersShowAsText) {
    const fs::path json = Write("n.json", "{\"Scale\": {\"X\": \"NaN\", \"Y\": \"-Infinity\", \"Z\": 2}}");
    ASSERT_EQ(Run({"encode", "14", json.string(), (_folder / "n.bin").string()}).ExitCode, 0);
    EXPECT_EQ(Run({"decode", "14", (_folder / "n.bin").string()}).Out,
              "{\"Scale\": {\"X\": \"NaN\", \"Y\": \"-Infinity\", \"Z\": 2}}\n");
}

}  // namespace
}  // namespace Kelvo3D::Collab
