#pragma once

#include <cstddef>
#include <cstdint>

// Caps that keep a hostile or damaged file from exhausting memory, chosen so that real workbooks
// pass with room to spare: a 1,000,000-row sheet is roughly 300-600 MB of XML in a 50-100 MB file.
namespace dedupe::xlsx {

inline constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{2} << 30;
inline constexpr std::uint64_t MAX_ZIP_ENTRIES = 100'000;
// Below 2 GiB, as a whole file is.
inline constexpr std::uint64_t MAX_SHEET_PART_BYTES = (std::uint64_t{2} << 30) - 1;
inline constexpr std::uint64_t MAX_SHARED_STRINGS_BYTES = std::uint64_t{1} << 30;
inline constexpr std::uint64_t MAX_SMALL_PART_BYTES = std::uint64_t{256} << 20;
inline constexpr std::uint64_t MAX_TOTAL_INFLATED_BYTES = std::uint64_t{8} << 30;

// Excel holds at most 32,767 characters in a cell; up to 4 UTF-8 bytes each, plus margin.
inline constexpr std::size_t MAX_CELL_TEXT_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t MAX_CELL_TEXT_UTF16_UNITS = 32'767;
inline constexpr std::size_t MAX_ATTRIBUTE_BYTES = std::size_t{1} << 20;

inline constexpr std::uint32_t MAX_ROWS = 1'048'576;
inline constexpr std::uint32_t MAX_COLUMNS = 16'384;
// Cells of the grid a read delivers. The grid and the table made from it hold about 24 bytes a
// cell each, so this keeps reading under about 1 GB; a million rows of up to 20 columns fit.
inline constexpr std::uint64_t MAX_GRID_CELLS = 20'000'000;

}  // namespace dedupe::xlsx
