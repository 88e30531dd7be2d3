// kelvo-doc: checks, prints and writes scene documents and figure containers from the command line.
// Reads and writes through the same document library as the Designer, so what it accepts is what
// the application accepts.

#include "document/DocumentError.h"
#include "document/DocumentJson.h"
#include "document/KelvoMesh.h"
#include "document/KelvoSceneParser.h"
#include "document/Guid.h"
#include "appservices/EmailUtility.h"
#include "appservices/ExportMail.h"
#include "export/ObjectExporter.h"
#include "platform/mail/MailAddress.h"
#include "figures/FigureCreator.h"
#include "figures/FigureMaterials.h"
#include "figures/FigureRecordCheck.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Kelvo3D::Document;

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_DOCUMENT = 1;
constexpr int EXIT_USAGE = 2;

// Containers are read whole; anything this large is not a scene a person made.
constexpr std::uintmax_t MAX_INPUT_BYTES = std::uintmax_t{1} << 30;

constexpr const char* USAGE =
    "usage: kelvo-doc [--figure primitive|sketch|model] COMMAND ARGS\n"
    "\n"
    "commands:\n"
    "  validate FILE   check a container as the Designer opens it; one line about it on stdout,\n"
    "                  or one line on stderr for every record the Designer would drop\n"
    "  dump FILE       its JSON in canonical compact form on stdout (no trailing newline)\n"
    "  pack JSON OUT   write the container of a JSON text in any layout\n"
    "  repack IN OUT   read a container and write it again\n"
    "  obj SCENE OUT   rebuild the scene's figures and write them as one Wavefront OBJ file\n"
    "  mail-obj SCENE ADDRESS\n"
    "                  the same OBJ file mailed to ADDRESS through the configured relay\n"
    "                  (EXPORT_SMTP_HOST...; exit 0 only when the relay accepted it)\n"
    "  primitive cube|sphere|cylinder|cone|torus OUT [--material N]\n"
    "                  a scene document holding one new default primitive, with a fresh id\n"
    "\n"
    "Files are scene documents; with --figure they are single-figure containers of that kind.\n"
    "Exit status: 0 done, 1 a bad document or file (one line on stderr, one per dropped record),\n"
    "2 a usage error.\n";

// A failure of the command's files, reported as one line with exit status 1.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads errno when it is called, so call it straight after the operation that failed, before
// another library call can change the value.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Takes the size first and then reads exactly that many bytes into a buffer of that size. Every
// failure leaves as a ToolError, which main prints as one line with exit status 1.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        throw ToolError("cannot read " + path + ": " + error.message());
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly 1 GiB still passes.
    if (size > MAX_INPUT_BYTES) {
        throw ToolError(path + " is larger than 1 GiB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ToolError(ErrnoText("cannot open", path));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read means that the file shrank or failed after its size was taken; without this
    // check the rest of the buffer would pass as zero bytes of the document.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        throw ToolError("cannot read " + path + ": it changed while being read");
    }
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Replace reports failure through the text it returns, and an empty text means that the file
    // was written.
    if (const std::string fault = Kelvo3D::Platform::AtomicFile::Replace(path, bytes); !fault.empty()) {
        throw ToolError(fault);
    }
}

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteStdout(std::string_view text) {
    // The flush belongs to the check: stdout is buffered, so a full disk or a closed pipe may show
    // only then, and the command would otherwise report success for output that was lost.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw ToolError(std::string("cannot write to stdout: ") + std::strerror(errno));
    }
}

// An id as shown in a validate line: bare when it is a plain token, quoted JSON otherwise, so
// the line stays one line whatever the document holds.
std::string ShownId(const std::string& id) {
    // An empty id is quoted as well, since bare it would leave nothing to see after "id=". An id
    // such as "part_1.a" stays bare, while "part 1" is quoted for its space.
    const bool plain = !id.empty() && id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ._-") == std::string::npos;
    return plain ? id : JsonQuote(id);
}

