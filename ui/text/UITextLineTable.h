// The line table of a text map: each line's height, width and character
// count, with its first character and its top read as sums over the lines
// before it. The sums are stored counted from the text's start before a gap
// and from its end after it, so replacing the lines at an edit leaves the
// stored sums of every other line as they are: a keystroke costs the same in
// a long text as in a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace UILib {

// One laid-out line as its readers see it.
struct UITextLine {
    float y = 0.0f;      // top relative to the top of the text
    float height = 0.0f; // the tallest character in the line
    float width = 0.0f;  // its characters' widths, its line break included, the end sentinel not
    int first = 0;       // index of its first character
    int count = 0;       // its characters, its line break or the end sentinel included
};

class UITextLineTable {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = UITextLine;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = UITextLine;

        const_iterator() = default;
        const_iterator(const UITextLineTable* table, size_t index) : table_(table), index_(index) {}
        UITextLine operator*() const { return (*table_)[index_]; }
        UITextLine operator[](difference_type n) const { return (*table_)[size_t(difference_type(index_) + n)]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++index_; return t; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --index_; return t; }
        const_iterator& operator+=(difference_type n) { index_ = size_t(difference_type(index_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { index_ = size_t(difference_type(index_) - n); return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.index_ != b.index_; }
        friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.index_ < b.index_; }

    private:
        const UITextLineTable* table_ = nullptr;
        size_t index_ = 0;
    };

    size_t size() const { return store_.size() - (gapEnd_ - gapStart_); }
    bool empty() const { return size() == 0; }
    void clear();
    // Line l with its first character and top; l must be below size().
    UITextLine operator[](size_t l) const;
    UITextLine front() const { return (*this)[0]; }
    UITextLine back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Replaces the lines [from, to) by fresh ones, of which only height, width
    // and count are read: firsts and tops follow from the lines before.
    // The lines after them keep theirs, moved by what the fresh lines add.
    void Replace(size_t from, size_t to, const std::vector<UITextLine>& fresh);
    // The whole table from fresh lines, as Replace(0, size(), lines).
    void Assign(const std::vector<UITextLine>& lines);
    // The line that holds character index (the last line starting at or
    // before it); -1 without lines or for a negative index.
    int LineOf(int index) const;

private:
    // Tops are summed exactly in fixed point, so that a top is the same
    // number whichever edits led to it, and read back rounded once.
    static int64_t Fixed(float height);
    static float Pixels(int64_t top);

    struct Record {
        int64_t top = 0;   // before the gap from the text's start, after it from the end
        int64_t first = 0; // likewise
        float height = 0.0f;
        float width = 0.0f;
        int count = 0;
    };
    const Record& At(size_t l) const { return store_[l < gapStart_ ? l : l + (gapEnd_ - gapStart_)]; }
    // Puts the gap just before line l.
    void MoveGap(size_t l);
    // Widens the gap to hold at least n more lines.
    void Grow(size_t n);

    std::vector<Record> store_;
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
    int64_t endTop_ = 0;   // the sum of all heights
    int64_t endFirst_ = 0; // the sum of all counts
};

} // namespace UILib
