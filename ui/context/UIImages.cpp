// Per-frame image indexes, image quads and sprites, and image file sizes.
#include "ui/context/UIImages.h"

#include <cstdint>
#include <cstdio>

#include <stb_image.h>

#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// Only the size, frame[2] and frame[3], is used here. Neither helper checks the length of frame,
// so callers must first make sure it has four values.
ImRect SpriteRect(glm::vec2 topLeft, const std::vector<float>& frame, float scale)
{
    return ImRect(topLeft.x, topLeft.y, topLeft.x + frame[2] * scale, topLeft.y + frame[3] * scale);
}

// Pixels to fractions of the sheet: frame (32, 0, 32, 32) on a 128 x 64 sheet gives (0.25, 0) to
// (0.5, 0.5).
ImRect SpriteUV(const std::vector<float>& frame, glm::vec2 sheetSize)
{
    return ImRect(frame[0] / sheetSize.x, frame[1] / sheetSize.y, (frame[0] + frame[2]) / sheetSize.x,
                  (frame[1] + frame[3]) / sheetSize.y);
}

} // namespace

// The id is a plain number in pointer form and must not be dereferenced; intptr_t brings the int
// to pointer width first.
ImTextureID UIImageTextureID(int index) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(index)); }

int UIImageIndexOf(ImTextureID id) { return static_cast<int>(reinterpret_cast<intptr_t>(id)); }

// The position in frameImages is the index, so entries must not be removed or reordered while
// indexes are in use. With base 10, the third path gets 12.
int UIGetImageIndex(std::string path)
{
    auto& images = UILibCTX->frameImages;
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] == path)
            return UILibCTX->imageIndexBase + static_cast<int>(i);
    images.push_back(std::move(path));
    return UILibCTX->imageIndexBase + static_cast<int>(images.size() - 1);
}

int UIAddImage(ImRect rect, std::string path, ImRect uv)
{
    const int index = UIGetImageIndex(std::move(path));
    UIImage(rect, index, uv);
    return index;
}

void UIImage(ImRect rect, int index, ImRect uv)
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // Set before reserving, because the primitives go into the draw command current at that
    // moment.
    drawList->PushTextureID(UIImageTextureID(index));
    // Must match what PrimRectUV writes: 6 indices and 4 vertices.
    drawList->PrimReserve(6, 4);
    // Corners min, (max x, min y), max, (min x, max y); triangles 0-1-2 and 0-2-3.
    drawList->PrimRectUV(rect.Min, rect.Max, uv.Min, uv.Max, 0);
    drawList->PopTextureID();
}

void UISprite(int index, glm::vec2 pos, std::vector<float> frame, glm::vec2 sheetSize, float scale)
{
    if (frame.size() < 4)
        return; // not a frame: nothing to cut from the sheet
    UIImage(SpriteRect(pos, frame, scale), index, SpriteUV(frame, sheetSize));
}

void UICenteredSprite(int index, glm::vec2 pos, std::vector<float> frame, glm::vec2 sheetSize, float scale)
{
    if (frame.size() < 4)
        return;
    // Half the scaled size back from pos: a 32 x 32 frame at scale 2 starts 32 pixels left of and
    // above it.
    const glm::vec2 topLeft = pos - glm::vec2(frame[2], frame[3]) * scale * 0.5f;
    UIImage(SpriteRect(topLeft, frame, scale), index, SpriteUV(frame, sheetSize));
}

bool GetImageSize(const std::string& path, int& width, int& height)
{
    // stbi_info opens the file "rb", reads only the header and records
    // "can't fopen" as the failure reason for a missing file.
    int w = 0, h = 0, components = 0;
    // On failure width and height keep the caller's values, unlike in GetPngSize.
    if (!stbi_info(path.c_str(), &w, &h, &components))
        return false;
    width = w;
    height = h;
    return w >= 1 && h >= 1;
}

bool GetPngSize(const std::string& path, int& width, int& height)
{
    width = 0;
    height = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // A PNG starts with 8 signature bytes, then the length and type of the IHDR chunk, 4 bytes
    // each; width follows at 16 and height at 20.
    unsigned char header[24];
    const size_t read = std::fread(header, 1, sizeof header, file);
    // Closed before the length check, so a short file doesn't leak the handle.
    std::fclose(file);
    if (read < sizeof header)
        return false;
    auto bigEndian = [&](int at) {
        // Each byte is widened to unsigned before shifting, as a high byte moved up 24 bits could
        // overflow int. Bytes 0, 0, 2, 128 give 640.
        return static_cast<int>((uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) |
                                (uint32_t(header[at + 2]) << 8) | uint32_t(header[at + 3]));
    };
    width = bigEndian(16);
    height = bigEndian(20);
    return true;
}

} // namespace UILib
