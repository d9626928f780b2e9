// The thumbnails a table's image cells show, made on the server from the
// image files an upload sent: the sheets go with the table as "Thumbs", and
// each image cell's code is pointed at its place on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MiniFrad;

namespace DataServer {

class Store;

// Whether a table of these column types has cells MakeTableThumbnails
// points at thumbnails.
bool HasImageColumns(const std::vector<int32_t>& types);

// Rewrites the sprite part of every image cell of `table` whose file the
// store holds (a cell keeps its length, so the table's layout stays) and
// returns the sheets, sheet n at position n. Cells whose file is missing or
// does not decode, and cells past maxSheets full sheets, keep their code.
std::vector<std::string> MakeTableThumbnails(Store& store, const std::string& group, MiniFrad& table,
                                             size_t maxSheets);

} // namespace DataServer
