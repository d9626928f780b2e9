// Thumbnails of in-memory images on sprite sheets: where they are placed, how
// many a set of sheets holds, and what an image that does not decode gets.
#include "media/ImageFiles.h"
#include "media/MediaCodes.h"
#include "media/ThumbnailSheets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Encodes a solid, opaque image: every pixel gets the given green and full alpha, while red and
// blue keep the vector's initial 0.
std::string Png(int width, int height, unsigned char green)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i + 1] = green;
        pixels[i + 3] = 255;
    }
    return Blocks::EncodeRgbaPng(pixels.data(), width, height);
}

// Header gives only the front part of an image code, so a path and the separator are added before
// Set parses it.
Blocks::ImageCodeData Parsed(const std::string& header)
{
    Blocks::ImageCodeData code;
    code.Set(header + "/p.png" + Blocks::kMediaCodeSeparator);
    return code;
}

TEST(ThumbnailSheets, ASecondSheetStartsAfterTwentyFourAndTheLimitStopsTheRest)
{
    Blocks::ThumbnailSheets sheets(2);
    const std::string image = Png(20, 8, 77);
    std::vector<int> numbers;
    // The numbers are kept because the checks below ask Header for chosen places on both sheets.
    for (int i = 0; i < 2 * Blocks::ThumbnailSheets::kPerSheet; ++i)
        numbers.push_back(sheets.Add(image.data(), image.size()));
    EXPECT_TRUE(sheets.Full());
    EXPECT_EQ(sheets.Add(image.data(), image.size()), -1) << "past the sheets' room";
    const std::vector<std::string> pngs = sheets.Build();
    ASSERT_EQ(pngs.size(), 2u);
    for (size_t s = 0; s < pngs.size(); ++s) {
        const Blocks::RgbaImage decoded =
            Blocks::DecodeRgbaImage(reinterpret_cast<const unsigned char*>(pngs[s].data()), pngs[s].size());
        ASSERT_TRUE(decoded);
        // Three across and eight down, each 150 x 60 with its margin.
        EXPECT_EQ(decoded.width, 3 * 152);
        EXPECT_EQ(decoded.height, 8 * 62);
    }
    const Blocks::ImageCodeData first = Parsed(sheets.Header(numbers[0]));
    const Blocks::ImageCodeData last = Parsed(sheets.Header(numbers[Blocks::ThumbnailSheets::kPerSheet]));
    EXPECT_EQ(first.sheetIndex, 0);
    EXPECT_EQ(last.sheetIndex, 1);
    EXPECT_TRUE(first.Drawable());
    // A 20 x 8 image enlarged 7.5 times is exactly 150 x 60, so the first thumbnail fills its
    // whole area, starting at the sheet's corner.
    EXPECT_EQ(std::lround(first.uMax * first.sheetWidth), 150);
    EXPECT_EQ(std::lround(first.vMax * first.sheetHeight), 60);
    // Place 23 is 7 * 3 + 2, so it lies in row 7 and column 2, which puts its left edge at 304 and
    // its top at 434.
    const Blocks::ImageCodeData corner = Parsed(sheets.Header(numbers[Blocks::ThumbnailSheets::kPerSheet - 1]));
    EXPECT_EQ(std::lround(corner.uMin * corner.sheetWidth), 2 * 152);
    EXPECT_EQ(std::lround(corner.vMin * corner.sheetHeight), 7 * 62);
    EXPECT_TRUE(sheets.Header(-1).empty());
    EXPECT_TRUE(sheets.Header(2 * Blocks::ThumbnailSheets::kPerSheet).empty());
}

TEST(ThumbnailSheets, BytesThatAreNoImageGetNoThumbnail)
{
    Blocks::ThumbnailSheets sheets(1);
    const std::string png = Png(4, 4, 9);
    const std::string cases[] = {"", "plain text", std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, png.size() / 2)};
    for (const std::string& bytes : cases)
        EXPECT_EQ(sheets.Add(bytes.data(), bytes.size()), -1) << bytes.size();
    // The length is not zero here, so it has to be the null pointer that gets the image refused.
    EXPECT_EQ(sheets.Add(nullptr, 10), -1);
    // Refused images take up no room: without one accepted image there is not even an empty sheet
    // to build.
    EXPECT_TRUE(sheets.Build().empty());
}

} // namespace
