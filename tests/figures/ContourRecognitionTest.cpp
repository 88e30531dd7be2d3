// The recognition library as the application reaches it: loaded by file name, fed synthetic
// screen pictures.

#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "figures/ShapeRecognition.h"
#include "platform/host/Log.h"
#include "tests/figures/SketchTestImages.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Vector2;
using Testing::Rectangle;
using Testing::RegularPolygon;
using Testing::RgbCanvas;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Width and height differ, so exchanging them anywhere between picture and contour would distort
// the outline and fail the shape checks.
constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// The library this build made, and only that one: the loader's own search stays out of it.
ShapeRecognition& BuiltLibrary() {
    // Constructed on first use and kept until the process ends, so the tests that go through it
    // share one loaded library and whatever that library keeps between calls.
    static ShapeRecognition library(ShapeRecognition::DefaultDirectories(), false);
    return library;
}

// Shape and Expected are separate because they differ for strokes: a contour around a point inside
// follows the inner side of the line, not its middle. Coordinates are pixels with y pointing up.
struct ShapeCase {
    const char* Name;
    std::vector<Vector2> Shape;  // what was drawn
    bool Filled;                 // else a stroke of STROKE pixels
    Vector2 Target;
    std::vector<Vector2> Expected;  // the outline the contour should follow
};

// Half of it lies on either side of the drawn line, so a stroked circle of radius 50 is expected
// as a contour of radius 50 - 1.5 = 48.5.
constexpr float STROKE = 3.0f;

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Log::SetConsoleEnabled(false);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can
        // take a loaded library for granted.
        ASSERT_TRUE(BuiltLibrary().Load()) << "the built recognition library did not load";
    }
    void TearDown() override { Platform::Log::SetConsoleEnabled(true); }
};

// Takes the parameter through WithParamInterface because LibraryTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class RecognitionTest : public LibraryTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RecognitionTest, FindsTheOutlineAroundThePoint) {
    const auto& c = GetParam();
    RgbCanvas canvas(WIDTH, HEIGHT);
    if (c.Filled)
        canvas.Fill(c.Shape);
    else
        canvas.Stroke(c.Shape, STROKE);

    const auto contour = BuiltLibrary().FindContour(WIDTH, HEIGHT, canvas.Pixels, c.Target, 1.5f);
    // Fewer than three points make no polygon, and the area and inside checks below would mean
    // nothing.
    ASSERT_GE(contour.size(), 3u);
    EXPECT_TRUE(Testing::Inside(contour, c.Target)) << "the outline encloses the point";
    // For the filled square the area is 60 * 48 = 2880 and the tolerance 172.8. With a perimeter
    // of 216, an edge displaced by about 0.8 pixel all round uses that up.
    const double expectedArea = Testing::PolygonArea(c.Expected);
    // Within a pixel or so of the drawn edge all round, not inset by the edge detection.
    EXPECT_NEAR(Testing::PolygonArea(contour), expectedArea, 0.06 * expectedArea);
    // The area alone would accept an outline of the right size in the wrong place, so each point
    // is also measured against the expected edge.
    for (const auto& p : contour) {
        // Off by a few pixels at most, and never mirrored (rows arrive bottom-up, origin bottom-left).
        EXPECT_LE(RgbCanvas::DistanceToOutline(c.Expected, p), 4.0f) << p.x << ", " << p.y;
    }
}

// The squares sit off centre so that a vertical flip shows: the low one spans y 12 to 60, and
// mirrored in a height of 150 it would span 90 to 138, far beyond the 4 pixels allowed. The
// stroked square is expected from 111.5 to 178.5 across and 71.5 to 133.5 upwards.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RecognitionTest,
    ::testing::Values(
        ShapeCase{"FilledSquareLowLeft", Rectangle(20, 12, 80, 60), true, {50, 36}, Rectangle(20, 12, 80, 60)},
        ShapeCase{"StrokedCircle", RegularPolygon({120, 80}, 50, 64), false, {120, 80},
                  RegularPolygon({120, 80}, 50 - STROKE * 0.5f, 64)},
        ShapeCase{"FilledStar", RegularPolygon({110, 70}, 60, 5, 25), true, {110, 70},
                  RegularPolygon({110, 70}, 60, 5, 25)},
        ShapeCase{"StrokedSquareHighRight", Rectangle(110, 70, 180, 135), false, {150, 100},
                  Rectangle(110 + STROKE * 0.5f, 70 + STROKE * 0.5f, 180 - STROKE * 0.5f, 135 - STROKE * 0.5f)}),
    [](const auto& info) { return std::string(info.param.Name); });

