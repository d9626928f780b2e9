// One node of the project's data graph: the root, a live or cross-link data
// sheet, or one operation of a sheet's chain. Plain data, so the recipe scan
// (which writes operation chains) and the graph (which owns and evaluates
// them) share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ByteStream;

class GGNode {
public:
    enum Types : int32_t { Root = 0, None = 1, Dataframe = 2, Live = 3, CrossLink = 4, Operation = 5 };

    GGNode() = default;
    GGNode(std::string name, int32_t parent, int32_t type, std::string op)
        : Name(std::move(name)), Parent(parent), Type(type), Op(std::move(op))
    {
    }

    std::string Name;
    int32_t Parent = -1;
    std::vector<int32_t> Children;
    int32_t Type = 0;
    std::string Op;
    std::vector<std::string> Args;
    std::vector<int32_t> Types;
    std::vector<int32_t> CMap;
    bool EvalDirty = false;
    int32_t EvalRes = -1;
    std::string EvalMsg;

    bool IsDataframe() const { return Type == Dataframe || Type == Live || Type == CrossLink; }
    std::unique_ptr<ByteStream> ToByteStream(bool withEvalState) const;
    void FromByteStream(ByteStream& stream);
};
