// Duplicate selection over a realistic million-row table: four key columns, about 3% of the
// rows uncategorised later copies of an earlier row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "matching/find_duplicates.hpp"
#include "matching/key_columns.hpp"

namespace dedupe {
namespace {

TransactionTable realistic_table(std::size_t rows) {
    static const char* const MERCHANTS[] = {"Coffee Shop",
                                            "GROCERY MART #1234",
                                            "Fuel Station",
                                            "Online Marketplace Purchase",
                                            "Pharmacy",
                                            "Café Crème",
                                            "Electric Utility Payment",
                                            "Restaurant"};
    static const char* const ACCOUNTS[] = {"Checking", "Savings", "Credit Card", "Joint Account"};
    std::mt19937_64 random(42);
    std::vector<CellValue> cells;
    cells.reserve(rows * 5);
    const auto first_day = std::chrono::local_days(std::chrono::year(2020) / 1 / 1);
    std::size_t originals = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const bool copy = originals > 0 && random() % 100 < 3;
        if (copy) {
            const std::size_t source = random() % originals;
            for (std::size_t column = 0; column < 4; ++column) {
                cells.push_back(cells[source * 5 + column]);
            }
            cells.emplace_back();
            continue;
        }
        cells.push_back(CellValue::date_time(first_day + std::chrono::days(random() % 2000)));
        cells.push_back(CellValue::number(static_cast<double>(random() % 100000) / 100.0 - 500.0));
        cells.push_back(CellValue::text(ACCOUNTS[random() % 4]));
        cells.push_back(CellValue::text(std::string(MERCHANTS[random() % 8]) + " " +
                                        std::to_string(random() % 100000)));
        cells.push_back(CellValue::text("Groceries"));
        ++originals;
    }
    return TransactionTable({"Date", "Amount", "Account", "Full Description", "Category"},
                            std::move(cells));
}

void find_duplicates_in_a_million_rows(benchmark::State& state) {
    const auto table = realistic_table(static_cast<std::size_t>(state.range(0)));
    const auto key_columns = build_key_columns(table.columns());
    std::size_t deleted = 0;
    for (auto _ : state) {
        deleted = find_duplicates(table, key_columns).delete_positions.size();
        benchmark::DoNotOptimize(deleted);
    }
    state.counters["deleted"] = static_cast<double>(deleted);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Also the best of five repetitions, as the engine's figures are the best of their runs: other
// work on the machine only ever adds time.
BENCHMARK(find_duplicates_in_a_million_rows)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& times) {
                            return *std::min_element(times.begin(), times.end());
                        })
    ->DisplayAggregatesOnly(true);

}  // namespace
}  // namespace dedupe

BENCHMARK_MAIN();
