// Compact binary files of float, point, mesh, multi-mesh, multi-point,
// multi-string and byte-buffer lists, and a keyed record list stored as a
// buffer list. Each call opens, uses and closes its own file; a reader checks
// every stored count, size and offset against the file before it copies.
#pragma once

#include "core/system/ch_Tools.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Blocks {

void SaveFloatList(std::string path, std::vector<float>& values);
void ReadFloatList(std::string path, std::vector<float>& values);
void SavePointList(std::string path, std::vector<glm::vec2>& points);
void ReadPointList(std::string path, std::vector<glm::vec2>& points);
void SaveMeshList(std::string path, std::vector<unsigned int>& indices, std::vector<glm::vec3>& vertices);
void ReadMeshList(std::string path, std::vector<unsigned int>& indices, std::vector<glm::vec3>& vertices);
void SaveMultiMesh(std::string path, std::vector<std::vector<unsigned int>>& indices,
                   std::vector<std::vector<glm::vec3>>& vertices);
void ReadMultiMesh(std::string path, std::vector<std::vector<unsigned int>>& indices,
                   std::vector<std::vector<glm::vec3>>& vertices);
void SaveMultiPoint(std::string path, std::vector<std::vector<glm::vec2>>& lists);
void ReadMultiPoint(std::string path, std::vector<std::vector<glm::vec2>>& lists);
// Strings are joined by 0x13 and lists by 0x14; strings must not hold 0x00,
// 0x13 or 0x14.
void SaveMultiString(std::string path, std::vector<std::vector<std::string>>& lists);
void ReadMultiString(std::string path, std::vector<std::vector<std::string>>& lists);
void SaveBufferList(const std::string& path, std::vector<AppCore::CharBuffer>& buffers);
void ReadBufferList(const std::string& path, std::vector<AppCore::CharBuffer>& buffers);

// Records that start with a 64-bit key length and the key bytes.
class BinaryDictionary {
public:
    void Save(const std::string& path) { SaveBufferList(path, records); }
    void Read(const std::string& path) { ReadBufferList(path, records); }
    // The first record with that key, -1 when none.
    int GetRecordIndex(const std::string_view& key) const;

    std::vector<AppCore::CharBuffer> records;
};

} // namespace Blocks
