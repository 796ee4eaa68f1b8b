// A sample or a music track that is not a regular file (a fifo, a folder, a
// device) is refused by name, unopened: nothing waits on it, and the game
// goes on without that sound.
#include "audio/SoundFile.h"
#include "audio/StreamingMusicManager.h"
#include "util/RegularFile.h"

#include "support/GuardedFifo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SpecialFiles(TestSupport::TempDir const& dir, TestSupport::GuardedFifo const& fifo)
{
    std::filesystem::create_directory(dir.File("folder.ogg"));
    return {fifo.Path(), dir.File("folder.ogg"), "/dev/zero"};
}

TEST(NotARegularSoundFile, ASampleIsRefusedByName)
{
    TestSupport::TempDir dir;
    TestSupport::GuardedFifo const fifo(dir.File("fifo.wav"));
    for (std::string const& path : SpecialFiles(dir, fifo)) {
        SCOPED_TRACE(path);
        try {
            ZAudio::DecodeSoundSample(path);
            ADD_FAILURE() << "decoded";
        } catch (ZUtil::NotARegularFileException const& e) {
            EXPECT_EQ(std::string(e.what()), ZUtil::NotARegularFile(path));
        }
    }
}

TEST(NotARegularSoundFile, AMusicTrackIsRefusedByNameInOneLine)
{
    TestSupport::TempDir dir;
    TestSupport::GuardedFifo const fifo(dir.File("fifo.ogg"));
    ZAudio::StreamingMusicManager music;
    for (std::string const& path : SpecialFiles(dir, fifo)) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(music.Play(path, -1));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Failed to play music track " + path + ": it is not a regular file\n");
        EXPECT_EQ(music.GetCurrentTrack(), nullptr);
    }
}

} // namespace
