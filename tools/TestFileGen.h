// Development generators: random stored dataframes (the tables the CPU-versus-
// GPU calibration times its operations on) and a test worksheet of known cells
// saved as tile files. Nothing in the program's menus calls them.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

class IO_Frad;

namespace Blocks {

class DataSConfig;

// The seed that selects calibration mode: 1000 drawn rows repeated, same data
// in every column of a type, a single largest value in the last row.
inline constexpr uint32_t CalibrationSeed = 0xCA115EED;

// The draws of the generator, all from one MT19937 engine so that a seed
// always gives the same table.
class RandomDraws {
public:
    explicit RandomDraws(uint32_t seed) : m_engine(seed) {}
    float Canonical();
    double Canonical64();
    template <class T>
    T UniformInt(T low, T high)
    {
        return std::uniform_int_distribution<T>(low, high)(m_engine);
    }
    float Normal();
    uint32_t Next() { return m_engine(); }

private:
    std::mt19937 m_engine;
    bool m_haveSpare = false;
    float m_spare = 0.0f;
};

// Writes the ".cTile", ".cSort", ".cFilt" and ".cMint" files of the table the
// configuration names (beside its Path inside the open project) and fills its
// row count and column lists. False, with a printed line, when a file cannot be
// made or the configuration's name or path would leave the project.
bool GenerateFRADFiles(DataSConfig* config, uint64_t rows, float nullShare, const std::vector<int32_t>& types,
                       uint32_t seed, uint16_t maxTextLength, uint16_t meanWordLength);

// A new temporary table in the project's dataframe temp folder, connected. The
// reader is returned even when writing or connecting failed (it then reports
// its own failure).
std::unique_ptr<IO_Frad> MakeRandomFRAD(uint64_t rows, float nullShare, std::vector<int32_t> types, uint32_t seed,
                                        uint16_t maxTextLength, uint16_t meanWordLength);

// A new data sheet of the open project holding a random table, then shown.
void MakeRandomDF(uint64_t rows, float nullShare, const std::vector<int32_t>& types, uint32_t seed,
                  uint16_t maxTextLength, uint16_t meanWordLength);

// Fills one numeric column block of `rows` cells of type T with uniform values
// in [low, high]; `nullValue` marks null cells. Only the first 1000 rows are
// drawn in calibration mode.
template <class T>
void FillNumericColumn(char* block, uint64_t rows, uint32_t seed, T low, T high, float nullShare, T nullValue);

// Fills one TEXT column: `block` receives the rows' 8-byte heap offsets then
// their 2-byte lengths, `heapPos` the texts, whose offsets count from
// `startOffset`. Returns the heap bytes written.
uint64_t FillTextColumn(char* block, char* heapPos, uint64_t rows, uint64_t startOffset, uint32_t seed,
                        float nullShare, uint16_t maxTextLength, uint16_t meanWordLength);

// A worksheet of 5 x 5 tiles whose cells name their own tile and position, in
// a checkerboard of four colours, with a block of values across the corner
// where four tiles meet; the tiles are saved and dropped from memory.
void Generate_Tile_Tests(const std::string& name);
// Fills tile (tileCol, tileRow) of a connected sheet with its test cells.
void MakeSingleTile(int32_t tileCol, int32_t tileRow, const std::string& name);
// Writes a grid: rows separated by 0x0A, cells by 0x14.
void WriteTile(const std::vector<std::vector<std::string>>& grid, const std::string& path);

} // namespace Blocks