// Records the Designer would drop, each reported on a line of its own: a document that opens
// with figures missing is not a sound document.
class DroppedRecords : public std::runtime_error {
public:
    // The base class is initialised before the member, so what() gets its copy of the first
    // problem before the list is moved away. The list must not be empty, which Report makes sure
    // of.
    explicit DroppedRecords(std::vector<std::string> problems)
        : std::runtime_error(problems.front()), Problems(std::move(problems)) {}
    std::vector<std::string> Problems;
};

// Does nothing for an empty list. Otherwise the throw ends the Describe that called it, so no "ok"
// line is built, and main prints the problems one by one.
void Report(std::vector<std::string> problems) {
    if (!problems.empty()) {
        throw DroppedRecords(std::move(problems));
    }
}

// The operations that differ between a scene and a figure record.
struct SceneKind {
    using Record = KelvoScene;
    // Record, Read, Write and Describe are what ReadContainer and Run ask of a kind, and
    // FigureKind offers the same four. An empty optional from Read is turned into an error by
    // ReadContainer.
    static std::optional<Record> Read(std::span<const std::uint8_t> bytes) { return KelvoSceneParser::Deserialize(bytes); }
    static std::vector<std::uint8_t> Write(const Record& scene) { return KelvoSceneParser::Serialize(scene); }
    static std::string Describe(const Record& scene) {
        // Comes before the line is built, so a scene with problems throws here and never gets an
        // "ok".
        Report(Kelvo3D::Figures::FigureRecordCheck::SceneProblems(scene));
        return "ok id=" + ShownId(scene.Id) + " title=" + JsonQuote(scene.Title) +
               " primitives=" + std::to_string(scene.KelvoPrimitives.size()) +
               " sketches=" + std::to_string(scene.KelvoSketches.size()) +
               " models=" + std::to_string(scene.KelvoModels.size());
    }
};

// The same operations for a container of one figure. Read and Write are static because
// ReadContainer and Run call them through the type; Describe needs an object, since the kind's
// word for the validate line is kept in Name.
template <typename Figure>
struct FigureKind {
    using Record = Figure;
    const char* Name;
    static std::optional<Record> Read(std::span<const std::uint8_t> bytes) {
        return KelvoSceneParser::Deserialize<Record>(bytes);
    }
    static std::vector<std::uint8_t> Write(const Record& figure) { return KelvoSceneParser::Serialize(figure.Id, figure); }
    std::string Describe(const Record& figure) const {
        // The check yields at most one problem for a figure. It is wrapped in a list of one so
        // that it reaches main the same way as a scene's problems.
        if (auto problem = Kelvo3D::Figures::FigureRecordCheck::Problem(figure)) {
            Report({*problem});
        }
        const KelvoMesh& mesh = figure.Renderer.Mesh;
        // The sub-meshes each keep their own index list over the shared vertices, so the lists are
        // summed. Vertices hold three numbers each and triangles three indices each: 72 numbers
        // and sub-meshes of 30 and 6 indices print vertices=24 triangles=12.
        std::size_t indices = 0;
        for (const KelvoTriangle& subMesh : mesh.Triangles) {
            indices += subMesh.Triangles.size();
        }
        return std::string("ok figure=") + Name + " id=" + ShownId(figure.Id) +
               " vertices=" + std::to_string(mesh.Vertices.size() / 3) +
               " triangles=" + std::to_string(indices / 3);
    }
};

template <typename Kind>
typename Kind::Record ReadContainer(const std::string& path) {
    // The vector from ReadFile is a temporary that lives until the end of this statement, so the
    // span that Read takes stays valid for the whole call, but not after it.
    std::optional<typename Kind::Record> record = Kind::Read(ReadFile(path));
    if (!record) {
        throw ToolError(path + " holds no entry whose name ends in .json");
    }
    // The dereferenced optional is not a plain local variable, so without the move the whole
    // record, meshes included, would be copied on return.
    return std::move(*record);
}