class RecognitionMissTest : public LibraryTest {};

TEST_F(RecognitionMissTest, NoClosedShapeAroundThePointGivesNothing) {
    RgbCanvas canvas(WIDTH, HEIGHT);
    canvas.Stroke(Rectangle(40, 30, 160, 120), STROKE);
    // An open "U": three sides of a square.
    RgbCanvas open(WIDTH, HEIGHT);
    open.Stroke({{40, 120}, {40, 30}, {160, 30}}, STROKE);
    open.Stroke({{160, 30}, {160, 120}, {160, 30}}, STROKE);
    const RgbCanvas blank(WIDTH, HEIGHT);

    struct Miss {
        const char* What;
        const RgbCanvas* Canvas;
        Vector2 Target;
    };
    // (40, 75) lies on the left side of the square, whose stroke covers x from about 38.5 to 41.5,
    // so the point is on ink and not in an enclosed region.
    for (const auto& miss : {Miss{"outside the square", &canvas, {10, 10}}, Miss{"on its line", &canvas, {40, 75}},
                             Miss{"inside an open shape", &open, {100, 75}}, Miss{"on a blank screen", &blank, {100, 75}}}) {
        // An empty result is also what a library that failed to load gives. The load check in
        // SetUp is therefore what makes this prove that no shape was found.
        EXPECT_TRUE(BuiltLibrary().FindContour(WIDTH, HEIGHT, miss.Canvas->Pixels, miss.Target, 1.5f).empty())
            << miss.What;
    }
}

TEST_F(RecognitionMissTest, TheInnermostShapeAroundThePointIsTheOneKept) {
    RgbCanvas canvas(WIDTH, HEIGHT);
    canvas.Stroke(Rectangle(20, 15, 180, 135), STROKE);
    canvas.Fill(Rectangle(80, 55, 120, 95));
    const auto inner = BuiltLibrary().FindContour(WIDTH, HEIGHT, canvas.Pixels, {100, 75}, 1.5f);
    EXPECT_NEAR(Testing::PolygonArea(inner), 40.0 * 40.0, 0.06 * 40 * 40);
    // Between the two the region is the outer frame's inside; its outline has no holes.
    const auto outer = BuiltLibrary().FindContour(WIDTH, HEIGHT, canvas.Pixels, {40, 30}, 1.5f);
    // The frame is 160 by 120 along its middle line and loses one stroke width in each direction.
    // The tolerance is about 1102 square pixels, less than the 1600 of the filled square, so an
    // outline that left the inner square out of the area would fail.
    EXPECT_NEAR(Testing::PolygonArea(outer), 157.0 * 117.0, 0.06 * 157 * 117);
}

// The entry points straight, as any caller of the library could use them.
class RawEntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The load comes first so that LoadedFrom() can name the file to open here.
        ASSERT_TRUE(BuiltLibrary().Load());
        // Opening a file that is already loaded yields the same library with its reference count
        // raised, so the dlclose in TearDown gives back this test's reference without ending the
        // use others make of it.
        _handle = dlopen(BuiltLibrary().LoadedFrom().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(_handle, nullptr) << dlerror();
        // dlsym returns an untyped address, and the cast takes its type from the member. Nothing
        // verifies the signature, so the pointer declarations below must be kept in step with the
        // library's functions.
        Find = reinterpret_cast<decltype(Find)>(dlsym(_handle, "SetImageAndFindTargetContour"));
        GetContour = reinterpret_cast<decltype(GetContour)>(dlsym(_handle, "GetTargetContour"));
        GetDrawImage = reinterpret_cast<decltype(GetDrawImage)>(dlsym(_handle, "GetDrawImage"));
        ASSERT_TRUE(Find && GetContour && GetDrawImage);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, in which case the handle may still be null.
        if (_handle) dlclose(_handle);
    }

    // Reads the contour left by the last Find and checks the form of the answer on every call. The
    // length counts ints, two per point, so it must be even, and the data pointer is null exactly
    // when it is zero.
    int ContourLength() {
        // A start value that is negative and odd fails both checks below if the library leaves the
        // length unwritten.
        int length = -7;
        const int* data = GetContour(&length);
        EXPECT_GE(length, 0);
        EXPECT_EQ(length % 2, 0);
        EXPECT_EQ(data == nullptr, length == 0);
        return length;
    }

    // Find returns nothing: its result stays in the library until GetContour or GetDrawImage
    // fetches it, so those two describe the most recent Find. The last three arguments are the
    // target's x and y and the quality.
    void (*Find)(int, int, const unsigned char*, float, float, float) = nullptr;
    const int* (*GetContour)(int*) = nullptr;
    const unsigned char* (*GetDrawImage)(int*, int*, int*) = nullptr;

