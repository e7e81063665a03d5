#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs a producer of bytes on a second thread a few blocks ahead of its consumer, so that
// making the bytes (inflating a zip entry) and using them (tokenizing its XML) take two cores.
namespace dedupe {

class ReadAhead {
  public:
    // Fills up to size bytes of its buffer and returns how many; 0 at the end.
    using Producer = std::function<std::size_t(char*, std::size_t)>;

    explicit ReadAhead(Producer producer);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    // Stops the producer and waits for it.
    ~ReadAhead();

    // Up to size bytes into buffer; 0 at the end. A failure of the producer is rethrown here,
    // once the bytes made before it are used up.
    std::size_t read(char* buffer, std::size_t size);

  private:
    struct Block {
        std::vector<char> bytes;
        std::size_t size = 0;
    };

    void produce();
    bool fill(Block& block);
    Block fresh_block();

    Producer producer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> ready_;
    std::vector<Block> spare_;
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    Block current_;  // the consumer's, being used up
    std::size_t used_ = 0;
    std::thread worker_;
};

}  // namespace dedupe
