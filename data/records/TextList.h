// A list of texts a chart holds per point (its labels), never written once
// made: its copies hold the same list, which goes when the last lets go. A
// list read from a table is packed, every text in one buffer after the
// other; a list given as strings keeps them as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TextList {
public:
    TextList() = default;
    TextList(std::vector<std::string> texts) { *this = std::move(texts); }
    TextList& operator=(std::vector<std::string> texts);

    // Packs texts one after the other; Finish gives the list of those added.
    class Builder {
    public:
        void Add(std::string_view text);
        // Room for count texts in all, so their ends are not copied as they grow.
        void Reserve(size_t count);
        // Cut to the first count texts, or filled with empty ones to count.
        void Resize(size_t count);
        size_t size() const { return Count; }
        TextList Finish();

    private:
        size_t End(size_t i) const { return Ends64.empty() ? Ends32[i] : static_cast<size_t>(Ends64[i]); }
        std::string Chars;
        std::vector<uint32_t> Ends32;
        std::vector<uint64_t> Ends64;
        size_t Count = 0;
    };

    size_t size() const { return Shared ? Shared->Count : 0; }
    bool empty() const { return size() == 0; }
    // Text i (i below size()), valid while the list is held.
    std::string_view View(size_t i) const;
    std::string operator[](size_t i) const { return std::string(View(i)); }
    // No text holds a character.
    bool AllEmpty() const;
    // Every text as a string of its own: a packed list makes them on the
    // first call and keeps them with it.
    const std::vector<std::string>& Values() const;
    // A copy of every text; a packed list keeps none.
    std::vector<std::string> Strings() const;
    bool operator==(const std::vector<std::string>& other) const;
    void clear() { Shared.reset(); }
    // How many hold this list (0 for none).
    long Holders() const { return Shared.use_count(); }

private:
    struct Texts {
        size_t Count = 0;
        // Packed: the characters, and where each text ends (64-bit offsets
        // once the characters pass 4 GiB).
        std::string Chars;
        std::vector<uint32_t> Ends32;
        std::vector<uint64_t> Ends64;
        bool Packed = false;
        // Every text as a string: the list given, or those a packed list made.
        mutable std::vector<std::string> Every;
        mutable std::once_flag Made;
    };
    std::shared_ptr<const Texts> Shared;
};
