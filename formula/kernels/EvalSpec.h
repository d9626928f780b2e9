// The catalogue of built-in formula functions: one entry per function with
// its parameter types and labels, result kind and error policy, looked up by
// name (the evaluator) and by name prefix (the cell editor's suggestions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DASHEVAL {

class EvalSpec {
public:
    enum FuncType : int32_t { Unset = -1, NotFound = 0, Fixed = 1, Variadic = 2, Custom = 3 };
    // A bit set of the argument classes a parameter accepts.
    enum ParamType : int32_t { Number = 1, Text = 2, NumberOrText = 3 };
    enum ErrorPolicy : int32_t { Ignore = 0, Include = 1, Propagate = 2, SelfHandled = 3 };

    FuncType funcType = Unset;
    std::string name;
    std::vector<ParamType> fixedTypes;
    // For Variadic entries (and CHOOSE) the group of parameters that repeats;
    // otherwise optional trailing parameters.
    std::vector<ParamType> optionalTypes;
    // 20 integer, 21 number, 22 text, 0 follows the arguments, -1 unset.
    int32_t returnKind = -1;
    ErrorPolicy errorPolicy = Propagate;
    std::vector<std::string> fixedLabels;
    std::vector<std::string> optionalLabels;

    EvalSpec() = default;
    EvalSpec(const std::string& name, FuncType type, int32_t returnKind, ErrorPolicy policy,
             std::vector<ParamType> fixedTypes, std::vector<ParamType> optionalTypes,
             std::vector<std::string> fixedLabels, std::vector<std::string> optionalLabels);
    // The catalogue entry of that name, or a cleared entry when there is none.
    explicit EvalSpec(const std::string& name);

    void Clear();
    // Loads the entry of that name (any ASCII case); false, with an empty
    // name and funcType NotFound, when the catalogue has none.
    bool Set(const std::string& text);
    // Type of argument i; -1 beyond the fixed and optional parameters.
    int GetParamType(int i) const;
    static bool ParamOK(int type, int argClass) { return (type & argClass) != 0; }
    // Gives every type without a label its default label.
    void SyncPorts();
    // Entries whose names begin with text (any ASCII case), in catalogue order.
    static std::vector<const EvalSpec*> PrefixSearch(std::string text);
};

// 26 buckets, one per first letter 'A' to 'Z', each in catalogue order.
extern const std::vector<std::vector<EvalSpec>> EvalSpecList;

} // namespace DASHEVAL
