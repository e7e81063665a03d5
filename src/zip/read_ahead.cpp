/*
 * A worker thread fills blocks from the producer and queues them, while read takes them off the
 * queue and copies them out. The mutex guards the queue, the spare blocks and the finished,
 * stopping and failure state. The current block and its position belong to read alone and have no
 * lock, so only one thread may read at a time. Used-up blocks go back through the spare list to be
 * filled again.
 */
#include "zip/read_ahead.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dedupe {

namespace {

constexpr std::size_t BLOCK_BYTES = std::size_t{256} << 10;
// Enough to ride out uneven work on either side; each block costs BLOCK_BYTES.
constexpr std::size_t MAX_READY_BLOCKS = 8;

}  // namespace

ReadAhead::ReadAhead(Producer producer) : producer_(std::move(producer)) {
    worker_ = std::thread([this] { produce(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The worker looks at stopping_ only when it has a block to queue, so this can wait for a
    // producer call still running.
    worker_.join();
}

ReadAhead::Block ReadAhead::fresh_block() {
    Block block;
    {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    block.bytes.resize(BLOCK_BYTES);
    block.size = 0;
    return block;
}

// Fills block to its end, or to the end of the bytes (then false).
bool ReadAhead::fill(Block& block) {
    while (block.size < block.bytes.size()) {
        const std::size_t count =
            producer_(block.bytes.data() + block.size, block.bytes.size() - block.size);
        if (count == 0) {
            return false;
        }
        block.size += count;
    }
    return true;
}

void ReadAhead::produce() {
    bool more = true;
    while (more) {
        Block block;
        std::exception_ptr failure;
        try {
            block = fresh_block();
            more = fill(block);
        } catch (...) {
            // The bytes made before the failure are still handed on, then the failure.
            failure = std::current_exception();
            more = false;
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || ready_.size() < MAX_READY_BLOCKS; });
        if (stopping_) {
            return;
        }
        // The last block, the end and any failure are published under one lock, so read cannot see
        // the end and miss the block.
        ready_.push_back(std::move(block));
        finished_ = !more;
        failure_ = failure;
        changed_.notify_all();
    }
}

std::size_t ReadAhead::read(char* buffer, std::size_t size) {
    // A loop, because a block can be empty: 512 KiB of data makes two full blocks and then one of
    // size 0.
    while (used_ == current_.size) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
        if (ready_.empty()) {
            if (failure_) {
                std::rethrow_exception(failure_);
            }
            return 0;
        }
        if (!current_.bytes.empty()) {
            spare_.push_back(std::move(current_));
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        used_ = 0;
        changed_.notify_all();
    }
    const std::size_t count = std::min(size, current_.size - used_);
    std::memcpy(buffer, current_.bytes.data() + used_, count);
    used_ += count;
    return count;
}

}  // namespace dedupe