private:
    void* _handle = nullptr;
};

TEST_F(RawEntryPointsTest, BadInputClearsTheLastContourAndNeverCrashes) {
    RgbCanvas canvas(WIDTH, HEIGHT);
    canvas.Fill(Rectangle(50, 40, 150, 110));
    // Comparisons with NaN are false, so a bounds test that merely looks for "too small" or "too
    // large" would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        const char* What;
        int Width;
        int Height;
        const unsigned char* Pixels;
        float X;
        float Y;
    };
    // Rows run from 0 to 149, so a target y of HEIGHT is the first value outside. The absurd size
    // has ten thousand million pixels, more than a 32-bit int can hold, and 3e38 is a valid float
    // that fits no int.
    const Bad cases[] = {
        {"null pixels", WIDTH, HEIGHT, nullptr, 100, 75},
        {"zero width", 0, HEIGHT, canvas.Pixels.data(), 100, 75},
        {"negative height", WIDTH, -3, canvas.Pixels.data(), 100, 75},
        // Far larger than the buffer: refused by its size before a pixel is read.
        {"absurd size", 100000, 100000, canvas.Pixels.data(), 100, 75},
        {"target left of the image", WIDTH, HEIGHT, canvas.Pixels.data(), -1, 75},
        {"target past the top", WIDTH, HEIGHT, canvas.Pixels.data(), 100, HEIGHT},
        {"target not a number", WIDTH, HEIGHT, canvas.Pixels.data(), nan, nan},
        {"target huge", WIDTH, HEIGHT, canvas.Pixels.data(), 3e38f, 75},
    };
    for (const auto& bad : cases) {
        // A good call precedes each bad one so that there is a contour to clear; without it, a bad
        // call that left the old result standing could go unnoticed.
        Find(WIDTH, HEIGHT, canvas.Pixels.data(), 100, 75, 1.5f);
        ASSERT_GT(ContourLength(), 0) << "a good call before " << bad.What;
        Find(bad.Width, bad.Height, bad.Pixels, bad.X, bad.Y, 1.5f);
        EXPECT_EQ(ContourLength(), 0) << bad.What;
    }
    // A null length pointer has to be tolerated. The last bad call left no contour, so the data
    // pointer is null too.
    EXPECT_EQ(GetContour(nullptr), nullptr);
}

TEST_F(RawEntryPointsTest, AnyQualityStillGivesAClosedOutline) {
    RgbCanvas canvas(WIDTH, HEIGHT);
    canvas.Fill(RegularPolygon({100, 75}, 50, 40));
    // The loop runs from coarse to fine, and each later length may not be smaller than the one
    // before. The first round has nothing to compare with and is left out by the test on 20.
    int previous = std::numeric_limits<int>::max();
    // Finer tolerance keeps more points; nonsense values fall back to sensible ones.
    for (float quality : {20.0f, 4.0f, 0.5f}) {
        Find(WIDTH, HEIGHT, canvas.Pixels.data(), 100, 75, quality);
        const int length = ContourLength();
        // Six ints are three points, the smallest closed outline.
        EXPECT_GE(length, 6) << quality;
        if (quality < 20.0f) {
            EXPECT_GE(length, previous) << quality;
        }
        previous = length;
    }
    // These values must still give a polygon, but no particular fallback is demanded, so the
    // default can change without touching this test.
    for (float quality : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Find(WIDTH, HEIGHT, canvas.Pixels.data(), 100, 75, quality);
        EXPECT_GE(ContourLength(), 6) << quality;
    }
}

