// Live data sheets keep only the server paths of their media: an asset a
// cell names is fetched with one "GDI" request to the data server, its bytes
// handed to the caller on the connection's thread, and a refused request
// logged and shown in red on the status strip.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Blocks {

// The live source a data sheet column traces back to.
struct AssetSource {
    std::string alias, database, query;
    int32_t column = -1;
};

// The source of a sheet's stored column through the data graph; false when
// the column comes from no live source with database information.
bool ResolveAssetSource(const std::string& sheet, long column, AssetSource& source);

// Whether an asset path may be asked for and saved: no part of it is ".."
// or ".", and none but a leading one is empty. (The query text that names
// its folder may be none of "", "." and "..".)
bool AssetPathIsSafe(const std::string& path);

using AssetBytes = std::function<void(const unsigned char* data, unsigned long size)>;

// Sends "GDI" for the path of the source's column (type 'I' an image cell,
// 'A' a file cell). onData gets the reply's "Data" bytes (null and 0 when it
// has none) on the network thread. False, with nothing sent or left
// waiting, when there is no server, the path or query is refused or the
// send failed.
bool RequestAsset(const AssetSource& source, const std::string& path, char type, AssetBytes onData);

// The status text of a refused request: "Failed to get asset " and the
// path's file name.
std::string AssetFailureText(const std::string& path);
// The log continuation of a server's detail: what follows its first '-'
// (all of it without one), trimmed; empty when nothing is left.
std::string AssetFailureDetail(const std::string& detail);

} // namespace Blocks
