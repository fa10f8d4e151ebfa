// A scratch directory as the current directory while a benchmark runs.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

struct Scratch {
    std::filesystem::path previous = std::filesystem::current_path();
    std::string dir;
    Scratch() {
        char pattern[] = "/tmp/vestrik-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::current_path(dir);
    }
    ~Scratch() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
};
