// Dictionary costs: a batch of a thousand writes made durable by one commit,
// and reads, which the in-memory mirror serves without touching SQLite.
#include "persistence/PersistentData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rux-bench-XXXXXX").string();
        // mkdtemp fills in the X's inside the buffer it is given, so pattern must be writable and
        // names the real folder only once the call has succeeded.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_Path = pattern;
    }
    ~ScratchFolder()
    {
        // Passing an error_code keeps remove_all from throwing on a filesystem error; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string Path() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

void ThousandWritesOneCommit(benchmark::State& state)
{
    ScratchFolder folder;
    // Declared after folder, so it is destroyed first and the folder is deleted only when data is
    // gone.
    App::PersistentData data(folder.Path());
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Adding round changes every value on each pass: key 7 gets 7, then 8, then 9, so no
            // write repeats the value before it.
            data.SetInt("tobo-stats/" + std::to_string(i) + "/coin-count", round + i, App::OnConflict::MaxInt, true);
        }
        data.Commit();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandWritesOneCommit)->Unit(benchmark::kMillisecond);

void MirrorRead(benchmark::State& state)
{
    ScratchFolder folder;
    App::PersistentData data(folder.Path());
    for (int i = 0; i < 1000; ++i) {
        data.SetInt("tobo-stats/" + std::to_string(i) + "/coin-count", i, App::OnConflict::MaxInt, true);
    }
    data.Commit();
    // Built outside the loop so that the string work is not timed; entry 500 is among those
    // written above.
    std::string const key = "tobo-stats/500/coin-count";
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.GetInt(key, 0));
    }
}
BENCHMARK(MirrorRead);

} // namespace

BENCHMARK_MAIN();
