// Files from outside are read only when they are regular files: a fifo, a
// folder or a device is refused by name, unopened, and nothing waits on it.
#include "util/RegularFile.h"

#include "util/BinaryReader.h"

#include "support/GuardedFifo.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Fails both when the open succeeds and when the message differs. The path is expected exactly as
// passed, so a refused link is named itself and not by its target.
void ExpectRefusedByName(std::string const& path, std::function<void()> const& open)
{
    try {
        open();
        ADD_FAILURE() << "opened " << path;
    } catch (ZUtil::NotARegularFileException const& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + path + "\" is not a regular file");
    }
}

TEST(RegularFile, AFifoAFolderOrADeviceIsRefusedByNameUnopened)
{
    TestSupport::TempDir dir;
    TestSupport::GuardedFifo const fifo(dir.File("fifo"));
    fs::create_directory(dir.File("folder"));
    fs::create_symlink(fifo.Path(), dir.File("link-to-fifo"));
    for (std::string const& path : {fifo.Path(), dir.File("folder"), std::string("/dev/zero"), dir.File("link-to-fifo")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(ZUtil::IsSpecialFile(path));
        ExpectRefusedByName(path, [&] { ZUtil::OpenRegularFile(path); });
        // Every gzip asset (project, levels, animation sets) opens this way,
        // and every font.
        ExpectRefusedByName(path, [&] { ZUtil::BinaryReader::OpenGzipFile(path); });
        ExpectRefusedByName(path, [&] { ZUtil::ReadRegularFile(path, 100); });
    }
}

TEST(RegularFile, ARegularFileOrALinkToOneOpensForOrdinaryReads)
{
    TestSupport::TempDir dir;
    // The temporary stream is flushed and closed at the end of this statement, so the five bytes
    // are in the file before it is opened below.
    std::ofstream(dir.File("file"), std::ios::binary) << "hello";
    fs::create_symlink(dir.File("file"), dir.File("link"));
    for (std::string const& path : {dir.File("file"), dir.File("link")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ZUtil::IsSpecialFile(path));
        int const fd = ZUtil::OpenRegularFile(path);
        ASSERT_GE(fd, 0);
        // The caller gets a descriptor whose reads block as usual, and one that a program started
        // with exec does not inherit.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        // Zeroed and longer than the file: read asks for 8 bytes and gets 5, and the zeros left
        // over end the string built from the array.
        char bytes[8] = {};
        EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
        EXPECT_EQ(std::string(bytes), "hello");
        ::close(fd);
    }
}

TEST(RegularFile, AMissingFileIsLeftToItsOpenerToReport)
{
    TestSupport::TempDir dir;
    // A missing path does not count as special, so the open fails with -1 and errno and not with
    // NotARegularFileException.
    EXPECT_FALSE(ZUtil::IsSpecialFile(dir.File("missing")));
    // Cleared first, so that the ENOENT below must come from this call and not from an earlier
    // one.
    errno = 0;
    EXPECT_EQ(ZUtil::OpenRegularFile(dir.File("missing")), -1);
    EXPECT_EQ(errno, ENOENT);
    try {
        ZUtil::ReadRegularFile(dir.File("missing"), 100);
        ADD_FAILURE() << "read a missing file";
    } catch (std::ios_base::failure const& e) {
        EXPECT_EQ(ZUtil::ReasonOf(e), "the file is missing");
    }
}

// A file is read whole up to its cap, and refused past it before more is
// kept.
TEST(RegularFile, AFileIsReadWholeUpToItsCap)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File("file"), std::ios::binary) << std::string(100, 'x');
    // The cap is inclusive: 100 bytes pass under a cap of 100. Under 99 the call throws and
    // returns no shortened text, and the message gives the cap, not the file's size.
    EXPECT_EQ(ZUtil::ReadRegularFile(dir.File("file"), 100), std::string(100, 'x'));
    try {
        ZUtil::ReadRegularFile(dir.File("file"), 99);
        ADD_FAILURE() << "read past the cap";
    } catch (ZUtil::InvalidDataException const& e) {
        EXPECT_STREQ(e.what(), "the file is larger than 99 bytes");
    }
}

} // namespace
