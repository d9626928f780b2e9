// Building and reading media cell codes. The readers run for every visible
// media cell on every frame: one forward pass, no intermediate strings.
#include "media/MediaCodes.h"

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"

#include <algorithm>
#include <cstring>

namespace Blocks {

namespace {

// Translates between a thumbnail's place on a sprite sheet and the text a media cell stores. On
// the building side SpriteInfo turns its pixel rectangle into seven values (sheet index, four
// fractions of the sheet, sheet width and height), written with separators for image codes and
// back to back for thumbnail codes. On the reading side ImageCodeData and FileCodeData clear
// themselves, walk the code once and convert each piece through SpriteFields pointers into their
// own members. The sheet height is the last value converted, so a code cut short before it leaves
// a height of 0, which Drawable refuses.
constexpr int kMediaFieldWidth = 6;

// The seven sprite values of a parsed record, in code order, as pointers so
// that one slice loop fills either record type.
struct SpriteFields {
    int32_t* sheetIndex;
    // In the order uMin, vMin, uMax, vMax: value k of a code, counted from 0, goes to fractions[k
    // - 1].
    float* fractions[4];
    int32_t* width;
    int32_t* height;
};

// Converts the text of sprite value k into its field; a text that does not
// read keeps the field as it is.
void ConvertMediaField(const SpriteFields& fields, int k, const char* text, size_t length)
{
    // Two separators in a row give an empty text; the field then keeps what the caller set before
    // parsing.
    if (length == 0)
        return;
    if (k == 0)
        MLib::MConvertCharsToINT(fields.sheetIndex, text, length);
    else if (k <= 4)
        MLib::MConvertCharsToFLT(fields.fractions[k - 1], text, length);
    else if (k == 5)
        MLib::MConvertCharsToINT(fields.width, text, length);
    else if (k == 6)
        MLib::MConvertCharsToINT(fields.height, text, length);
}

// Appends the seven sprite values of a rectangle on a sheet of the given size.
void AppendSpriteValues(std::string& out, long sheetIndex, const SpriteInfo& sprite, int sheetWidth,
                        int sheetHeight, bool separated)
{
    // Converted to float first, since dividing the int pixels would round nearly every fraction
    // down to 0.
    const float w = static_cast<float>(sheetWidth);
    const float h = static_cast<float>(sheetHeight);
    // The form without separators is read back in slices of six characters, so it relies on each
    // value being that long: sheet 12 gives 000012, and pixel 128 on a sheet 512 wide gives
    // 0.2500.
    const std::string values[7] = {
        MediaCodeInt(sheetIndex),
        MediaCodeFraction(static_cast<float>(sprite.x0) / w),
        MediaCodeFraction(static_cast<float>(sprite.y0) / h),
        MediaCodeFraction(static_cast<float>(sprite.x1) / w),
        MediaCodeFraction(static_cast<float>(sprite.y1) / h),
        MediaCodeInt(sheetWidth),
        MediaCodeInt(sheetHeight),
    };
    for (const std::string& value : values) {
        out += value;
        if (separated)
            out += kMediaCodeSeparator;
    }
}

// The end of a code for the readers: its size or its first NUL byte.
const char* MediaCodeEnd(const std::string& code)
{
    const void* nul = std::memchr(code.data(), '\0', code.size());
    return nul ? static_cast<const char*>(nul) : code.data() + code.size();
}

// Appends [begin, end) to out with every backslash written as '/'.
void AppendForwardSlashed(std::string& out, const char* begin, const char* end)
{
    // Only the part added here is rewritten; what out held before keeps its backslashes.
    const size_t start = out.size();
    out.append(begin, end);
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\\', '/');
}

// An empty rectangle is refused, and so is one with a NaN corner, because every comparison with
// NaN is false. The cleared state fails on its sheet index of -1.
bool SpriteDrawable(int32_t sheetIndex, int32_t width, int32_t height, float u0, float v0, float u1, float v1)
{
    return sheetIndex >= 0 && width > 0 && height > 0 && u1 > u0 && v1 > v0;
}

} // namespace

std::string MediaCodeInt(int64_t value)
{
    return SLib::STR_PadZeros(SLib::STR_FromNum(static_cast<long>(value)), kMediaFieldWidth);
}

std::string MediaCodeFraction(float value)
{
    return SLib::STR_FromNum(value, 4);
}

std::string SpriteInfo::GetImageCode(long index, int sheetWidth, int sheetHeight)
{
    sheetIndex = static_cast<uint32_t>(index);
    std::string code;
    code.reserve(kImageCodeHeaderSize + cellText.size() + 1);
    AppendSpriteValues(code, index, *this, sheetWidth, sheetHeight, true);
    // The text of the cell is stored, not the resolved filePath, so the code names the file the
    // way the table does.
    code += cellText;
    code += kMediaCodeSeparator;
    return code;
}

std::string SpriteInfo::GetThumbCode(long index, int sheetWidth, int sheetHeight)
{
    sheetIndex = static_cast<uint32_t>(index);
    std::string code;
    code.reserve(kThumbCodeSize);
    AppendSpriteValues(code, index, *this, sheetWidth, sheetHeight, false);
    return code;
}

// Both separators are written even around empty parts, because ParseObjCode finds the parts by
// counting. The image code comes last: it holds separators of its own, and it can still be
// appended to a finished code when it was empty here.
std::string MakeObjCode(const std::string& model, const std::string& settings, const std::string& imageCode)
{
    std::string code;
    code.reserve(model.size() + settings.size() + imageCode.size() + 2);
    code += model;
    code += kMediaCodeSeparator;
    code += settings;
    code += kMediaCodeSeparator;
    code += imageCode;
    return code;
}

// ---- Image codes ------------------------------------------------------------

void ImageCodeData::Clear()
{
    sheetIndex = -1;
    uMin = vMin = uMax = vMax = 0;
    sheetWidth = sheetHeight = 0;
    path.clear();
}

void ImageCodeData::Set(const std::string& code)
{
    Clear();
    const SpriteFields fields{&sheetIndex, {&uMin, &vMin, &uMax, &vMax}, &sheetWidth, &sheetHeight};
    const char* p = code.data();
    const char* end = MediaCodeEnd(code);
    const char* fieldStart = p;
    int field = 0;
    // A value is converted when its separator is met, so the loop ends with fieldStart just behind
    // the seventh separator. With six-character values that is byte 49, kImageCodeHeaderSize.
    for (; p < end && field < 7; ++p) {
        if (*p != kMediaCodeSeparator)
            continue;
        ConvertMediaField(fields, field, fieldStart, static_cast<size_t>(p - fieldStart));
        ++field;
        fieldStart = p + 1;
    }
    // Fewer than seven separators means there is no path field; the values read so far stay, the
    // path stays empty.
    if (field < 7)
        return;
    const void* stop = std::memchr(fieldStart, kMediaCodeSeparator, static_cast<size_t>(end - fieldStart));
    path.assign(fieldStart, stop ? static_cast<const char*>(stop) : end);
}

void ImageCodeData::WriteMetadata(char* out) const
{
    // Filling with separators first leaves one behind each value, because the loop writes six of
    // every seven bytes. Exactly 49 bytes are written, with no NUL at the end.
    std::memset(out, kMediaCodeSeparator, kImageCodeHeaderSize);
    const std::string values[7] = {
        MediaCodeInt(sheetIndex),     MediaCodeFraction(uMin),      MediaCodeFraction(vMin),
        MediaCodeFraction(uMax),      MediaCodeFraction(vMax),      MediaCodeInt(sheetWidth),
        MediaCodeInt(sheetHeight),
    };
    for (int k = 0; k < 7; ++k) {
        // A longer text loses its tail, so 12.5000 becomes 12.500, and value 5 still starts at
        // byte 35.
        const size_t n = std::min<size_t>(values[k].size(), kMediaFieldWidth);
        char* slot = out + (kMediaFieldWidth + 1) * k;
        std::memcpy(slot, values[k].data(), n);
        // A short text (nan, inf) must not leave separators inside the slot.
        std::memset(slot + n, '0', kMediaFieldWidth - n);
    }
}

// The buffer needs 49 + path.size() + 1 bytes. The header is left untouched, so this and
// WriteMetadata can be called in either order.
void ImageCodeData::WritePath(char* out) const
{
    std::memcpy(out + kImageCodeHeaderSize, path.data(), path.size());
    out[kImageCodeHeaderSize + path.size()] = kMediaCodeSeparator;
}

bool ImageCodeData::Drawable() const
{
    return SpriteDrawable(sheetIndex, sheetWidth, sheetHeight, uMin, vMin, uMax, vMax);
}

void ParseImgCodeForSprite(const std::string& code, std::string& f1, std::string& f2, std::string& f3, std::string& f4,
                           std::string& f5, std::string& f6, std::string& f7)
{
    std::string* outs[7] = {&f1, &f2, &f3, &f4, &f5, &f6, &f7};
    for (std::string* out : outs)
        out->clear();
    const char* p = code.data();
    const char* end = MediaCodeEnd(code);
    const char* fieldStart = p;
    int field = 0;
    for (; p < end; ++p) {
        if (*p != kMediaCodeSeparator)
            continue;
        outs[field]->append(fieldStart, p);
        fieldStart = p + 1;
        if (++field == 7)
            return;
    }
    // Reached with at most six separators seen, so field is still a valid index. The unfinished
    // last text goes to its own output and the later ones stay empty.
    outs[field]->append(fieldStart, end);
}

void ParseImgCodeForPath(const std::string& code, std::string& path)
{
    path.clear();
    const char* p = code.data();
    const char* end = MediaCodeEnd(code);
    int field = 0;
    // The step after the seventh separator leaves p on the first byte of the path, or on end when
    // the code stops there.
    for (; p < end && field < 7; ++p)
        if (*p == kMediaCodeSeparator)
            ++field;
    if (field < 7)
        return;
    const void* stop = std::memchr(p, kMediaCodeSeparator, static_cast<size_t>(end - p));
    path.assign(p, stop ? static_cast<const char*>(stop) : end);
}

void ParseObjCode(const std::string& code, std::string& model, std::string& settings, std::string& imageCode)
{
    model.clear();
    settings.clear();
    imageCode.clear();
    std::string* outs[3] = {&model, &settings, &imageCode};
    const char* p = code.data();
    const char* end = MediaCodeEnd(code);
    const char* partStart = p;
    int part = 0;
    // Stops after two separators so that those inside the image code are kept. A code without any
    // separator is all model.
    for (; p < end && part < 2; ++p) {
        if (*p != kMediaCodeSeparator)
            continue;
        outs[part++]->assign(partStart, p);
        partStart = p + 1;
    }
    outs[part]->assign(partStart, end);
}

MediaRect ThumbnailInset(const MediaRect& fit, float margin)
{
    const auto side = [margin](float lo, float hi, float& outLo, float& outHi) {
        const float length = std::max(0.0f, hi - lo);
        // With a margin of 4, a side of 100 keeps 92, a side of 5 keeps 1 instead of -3, and a
        // side of 0.5 keeps 0.5.
        const float kept = std::max(length - 2 * margin, std::min(length, 1.0f));
        const float middle = 0.5f * (lo + hi);
        outLo = middle - 0.5f * kept;
        outHi = middle + 0.5f * kept;
    };
    MediaRect out;
    side(fit.x0, fit.x1, out.x0, out.x1);
    side(fit.y0, fit.y1, out.y0, out.y1);
    return out;
}

// ---- File codes -------------------------------------------------------------

void FileCodeData::Clear()
{
    path.clear();
    previewPath.clear();
    sheetIndex = -1;
    uMin = vMin = uMax = vMax = 0;
    sheetWidth = sheetHeight = 0;
}

void FileCodeData::Set(const std::string& code)
{
    Clear();
    const char* p = code.data();
    const char* end = MediaCodeEnd(code);
    const void* bar = std::memchr(p, '|', static_cast<size_t>(end - p));
    const char* pathEnd = bar ? static_cast<const char*>(bar) : end;
    AppendForwardSlashed(path, p, pathEnd);
    p = pathEnd;
    // The tagged parts stop at a NUL byte, which c_str places at the end too.
    while (p < end) {
        // Looking ahead stays inside the string: p[2] is read only when p[1] matched, and a
        // std::string has a NUL behind its last character. Both readers move at least past the
        // tag, so the loop advances, and they may stop on the bar that opens the next part.
        if (*p == '|' && p[1] == 'T' && p[2] == ':')
            p = SetThumb(p);
        else if (*p == '|' && p[1] == 'P' && p[2] == ':')
            p = SetPreviewPath(p);
        else
            ++p;
    }
}

const char* FileCodeData::SetThumb(const char* p)
{
    if (p[0] != '|' || p[1] != 'T' || p[2] != ':')
        return p;
    // Starts the part from sheet 0 and size 0, so a later part replaces an earlier one, and a bare
    // "|T:" is not drawable because its sheet has no size.
    sheetIndex = 0;
    uMin = vMin = uMax = vMax = 0;
    sheetWidth = sheetHeight = 0;
    const SpriteFields fields{&sheetIndex, {&uMin, &vMin, &uMax, &vMax}, &sheetWidth, &sheetHeight};
    const char* slice = p + 3;
    for (int k = 0; k < 7; ++k, slice += kMediaFieldWidth) {
        // All six bytes are looked at before the slice is converted, so a value cut short is
        // dropped whole and nothing behind the NUL is read.
        for (int j = 0; j < kMediaFieldWidth; ++j)
            if (slice[j] == '\0' || slice[j] == '|')
                return slice + j;
        ConvertMediaField(fields, k, slice, kMediaFieldWidth);
    }
    return slice;
}

const char* FileCodeData::SetPreviewPath(const char* p)
{
    if (p[0] != '|' || p[1] != 'P' || p[2] != ':')
        return p;
    const char* q = p + 3;
    while (*q != '\0' && *q != '|')
        ++q;
    AppendForwardSlashed(previewPath, p + 3, q);
    return q;
}

bool FileCodeData::Drawable() const
{
    return SpriteDrawable(sheetIndex, sheetWidth, sheetHeight, uMin, vMin, uMax, vMax);
}

} // namespace Blocks
