// A sequence with a gap at the last edit: inserting or erasing next to the
// previous edit moves only the elements between the two places, so typing in
// a long text costs the same as in a short one. Indexes, iterators and the
// usual container calls read as if the elements were contiguous.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

template <typename T>
class GapBuffer {
public:
    template <typename Owner, typename Value>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iter() = default;
        Iter(Owner* owner, size_t index) : owner_(owner), index_(index) {}
        // A mutable iterator converts to a read-only one (not the reverse:
        // the owner pointer would lose its const).
        template <typename OtherOwner, typename OtherValue>
        Iter(const Iter<OtherOwner, OtherValue>& other) : owner_(other.owner_), index_(other.index_)
        {
        }

        reference operator*() const { return (*owner_)[index_]; }
        pointer operator->() const { return &(*owner_)[index_]; }
        reference operator[](difference_type n) const { return (*owner_)[size_t(difference_type(index_) + n)]; }
        Iter& operator++() { ++index_; return *this; }
        Iter operator++(int) { Iter t = *this; ++index_; return t; }
        Iter& operator--() { --index_; return *this; }
        Iter operator--(int) { Iter t = *this; --index_; return t; }
        Iter& operator+=(difference_type n) { index_ = size_t(difference_type(index_) + n); return *this; }
        Iter& operator-=(difference_type n) { index_ = size_t(difference_type(index_) - n); return *this; }
        friend Iter operator+(Iter a, difference_type n) { return a += n; }
        friend Iter operator+(difference_type n, Iter a) { return a += n; }
        friend Iter operator-(Iter a, difference_type n) { return a -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b)
        {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.index_ == b.index_; }
        friend bool operator!=(const Iter& a, const Iter& b) { return a.index_ != b.index_; }
        friend bool operator<(const Iter& a, const Iter& b) { return a.index_ < b.index_; }
        friend bool operator>(const Iter& a, const Iter& b) { return a.index_ > b.index_; }
        friend bool operator<=(const Iter& a, const Iter& b) { return a.index_ <= b.index_; }
        friend bool operator>=(const Iter& a, const Iter& b) { return a.index_ >= b.index_; }
        size_t Index() const { return index_; }

    private:
        template <typename, typename>
        friend class Iter;
        Owner* owner_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = Iter<GapBuffer, T>;
    using const_iterator = Iter<const GapBuffer, const T>;
    using value_type = T;
    using size_type = size_t;

    GapBuffer() = default;
    GapBuffer(std::vector<T> items) : store_(std::move(items)), gapStart_(store_.size()), gapEnd_(store_.size()) {}
    GapBuffer(std::initializer_list<T> items) : GapBuffer(std::vector<T>(items)) {}
    GapBuffer& operator=(std::vector<T> items)
    {
        store_ = std::move(items);
        gapStart_ = gapEnd_ = store_.size();
        return *this;
    }
    // A contiguous copy.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
    // The elements as one vector, taken out; the buffer is left empty.
    std::vector<T> Take()
    {
        MoveGap(size());
        store_.resize(gapStart_);
        std::vector<T> out = std::move(store_);
        store_.clear();
        gapStart_ = gapEnd_ = 0;
        return out;
    }

    size_t size() const { return store_.size() - (gapEnd_ - gapStart_); }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return store_.size(); }
    void reserve(size_t n)
    {
        if (n > store_.size())
            Grow(n - size());
    }
    void clear()
    {
        store_.clear();
        gapStart_ = gapEnd_ = 0;
    }

    T& operator[](size_t i) { return store_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)]; }
    const T& operator[](size_t i) const { return store_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size() - 1]; }
    const T& back() const { return (*this)[size() - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(const T& value) { insert(end(), value); }

    iterator insert(const_iterator at, const T& value) { return insert(at, &value, &value + 1); }
    template <typename It>
    iterator insert(const_iterator at, It first, It last)
    {
        const size_t i = at.Index();
        const size_t n = size_t(std::distance(first, last));
        if (n > gapEnd_ - gapStart_)
            Grow(n);
        MoveGap(i);
        std::copy(first, last, store_.begin() + std::ptrdiff_t(gapStart_));
        gapStart_ += n;
        return {this, i};
    }

    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t i = first.Index();
        const size_t n = last.Index() - i;
        MoveGap(i);
        gapEnd_ += n;
        return {this, i};
    }

    friend bool operator==(const GapBuffer& a, const GapBuffer& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // Puts the gap just before element i.
    void MoveGap(size_t i)
    {
        if (gapStart_ == gapEnd_) {
            // No gap: nothing moves (moving each element onto itself would
            // empty a string or a vector).
            gapStart_ = gapEnd_ = i;
        } else if (i < gapStart_) {
            std::move_backward(store_.begin() + std::ptrdiff_t(i), store_.begin() + std::ptrdiff_t(gapStart_),
                               store_.begin() + std::ptrdiff_t(gapEnd_));
            gapEnd_ -= gapStart_ - i;
            gapStart_ = i;
        } else if (i > gapStart_) {
            const size_t n = i - gapStart_;
            std::move(store_.begin() + std::ptrdiff_t(gapEnd_), store_.begin() + std::ptrdiff_t(gapEnd_ + n),
                      store_.begin() + std::ptrdiff_t(gapStart_));
            gapStart_ += n;
            gapEnd_ += n;
        }
    }

    // Widens the gap to hold at least n more elements, with room to spare so
    // that growth stays rare.
    void Grow(size_t n)
    {
        const size_t gap = gapEnd_ - gapStart_;
        // Room the storage already holds is taken first: it costs no copy.
        const size_t spare = store_.capacity() - store_.size();
        const size_t wanted = spare > 0 ? std::min(spare, size() / 2 + 64) : size() / 2 + 64;
        const size_t extra = std::max(n - std::min(n, gap), wanted);
        const size_t tail = store_.size() - gapEnd_;
        store_.resize(store_.size() + extra);
        std::move_backward(store_.begin() + std::ptrdiff_t(gapEnd_), store_.begin() + std::ptrdiff_t(gapEnd_ + tail),
                           store_.end());
        gapEnd_ += extra;
    }

    std::vector<T> store_;
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
};

