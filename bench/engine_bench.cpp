// Times the built-in engine on one workbook as the tool uses it: open, read the used range,
// drop the uncategorised second copies, clear and write the kept rows, save. Compares that with
// the floor for any rewrite of the sheet: inflating its part and deflating it again at zlib level
// 6. Each run happens in a child process, so that its peak resident memory is its own.
//
// A plain program that prints figures (not a Google Benchmark): one run at a million rows takes
// many seconds, and the figure that matters is the ratio to the floor measured next to it.
//
// Usage: engine_bench WORKBOOK [--sheet NAME] [--part ZIP_ENTRY] [--repeat N]

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "sheet/cell_value.hpp"
#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/builtin_engine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FLOOR_LEVEL = 6;
constexpr std::size_t CHUNK_BYTES = 1 << 20;
constexpr std::array<std::string_view, 4> KEY_COLUMNS{"Date", "Amount", "Account",
                                                      "Full Description"};
constexpr std::string_view CATEGORY = "Category";

struct Options {
    std::filesystem::path workbook;
    std::string sheet = "Transactions";
    std::string part = "xl/worksheets/sheet1.xml";
    int repeat = 1;
};

// Elapsed and processor time of one step. On a machine shared with other work the processor
// time is the steadier figure.
struct Span {
    double wall = 0;
    double cpu = 0;
};

Span operator+(Span left, Span right) {
    return {left.wall + right.wall, left.cpu + right.cpu};
}

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class Stopwatch {
  public:
    // The time since the last lap (or the start), and a new lap begins.
    Span lap() {
        const auto wall = Clock::now();
        const double cpu = cpu_seconds();
        const Span span{std::chrono::duration<double>(wall - wall_).count(), cpu - cpu_};
        wall_ = wall;
        cpu_ = cpu;
        return span;
    }

  private:
    Clock::time_point wall_ = Clock::now();
    double cpu_ = cpu_seconds();
};

// What a child reports back through its pipe.
struct Figures {
    Span open;
    Span read;
    Span select;
    Span write;
    Span save;
    Span floor;
    std::size_t rows = 0;
    std::size_t dropped = 0;

    Span engine() const { return open + read + write + save; }
};

Span floor_time(const Options& options) {
    Stopwatch stopwatch;
    int error = 0;
    zip_t* archive = zip_open(options.workbook.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open the workbook as a zip archive");
    }
    zip_file_t* file = zip_fopen(archive, options.part.c_str(), 0);
    if (file == nullptr) {
        zip_close(archive);
        throw std::runtime_error("no entry " + options.part);
    }
    z_stream stream{};
    deflateInit2(&stream, FLOOR_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> in(CHUNK_BYTES);
    std::vector<unsigned char> out(CHUNK_BYTES);
    auto pump = [&](int flush) {
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
        } while (stream.avail_out == 0 && status != Z_STREAM_ERROR);
    };
    zip_int64_t got = 0;
    while ((got = zip_fread(file, in.data(), in.size())) > 0) {
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&stream);
    zip_fclose(file);
    zip_close(archive);
    if (got < 0) {
        throw std::runtime_error("cannot inflate " + options.part);
    }
    return stopwatch.lap();
}

std::size_t column_of(std::span<const dedupe::CellValue> header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (dedupe::text_form(header[i]) == name) {
            return i;
        }
    }
    throw std::runtime_error("no column " + std::string(name));
}

// Rows whose Category is blank and whose key cells equal an earlier row's: a plain key match,
// enough to give the write-back its realistic share of dropped rows.
std::vector<bool> second_copies(const dedupe::UsedRange& range) {
    const std::size_t height = range.height();
    std::vector<bool> drop(height, false);
    if (height == 0) {
        return drop;
    }
    std::array<std::size_t, KEY_COLUMNS.size()> key_columns{};
    for (std::size_t i = 0; i < KEY_COLUMNS.size(); ++i) {
        key_columns[i] = column_of(range.row(0), KEY_COLUMNS[i]);
    }
    const std::size_t category = column_of(range.row(0), CATEGORY);
    std::unordered_set<std::size_t> seen;
    seen.reserve(height);
    std::string key;
    for (std::size_t r = 1; r < height; ++r) {
        const std::span<const dedupe::CellValue> row = range.row(r);
        key.clear();
        for (const std::size_t column : key_columns) {
            dedupe::append_text_form(key, row[column]);
            key.push_back('\x1f');
        }
        const bool is_new = seen.insert(std::hash<std::string>{}(key)).second;
        drop[r] = !is_new && dedupe::is_blank(row[category]);
    }
    return drop;
}

