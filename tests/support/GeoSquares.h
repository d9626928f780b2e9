// A map cache of three squares side by side, keyed "A", "B" and "007", as
// the program writes one for a shape layer; its shapes number the
// features 0, 1 and 2 unless attrs says otherwise.
#pragma once

#include "data/geo/GeoCacheFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvo::test {

inline std::string GeoSquaresCache(const std::vector<int32_t>* attrs = nullptr,
                                   const std::vector<std::string>& keys = {"A", "B", "007"})
{
    AppCore::Geo2DModel model;
    for (int i = 0; i < 3; ++i) {
        AppCore::Geo2DShapeGeometry square;
        square.Type = 1;
        const float x = float(i) * 10.0f;
        square.Verts = {{x, 0, float(i)}, {x + 8, 0, float(i)}, {x + 8, 8, float(i)}, {x, 8, float(i)}};
        square.Inds = {0, 1, 2, 0, 2, 3};
        square.Bounds[0] = x;
        square.Bounds[1] = 0;
        square.Bounds[2] = x + 8;
        square.Bounds[3] = 8;
        model.Shapes.push_back(square);
    }
    const std::string path = (ScratchDir("geo-squares") / "Map_S00.geo").string();
    EXPECT_TRUE(GeoWriteCache(path, model, "squares.shp", "Map", 0, keys, "Code"));
    if (attrs)
        EXPECT_TRUE(GeoUpdateCache(path, attrs, keys, "Code"));
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace tarvo::test
