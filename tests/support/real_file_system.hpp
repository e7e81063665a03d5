#pragma once

#include "platform/file_system.hpp"

namespace dedupe {

// The machine's file system, for tests that work on real files. The program makes its own in
// main; tests share this one, which holds nothing.
inline FileSystem& real_files() {
    static RealFileSystem files;
    return files;
}

}  // namespace dedupe
