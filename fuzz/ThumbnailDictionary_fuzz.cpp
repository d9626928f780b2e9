// libFuzzer target for reading a thumbnail set: the input is a ".img"
// dictionary in a folder that holds sheet 0 (a real PNG) and sheet 1 (not an
// image); every lookup is then asked of whatever loaded.
// Fuzz sources: media data core
#include "media/ThumbnailPacker.h"
#include "fuzz/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <stb_image_write.h>

namespace {

std::filesystem::path g_folder;

void PrepareFolder()
{
    g_folder = std::filesystem::temp_directory_path() / ("tarvo_fuzz_img_" + std::to_string(::getpid()));
    fuzzsupport::RemoveAtExit(g_folder);
    std::filesystem::create_directories(g_folder);
    const unsigned char pixels[4 * 4 * 4] = {};
    stbi_write_png((g_folder / "d_0.png").string().c_str(), 4, 4, 4, pixels, 0);
    if (std::FILE* f = std::fopen((g_folder / "d_1.png").string().c_str(), "wb")) {
        std::fputs("not an image", f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (g_folder.empty())
        PrepareFolder();
    const std::string path = (g_folder / "d.img").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Blocks::ThumbnailPacker packer;
    const bool loaded = packer.ReadImages(path);
    if (packer.idList.size() != packer.imgData.size() || packer.idList.size() != packer.imgList.size())
        std::abort();
    if (!loaded && !packer.idList.empty())
        std::abort();
    for (size_t s = 0; s < packer.sheets.size(); ++s)
        if (packer.sheets[s].sheet != static_cast<int32_t>(s))
            std::abort();
    (void)packer.GetSpriteSheets();
    std::string sheet;
    int32_t x = 0, y = 0, w = 0, h = 0;
    for (int32_t i = -1; i <= static_cast<int32_t>(packer.imgData.size()) && i < 64; ++i)
        packer.GetSpriteByIndex(i, sheet, x, y, w, h);
    if (!packer.idList.empty()) {
        if (packer.FindSprite(packer.idList.back()) < 0)
            std::abort();
        packer.GetSpriteByName(packer.idList.front(), sheet, x, y, w, h);
    }
    (void)packer.Equivalent(packer.imgList);
    return 0;
}
