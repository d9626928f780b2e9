// Packing a chart's per-point texts, and reading them back.
#include "data/records/TextList.h"

#include <algorithm>
#include <limits>

// Keeps a list of texts behind one shared, constant block, in one of two forms. Assigning strings
// keeps them as they are; Builder appends characters to one buffer with the offset where each text
// ends, and Finish moves both into a packed block. View reads either form, and the other readers
// build on it or on the block. An empty list has no block, so View may be called only with an
// index below size().
TextList& TextList::operator=(std::vector<std::string> texts)
{
    if (texts.empty()) {
        Shared.reset();
        return *this;
    }
    auto list = std::make_shared<Texts>();
    // Count is taken before the move empties texts.
    list->Count = texts.size();
    list->Every = std::move(texts);
    Shared = std::move(list);
    return *this;
}

void TextList::Builder::Add(std::string_view text)
{
    Chars.append(text);
    const size_t end = Chars.size();
    // Ends stay 32-bit while they fit. The ends stored so far are then widened, and the swap gives
    // the old vector's memory back.
    if (Ends64.empty() && end > std::numeric_limits<uint32_t>::max()) {
        Ends64.assign(Ends32.begin(), Ends32.end());
        std::vector<uint32_t>().swap(Ends32);
    }
    if (Ends64.empty())
        Ends32.push_back(static_cast<uint32_t>(end));
    else
        Ends64.push_back(end);
    ++Count;
}

void TextList::Builder::Reserve(size_t count)
{
    if (Ends64.empty())
        Ends32.reserve(count);
    else
        Ends64.reserve(count);
}

void TextList::Builder::Resize(size_t count)
{
    while (Count < count)
        Add({});
    if (count >= Count)
        return;
    // The cut is looked up while the ends are still whole: with ends 2, 3 and 6, Resize(2) keeps 3
    // characters.
    Chars.resize(count == 0 ? 0 : End(count - 1));
    if (Ends64.empty())
        Ends32.resize(count);
    else
        Ends64.resize(count);
    Count = count;
}

TextList TextList::Builder::Finish()
{
    TextList list;
    if (Count == 0)
        return list;
    auto texts = std::make_shared<Texts>();
    texts->Count = Count;
    texts->Packed = true;
    Chars.shrink_to_fit();
    Ends32.shrink_to_fit();
    Ends64.shrink_to_fit();
    texts->Chars = std::move(Chars);
    texts->Ends32 = std::move(Ends32);
    texts->Ends64 = std::move(Ends64);
    list.Shared = std::move(texts);
    *this = Builder();
    return list;
}

std::string_view TextList::View(size_t i) const
{
    const Texts& texts = *Shared;
    if (!texts.Packed)
        return texts.Every[i];
    const auto end = [&](size_t k) {
        return texts.Ends64.empty() ? static_cast<size_t>(texts.Ends32[k]) : static_cast<size_t>(texts.Ends64[k]);
    };
    // With ends 2, 3 and 6, text 1 starts at 2 and is one character long.
    const size_t from = i == 0 ? 0 : end(i - 1);
    return std::string_view(texts.Chars).substr(from, end(i) - from);
}

bool TextList::AllEmpty() const
{
    if (!Shared)
        return true;
    if (Shared->Packed)
        return Shared->Chars.empty();
    return std::all_of(Shared->Every.begin(), Shared->Every.end(), [](const std::string& s) { return s.empty(); });
}

const std::vector<std::string>& TextList::Values() const
{
    static const std::vector<std::string> none;
    if (!Shared)
        return none;
    const Texts& texts = *Shared;
    // call_once lets one of several simultaneous first callers build the strings while the others
    // wait. View reads the packed buffer here, not the vector being filled.
    if (texts.Packed)
        std::call_once(texts.Made, [&] {
            texts.Every.reserve(texts.Count);
            for (size_t i = 0; i < texts.Count; ++i)
                texts.Every.emplace_back(View(i));
        });
    return texts.Every;
}

std::vector<std::string> TextList::Strings() const
{
    if (!Shared || !Shared->Packed)
        return Shared ? Shared->Every : std::vector<std::string>();
    std::vector<std::string> texts;
    texts.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        texts.emplace_back(View(i));
    return texts;
}

bool TextList::operator==(const std::vector<std::string>& other) const
{
    if (other.size() != size())
        return false;
    for (size_t i = 0; i < other.size(); ++i)
        if (View(i) != other[i])
            return false;
    return true;
}
