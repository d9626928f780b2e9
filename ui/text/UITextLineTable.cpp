// The text maps' line table: lines replaced at an edit, the firsts and tops
// of the others kept as sums counted from the nearer end of the gap.
#include "ui/text/UITextLineTable.h"

#include <algorithm>
#include <cmath>

namespace UILib {

int64_t UITextLineTable::Fixed(float height)
{
    // A 28-bit fraction holds every height of a sixteenth of a pixel or more
    // exactly and leaves room for billions of pixels of text.
    if (!(height > 0.0f))
        return 0;
    return std::llround(double(std::min(height, 1.0e9f)) * 0x1p28);
}

float UITextLineTable::Pixels(int64_t top) { return float(double(top) * 0x1p-28); }

void UITextLineTable::clear()
{
    store_.clear();
    gapStart_ = gapEnd_ = 0;
    endTop_ = endFirst_ = 0;
}

UITextLine UITextLineTable::operator[](size_t l) const
{
    const Record& record = At(l);
    const bool after = l >= gapStart_;
    UITextLine out;
    out.y = Pixels(after ? record.top + endTop_ : record.top);
    out.height = record.height;
    out.width = record.width;
    out.first = int(after ? record.first + endFirst_ : record.first);
    out.count = record.count;
    return out;
}

void UITextLineTable::MoveGap(size_t l)
{
    if (l < gapStart_) {
        const size_t n = gapStart_ - l;
        for (size_t k = l; k < gapStart_; ++k) {
            store_[k].top -= endTop_;
            store_[k].first -= endFirst_;
        }
        std::move_backward(store_.begin() + std::ptrdiff_t(l), store_.begin() + std::ptrdiff_t(gapStart_),
                           store_.begin() + std::ptrdiff_t(gapEnd_));
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (l > gapStart_) {
        const size_t n = l - gapStart_;
        for (size_t k = gapEnd_; k < gapEnd_ + n; ++k) {
            store_[k].top += endTop_;
            store_[k].first += endFirst_;
        }
        std::move(store_.begin() + std::ptrdiff_t(gapEnd_), store_.begin() + std::ptrdiff_t(gapEnd_ + n),
                  store_.begin() + std::ptrdiff_t(gapStart_));
        gapStart_ += n;
        gapEnd_ += n;
    }
}

void UITextLineTable::Grow(size_t n)
{
    const size_t gap = gapEnd_ - gapStart_;
    if (n <= gap)
        return;
    const size_t extra = std::max(n - gap, size() / 2 + 16);
    const size_t tail = store_.size() - gapEnd_;
    store_.resize(store_.size() + extra);
    std::move_backward(store_.begin() + std::ptrdiff_t(gapEnd_), store_.begin() + std::ptrdiff_t(gapEnd_ + tail),
                       store_.end());
    gapEnd_ += extra;
}

void UITextLineTable::Replace(size_t from, size_t to, const std::vector<UITextLine>& fresh)
{
    to = std::min(to, size());
    from = std::min(from, to);
    MoveGap(to);
    int64_t top = 0, first = 0;
    if (from > 0) {
        const Record& before = store_[from - 1];
        top = before.top + Fixed(before.height);
        first = before.first + before.count;
    }
    int64_t gone = 0, goneCount = 0;
    for (size_t l = from; l < to; ++l) {
        gone += Fixed(store_[l].height);
        goneCount += store_[l].count;
    }
    gapStart_ = from;
    Grow(fresh.size());
    int64_t added = 0, addedCount = 0;
    for (const UITextLine& line : fresh) {
        Record& record = store_[gapStart_++];
        record.top = top + added;
        record.first = first + addedCount;
        record.height = line.height;
        record.width = line.width;
        record.count = line.count;
        added += Fixed(line.height);
        addedCount += line.count;
    }
    endTop_ += added - gone;
    endFirst_ += addedCount - goneCount;
}

void UITextLineTable::Assign(const std::vector<UITextLine>& lines)
{
    clear();
    Replace(0, 0, lines);
}

int UITextLineTable::LineOf(int index) const
{
    if (index < 0 || empty())
        return -1;
    // The first line that starts after the index, less one.
    size_t lo = 0, hi = size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const Record& record = At(mid);
        const int64_t first = mid >= gapStart_ ? record.first + endFirst_ : record.first;
        if (first <= index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return int(lo) - 1;
}

} // namespace UILib
