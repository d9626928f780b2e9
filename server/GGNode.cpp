// A data graph node as a byte-stream record ("Project.graph" holds a vector of them).
#include "server/GGNode.h"

#include "data/values/ByteStream.h"

// Writes the node's fields into a new stream the caller owns, each under a text key that
// FromByteStream repeats with the same value type, so a key or type must change in both together.
std::unique_ptr<ByteStream> GGNode::ToByteStream(bool withEvalState) const
{
    auto stream = std::make_unique<ByteStream>();
    stream->AddString("Name", Name);
    stream->AddInt32("Parent", Parent);
    stream->AddInt32Vector("Children", Children);
    stream->AddInt32("Type", Type);
    stream->AddString("Op", Op);
    stream->AddStringVector("Args", Args);
    stream->AddInt32Vector("Types", Types);
    stream->AddInt32Vector("CMap", CMap);
    // With false the record ends after the eight fields above and carries no evaluation outcome.
    if (withEvalState) {
        stream->AddBool("EvalDirty", EvalDirty);
        stream->AddInt32("EvalRes", EvalRes);
        stream->AddString("EvalMsg", EvalMsg);
    }
    return stream;
}

void GGNode::FromByteStream(ByteStream& stream)
{
    stream.GetString("Name", Name);
    stream.GetInt32("Parent", Parent);
    stream.GetInt32Vector("Children", Children);
    stream.GetInt32("Type", Type);
    stream.GetString("Op", Op);
    stream.GetStringVector("Args", Args);
    stream.GetInt32Vector("Types", Types);
    stream.GetInt32Vector("CMap", CMap);
    // These three are asked for unconditionally, though a record written with withEvalState false
    // has no entries under their keys.
    stream.GetBool("EvalDirty", EvalDirty);
    stream.GetInt32("EvalRes", EvalRes);
    stream.GetString("EvalMsg", EvalMsg);
}
