// The data graph as the recipe blocks change it, apart from the blocks and
// their text buffers, so that the graph's header needs no text editing code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/GGNode.h"

namespace Blocks {

// What the block processing changes in the data graph. The graph lives with
// the pipelines, above this folder; it implements this with its own members.
// Node indexes renumber when chains are deleted: find nodes again by name.
class RecipeGraphLink {
public:
    virtual ~RecipeGraphLink() = default;
    virtual int32_t IndexFromNameType(const std::string& name, int32_t type) const = 0;
    virtual int32_t IndexFromDFName(const std::string& name) const = 0;
    // Copies of the node's operation chain, in chain order.
    virtual std::vector<GGNode> GetChildOpNodes(int32_t index) const = 0;
    // Removes the node's descendants of that type; the node's new index.
    virtual int32_t DeleteChildren(int32_t index, int32_t filter) = 0;
    virtual void AddNode(const std::string& name, int32_t parent, int32_t type, const std::string& op) = 0;
    // The node, null for an index out of range; valid until the next change.
    virtual const GGNode* NodeAt(int32_t index) const = 0;
    // The same for a change: the graph counts as changed (saved next time).
    virtual GGNode* EditNode(int32_t index) = 0;
    virtual int32_t NodeCount() const = 0;
    virtual void UpdateChildren() = 0;
    virtual void SetEvalDirty(int32_t index, bool dirty) = 0;
    virtual void UpdateCMap(int32_t index) = 0;
    // Tells the property pages the graph changed ("PPG", "GlobalGraphUpdate").
    virtual void GraphUpdated() = 0;
};

} // namespace Blocks
