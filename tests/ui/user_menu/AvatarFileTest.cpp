/*
 * Checks how a picture file chosen as an avatar is turned into the JPEG to upload, or refused with
 * a message. Test pictures are generated, encoded and written into a temporary folder, then given
 * to AvatarFile as paths. Prepare is checked for good, damaged, oversized and very wide input,
 * ProbeSize for reading the size from encoded bytes, and ListPictures for which files it offers
 * and in what order.
 */
#include "ui/user_menu/AvatarFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cloud/KelvoAuth.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/render/RgbaImage.h"

namespace Kelvo3D::UI {
namespace {

// Paints a gradient: red grows from left to right, green from top to bottom, blue stays at 128 and
// alpha is opaque. With a width of 800, column 0 gets red 0, column 400 gets 127 and column 799
// gets 255. The max(1, …) prevents a division by zero for a picture one pixel wide or high.
Platform::RgbaImage Picture(int width, int height) {
    Platform::RgbaImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = 128;
            p[3] = 255;
        }
    return image;
}

class AvatarFileTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = _folder.Path() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    Platform::OwnedTemporaryFolder _folder{"kelvo-avatar-file"};
};

TEST_F(AvatarFileTest, APngOrJpegIsRescaledToFourHundredHighAndEncodedAtQualitySeventyFive) {
    for (const auto& [name, bytes] : {std::pair{"photo.png", Platform::EncodePng(Picture(800, 600))},
                                      std::pair{"photo.jpg", Platform::EncodeJpeg(Picture(800, 600), 95)}}) {
        const PreparedAvatar prepared = AvatarFile::Prepare(Write(name, bytes));
        ASSERT_TRUE(prepared.Refusal.empty()) << name << ": " << prepared.Refusal;
        ASSERT_TRUE(prepared.Image.has_value());
        // 800 × 600 brought to a height of 400 gives 800 × 400 / 600 = 533.3, cut to 533.
        EXPECT_EQ(prepared.Image->Width, 533) << name;
        EXPECT_EQ(prepared.Image->Height, 400) << name;
        const auto uploaded = Platform::DecodeJpeg(prepared.Jpeg);
        ASSERT_TRUE(uploaded.has_value()) << "the upload is a JPEG";
        EXPECT_EQ(uploaded->Width, 533);
        // Encoding the prepared image again at quality 75 must give the same bytes, which pins the
        // quality without having to read it out of the JPEG.
        EXPECT_EQ(prepared.Jpeg, Platform::EncodeJpeg(*prepared.Image, 75));
    }
}

TEST_F(AvatarFileTest, WhatIsNotAReadablePictureOrIsHugeIsRefusedWithAMessage) {
    // A PNG header that claims 10000 × 6000 pixels (60 megapixels): refused before decoding.
    std::vector<std::uint8_t> huge = Platform::EncodePng(Picture(4, 4));
    // A PNG stores width and height as big-endian numbers in bytes 16 to 23: 0x2710 is 10000 and
    // 0x1770 is 6000. The header's checksum is not updated, so the expected message also requires
    // the size to be judged before any complaint about the checksum.
    huge[16] = 0; huge[17] = 0; huge[18] = 0x27; huge[19] = 0x10;  // width 10000
    huge[20] = 0; huge[21] = 0; huge[22] = 0x17; huge[23] = 0x70;  // height 6000
    std::vector<std::uint8_t> truncated = Platform::EncodePng(Picture(64, 64));
    // Half the file still has an intact header, so this case is caught by decoding, not by reading
    // the size.
    truncated.resize(truncated.size() / 2);
    const auto big = _folder.Path() / "big.jpg";
    { std::ofstream(big, std::ios::binary) << "\xFF\xD8"; }
    // Grows the two-byte file with zeros to one byte past the limit, the smallest size that must
    // be refused.
    std::filesystem::resize_file(big, AvatarFile::MAX_BYTES + 1);
    struct Case {
        std::filesystem::path Path;
        std::string Refusal;
    } cases[] = {
        {Write("notes.png", std::string("just some text, not a picture")), "This file is not a picture that can be read (PNG or JPEG)."},
        {Write("half.png", truncated), "This file is not a picture that can be read (PNG or JPEG)."},
        {Write("huge.png", huge), "This picture is too large: at most 50 megapixels."},
        {big, "This picture is too large: at most 20 MB."},
        {_folder.Path() / "missing.png", "This picture could not be opened."},
        {_folder.Path(), "This picture could not be opened."},
    };
    // Refusal is compared word for word, so a changed message has to be changed here too. A
    // refused file must also leave both Image and Jpeg empty.
    for (const Case& c : cases) {
        const PreparedAvatar prepared = AvatarFile::Prepare(c.Path);
        EXPECT_EQ(prepared.Refusal, c.Refusal) << c.Path;
        EXPECT_FALSE(prepared.Image.has_value()) << c.Path;
        EXPECT_TRUE(prepared.Jpeg.empty()) << c.Path << ": nothing to upload";
    }
}

TEST_F(AvatarFileTest, TheHeadersSizeIsReadWithoutDecodingAndAVeryWidePictureStaysBounded) {
    // Width and height differ, so a mix-up of the two would show.
    EXPECT_EQ(AvatarFile::ProbeSize(Platform::EncodePng(Picture(37, 11))), (std::pair{37, 11}));
    EXPECT_EQ(AvatarFile::ProbeSize(Platform::EncodeJpeg(Picture(37, 11), 80)), (std::pair{37, 11}));
    EXPECT_EQ(AvatarFile::ProbeSize({'G', 'I', 'F', '8'}), std::nullopt);
    // 4000 × 2 would become 800 000 × 400 in proportion.
    const PreparedAvatar wide = AvatarFile::Prepare(Write("wide.png", Platform::EncodePng(Picture(4000, 2))));
    ASSERT_TRUE(wide.Image.has_value()) << wide.Refusal;
    // Once the width is capped the height stays at 400, so the picture gives up its proportions.
    EXPECT_EQ(wide.Image->Width, Cloud::KelvoAuth::AVATAR_MAX_WIDTH);
    EXPECT_EQ(wide.Image->Height, 400);
}

TEST_F(AvatarFileTest, ThePickerListsThePicturesOfTheFolderByName) {
    // The files hold a single letter, which shows that the list goes by extension, in either case,
    // and not by content. They are written out of order to make the sorting visible.
    Write("b.JPG", std::string("x"));
    Write("a.png", std::string("x"));
    Write("c.jpeg", std::string("x"));
    Write("notes.txt", std::string("x"));
    // A folder with a picture's extension must not be offered.
    std::filesystem::create_directory(_folder.Path() / "folder.png");
    std::vector<std::string> names;
    for (const auto& path : AvatarFile::ListPictures(_folder.Path())) names.push_back(path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.JPG", "c.jpeg"}));
    EXPECT_TRUE(AvatarFile::ListPictures(_folder.Path() / "none").empty());
}

}  // namespace
}  // namespace Kelvo3D::UI