// Carries out validate, dump, pack and repack for either kind of container. It relies on main
// having checked the command and its argument count: args[1] is there for pack and repack because
// Arity asks for two words, and a command it does not know would fall through to EXIT_OK.
template <typename Kind>
int Run(const Kind& kind, const std::string& command, const std::vector<std::string>& args) {
    using Record = typename Kind::Record;
    if (command == "validate") {
        const Record record = ReadContainer<Kind>(args[0]);
        // Describe throws before WriteStdout is called, so a document with dropped records leaves
        // stdout empty.
        WriteStdout(kind.Describe(record) + "\n");
    } else if (command == "dump") {
        WriteStdout(ToJson(ReadContainer<Kind>(args[0])));
    } else if (command == "pack") {
        // The JSON is read and parsed in full before the output path is touched, so a text that
        // does not parse leaves an existing OUT as it was.
        const Record record = FromJson<Record>(ReadText(args[0]));
        WriteFileAtomically(args[1], Kind::Write(record));
    } else if (command == "repack") {
        // The input has been read completely by the time the write starts, so IN and OUT may be
        // the same path.
        WriteFileAtomically(args[1], Kind::Write(ReadContainer<Kind>(args[0])));
    }
    return EXIT_OK;
}

// Figures are rebuilt the way the Designer rebuilds them: in a headless host, through the real
// creators, with the packaged material catalogue when it is there.
class FigureHost {
public:
    // The members exist before this body runs, so the sink is ready to be registered. From here on
    // warnings are collected in _log, which the destructor prints, because main has switched the
    // console log off.
    FigureHost() {
        Kelvo3D::Platform::Log::AddSink(&_log);
        auto catalogue = Kelvo3D::Figures::FigureMaterials::Initialize();
        // A missing catalogue is no reason to stop: the warning is printed and the command goes on
        // without it. Result() is called just for the exception it throws, whose text the warning
        // needs.
        if (catalogue.IsFaulted()) {
            try {
                catalogue.Result();
            } catch (const std::exception& e) {
                std::cerr << "kelvo-doc: warning: no material catalogue: " << e.what() << "\n";
            }
        }
    }
    // Also runs when an exception leaves the command, and unwinding ends before main's handler
    // starts, so the collected warnings come out ahead of the error line.
    ~FigureHost() {
        for (const std::string& line : _log.Lines(Kelvo3D::Platform::LogLevel::Warning))
            std::cerr << "kelvo-doc: warning: " << line << "\n";
        // The log was given the address of _log, so the sink has to be taken out before that
        // member is destroyed.
        Kelvo3D::Platform::Log::RemoveSink(&_log);
    }

    Kelvo3D::Figures::FiguresStorage Storage;
    // Built from Storage, so it must stay declared after it: members are constructed in the order
    // of declaration and destroyed in reverse.
    Kelvo3D::Figures::FigureCreator Creator{Storage, {}};

private:
    Kelvo3D::Platform::CapturingLogSink _log;
    Kelvo3D::Platform::Host _host;
};

// A figure's text is written as soon as the figure is made, and its meshes and collider tree
// are let go then: a big scene's figures are never all in memory at once, nor its records beside
// them. The figures themselves stay, so that a record whose id is taken is skipped as the
// Designer skips it, and the file's order is the storage order SyncScene would give.
class StreamedFigures {
public:
    StreamedFigures(FigureHost& figures, Kelvo3D::Export::ObjectExporter::TextWriter& writer)
        : _figures(figures), _writer(writer) {}