TEST_F(RawEntryPointsTest, TheDrawImageIsTheAnalysedPictureWithTheContour) {
    RgbCanvas canvas(WIDTH, HEIGHT);
    canvas.Fill(Rectangle(50, 40, 150, 110));
    Find(WIDTH, HEIGHT, canvas.Pixels.data(), 100, 75, 1.5f);
    int width = 0, height = 0, bytes = 0;
    const unsigned char* image = GetDrawImage(&width, &height, &bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, WIDTH);
    EXPECT_EQ(height, HEIGHT);
    // Three bytes per pixel without padding: 200 * 150 * 3 = 90000.
    EXPECT_EQ(bytes, WIDTH * HEIGHT * 3);
    EXPECT_EQ(image[0], 255) << "untouched corner";
    // All three output pointers are optional.
    EXPECT_NE(GetDrawImage(nullptr, nullptr, nullptr), nullptr);

    // A refused call drops the picture as well as the contour. The byte count still held 90000
    // from the call above, so reading 0 below shows that it is written even when null is returned.
    Find(0, 0, nullptr, 0, 0, 1.5f);
    EXPECT_EQ(GetDrawImage(&width, &height, &bytes), nullptr);
    EXPECT_EQ(bytes, 0);
}

// ---- the loader ------------------------------------------------------------------------------

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Log::SetConsoleEnabled(false);
        _folder = std::filesystem::temp_directory_path() / ("kelvo-shape-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(_folder);
        Platform::Log::SetConsoleEnabled(true);
    }

    // The picture is one in which a working library finds a contour, so an empty answer here
    // points to the library and not to the image. No Load() is needed first, as FindContour loads
    // on demand.
    std::vector<Vector2> Ask(ShapeRecognition& library) {
        RgbCanvas canvas(WIDTH, HEIGHT);
        canvas.Fill(Rectangle(50, 40, 150, 110));
        return library.FindContour(WIDTH, HEIGHT, canvas.Pixels, {100, 75}, 1.5f);
    }

    // Built with the fixture, before SetUp runs, so the messages of the whole test are captured.
    Platform::CapturingLogSink _log;
    std::filesystem::path _folder;
};

TEST_F(LoaderTest, AMissingLibraryIsOneErrorAndNoContour) {
    ShapeRecognition library({_folder / "nowhere"}, false);
    EXPECT_TRUE(Ask(library).empty());
    EXPECT_TRUE(Ask(library).empty());
    // Two requests, one message: the failed load is not reported again on the second.
    const auto errors = _log.Lines(Platform::LogLevel::Error);
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr(std::string(ShapeRecognition::LIBRARY_FILE)));
    EXPECT_THAT(errors[0], HasSubstr((_folder / "nowhere").string()));
}

TEST_F(LoaderTest, AFileThatIsNoLibraryOrLacksTheEntryPointsIsRefused) {
    const auto file = _folder / std::string(ShapeRecognition::LIBRARY_FILE);
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("not a shared object", out);
        std::fclose(out);
    }
    ShapeRecognition garbage({_folder}, false);
    EXPECT_TRUE(Ask(garbage).empty());
    ASSERT_THAT(_log.Lines(Platform::LogLevel::Error), SizeIs(1));
    EXPECT_THAT(_log.Lines(Platform::LogLevel::Error)[0], HasSubstr(file.string())) << "the loader's reason is kept";

    // A real library under that name, without our entry points.
    std::filesystem::remove(file);
    // dladdr names the shared object that holds dlopen itself. That is a real library present
    // wherever this test runs, and the link offers it under the expected file name.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::dlopen), &info), 0);
    std::filesystem::create_symlink(info.dli_fname, file);
    // Drops the error from the garbage file, so the count of one below belongs to the second case
    // alone.
    _log.Clear();
    // A new object, because the first has already failed and would not report again. The Load()
    // that follows its failed request returns false and must not add a second error.
    ShapeRecognition stranger({_folder}, false);
    EXPECT_TRUE(Ask(stranger).empty());
    EXPECT_FALSE(stranger.Load());
    ASSERT_THAT(_log.Lines(Platform::LogLevel::Error), SizeIs(1));
    EXPECT_THAT(_log.Lines(Platform::LogLevel::Error)[0], HasSubstr("lacks"));
}

