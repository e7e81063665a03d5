/*
 * Pulls an entry's deflated bytes from libzip in blocks and runs ISA-L over them straight into the
 * caller's buffer. The state keeps the stream and its unread input between calls, so each read
 * resumes where the last one stopped. The CRC is compared only by a read that finds the stream
 * finished and makes no bytes, so a caller must read on to 0 to have the data checked.
 */
#include "zip/raw_inflate.hpp"

#include <algorithm>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

namespace dedupe {

namespace {

constexpr std::size_t COMPRESSED_READ_BYTES = std::size_t{64} << 10;

}  // namespace

struct RawInflater::State {
    zip_file_t* compressed = nullptr;
    std::uint32_t crc = 0;
    inflate_state inflate{};
    std::vector<unsigned char> input = std::vector<unsigned char>(COMPRESSED_READ_BYTES);
    bool input_ended = false;
    bool checked = false;

    void refill() {
        const zip_int64_t count = zip_fread(compressed, input.data(), input.size());
        if (count < 0) {
            throw InflateFailure(zip_file_strerror(compressed));
        }
        inflate.next_in = input.data();
        inflate.avail_in = static_cast<std::uint32_t>(count);
        // A count of 0 is libzip's end of the entry; read then stops asking for more.
        input_ended = count == 0;
    }
};

bool has_raw_inflater() noexcept {
    return true;
}

RawInflater::RawInflater(zip_file_t* compressed, std::uint32_t crc)
    : state_(std::make_unique<State>()) {
    state_->compressed = compressed;
    state_->crc = crc;
    isal_inflate_init(&state_->inflate);
    // Raw deflate data, with the CRC-32 of what it inflates to kept as it goes.
    state_->inflate.crc_flag = ISAL_GZIP_NO_HDR;
}

std::size_t RawInflater::read(char* buffer, std::size_t size) {
    State& state = *state_;
    inflate_state& inflate = state.inflate;
    inflate.next_out = reinterpret_cast<std::uint8_t*>(buffer);
    // ISA-L counts room in 32 bits, so a larger request is cut and simply returns fewer bytes.
    inflate.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    const std::uint32_t room = inflate.avail_out;
    while (inflate.avail_out > 0 && inflate.block_state != ISAL_BLOCK_FINISH) {
        if (inflate.avail_in == 0 && !state.input_ended) {
            state.refill();
        }
        const std::uint32_t room_before = inflate.avail_out;
        if (isal_inflate(&inflate) < 0) {
            throw_inflate_failure(ZIP_ER_ZLIB, Z_DATA_ERROR);
        }
        // With no input left or to come and no output from this round, another round would change
        // nothing and the loop would never end.
        if (state.input_ended && inflate.avail_in == 0 && inflate.avail_out == room_before &&
            inflate.block_state != ISAL_BLOCK_FINISH) {
            throw_inflate_failure(ZIP_ER_ZLIB, Z_DATA_ERROR);  // the data ends inside the stream
        }
    }
    const std::size_t made = room - inflate.avail_out;
    if (inflate.block_state == ISAL_BLOCK_FINISH && made == 0 && !state.checked) {
        if (inflate.crc != state.crc) {
            throw_inflate_failure(ZIP_ER_CRC);
        }
        state.checked = true;
    }
    return made;
}

RawInflater::~RawInflater() = default;

}  // namespace dedupe