    template <typename Record>
    void Add(std::vector<Record>& records) {
        // The list is consumed as it is walked: afterwards the records are still there, but their
        // meshes are empty, so the scene cannot be exported or saved again from the same object.
        for (Record& record : records) {
            // The overloads of Create choose the creator call by the record's type. A null figure
            // is one that could not be made; it counts in _records but not in _made, and the loop
            // goes on with the next record.
            if (Kelvo3D::Figures::FigureActor* figure = Create(record)) {
                ++_made;
                // Has to come before the shared mesh is dropped, since the text is made from that
                // mesh.
                _writer.Write(figure->MeshContainer());
                if (figure->MeshContainer()) figure->MeshContainer()->SetSharedMesh(nullptr);
                if (figure->Collider()) figure->Collider()->SetSharedMesh(nullptr);
            }
            // Emptied whether or not a figure was made, so a record that failed does not hold on
            // to its memory either.
            record.Renderer.Mesh = {};
            ++_records;
        }
    }

    // What SyncScene says of a scene some of whose figures could not be opened.
    void Finish() const {
        // With 10 records and 8 figures made this logs "2 of the scene's 10 figures could not be
        // opened". It is a warning only: FigureHost prints it at the end and the exit status stays
        // 0.
        if (_made < _records)
            Kelvo3D::Platform::Log::Warning(std::to_string(_records - _made) + " of the scene's " +
                                            std::to_string(_records) + " figures could not be opened");
    }

private:
    Kelvo3D::Figures::FigureActor* Create(const KelvoPrimitiveObject& record) {
        return _figures.Creator.CreatePrimitive(record, true);
    }
    Kelvo3D::Figures::FigureActor* Create(const KelvoSketchObject& record) {
        return _figures.Creator.CreateSketch(record, true);
    }
    Kelvo3D::Figures::FigureActor* Create(const KelvoModelObject& record) {
        return _figures.Creator.CreateModel(record, true);
    }

    FigureHost& _figures;
    Kelvo3D::Export::ObjectExporter::TextWriter& _writer;
    std::size_t _made = 0;
    std::size_t _records = 0;
};

// Every figure of the scene, in the document's order, into one OBJ text.
void WriteScene(KelvoScene& scene, FigureHost& figures, Kelvo3D::Export::ObjectExporter::TextWriter& writer) {
    // The order of these calls is the order in the OBJ text: primitives, sketches, models. The
    // counters live in this one object, so the warning covers all three lists, and the writer is
    // finished only after the last figure has been written.
    StreamedFigures streamed(figures, writer);
    streamed.Add(scene.KelvoPrimitives);
    streamed.Add(scene.KelvoSketches);
    streamed.Add(scene.KelvoModels);
    streamed.Finish();
    writer.Finish();
}

