// libFuzzer target for the media cell code readers: the input is read as an
// image code, a file code (and a thumbnail or preview part at every '|'), a
// 3-D object code and its image part; what was read is written back.
// Fuzz sources: media/MediaCodes.cpp core
#include "media/MediaCodes.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const std::string code(reinterpret_cast<const char*>(data), size);

    Blocks::ImageCodeData image;
    image.Set(code);
    if (image.path.size() > code.size())
        std::abort();
    std::string written(Blocks::kImageCodeHeaderSize + image.path.size() + 1, '\0');
    image.WriteMetadata(written.data());
    image.WritePath(written.data());
    Blocks::ImageCodeData back;
    back.Set(written);
    // A path holds neither a separator nor a NUL, so it survives the round trip.
    if (back.path != image.path)
        std::abort();

    std::string f[7], path;
    Blocks::ParseImgCodeForSprite(code, f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    Blocks::ParseImgCodeForPath(code, path);
    if (path != image.path)
        std::abort();

    Blocks::FileCodeData file;
    file.Set(code);
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '|')
            continue;
        const char* at = code.c_str() + i;
        const char* end = code.c_str() + code.size();
        if (file.SetThumb(at) > end || file.SetPreviewPath(at) > end)
            std::abort();
    }
    (void)file.Drawable();

    std::string model, settings, imageCode;
    Blocks::ParseObjCode(code, model, settings, imageCode);
    if (model.size() + settings.size() + imageCode.size() > code.size())
        std::abort();
    image.Set(imageCode);
    return 0;
}