Figures engine_run(const Options& options, const std::filesystem::path& copy) {
    Figures figures;
    Stopwatch stopwatch;
    dedupe::RealFileSystem files;
    const auto application = dedupe::start_builtin_engine(files);
    const auto workbook = application->open(copy);
    dedupe::Worksheet& sheet = workbook->sheet(options.sheet);
    figures.open = stopwatch.lap();

    dedupe::UsedRange range = sheet.read_used_range();
    figures.read = stopwatch.lap();

    const std::vector<bool> drop = second_copies(range);
    const std::size_t width = range.width;
    const std::size_t height = range.height();
    // The kept data rows move up in place over the header and the dropped rows.
    std::vector<dedupe::CellValue> kept = std::move(range.cells);
    std::size_t kept_cells = 0;
    for (std::size_t r = 1; r < height; ++r) {
        if (!drop[r]) {
            const auto row = kept.begin() + static_cast<std::ptrdiff_t>(r * width);
            std::move(row, row + static_cast<std::ptrdiff_t>(width),
                      kept.begin() + static_cast<std::ptrdiff_t>(kept_cells));
            kept_cells += width;
        }
    }
    kept.resize(kept_cells);
    figures.rows = height == 0 ? 0 : height - 1;
    figures.dropped = static_cast<std::size_t>(std::count(drop.begin(), drop.end(), true));
    figures.select = stopwatch.lap();

    const std::size_t top = range.first_row + 1;
    const std::size_t last = std::max(sheet.last_used_row(), top);
    if (width > 0) {
        sheet.clear_contents({top, range.first_column, last, range.first_column + width - 1});
    }
    if (!kept.empty()) {
        sheet.write_block(top, range.first_column, kept, width);
    }
    figures.write = stopwatch.lap();

    workbook->save();
    figures.save = stopwatch.lap();
    workbook->close();
    application->quit();
    return figures;
}

// Runs work in a child process; returns what it reported and its peak resident memory in KiB.
std::pair<Figures, long> in_child(const std::function<Figures()>& work) {
    std::array<int, 2> pipe_ends{};
    if (pipe(pipe_ends.data()) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (child == 0) {
        close(pipe_ends[0]);
        int status = 0;
        try {
            const Figures figures = work();
            if (write(pipe_ends[1], &figures, sizeof figures) != sizeof figures) {
                status = 1;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "engine_bench: %s\n", error.what());
            status = 1;
        }
        _exit(status);
    }
    close(pipe_ends[1]);
    Figures figures;
    const auto got = read(pipe_ends[0], &figures, sizeof figures);
    close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (got != sizeof figures || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("a benchmark run failed");
    }
    return {figures, usage.ru_maxrss};
}

Options parse_options(int argc, char** argv) {
    if (argc < 2) {
        throw std::runtime_error(
            "usage: engine_bench WORKBOOK [--sheet NAME] [--part ZIP_ENTRY] [--repeat N]");
    }
    Options options;
    options.workbook = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--sheet") {
            options.sheet = argv[i + 1];
        } else if (flag == "--part") {
            options.part = argv[i + 1];
        } else if (flag == "--repeat") {
            options.repeat = std::max(1, std::atoi(argv[i + 1]));
        } else {
            throw std::runtime_error("unknown option " + std::string(flag));
        }
    }
    return options;
}

void print(const Figures& best, Span floor, long peak_kib) {
    const Span engine = best.engine();
    std::printf(
        "%9zu rows  engine %6.2f s (cpu %6.2f s)  floor %6.2f s (cpu %6.2f s)  "
        "ratio %.2f (cpu %.2f)  peak %4.0f MiB\n",
        best.rows, engine.wall, engine.cpu, floor.wall, floor.cpu, engine.wall / floor.wall,
        engine.cpu / floor.cpu, static_cast<double>(peak_kib) / 1024.0);
    std::printf(
        "           open %.2f s (cpu %.2f), read %.2f s (cpu %.2f), write %.2f s (cpu %.2f), "
        "save %.2f s (cpu %.2f); %zu rows dropped, chosen in %.2f s (not counted)\n",
        best.open.wall, best.open.cpu, best.read.wall, best.read.cpu, best.write.wall,
        best.write.cpu, best.save.wall, best.save.cpu, best.dropped, best.select.wall);
}

std::pair<Figures, long> engine_in_child(const Options& options,
                                         const std::filesystem::path& copy) {
    std::filesystem::copy_file(options.workbook, copy,
                               std::filesystem::copy_options::overwrite_existing);
    try {
        auto result = in_child([&] { return engine_run(options, copy); });
        std::filesystem::remove(copy);
        return result;
    } catch (...) {
        std::filesystem::remove(copy);
        throw;
    }
}

// Runs floor and engine alternately and keeps the fastest of each: other work on the machine
// only ever adds time.
void run(const Options& options) {
    const std::filesystem::path copy =
        options.workbook.parent_path() /
        ("bench-copy-" + std::to_string(getpid()) + options.workbook.extension().string());
    Figures best;
    Span best_floor;
    long peak = 0;
    for (int i = 0; i < options.repeat; ++i) {
        const Span floor = in_child([&] {
                               Figures figures;
                               figures.floor = floor_time(options);
                               return figures;
                           }).first.floor;
        const auto [figures, kib] = engine_in_child(options, copy);
        if (i == 0 || figures.engine().wall < best.engine().wall) {
            best = figures;
        }
        if (i == 0 || floor.wall < best_floor.wall) {
            best_floor = floor;
        }
        peak = std::max(peak, kib);
    }
    print(best, best_floor, peak);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(parse_options(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "engine_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