int RunObj(const std::string& scenePath, const std::string& outPath) {
    // Read before the host is set up, so an unreadable scene fails before the catalogue is loaded.
    // It is not const because WriteScene empties the meshes as it goes.
    KelvoScene scene = ReadContainer<SceneKind>(scenePath);
    FigureHost figures;
    // The text passes from the writer to the output file piece by piece and is never held whole.
    // The writer is made inside the callback because it needs the chunk sink, which is handed over
    // there; its lambda only views the characters as bytes.
    const std::string fault = Kelvo3D::Platform::AtomicFile::ReplaceInChunks(
        outPath, [&](const Kelvo3D::Platform::AtomicFile::ChunkSink& chunks) {
            Kelvo3D::Export::ObjectExporter::TextWriter writer([&](std::string_view piece) {
                chunks(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
            });
            WriteScene(scene, figures, writer);
        });
    if (!fault.empty()) {
        throw ToolError(fault);
    }
    return EXIT_OK;
}

int RunMailObj(const std::string& scenePath, const std::string& address) {
    // Checked first, so a mistyped address is refused before the scene is read and its figures are
    // rebuilt.
    if (!Kelvo3D::Platform::MailAddress::IsValid(address)) throw ToolError("mail-obj: the address is not valid");
    KelvoScene scene = ReadContainer<SceneKind>(scenePath);
    FigureHost figures;
    std::string text;
    bool tooBig = false;
    Kelvo3D::Export::ObjectExporter::TextWriter writer([&](std::string_view piece) {
        // Once one piece would pass the limit, tooBig stays set and nothing more is appended.
        // Without the flag a later, smaller piece might still fit and leave a text with a gap. The
        // remaining figures are still made, but the text stops growing.
        if (text.size() + piece.size() > Kelvo3D::AppServices::EmailUtility::MAX_ATTACHMENT_BYTES) tooBig = true;
        if (!tooBig) text.append(piece);
    });
    WriteScene(scene, figures, writer);
    if (tooBig) throw ToolError("mail-obj: the OBJ file is too big to mail");
    const auto settings = Kelvo3D::AppServices::MailSettings::Configured();
    if (settings.ExportFrom.empty()) throw ToolError("mail-obj: EXPORT_SENDER_ADDRESS is not set");
    // The text is moved into the message, so it must not be used after this call.
    const auto message = Kelvo3D::AppServices::EmailUtility::ExportMessage(
        address, settings.ExportFrom, Kelvo3D::AppServices::ExportMail::ExportFileName() + ".obj", std::move(text));
    const auto outcome = Kelvo3D::AppServices::EmailUtility::Deliver(message, settings);
    if (!outcome.Sent) throw ToolError(outcome.Error);
    return EXIT_OK;
}

// The names are those of the usage text and are matched exactly, so "Cube" gives none and main
// reports a usage error.
std::optional<KelvoPrimitiveType> PrimitiveTypeNamed(const std::string& name) {
    if (name == "cube") return KelvoPrimitiveType::Cube;
    if (name == "sphere") return KelvoPrimitiveType::Sphere;
    if (name == "cylinder") return KelvoPrimitiveType::Cylinder;
    if (name == "cone") return KelvoPrimitiveType::Cone;
    if (name == "torus") return KelvoPrimitiveType::Torus;
    return std::nullopt;
}

// The numbers accepted are 0, 1, 3 to 7, 30, 31 and 100 to 108, so 2, 8 and 99 are refused.
// RunPrimitive casts the number to the enum without another check and depends on this one.
bool IsMaterialType(int value) {
    return (value >= 0 && value <= 7 && value != 2) || value == 30 || value == 31 || (value >= 100 && value <= 108);
}

int RunPrimitive(KelvoPrimitiveType type, const std::string& outPath, std::optional<int> material) {
    FigureHost figures;
    auto& primitive = figures.Creator.CreateDefaultPrimitive(0, type, {0.0f, 0.0f, 0.0f});
    figures.Storage.DeselectAll(0);
    // Has to happen before GetKelvoScene, or the written document would lack the chosen material.
    // Without the option the primitive keeps the one it was created with.
    if (material) primitive.SetMaterial(static_cast<KelvoMaterialType>(*material));
    // The scene gets a new id of its own and an empty title.
    WriteFileAtomically(outPath, KelvoSceneParser::Serialize(figures.Storage.GetKelvoScene(NewGuid(), "")));
    return EXIT_OK;
}

// Returns the exit status so that main can report a problem and leave in one statement.
int Usage(const std::string& problem) {
    std::cerr << "kelvo-doc: " << problem << "\n" << USAGE;
    return EXIT_USAGE;
}

// The number of words that must follow the command. Zero stands for an unknown command, so a
// command without arguments could not be added here without another way to tell the two apart.
std::size_t Arity(const std::string& command) {
    if (command == "validate" || command == "dump") {
        return 1;
    }
    if (command == "pack" || command == "repack" || command == "obj" || command == "mail-obj" || command == "primitive") {
        return 2;
    }
    return 0;
}

}  // namespace

