// Writes every target's seeds, made by the project's writers, as files
// OUTPUT/<target>/seed-N: the starting corpus of tools/fuzz.sh.

#include "fuzz/FuzzTargets.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds OUTPUT-FOLDER\n";
        return 2;
    }
    for (Fuzz::Target const& target : Fuzz::Targets()) {
        std::filesystem::path const folder = std::filesystem::path(argv[1]) / target.name;
        std::filesystem::create_directories(folder);
        int index = 0;
        for (Fuzz::Bytes const& seed : target.seeds()) {
            std::ofstream out(folder / ("seed-" + std::to_string(index++)), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<char const*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
    }
    return 0;
}
