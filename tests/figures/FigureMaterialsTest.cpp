/*
 * Tests the catalogue of figure materials from its JSON file up to the materials handed out, then
 * the painted textures and the resource table behind it. The fixture starts a Host over a
 * temporary data folder, a test writes a catalogue there, Initialize reads it, and TryGetMaterial
 * answers from the result. The catalogue goes with the current host, so starting another one
 * empties it. The file must be written before Initialize: a successful load is not repeated, while
 * a failed one can be tried again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "figures/FigureMaterials.h"
#include "figures/MaterialResources.h"
#include "figures/ProceduralTextures.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Figures {
namespace {

namespace fs = std::filesystem;
using Document::KelvoMaterialType;
using Platform::Material;
using Platform::Vector4;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The shipped catalogue must hold exactly as many material entries as this list has, so a new
// textured type has to be added in both places.
constexpr KelvoMaterialType TEXTURED_TYPES[] = {
    KelvoMaterialType::Brick,          KelvoMaterialType::EggShell,
    KelvoMaterialType::Metal,          KelvoMaterialType::Water,
    KelvoMaterialType::Wood,           KelvoMaterialType::Ceramic,
    KelvoMaterialType::Plastic,        KelvoMaterialType::Curriculum_Pancam,
    KelvoMaterialType::Curriculum_Rat,
};
// These resolve to plain materials without a texture, built from the "colors" list of the
// catalogue. Their number is compared with the shipped file as well.
constexpr KelvoMaterialType COLOUR_TYPES[] = {
    KelvoMaterialType::Color,  KelvoMaterialType::Color1, KelvoMaterialType::Color2,
    KelvoMaterialType::Color3, KelvoMaterialType::Color4, KelvoMaterialType::Color5,
    KelvoMaterialType::Color6, KelvoMaterialType::Color7, KelvoMaterialType::Color8,
};

int IdOf(KelvoMaterialType type) {
    return static_cast<int>(type);
}

// What a finished Initialize task failed with; empty when it succeeded.
std::string FailureOf(const Platform::Task<void>& task) {
    // Result() throws what the task failed with. Turning that into text lets a test compare with
    // "" and see the reason when the comparison fails.
    try {
        task.Result();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// A host over a data folder of its own, with the log captured.
class FigureMaterialsTest : public ::testing::Test {
protected:
    FigureMaterialsTest() {
        // The override would point every host at another folder.
        unsetenv("KELVO_DATA_DIR");
        Platform::Log::SetConsoleEnabled(false);
        std::string pattern = (fs::path(::testing::TempDir()) / "kelvo-materials-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and the string then
        // holds the real folder name. Failure is thrown because GoogleTest's fatal assertions
        // cannot be used in a constructor.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _folder = pattern;
        fs::create_directories(_folder / "Data");
        StartHost(_folder);
    }
    ~FigureMaterialsTest() override {
        // The host goes before the folder it works on is deleted.
        _host.reset();
        // The overload with an error code does not throw for file system errors; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    void StartHost(const fs::path& dataFolder) {
        // Assigning the new host directly would construct it while the old one was still alive,
        // and the old one's destructor would then run after the new one had started. The reset
        // keeps to one host at a time.
        _host.reset();
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{dataFolder, {}});
    }

    void WriteCatalogue(const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the full text is on disk
        // before Initialize reads it. An earlier catalogue is replaced, not extended.
        std::ofstream(_folder / "Data" / "FigureMaterials.json", std::ios::binary | std::ios::trunc) << text;
    }

    // Runs Initialize to its end, stepping frames in case it waits for any.
    Platform::Task<void> Initialize() {
        auto task = FigureMaterials::Initialize();
        // The limit of ten frames turns a task that never finishes into a failed check instead of
        // an endless loop.
        for (int frame = 0; frame < 10 && !task.IsDone(); ++frame) _host->Tick(1.0 / 60.0);
        EXPECT_TRUE(task.IsDone());
        return task;
    }

    // Checks only that the type has an entry. The material can still be null when its resource is
    // missing, so callers test for that themselves.
    static std::shared_ptr<Material> Get(KelvoMaterialType type) {
        std::shared_ptr<Material> material;
        EXPECT_TRUE(FigureMaterials::TryGetMaterial(type, material)) << "id " << IdOf(type);
        return material;
    }

    Platform::Host& Host() { return *_host; }

    // As a member it exists before the constructor body starts the host, so messages from the
    // start are captured too.
    Platform::CapturingLogSink _log;

private:
    fs::path _folder;
    std::unique_ptr<Platform::Host> _host;
};

// The smallest catalogue with one entry of each kind. Id 108 is Color8, and its six hex digits
// become (1, 0, 0, 1), with full opacity.
constexpr const char* RED_COLOR8 =
    R"({"materials":[{"id":0,"material":"Brick","use":true}],"colors":[{"id":108,"color":"#FF0000","use":true}]})";

TEST_F(FigureMaterialsTest, ShippedCatalogueResolvesEveryType) {
    // Replaces the fixture's host with one over the data folder in the source tree, so this test
    // reads the real catalogue.
    StartHost(fs::path(KELVO_SOURCE_DIR) / "data");
    const auto task = Initialize();
    ASSERT_EQ(FailureOf(task), "");
    ASSERT_TRUE(FigureMaterials::IsInitialized());
    ASSERT_NE(FigureMaterials::DefaultMaterial(), nullptr);
    ASSERT_NE(FigureMaterials::TransparentMaterial(), nullptr);
    ASSERT_NE(FigureMaterials::SelectMaterial(), nullptr);
    // The fourth component is the opacity. The rendering mode is checked with it because the two
    // belong together for a see-through material.
    EXPECT_LT(FigureMaterials::TransparentMaterial()->Color.w, 1.0f);
    EXPECT_NE(FigureMaterials::TransparentMaterial()->Mode, Platform::RenderingMode::Opaque);

    for (KelvoMaterialType type : TEXTURED_TYPES) {
        const auto material = Get(type);
        ASSERT_NE(material, nullptr) << "id " << IdOf(type);
        EXPECT_NE(material->MainTexture, nullptr) << "id " << IdOf(type);
    }
    // Collects the colours seen so far, so that each new one is compared with all before it and a
    // repeated colour is reported with its id.
    std::vector<Vector4> colours;
    for (KelvoMaterialType type : COLOUR_TYPES) {
        const auto material = Get(type);
        ASSERT_NE(material, nullptr) << "id " << IdOf(type);
        EXPECT_NE(material, FigureMaterials::DefaultMaterial()) << "id " << IdOf(type);
        EXPECT_EQ(material->MainTexture, nullptr) << "id " << IdOf(type);
        EXPECT_THAT(colours, Not(Contains(material->Color))) << "id " << IdOf(type) << " repeats a colour";
        colours.push_back(material->Color);
    }
    // The enumeration's gap stays a gap.
    std::shared_ptr<Material> none;
    EXPECT_FALSE(FigureMaterials::TryGetMaterial(static_cast<KelvoMaterialType>(2), none));
    EXPECT_EQ(FigureMaterials::Data().Materials.size(), std::size(TEXTURED_TYPES));
    EXPECT_EQ(FigureMaterials::Data().Colors.size(), std::size(COLOUR_TYPES));
    // A missing resource or an unreadable colour only causes a warning, so the absence of warnings
    // is part of what makes the shipped file complete.
    EXPECT_TRUE(_log.Lines(Platform::LogLevel::Warning).empty());
}

TEST_F(FigureMaterialsTest, ColourEntryIsAnIndependentCopyOfTheDefault) {
    WriteCatalogue(RED_COLOR8);
    ASSERT_EQ(FailureOf(Initialize()), "");
    const auto defaultMaterial = FigureMaterials::DefaultMaterial();
    ASSERT_NE(defaultMaterial, nullptr);
    // A copy by value, taken before the colour material is changed; comparing through the shared
    // pointer later would compare the default with itself.
    const Material defaultBefore = *defaultMaterial;

    const auto red = Get(KelvoMaterialType::Color8);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(red, defaultMaterial);
    EXPECT_EQ(red->Color, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(red->Shader, defaultMaterial->Shader);
    EXPECT_EQ(red->Mode, defaultMaterial->Mode);
    EXPECT_EQ(red->Smoothness, defaultMaterial->Smoothness);
    EXPECT_EQ(red->Metallic, defaultMaterial->Metallic);

    // Writing to the colour material shows whether it shares anything with the default: if both
    // were one object, the two checks below would see blue and 0.99.
    red->Color = {0.0f, 0.0f, 1.0f, 1.0f};
    red->Smoothness = 0.99f;
    EXPECT_EQ(defaultMaterial->Color, defaultBefore.Color);
    EXPECT_EQ(defaultMaterial->Smoothness, defaultBefore.Smoothness);
}

TEST_F(FigureMaterialsTest, SecondInitializeDoesNotReadTheFileAgain) {
    WriteCatalogue(RED_COLOR8);
    ASSERT_EQ(FailureOf(Initialize()), "");
    const auto first = Get(KelvoMaterialType::Color8);

    // A re-read would see blue, or fail on the broken file.
    WriteCatalogue(R"({"colors":[{"id":108,"color":"#0000FF","use":true}]})");
    ASSERT_EQ(FailureOf(Initialize()), "");
    WriteCatalogue("not json");
    ASSERT_EQ(FailureOf(Initialize()), "");

    // The same object and not merely an equal one, so figures that already hold the material stay
    // connected to the catalogue.
    EXPECT_EQ(Get(KelvoMaterialType::Color8), first);
    EXPECT_EQ(first->Color, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    // The blue catalogue has no "materials" list, so a second read would have left 0 entries here.
    EXPECT_EQ(FigureMaterials::Data().Materials.size(), 1u);
}

TEST_F(FigureMaterialsTest, EmptyColoursListResolvesNoColourType) {
    // An empty list is valid input: loading succeeds and the colour types simply have no entry.
    WriteCatalogue(
        R"({"materials":[{"id":0,"material":"Brick","use":true},{"id":5,"material":"Wood","use":false}],
                       "colors":[]})");
    ASSERT_EQ(FailureOf(Initialize()), "");
    EXPECT_NE(Get(KelvoMaterialType::Brick), nullptr);
    // `use` is for the palette only.
    EXPECT_NE(Get(KelvoMaterialType::Wood), nullptr);
    for (KelvoMaterialType type : COLOUR_TYPES) {
        std::shared_ptr<Material> material;
        EXPECT_FALSE(FigureMaterials::TryGetMaterial(type, material)) << "id " << IdOf(type);
    }
}

TEST_F(FigureMaterialsTest, MissingResourceIsAnEntryWithoutMaterial) {
    MaterialResources::RegisterBuiltIns();
    // The built-ins are registered first so that there is something to erase, and the result of 1
    // proves that the key existed. The entry has to stay gone through Initialize for the rest of
    // the test to hold.
    ASSERT_EQ(Host().GetResources().Assets.erase("FigureMaterials/Wood"), 1u);
    // Two ways to lack a resource: Wood is a known name whose asset was just removed, while
    // Marble, given to the id of Ceramic, has none registered.
    WriteCatalogue(
        R"({"materials":[{"id":0,"material":"Brick","use":true},{"id":5,"material":"Wood","use":true},
                                    {"id":6,"material":"Marble","use":true}]})");
    ASSERT_EQ(FailureOf(Initialize()), "");

    for (KelvoMaterialType type : {KelvoMaterialType::Wood, KelvoMaterialType::Ceramic}) {
        // Starts out non-null, so finding null afterwards proves that the call wrote to it. The
        // return value is true because the catalogue does list the type.
        auto material = std::make_shared<Material>();
        ASSERT_TRUE(FigureMaterials::TryGetMaterial(type, material)) << "id " << IdOf(type);
        EXPECT_EQ(material, nullptr) << "id " << IdOf(type);
    }
    EXPECT_NE(Get(KelvoMaterialType::Brick), nullptr);
    const auto warnings = _log.Lines(Platform::LogLevel::Warning);
    EXPECT_THAT(warnings, Contains(HasSubstr("FigureMaterials/Wood")));
    EXPECT_THAT(warnings, Contains(HasSubstr("FigureMaterials/Marble")));
}

TEST_F(FigureMaterialsTest, ColoursStillBuildWithoutTheDefaultResource) {
    MaterialResources::RegisterBuiltIns();
    // Colour materials normally copy the default. Without it they must still be created and carry
    // their own colour.
    Host().GetResources().Assets.erase("FigureMaterials/default");
    WriteCatalogue(RED_COLOR8);
    ASSERT_EQ(FailureOf(Initialize()), "");
    EXPECT_EQ(FigureMaterials::DefaultMaterial(), nullptr);
    const auto red = Get(KelvoMaterialType::Color8);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Color, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(FigureMaterialsTest, InvalidColourLeavesTheTypeOutWithAWarning) {
    // G is not a hex digit, so the first entry cannot be read. The third entry is good and must
    // survive its bad neighbours.
    WriteCatalogue(R"({"colors":[{"id":101,"color":"#GG0000","use":true},{"id":102,"color":"","use":true},
                                 {"id":103,"color":"#00FF00","use":true}]})");
    ASSERT_EQ(FailureOf(Initialize()), "");
    for (KelvoMaterialType type : {KelvoMaterialType::Color1, KelvoMaterialType::Color2}) {
        // When the type has no entry, the caller's pointer must be left as it was, unlike the case
        // of an entry without a material, where it is set to null.
        auto kept = std::make_shared<Material>();
        const auto before = kept;
        EXPECT_FALSE(FigureMaterials::TryGetMaterial(type, kept)) << "id " << IdOf(type);
        EXPECT_EQ(kept, before) << "id " << IdOf(type);
    }
    const auto green = Get(KelvoMaterialType::Color3);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->Color, Vector4(0.0f, 1.0f, 0.0f, 1.0f));
    const auto warnings = _log.Lines(Platform::LogLevel::Warning);
    // The warning has to name both the id and the text it could not read, so that the entry can be
    // found in the file.
    EXPECT_THAT(warnings, Contains(AllOf(HasSubstr("101"), HasSubstr("#GG0000"))));
    EXPECT_THAT(warnings, Contains(AllOf(HasSubstr("102"), HasSubstr("''"))));
}

TEST_F(FigureMaterialsTest, FreshHostStartsWithAnEmptyCatalogue) {
    WriteCatalogue(RED_COLOR8);
    ASSERT_EQ(FailureOf(Initialize()), "");
    // The folder does not exist and Initialize is not called again, so anything still found here
    // would have leaked from the previous host.
    StartHost(fs::path(::testing::TempDir()) / "kelvo-materials-nowhere");
    EXPECT_FALSE(FigureMaterials::IsInitialized());
    EXPECT_EQ(FigureMaterials::DefaultMaterial(), nullptr);
    std::shared_ptr<Material> material;
    EXPECT_FALSE(FigureMaterials::TryGetMaterial(KelvoMaterialType::Color8, material));
}

struct FailureCase {
    const char* Name;
    std::optional<std::string> Catalogue;  // none: no file at all
    // A part of the expected message and not the whole of it; the file-related cases only require
    // the file name to appear.
    const char* Message;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.Name;
}

// WithParamInterface adds the parameter to a fixture that already is a testing::Test.
class FigureMaterialsFailureTest : public FigureMaterialsTest,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FigureMaterialsFailureTest, FailsAndLeavesTheCatalogueUnbuilt) {
    const FailureCase& c = GetParam();
    // Without a catalogue the data folder stays empty, which is the missing-file case.
    if (c.Catalogue) WriteCatalogue(*c.Catalogue);

    const auto failed = Initialize();
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_THAT(FailureOf(failed), HasSubstr(c.Message));
    EXPECT_FALSE(FigureMaterials::IsInitialized());
    // Nothing of the failed file is visible, not even the entries read before the fault.
    std::shared_ptr<Material> material;
    EXPECT_FALSE(FigureMaterials::TryGetMaterial(KelvoMaterialType::Brick, material));
    // The default material does not come from the entries, yet it is absent too: nothing is
    // published until the whole file has been accepted.
    EXPECT_EQ(FigureMaterials::DefaultMaterial(), nullptr);
    EXPECT_TRUE(FigureMaterials::Data().Materials.empty());

    // A failure is not remembered as a finished load, so a corrected file is read on the next call
    // with the same host.
    WriteCatalogue(RED_COLOR8);
    ASSERT_EQ(FailureOf(Initialize()), "");
    EXPECT_TRUE(FigureMaterials::IsInitialized());
    const auto red = Get(KelvoMaterialType::Color8);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Color, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
}

// The padding alone is as long as the limit, so the text exceeds it by the length of the JSON in
// front.
std::string Oversized() {
    // Valid JSON, only too long: the limit is on bytes, not on content.
    return R"({"materials":[{"id":0,"material":"Brick","use":true}]})" +
           std::string(FigureMaterials::MAX_CATALOGUE_BYTES, ' ');
}

// An id may occur once across both lists together, as 108 shows. An entry with an unreadable
// colour still claims its id: the first 104 would give just a warning by itself, but the second
// 104 makes the file fail.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, FigureMaterialsFailureTest,
    ::testing::Values(
        FailureCase{"missing_file", std::nullopt, "FigureMaterials.json"},
        FailureCase{"not_json", std::string("{\"materials\": ["), "FigureMaterials.json"},
        FailureCase{"wrong_type", std::string(R"({"materials": 5})"), "FigureMaterials.json"},
        FailureCase{"duplicate_in_materials",
                    std::string(R"({"materials":[{"id":0,"material":"Brick"},{"id":0,"material":"Wood"}]})"),
                    "id 0 occurs more than once"},
        FailureCase{"duplicate_across_lists",
                    std::string(R"({"materials":[{"id":0,"material":"Brick"},{"id":108,"material":"Wood"}],
                                    "colors":[{"id":108,"color":"#FF0000"}]})"),
                    "id 108 occurs more than once"},
        FailureCase{"duplicate_in_colours", std::string(R"({"materials":[{"id":0,"material":"Brick"}],
                                    "colors":[{"id":104,"color":"#FF0000"},{"id":104,"color":"#00FF00"}]})"),
                    "id 104 occurs more than once"},
        FailureCase{"duplicate_of_an_invalid_colour",
                    std::string(R"({"materials":[{"id":0,"material":"Brick"}],
                                    "colors":[{"id":104,"color":"nonsense"},{"id":104,"color":"#00FF00"}]})"),
                    "id 104 occurs more than once"},
        FailureCase{"oversized", Oversized(), "larger than 1048576 bytes"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

TEST_F(FigureMaterialsTest, CatalogueExactlyAtTheSizeLimitLoads) {
    std::string text = R"({"materials":[{"id":0,"material":"Brick","use":true}]})";
    // Pads to exactly the limit. Together with the oversized case this fixes the boundary: a file
    // of MAX_CATALOGUE_BYTES is accepted.
    text += std::string(FigureMaterials::MAX_CATALOGUE_BYTES - text.size(), ' ');
    WriteCatalogue(text);
    ASSERT_EQ(FailureOf(Initialize()), "");
    EXPECT_NE(Get(KelvoMaterialType::Brick), nullptr);
}

struct TextureCase {
    const char* Name;
    // Takes the side length in pixels and returns a newly painted square texture.
    std::function<std::shared_ptr<Platform::Texture>(int)> Paint;
};

void PrintTo(const TextureCase& c, std::ostream* out) {
    *out << c.Name;
}

class ProceduralTextureTest : public ::testing::TestWithParam<TextureCase> {};

// Weighted brightness of one pixel, from 0 to 255, with green counting most, as the eye sees it.
// Pixels are stored row by row with four bytes each: in an image 8 wide, x = 1 and y = 2 start at
// byte (2 * 8 + 1) * 4 = 68.
float Luminance(const std::vector<std::uint8_t>& rgba, int size, int x, int y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4u;
    return 0.299f * rgba[i] + 0.587f * rgba[i + 1] + 0.114f * rgba[i + 2];
}

TEST_P(ProceduralTextureTest, SameBytesEveryTimeAndNotFlat) {
    const auto first = GetParam().Paint(ProceduralTextures::DEFAULT_SIZE);
    // Painted a second time from scratch, so the comparison below fails for a painter that uses
    // the time or an unseeded random source.
    const auto second = GetParam().Paint(ProceduralTextures::DEFAULT_SIZE);
    ASSERT_EQ(first->Width(), ProceduralTextures::DEFAULT_SIZE);
    ASSERT_EQ(first->Height(), ProceduralTextures::DEFAULT_SIZE);
    EXPECT_EQ(first->Pixels(), second->Pixels());

    const int size = first->Width();
    double sum = 0.0;
    double squares = 0.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double l = Luminance(first->Pixels(), size, x, y);
            sum += l;
            squares += l * l;
        }
    const double count = static_cast<double>(size) * size;
    // The mean of the squares minus the square of the mean. A flat picture gives 0; one with half
    // its pixels at 100 and half at 102 gives 10202 - 10201 = 1 and passes.
    const double variance = squares / count - (sum / count) * (sum / count);
    EXPECT_GT(variance, 0.5);
    // Opacity is the fourth byte of each pixel, so the walk starts at 3 and goes in steps of 4.
    // ASSERT stops at the first bad pixel instead of reporting thousands.
    for (std::size_t alpha = 3; alpha < first->Pixels().size(); alpha += 4)
        ASSERT_EQ(first->Pixels()[alpha], 255);
}

// The surfaces are wrapped round a figure many times, so their edges must meet.
class SeamlessTextureTest : public ProceduralTextureTest {};

// The fixture is a class of its own so that it can be instantiated with fewer painters; a
// parameterised test runs only for the instantiations of its own suite.
TEST_P(SeamlessTextureTest, NoSeamWhereTheImageRepeats) {
    const auto texture = GetParam().Paint(ProceduralTextures::DEFAULT_SIZE);
    const int size = texture->Width();
    // Mean luminance step between two columns (or rows). Across the wrap it must stay within
    // twice the typical step between neighbours; a picture that does not wrap jumps by several
    // times that.
    auto step = [&](bool columns, int a, int b) {
        // With columns set, a and b are x positions and i runs down the rows; otherwise a and b
        // are rows and i runs across. The differences are taken as absolute values, so light and
        // dark jumps do not cancel out.
        double total = 0.0;
        for (int i = 0; i < size; ++i)
            total += columns ? std::abs(Luminance(texture->Pixels(), size, a, i) -
                                        Luminance(texture->Pixels(), size, b, i))
                             : std::abs(Luminance(texture->Pixels(), size, i, a) -
                                        Luminance(texture->Pixels(), size, i, b));
        return total / size;
    };
    for (bool columns : {true, false}) {
        double typical = 0.0;
        for (int i = 0; i + 1 < size; ++i) typical += step(columns, i, i + 1);
        // An image of a given size has size - 1 neighbouring pairs inside it. The pair of last and
        // first is left out of the average because it is the one being judged.
        typical /= size - 1;
        EXPECT_LE(step(columns, size - 1, 0), 2.0 * typical)
            << (columns ? "left/right edge" : "top/bottom edge");
    }
}

TEST(ProceduralTextures, RejectsUnusableSizes) {
    EXPECT_THROW(ProceduralTextures::Brick(0), std::invalid_argument);
    EXPECT_THROW(ProceduralTextures::Water(-64), std::invalid_argument);
    // A side of 1048576 pixels would need four tebibytes at four bytes per pixel, so the size must
    // be refused before memory is requested.
    EXPECT_THROW(ProceduralTextures::Wood(1 << 20), std::invalid_argument);
    // Small sizes are allowed: 8 by 8 pixels take 256 bytes.
    EXPECT_EQ(ProceduralTextures::Wood(8)->Pixels().size(), 8u * 8u * 4u);
}

INSTANTIATE_TEST_SUITE_P(Images, ProceduralTextureTest,
                         ::testing::Values(TextureCase{"Brick", ProceduralTextures::Brick},
                                           TextureCase{"EggShell", ProceduralTextures::EggShell},
                                           TextureCase{"Metal", ProceduralTextures::BrushedMetal},
                                           TextureCase{"Water", ProceduralTextures::Water},
                                           TextureCase{"Wood", ProceduralTextures::Wood},
                                           TextureCase{"Ceramic", ProceduralTextures::CeramicTiles},
                                           TextureCase{"Plastic", ProceduralTextures::Plastic},
                                           TextureCase{"LabelledGrid", ProceduralTextures::LabelledGrid},
                                           TextureCase{"ColourDiagram", ProceduralTextures::ColourDiagram}),
                         [](const ::testing::TestParamInfo<TextureCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the list and hold only letters, digits and underscores.
                             return std::string(info.param.Name);
                         });

// Bricks and tiles meet at a mortar or grout line, which is a step by design; the two prints are
// single pictures.
INSTANTIATE_TEST_SUITE_P(Surfaces, SeamlessTextureTest,
                         ::testing::Values(TextureCase{"EggShell", ProceduralTextures::EggShell},
                                           TextureCase{"Metal", ProceduralTextures::BrushedMetal},
                                           TextureCase{"Water", ProceduralTextures::Water},
                                           TextureCase{"Wood", ProceduralTextures::Wood},
                                           TextureCase{"Plastic", ProceduralTextures::Plastic}),
                         [](const ::testing::TestParamInfo<TextureCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(FigureMaterialsTest, ResourceMaterialsArePaintedOnceAndShared) {
    // This test does not run Initialize, so it registers the resources itself before loading them.
    MaterialResources::RegisterBuiltIns();
    for (std::string_view name : MaterialResources::TexturedNames()) {
        const std::string path = std::string(MaterialResources::ROOT_PATH) + std::string(name);
        const auto first = MaterialResources::Load(path);
        ASSERT_NE(first, nullptr) << path;
        // The second load returns the same object, so a change made to it is seen by everyone who
        // holds it. That is why colour entries are built as copies.
        EXPECT_EQ(MaterialResources::Load(path), first) << path;
        ASSERT_NE(first->MainTexture, nullptr) << path;
    }
    EXPECT_EQ(MaterialResources::Load("FigureMaterials/brick"), nullptr);  // names are exact
    // The bare folder name is no resource and gives null, not an exception.
    EXPECT_EQ(MaterialResources::Load("FigureMaterials/"), nullptr);
}

}  // namespace
}  // namespace Kelvo3D::Figures
