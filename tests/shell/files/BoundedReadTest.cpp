// The bounded reader of outside files, and the cloud folder's reads through
// it: a file over the cap is refused by its size, before a byte is read.
// Sparse files make gigabytes cheap to write.
#include "shell/files/BoundedRead.h"
#include "shell/cloud/CloudFile.h"
#include "shell/cloud/CloudStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The cast comes before the shift, so it is done in off_t: 2 << 30 is 2147483648, one more than a
// signed 32-bit int holds.
constexpr off_t TwoGiB = off_t(2) << 30;

// O_TRUNC empties the file first, so one path can be made again at a smaller size; ftruncate then
// stretches it with a hole that reads as zeros. A failed ASSERT returns from this helper only, not
// from the calling test.
void MakeSparse(fs::path const& path, off_t size)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, size), 0) << path;
    ::close(fd);
}

// The bytes this process has read through read() and its kin so far.
std::uint64_t BytesRead()
{
    std::ifstream in("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    // Each line is a name with its colon and a number, so pairs are taken until the wanted one.
    while (in >> field >> value) {
        if (field == "rchar:") {
            return value;
        }
    }
    return 0;
}

class BoundedReadTest : public testing::Test {
protected:
    TestSupport::TempDir m_Dir;
};

TEST_F(BoundedReadTest, AFileOverTheCapInBytesIsRefusedWithoutBeingRead)
{
    constexpr std::size_t cap = 4096;
    fs::path const path = m_Dir.Path() / "outside";
    for (off_t const size : {off_t(cap) + 1, TwoGiB}) {
        SCOPED_TRACE(size);
        MakeSparse(path, size);
        // Not empty at the start, so the check below shows that a refusal clears the caller's
        // string.
        std::string bytes = "left from before";
        std::uint64_t const before = BytesRead();
        EXPECT_EQ(App::ReadBoundedFile(path.string(), cap, bytes), "it is larger than 4096 bytes");
        // The bound is not zero because the first BytesRead() call's own read of /proc/self/io is
        // counted too.
        EXPECT_LT(BytesRead() - before, cap);
        EXPECT_TRUE(bytes.empty()) << bytes.size() << " bytes kept";
    }
    // The cap itself is still read, whole.
    MakeSparse(path, off_t(cap));
    std::string bytes;
    EXPECT_EQ(App::ReadBoundedFile(path.string(), cap, bytes), std::nullopt);
    // Compared inside EXPECT_TRUE so that a failure prints a size and not thousands of zero bytes.
    EXPECT_TRUE(bytes == std::string(cap, '\0')) << bytes.size() << " bytes read";
}

TEST_F(BoundedReadTest, ACloudFileOverItsCapIsReportedWithoutBeingRead)
{
    fs::path const folder = m_Dir.Path() / "cloud";
    fs::create_directories(folder);
    App::CloudStore store(folder.string());
    ASSERT_TRUE(store.SetString("good", "1"));
    MakeSparse(folder / "just-over.value", off_t(App::MaxCloudFileBytes) + 1);
    MakeSparse(folder / "huge.value", TwoGiB);

    testing::internal::CaptureStdout();
    std::uint64_t const before = BytesRead();
    // A second store on the folder, so the values cannot come from anything the first holds in
    // memory.
    std::vector<App::CloudValue> const values = App::CloudStore(folder.string()).Snapshot();
    std::uint64_t const read = BytesRead() - before;
    std::string const output = testing::internal::GetCapturedStdout();

    // Reading either large file as far as the cap would already break this bound.
    EXPECT_LT(read, App::MaxCloudFileBytes / 2);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].key, "good");
    std::string const why = "\" skipped: it is larger than " + std::to_string(App::MaxCloudFileBytes) + " bytes.\n";
    EXPECT_EQ(output, "Cloud file \"" + (folder / "huge.value").string() + why + "Cloud file \"" +
                          (folder / "just-over.value").string() + why);
}

} // namespace
