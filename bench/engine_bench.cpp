// Times the built-in engine on one workbook as the tool uses it: open, read the used range,
// drop the uncategorised second copies, clear and write the kept rows, save. Compares that with
// the floor for any rewrite of the sheet: inflating its part and deflating it again at zlib level
// 6. Each run happens in a child process, so that its peak resident memory is its own.
//
// A plain program that prints figures (not a Google Benchmark): one run at a million rows takes
// many seconds, and the figure that matters is the ratio to the floor measured next to it.
//
// With --tool, the whole tool is run on a copy as a user runs it (path typed, "y" answered), and
// timed from the path's entry to "Done." and to the question; with --peers, what a user might do
// instead is timed on the same workbook: an openpyxl script doing the same job, and LibreOffice
// opening and saving it headless.
//
// Usage: engine_bench WORKBOOK [--sheet NAME] [--part ZIP_ENTRY] [--repeat N] [--tool PROGRAM]
//                     [--peers BENCH_FOLDER]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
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
#include <tuple>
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
    std::filesystem::path tool;
    std::filesystem::path peers;  // the folder holding openpyxl_peer.py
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
    Span inflate;
    std::uint64_t sheet_bytes = 0;       // the sheet part as the engine saved it
    std::uint64_t sheet_bytes_at_6 = 0;  // the same text deflated by zlib at level 6
    std::size_t rows = 0;
    std::size_t dropped = 0;

    Span engine() const { return open + read + write + save; }
};

// Inflates the sheet part and, when deflating, deflates it again at the floor's level; returns
// the time and the deflated size.
std::pair<Span, std::uint64_t> inflate_part(const std::filesystem::path& workbook,
                                            const std::string& part, bool deflating) {
    Stopwatch stopwatch;
    int error = 0;
    zip_t* archive = zip_open(workbook.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open the workbook as a zip archive");
    }
    zip_file_t* file = zip_fopen(archive, part.c_str(), 0);
    if (file == nullptr) {
        zip_close(archive);
        throw std::runtime_error("no entry " + part);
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
        if (deflating) {
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(got);
            pump(Z_NO_FLUSH);
        }
    }
    if (deflating) {
        pump(Z_FINISH);
    }
    const std::uint64_t deflated = stream.total_out;
    deflateEnd(&stream);
    zip_fclose(file);
    zip_close(archive);
    if (got < 0) {
        throw std::runtime_error("cannot inflate " + part);
    }
    return {stopwatch.lap(), deflated};
}

// The compressed size of the sheet part in a saved workbook.
std::uint64_t part_bytes(const std::filesystem::path& workbook, const std::string& part) {
    int error = 0;
    zip_t* archive = zip_open(workbook.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open the saved workbook as a zip archive");
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    const int found = zip_stat(archive, part.c_str(), 0, &stat);
    zip_close(archive);
    if (found != 0) {
        throw std::runtime_error("the saved workbook has no entry " + part);
    }
    return stat.comp_size;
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
        // Handed over, as the tool hands its kept rows over.
        sheet.write_block(top, range.first_column, std::move(kept), width);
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
            "usage: engine_bench WORKBOOK [--sheet NAME] [--part ZIP_ENTRY] [--repeat N] "
            "[--tool PROGRAM] [--peers BENCH_FOLDER]");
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
        } else if (flag == "--tool") {
            options.tool = argv[i + 1];
        } else if (flag == "--peers") {
            options.peers = argv[i + 1];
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
        result.first.sheet_bytes = part_bytes(copy, options.part);
        // The saved text, not the original (which has the dropped rows too), is the fair
        // reference for the saved part's size.
        result.first.sheet_bytes_at_6 = inflate_part(copy, options.part, true).second;
        std::filesystem::remove(copy);
        return result;
    } catch (...) {
        std::filesystem::remove(copy);
        throw;
    }
}

