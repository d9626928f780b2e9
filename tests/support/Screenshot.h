// A screenshot read back for checks: its pixels as 0xRRGGBB, how many of
// them have a colour inside a box, and where they lie.
#pragma once

#include <glm/vec2.hpp>
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::test {

// Where a window test keeps a screenshot for its checks and for a person to
// look at after a failure: a folder of the build's for each display, so that
// suites run side by side from one build (each on a display of its own)
// never read or remove each other's pictures.
inline std::string ShotPath(const std::string& name)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    display.erase(std::remove_if(display.begin(), display.end(), [](char c) { return c < '0' || c > '9'; }),
                  display.end());
    const std::filesystem::path folder = std::filesystem::path(TARVO_BINARY_DIR) / ("screenshots" + display);
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool Load(const std::string& png)
    {
        int n = 0;
        unsigned char* data = stbi_load(png.c_str(), &width, &height, &n, 3);
        if (!data)
            return false;
        pixels.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
        stbi_image_free(data);
        return true;
    }
    // 0 outside the image.
    uint32_t At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    // Pixels within `tolerance` of the colour in each channel, inside
    // [x0, x1) x [y0, y1) clipped to the image.
    size_t Count(uint32_t rgb, int x0 = 0, int y0 = 0, int x1 = INT_MAX, int y1 = INT_MAX, int tolerance = 0) const
    {
        size_t count = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= tolerance;
                count += near;
            }
        return count;
    }
};

// Where a colour's pixels (within 12 in each channel) lie on average inside
// [x0, x1) x [y0, y1); (-1, -1) without any.
inline glm::vec2 ColourCentre(const Shot& shot, uint32_t rgb, int x0, int y0, int x1, int y1)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x)
            if (shot.Count(rgb, x, y, x + 1, y + 1, 12)) {
                sx += x;
                sy += y;
                ++n;
            }
    return n > 0 ? glm::vec2(float(sx / n), float(sy / n)) : glm::vec2(-1, -1);
}

// Pixels of the colour in a box of a screenshot file (the whole image by
// default); 0 when the file cannot be read.
inline size_t PixelsOfColour(const std::string& png, uint32_t rgb, int x0 = 0, int y0 = 0, int x1 = INT_MAX,
                             int y1 = INT_MAX, int tolerance = 0)
{
    Shot shot;
    return shot.Load(png) ? shot.Count(rgb, x0, y0, x1, y1, tolerance) : 0;
}

// The program's window ("Tarvo - tvo_..." on the display) as a PNG file;
// false when it could not be taken.
inline bool ShootProgramWindow(const std::string& png)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

} // namespace tarvo::test
