// Thumbnails of images held in memory, packed onto sprite sheets of the same
// kind the import writes beside a dataframe ("<name>_<n>s.png"): the data
// server makes them for the image cells of a table it sends, so a live sheet
// shows the thumbnails the import grid showed.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Blocks {

class ThumbnailSheets {
public:
    // Fitted into the import's thumbnail box, with its 2-pixel margin.
    static constexpr int kBoxWidth = 150;
    static constexpr int kBoxHeight = 60;
    static constexpr int kMargin = 2;
    static constexpr int kAcross = 3;
    static constexpr int kDown = 8;
    static constexpr int kPerSheet = kAcross * kDown;

    // Queues one image from its encoded bytes. Returns its number for Header,
    // or -1 when it does not decode or the sheets are full.
    int Add(const char* bytes, size_t size);
    // Whether Add takes no more images.
    bool Full() const { return m_thumbs.size() >= m_maxSheets * kPerSheet; }
    // Draws the queued thumbnails; element n is the PNG of sheet n.
    std::vector<std::string> Build();
    // The 49-byte image code header of queued image `number` after Build.
    std::string Header(int number) const;

    explicit ThumbnailSheets(size_t maxSheets) : m_maxSheets(maxSheets) {}

private:
    struct Thumb {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels; // RGBA, rows packed
        int sheet = 0, x = 0, y = 0;
    };
    size_t m_maxSheets;
    std::vector<Thumb> m_thumbs;
    std::vector<std::pair<int, int>> m_sheetSizes;
};

} // namespace Blocks