// Works in two stages. The command line is parsed and checked first, and a mistake there returns
// status 2 before any file is opened; the command then runs inside the try block, where failures
// become status 1.
int main(int argc, char** argv) {
    Kelvo3D::Platform::Log::SetConsoleEnabled(false);

    std::optional<std::string> figure;
    std::optional<std::string> material;
    std::vector<std::string> words;
    // Options may stand before, between or after the plain words, and an option given twice keeps
    // its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << USAGE;
            return EXIT_OK;
        }
        if (arg == "--figure") {
            if (i + 1 >= argc) {
                return Usage("--figure needs a kind");
            }
            // The next word is taken as it stands, even if it begins with a dash, and the
            // increment keeps the loop from seeing it again.
            figure = argv[++i];
        } else if (arg == "--material") {
            if (i + 1 >= argc) {
                return Usage("--material needs a material type number");
            }
            material = argv[++i];
        } else if (arg.rfind("--figure=", 0) == 0) {
            // The prefix is nine characters long, so "--figure=sketch" gives "sketch". Only
            // --figure has this form; "--material=3" ends as an unknown option.
            figure = arg.substr(9);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here, as the test asks for more than one character; it
            // counts as a plain word.
            return Usage("unknown option " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) {
        return Usage("no command");
    }
    const std::string command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    const std::size_t arity = Arity(command);
    if (arity == 0) {
        return Usage("unknown command " + command);
    }
    if (args.size() != arity) {
        return Usage(command + " takes " + std::to_string(arity) + (arity == 1 ? " file" : " files"));
    }
    if (figure && *figure != "primitive" && *figure != "sketch" && *figure != "model") {
        return Usage("unknown figure kind " + *figure);
    }

    if (material && command != "primitive") {
        return Usage("--material goes with the primitive command");
    }
    if (figure && (command == "obj" || command == "mail-obj" || command == "primitive")) {
        return Usage("--figure does not go with " + command);
    }
    std::optional<int> materialType;
    if (material) {
        // The whole text must be a number: an empty text and "3x" are refused by the parse. "-1"
        // does parse, and IsMaterialType then turns it down.
        int value = 0;
        const auto [end, ec] = std::from_chars(material->data(), material->data() + material->size(), value);
        if (ec != std::errc() || end != material->data() + material->size() || !IsMaterialType(value)) {
            return Usage("unknown material type " + *material);
        }
        materialType = value;
    }
    std::optional<KelvoPrimitiveType> primitiveType;
    // Resolved here so that a wrong name is still a usage error. It also guarantees that
    // primitiveType holds a value when it is dereferenced for RunPrimitive.
    if (command == "primitive") {
        primitiveType = PrimitiveTypeNamed(args[0]);
        if (!primitiveType) {
            return Usage("unknown primitive " + args[0]);
        }
    }

    try {
        if (command == "obj") {
            return RunObj(args[0], args[1]);
        }
        if (command == "mail-obj") {
            return RunMailObj(args[0], args[1]);
        }
        if (command == "primitive") {
            return RunPrimitive(*primitiveType, args[1], materialType);
        }
        if (!figure) {
            return Run(SceneKind{}, command, args);
        }
        if (*figure == "primitive") {
            return Run(FigureKind<KelvoPrimitiveObject>{"primitive"}, command, args);
        }
        if (*figure == "sketch") {
            return Run(FigureKind<KelvoSketchObject>{"sketch"}, command, args);
        }
        // Needs no test: the kind was checked above, so what is neither primitive nor sketch is
        // model.
        return Run(FigureKind<KelvoModelObject>{"model"}, command, args);
    } catch (const DroppedRecords& dropped) {
        // This handler must stay ahead of the one for std::exception, which would also match
        // DroppedRecords and print only what(), the first problem of the list.
        for (const std::string& problem : dropped.Problems) {
            std::cerr << "kelvo-doc: " << problem << "\n";
        }
        return EXIT_BAD_DOCUMENT;
    } catch (const std::exception& error) {
        std::cerr << "kelvo-doc: " << error.what() << "\n";
        return EXIT_BAD_DOCUMENT;
    }
}