// One run of the whole tool as a user runs it, timed from the moment the path is typed.
struct ToolRun {
    double to_question = 0;
    double to_done = 0;
    double cpu = 0;
    long peak_kib = 0;
    std::uint64_t sheet_bytes = 0;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const auto written = write(fd, text.data(), text.size());
        if (written <= 0) {
            throw std::runtime_error("cannot answer the tool");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Starts program with its standard input and output on pipes (its errors discarded when asked);
// returns its pid and the parent's ends (input to write, output to read).
pid_t start_program(const std::vector<std::string>& command, int& input, int& output,
                    bool discard_errors = false) {
    std::array<int, 2> to_child{};
    std::array<int, 2> from_child{};
    if (pipe(to_child.data()) != 0 || pipe(from_child.data()) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (child == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        if (discard_errors) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        close(to_child[1]);
        close(from_child[0]);
        std::vector<char*> arguments;
        for (const std::string& argument : command) {
            arguments.push_back(const_cast<char*>(argument.c_str()));
        }
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input = to_child[1];
    output = from_child[0];
    return child;
}

double cpu_of(const rusage& usage) {
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ToolRun tool_run(const Options& options, const std::filesystem::path& copy) {
    std::filesystem::copy_file(options.workbook, copy,
                               std::filesystem::copy_options::overwrite_existing);
    int input = -1;
    int output = -1;
    const pid_t child = start_program({options.tool.string()}, input, output);
    ToolRun run;
    std::string seen;
    const auto wait_for = [&](std::string_view text) {
        std::array<char, 4096> buffer{};
        while (seen.find(text) == std::string::npos) {
            const auto got = read(output, buffer.data(), buffer.size());
            if (got <= 0) {
                throw std::runtime_error(
                    "the tool ended before printing '" + std::string(text) +
                    "': " + seen.substr(seen.size() > 400 ? seen.size() - 400 : 0));
            }
            seen.append(buffer.data(), static_cast<std::size_t>(got));
        }
    };
    wait_for("drag the file here: ");
    const auto start = Clock::now();
    write_all(input, copy.string() + "\n");
    wait_for("(y/n): ");
    run.to_question = seconds_since(start);
    write_all(input, "y\n");
    wait_for("Done.");
    run.to_done = seconds_since(start);
    write_all(input, "\n");
    close(input);
    std::array<char, 4096> rest{};
    while (read(output, rest.data(), rest.size()) > 0) {
    }
    close(output);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the tool failed");
    }
    run.cpu = cpu_of(usage);
    run.peak_kib = usage.ru_maxrss;
    run.sheet_bytes = part_bytes(copy, options.part);
    for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(copy.stem().string() + ".backup-")) {
            std::filesystem::remove(entry.path());
        }
    }
    std::filesystem::remove(copy);
    return run;
}

// The wall time of command run on a fresh copy of the workbook, its output discarded.
double peer_seconds(const Options& options, const std::filesystem::path& copy,
                    const std::vector<std::string>& command) {
    std::filesystem::copy_file(options.workbook, copy,
                               std::filesystem::copy_options::overwrite_existing);
    int input = -1;
    int output = -1;
    const auto start = Clock::now();
    const pid_t child = start_program(command, input, output, true);
    close(input);
    std::array<char, 4096> buffer{};
    while (read(output, buffer.data(), buffer.size()) > 0) {
    }
    close(output);
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = seconds_since(start);
    std::filesystem::remove(copy);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the peer run failed: " + command.front());
    }
    return seconds;
}

void print_peers(const Options& options, const std::filesystem::path& copy, double tool) {
    const std::filesystem::path folder = copy.parent_path() / "libreoffice-out";
    const double openpyxl = peer_seconds(
        options, copy,
        {"/usr/bin/python3", (options.peers / "openpyxl_peer.py").string(), copy.string()});
    const double libreoffice = peer_seconds(
        options, copy,
        {"soffice", "-env:UserInstallation=file://" + (copy.parent_path() / "lo-profile").string(),
         "--headless", "--convert-to", "xlsx", "--outdir", folder.string(), copy.string()});
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(copy.parent_path() / "lo-profile");
    std::printf(
        "           peers: openpyxl script %.2f s (tool %.1fx faster), LibreOffice open and save "
        "%.2f s (tool %.1fx faster)\n",
        openpyxl, openpyxl / tool, libreoffice, libreoffice / tool);
}

// Runs floor and engine alternately and keeps the fastest of each: other work on the machine
// only ever adds time.
void run(const Options& options) {
    // Absolute, for the file URL that LibreOffice's profile is given.
    const std::filesystem::path copy =
        std::filesystem::absolute(options.workbook).parent_path() /
        ("bench-copy-" + std::to_string(getpid()) + options.workbook.extension().string());
    Figures best;
    Figures best_floor;
    ToolRun best_tool;
    long peak = 0;
    for (int i = 0; i < options.repeat; ++i) {
        const Figures floor =
            in_child([&] {
                Figures figures;
                figures.inflate = inflate_part(options.workbook, options.part, false).first;
                figures.floor = inflate_part(options.workbook, options.part, true).first;
                return figures;
            }).first;
        const auto [figures, kib] = engine_in_child(options, copy);
        if (i == 0 || figures.engine().wall < best.engine().wall) {
            best = figures;
        }
        if (i == 0 || floor.floor.wall < best_floor.floor.wall) {
            best_floor.floor = floor.floor;
        }
        if (i == 0 || floor.inflate.wall < best_floor.inflate.wall) {
            best_floor.inflate = floor.inflate;
        }
        peak = std::max(peak, kib);
        if (!options.tool.empty()) {
            // Each figure the best of the runs, as the floors are; the peak the highest.
            const ToolRun tool = tool_run(options, copy);
            const double to_question =
                i == 0 ? tool.to_question : std::min(best_tool.to_question, tool.to_question);
            if (i == 0 || tool.to_done < best_tool.to_done) {
                const long tool_peak = std::max(best_tool.peak_kib, tool.peak_kib);
                best_tool = tool;
                best_tool.peak_kib = tool_peak;
            }
            best_tool.to_question = to_question;
            best_tool.peak_kib = std::max(best_tool.peak_kib, tool.peak_kib);
        }
    }
    print(best, best_floor.floor, peak);
    std::fflush(stdout);
    const auto kib = [](std::uint64_t bytes) { return static_cast<double>(bytes) / 1024.0; };
    const auto larger = [](std::uint64_t bytes, std::uint64_t reference) {
        return 100.0 * (static_cast<double>(bytes) / static_cast<double>(reference) - 1.0);
    };
    std::printf(
        "           inflate only %.2f s; sheet part saved %.0f KiB, zlib level 6 gives %.0f KiB "
        "for the same text (%+.1f%%)\n",
        best_floor.inflate.wall, kib(best.sheet_bytes), kib(best.sheet_bytes_at_6),
        larger(best.sheet_bytes, best.sheet_bytes_at_6));
    if (options.tool.empty()) {
        return;
    }
    std::printf(
        "           whole tool: path to \"Done.\" %.2f s (cpu %.2f s), ratio %.2f to the floor; "
        "to the question %.2f s, ratio %.2f to inflate only; peak %.0f MiB; sheet part %+.1f%% "
        "against zlib 6\n",
        best_tool.to_done, best_tool.cpu, best_tool.to_done / best_floor.floor.wall,
        best_tool.to_question, best_tool.to_question / best_floor.inflate.wall,
        static_cast<double>(best_tool.peak_kib) / 1024.0,
        larger(best_tool.sheet_bytes, best.sheet_bytes_at_6));
    std::fflush(stdout);
    if (!options.peers.empty()) {
        print_peers(options, copy, best_tool.to_done);
    }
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