TEST_F(LoaderTest, TheConfiguredFolderIsSearchedFirstThenTheExecutablesOwn) {
    ::setenv(std::string(ShapeRecognition::DIRECTORY_VARIABLE).c_str(), _folder.c_str(), 1);
    // The variable is set just for this call and removed before the first assertion, which could
    // leave the test early and let the setting reach later tests.
    const auto directories = ShapeRecognition::DefaultDirectories();
    ::unsetenv(std::string(ShapeRecognition::DIRECTORY_VARIABLE).c_str());
    ASSERT_THAT(directories, SizeIs(3));
    EXPECT_EQ(directories[0], _folder);
    const auto executable = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(directories[1], executable);
    // lexically_normal folds the ".." by text alone, without looking at the disk: /a/bin/../lib
    // becomes /a/lib.
    EXPECT_EQ(directories[2], (executable / ".." / "lib").lexically_normal());
    // The variable is read on each call and not remembered, so the configured folder disappears
    // from the list again.
    EXPECT_THAT(ShapeRecognition::DefaultDirectories(), SizeIs(2)) << "unset means not searched";
}

TEST_F(LoaderTest, AnImageOfTheWrongByteCountIsNotHandedOver) {
    // One byte short of the 90000 that the stated size needs.
    std::vector<std::uint8_t> tooShort(WIDTH * HEIGHT * 3 - 1, 255);
    EXPECT_TRUE(BuiltLibrary().FindContour(WIDTH, HEIGHT, tooShort, {100, 75}, 1.5f).empty());
    EXPECT_THAT(_log.Lines(Platform::LogLevel::Error), SizeIs(1));
}

struct RawContour {
    const char* Name;
    std::vector<int> Data;
    int Length;  // as reported, which need not match Data
    bool Accepted;
    std::size_t Points;
};

class ReadContourTest : public ::testing::TestWithParam<RawContour> {};

TEST_P(ReadContourTest, BelievesOnlyAWholeAnswer) {
    const auto& c = GetParam();
    std::string error;
    // The image is 10 wide and 8 high here. An empty Data stands for a null pointer from the
    // library, whatever length it reports.
    const auto points = ShapeRecognition::ReadContour(c.Data.empty() ? nullptr : c.Data.data(), c.Length, 10, 8, error);
    // An empty optional means the answer was refused, while a value holding no points means no
    // contour was found. The error text is filled in the first case and must stay empty in the
    // second.
    ASSERT_EQ(points.has_value(), c.Accepted) << error;
    if (points) {
        EXPECT_THAT(*points, SizeIs(c.Points));
        EXPECT_TRUE(error.empty());
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// Coordinates equal to the width or height still count as inside, as the point (10, 8) shows,
// while 11 is refused. An odd length would leave an x without its y. A single bad point rejects
// the whole answer, not just that point.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadContourTest,
    ::testing::Values(RawContour{"Null", {}, 6, true, 0}, RawContour{"ZeroLength", {1, 2}, 0, true, 0},
                      RawContour{"Whole", {0, 0, 10, 0, 10, 8}, 6, true, 3},
                      RawContour{"OddLength", {0, 0, 5, 0, 5}, 5, false, 0},
                      RawContour{"NegativeLength", {0, 0}, -2, false, 0},
                      // 10 × 8 pixels cannot have 81 outline points; the data is never read that far.
                      RawContour{"MorePointsThanPixels", {0, 0}, 162, false, 0},
                      RawContour{"PointOutside", {0, 0, 11, 0, 5, 5}, 6, false, 0},
                      RawContour{"NegativePoint", {0, 0, 5, -1, 5, 5}, 6, false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Figures
