#include "sheet/xlsx/save/background_rewrite.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dedupe::xlsx {

namespace {

constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
// Enough to ride out uneven pieces; each costs about PIECE_BYTES.
constexpr std::size_t MAX_READY_PIECES = 4;

}  // namespace

struct BackgroundRewrite {
    SheetRewrite* rewrite = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> ready;
    std::vector<std::string> spare;  // handed-out pieces, kept for their capacity
    bool finished = false;
    bool stopping = false;
    std::exception_ptr failure;
    std::thread worker;
};

namespace {

std::string fresh_piece(BackgroundRewrite& background) {
    std::string piece;
    {
        const std::lock_guard lock(background.mutex);
        if (!background.spare.empty()) {
            piece = std::move(background.spare.back());
            background.spare.pop_back();
        }
    }
    piece.clear();
    return piece;
}

void produce(BackgroundRewrite& background) {
    try {
        bool more = true;
        while (more) {
            std::string piece = fresh_piece(background);
            while (more && piece.size() < PIECE_BYTES) {
                more = continue_sheet_rewrite(*background.rewrite, piece);
            }
            std::unique_lock lock(background.mutex);
            background.changed.wait(lock, [&background] {
                return background.stopping || background.ready.size() < MAX_READY_PIECES;
            });
            if (background.stopping) {
                return;
            }
            background.ready.push_back(std::move(piece));
            background.finished = !more;
            background.changed.notify_all();
        }
    } catch (...) {
        const std::lock_guard lock(background.mutex);
        background.failure = std::current_exception();
        background.finished = true;
        background.changed.notify_all();
    }
}

}  // namespace

void BackgroundRewriteDelete::operator()(BackgroundRewrite* background) const noexcept {
    {
        const std::lock_guard lock(background->mutex);
        background->stopping = true;
    }
    background->changed.notify_all();
    if (background->worker.joinable()) {
        background->worker.join();
    }
    delete background;
}

BackgroundRewriteHandle start_background_rewrite(SheetRewrite& rewrite) {
    BackgroundRewriteHandle background(new BackgroundRewrite);
    background->rewrite = &rewrite;
    background->worker = std::thread(produce, std::ref(*background));
    return background;
}

bool next_rewritten_piece(BackgroundRewrite& background, std::string& out) {
    std::unique_lock lock(background.mutex);
    background.changed.wait(
        lock, [&background] { return !background.ready.empty() || background.finished; });
    if (background.ready.empty()) {
        if (background.failure) {
            std::rethrow_exception(background.failure);
        }
        return false;
    }
    std::string piece = std::move(background.ready.front());
    background.ready.pop_front();
    background.changed.notify_all();
    lock.unlock();
    if (out.empty()) {
        out.swap(piece);  // no copy; out's old buffer goes back as a spare
    } else {
        out.append(piece);
    }
    lock.lock();
    background.spare.push_back(std::move(piece));
    return true;
}

}  // namespace dedupe::xlsx
