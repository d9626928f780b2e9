// Catalogue entry lookup by name and by prefix.
#include "formula/kernels/EvalSpec.h"

#include <cctype>

#include "core/basics/StringLib.h"

namespace DASHEVAL {

namespace {

// Turns a function name, or the start of one, into catalogue entries. Both lookups take the same
// path: UpperCase folds the text, BucketOf picks the EvalSpecList bucket from its first byte, and
// that one bucket is scanned in order. Set copies a match into the object, while PrefixSearch
// returns pointers into the catalogue itself. Entries built by the long constructor fold their own
// names and fill in missing labels through SyncPorts, so the scans can compare names exactly.
void UpperCase(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The bucket of a name's first byte, or -1 for a byte that is not 'A' to 'Z'.
int BucketOf(const std::string& upper)
{
    if (upper.empty())
        return -1;
    // Bytes from 0x80 up become negative here and so fall outside the range; 'C' gives 2.
    const int index = static_cast<signed char>(upper[0]) - 'A';
    return index >= 0 && index < static_cast<int>(EvalSpecList.size()) ? index : -1;
}

const char* DefaultLabel(int type)
{
    switch (type) {
    case EvalSpec::Number: return "number";
    case EvalSpec::Text: return "text";
    case EvalSpec::NumberOrText: return "num_or_text";
    default: return "";
    }
}

} // namespace

EvalSpec::EvalSpec(const std::string& specName, FuncType type, int32_t result, ErrorPolicy policy,
                   std::vector<ParamType> fixed, std::vector<ParamType> optional, std::vector<std::string> fixedL,
                   std::vector<std::string> optionalL)
    : funcType(type), name(specName), fixedTypes(std::move(fixed)), optionalTypes(std::move(optional)),
      returnKind(result), errorPolicy(policy), fixedLabels(std::move(fixedL)), optionalLabels(std::move(optionalL))
{
    UpperCase(name);
    if (!name.empty())
        SyncPorts();
}

EvalSpec::EvalSpec(const std::string& specName) { Set(specName); }

void EvalSpec::Clear()
{
    name.clear();
    funcType = NotFound;
    returnKind = -1;
    errorPolicy = Propagate;
    fixedTypes.clear();
    optionalTypes.clear();
    fixedLabels.clear();
    optionalLabels.clear();
}

bool EvalSpec::Set(const std::string& text)
{
    // Clearing first means that no failing return leaves values of an earlier entry behind.
    Clear();
    if (text.empty())
        return false;
    name = text;
    UpperCase(name);
    const int bucket = BucketOf(name);
    if (bucket < 0) {
        name.clear();
        return false;
    }
    for (const EvalSpec& entry : EvalSpecList[bucket]) {
        if (entry.name == name) {
            funcType = entry.funcType;
            returnKind = entry.returnKind;
            errorPolicy = entry.errorPolicy;
            fixedTypes = entry.fixedTypes;
            optionalTypes = entry.optionalTypes;
            fixedLabels = entry.fixedLabels;
            optionalLabels = entry.optionalLabels;
            return true;
        }
    }
    name.clear();
    return false;
}

int EvalSpec::GetParamType(int i) const
{
    const int fixedCount = static_cast<int>(fixedTypes.size());
    if (i < 0 || i >= fixedCount + static_cast<int>(optionalTypes.size()))
        return -1;
    // With two fixed types and one optional, i = 2 reads optionalTypes[0] and i = 3 has already
    // given -1; a repeating group is not wrapped round here.
    return i < fixedCount ? fixedTypes[i] : optionalTypes[i - fixedCount];
}

void EvalSpec::SyncPorts()
{
    // Starts at the first missing label, so given ones stay: three types with one label get
    // defaults for indexes 1 and 2.
    for (size_t i = fixedLabels.size(); i < fixedTypes.size(); ++i)
        fixedLabels.emplace_back(DefaultLabel(fixedTypes[i]));
    for (size_t i = optionalLabels.size(); i < optionalTypes.size(); ++i)
        optionalLabels.emplace_back(DefaultLabel(optionalTypes[i]));
}

std::vector<const EvalSpec*> EvalSpec::PrefixSearch(std::string text)
{
    std::vector<const EvalSpec*> found;
    UpperCase(text);
    // An empty prefix has no bucket and finds nothing, rather than the whole catalogue.
    const int bucket = BucketOf(text);
    if (bucket < 0)
        return found;
    for (const EvalSpec& entry : EvalSpecList[bucket])
        if (SLib::STR_StartsWith(entry.name, text))
            found.push_back(&entry);
    return found;
}

} // namespace DASHEVAL
