// The cloud folder: file names, the file format, damaged files and the
// changes of other writers, over real files in a temporary folder.
#include "shell/cloud/CloudFile.h"
#include "shell/cloud/CloudStore.h"
#include "support/FileModes.h"
#include "support/TempDir.h"
#include "util/EscapedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using App::CloudStore;
using App::CloudValue;
using testing::ElementsAre;
using testing::IsEmpty;

// Gives each test a cloud folder of its own. The helpers go round the store and touch the files
// directly, so a test can play a damaged disk or another program. Path takes a key, whereas
// WriteRaw and ReadRaw take the name as it stands on disk.
class CloudStoreTest : public testing::Test {
protected:
    CloudStoreTest() { fs::create_directories(m_Folder); }

    std::string Path(std::string const& key) const { return (m_Folder / App::CloudFileName(key)).string(); }
    void WriteRaw(std::string const& fileName, std::string const& bytes) const
    {
        // The unnamed stream closes at the end of this statement, so a store can read the bytes
        // right after.
        std::ofstream(m_Folder / fileName, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string ReadRaw(std::string const& fileName) const
    {
        std::ifstream in(m_Folder / fileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static ino_t Inode(std::string const& path)
    {
        // Zeroed first, so that a failed stat yields 0 and not a stray number.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
    static std::vector<std::string> Keys(std::vector<CloudValue> const& values)
    {
        std::vector<std::string> keys;
        for (CloudValue const& value : values) {
            keys.push_back(value.key);
        }
        return keys;
    }

    // Must stay above m_Folder, whose initializer uses it: members are built in the order of
    // declaration.
    TestSupport::TempDir m_Dir;
    fs::path const m_Folder = m_Dir.Path() / "cloud";
};

TEST_F(CloudStoreTest, AnyKeyIsStoredUnderASafeNameInsideTheFolderAndReadsBack)
{
    // Used as they are, many of these would be paths, hidden names or broken lines. A key's own
    // percent sign needs escaping too: left plain, "a b%41c" would read back as "a bAc". The
    // length 6 keeps the NUL and the two letters behind it.
    std::string const keys[] = {"tobo-stats/1101/coin-count", "../../escaped", "/etc/passwd", ".", "..",
                                ".hidden",                    "a b%41c",       "r\xc3\xbcx",  std::string("nul\0in", 6),
                                "line\nbreak"};
    CloudStore store(m_Folder.string());
    for (std::string const& key : keys) {
        EXPECT_TRUE(store.SetString(key, "value of " + key)) << key;
    }
    EXPECT_TRUE(store.Synchronize());

    // Only the folder's own files, each a plain name of safe characters.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir.Path()), fs::directory_iterator()), 1);
    for (auto const& entry : fs::directory_iterator(m_Folder)) {
        std::string const name = entry.path().filename().string();
        EXPECT_TRUE(entry.is_regular_file()) << name;
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_%."),
                  std::string::npos)
            << name;
        // The set above has to allow dots for the ending, so a leading one is checked apart. It
        // would hide the file.
        EXPECT_NE(name[0], '.') << name;
    }
    // A new store has only the files to go by. As many values as keys means that no two keys share
    // a file, and since each value repeats its key, a mix-up would show.
    std::vector<CloudValue> const values = CloudStore(m_Folder.string()).Snapshot();
    ASSERT_EQ(values.size(), std::size(keys));
    for (CloudValue const& value : values) {
        EXPECT_EQ(value.value, "value of " + value.key);
        EXPECT_TRUE(value.IsString());
    }
}

TEST_F(CloudStoreTest, KeysThatCannotNameAFileAreRefusedWithALogLine)
{
    CloudStore store(m_Folder.string());
    // An empty key, one too long as it is, and one that grows too long: a slash is written as the
    // three characters %2F, so 100 of them make 300, past the 255 bytes common file systems allow
    // for a name.
    for (std::string const& key : {std::string(), std::string(300, 'k'), std::string(100, '/')}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(store.SetString(key, "1"));
        std::string const output = testing::internal::GetCapturedStdout();
        EXPECT_THAT(output, testing::HasSubstr("not stored: the key cannot name a file"));
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
    }
    EXPECT_TRUE(fs::is_empty(m_Folder));
}

TEST_F(CloudStoreTest, OnlyTheWritersOwnSpellingOfANameStandsForAKey)
{
    EXPECT_EQ(App::CloudKeyFromFileName("tobo-stats%2F1101%2Fcoin-count.value"), "tobo-stats/1101/coin-count");
    // In turn: lower-case hex, an escape for a letter that needs none, a plain space, an escape
    // cut short, a temporary file, a wrong ending, no key, no ending, and an escape that is not
    // hex. Were such spellings accepted, "a%2f.value" and "a%2F.value" could both claim the key
    // "a/".
    for (char const* name : {"a%2f.value", "%41.value", "a b.value", "a%2.value", ".rux-tmp-12-1", "a.value.bak",
                             ".value", "a", "a%ZZ.value"}) {
        EXPECT_FALSE(App::CloudKeyFromFileName(name)) << name;
    }
}

TEST_F(CloudStoreTest, TornOrDamagedFilesAreReportedOnceEachAndSkipped)
{
    CloudStore writer(m_Folder.string());
    for (char const* key : {"good", "torn", "flipped", "moved", "long"}) {
        ASSERT_TRUE(writer.SetString(key, std::string("a value of ") + key));
    }
    std::string const torn = ReadRaw("torn.value");
    WriteRaw("torn.value", torn.substr(0, torn.size() / 2));
    std::string flipped = ReadRaw("flipped.value");
    // One letter changes case while the length stays the same, so only the checksum can tell.
    flipped[flipped.find("value of")] = 'V';
    WriteRaw("flipped.value", flipped);
    WriteRaw("copied.value", ReadRaw("moved.value")); // another key's file under this name
    std::string const valid = ReadRaw("long.value");
    // Keeps what stands before the kind, then ends the file right after the new header line, with
    // no value behind it.
    WriteRaw("long.value", valid.substr(0, valid.find("string ")) + "string 99999999\n");
    WriteRaw("garbage.value", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    fs::create_directory(m_Folder / "folder.value");
    // The link leads to a valid file and is skipped all the same: an entry must be a regular file
    // itself.
    fs::create_symlink(m_Folder / "good.value", m_Folder / "link.value");

    CloudStore reader(m_Folder.string());
    // One capture spans three different looks at the folder, so the seven lines counted below also
    // prove that later looks do not report the same damage again.
    testing::internal::CaptureStdout();
    std::vector<CloudValue> const values = reader.Snapshot();
    EXPECT_FALSE(reader.StringForKey("torn"));
    EXPECT_THAT(reader.TakeExternalChanges(), IsEmpty());
    std::string const output = testing::internal::GetCapturedStdout();

    EXPECT_THAT(Keys(values), ElementsAre("good", "moved"));
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), 7u) << output;
    for (char const* name : {"torn", "flipped", "copied", "long", "garbage", "folder", "link"}) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](std::string const& line) {
                                    return line.find(std::string("/") + name + ".value\" skipped: ") !=
                                           std::string::npos;
                                }),
                  1)
            << name << "\n"
            << output;
    }
    EXPECT_THAT(output, testing::HasSubstr("torn.value\" skipped: the value is cut short."));
    EXPECT_THAT(output, testing::HasSubstr("flipped.value\" skipped: the checksum does not match"));

    // Mended by its writer, the torn key is a change like any other.
    ASSERT_TRUE(writer.SetString("torn", "whole again"));
    // The reader never had a value for this key, and having reported the file as damaged must not
    // make it pass over the new version.
    EXPECT_THAT(reader.TakeExternalChanges(), ElementsAre("torn"));
}

// An entry of the folder that holds no string value, or whose name is not
// how the writer names any key, is skipped with a line of its own, once per
// version; files of other programs and our own temporary files are no entries.
TEST_F(CloudStoreTest, EntriesOfOtherKindsOrMisnamedGetOneLineEachAndOtherFilesNone)
{
    // The file name is given apart from the key inside the file, so that the two can be made to
    // disagree.
    struct Entry {
        std::string fileName;
        CloudValue value;
        char const* why; // null: no line
    };
    char const* const misnamed = "its name is not the file name of any key";
    // The contents are well formed throughout, which leaves the kind or the name as the only
    // ground for a line. "%2D.value", for one, decodes to the key "-", but the writer leaves a
    // hyphen plain and would name that file "-.value".
    Entry const entries[] = {
        {"good.value", {"good", "string", "1"}, nullptr},
        {"number.value", {"number", "number", "3"}, "its value is of kind number (only strings are taken)"},
        {"blob.value", {"blob", "data", "\x01\x02"}, "its value is of kind data (only strings are taken)"},
        {"a%2fb.value", {"a/b", "string", "1"}, misnamed},
        {"%2D.value", {"-", "string", "1"}, misnamed},
        {".value", {"", "string", "1"}, misnamed},
        {"a%zz.value", {"a%zz", "string", "1"}, misnamed},
        {"caf\xe9\xff.value", {"caf\xe9\xff", "string", "1"}, misnamed},
        {"line\nbreak.value", {"line\nbreak", "string", "1"}, misnamed},
        {"coins.VALUE", {"coins", "string", "1"}, misnamed},
        // Temporary files (ours, a sync tool's) and files of other programs.
        {".rux-tmp-host-1-1", {"good", "string", "2"}, nullptr},
        {"good.value.sync-conflict", {"good", "string", "3"}, nullptr},
        {"notes.txt", {"notes", "string", "4"}, nullptr},
    };
    for (Entry const& entry : entries) {
        WriteRaw(entry.fileName, App::FormatCloudFile(entry.value));
    }
    CloudStore store(m_Folder.string());
    testing::internal::CaptureStdout();
    std::vector<CloudValue> const values = store.Snapshot();
    EXPECT_THAT(store.TakeExternalChanges(), IsEmpty());
    store.Snapshot();
    std::string output = testing::internal::GetCapturedStdout();

    // Values of other kinds get their line and are still part of the snapshot. Misnamed entries
    // are left out.
    EXPECT_THAT(Keys(values), ElementsAre("blob", "good", "number"));
    std::ptrdiff_t lines = 0;
    for (Entry const& entry : entries) {
        SCOPED_TRACE(entry.fileName);
        // WrittenOut escapes the name as the log does. A raw line break in it would split the line
        // and upset the count below.
        std::string const line = "Cloud file \"" + m_Folder.string() + "/" + ZUtil::WrittenOut(entry.fileName) +
                                 "\" skipped: " + (entry.why ? entry.why : "") + ".\n";
        EXPECT_EQ(output.find(line) != std::string::npos, entry.why != nullptr) << output;
        lines += entry.why != nullptr ? 1 : 0;
    }
    // Two entries of other kinds and seven misnamed ones make nine lines over three looks. The
    // total also shows that the entries without a reason printed nothing.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), lines) << output;

    // A new version of a misnamed entry is reported again.
    WriteRaw("a%2fb.value", "changed");
    testing::internal::CaptureStdout();
    EXPECT_THAT(store.TakeExternalChanges(), IsEmpty());
    EXPECT_THAT(store.TakeExternalChanges(), IsEmpty());
    output = testing::internal::GetCapturedStdout();
    // The new contents are no valid cloud file either, yet the name is still the reason given. Two
    // looks print one line.
    EXPECT_EQ(output, "Cloud file \"" + m_Folder.string() + "/a%2fb.value\" skipped: " + misnamed + ".\n");
}

TEST_F(CloudStoreTest, FileKindsAreReadButOnlyStringsAreStringValues)
{
    struct Case {
        CloudValue value;
        bool isString;
    };
    Case const cases[] = {
        {{"text", "string", "line one\nline two \xff"}, true},
        {{"empty", "string", ""}, true},
        {{"number", "number", "42"}, false},
        {{"dictionary", "dictionary", "{\"a\":1}"}, false},
    };
    for (Case const& c : cases) {
        WriteRaw(App::CloudFileName(c.value.key), App::FormatCloudFile(c.value));
    }
    CloudStore store(m_Folder.string());
    std::vector<CloudValue> const values = store.Snapshot();
    ASSERT_EQ(values.size(), std::size(cases));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value.key);
        EXPECT_EQ(App::ParseCloudFile(App::FormatCloudFile(c.value)), c.value);
        EXPECT_NE(std::find(values.begin(), values.end(), c.value), values.end());
        // The number and the dictionary are in the snapshot, but asking for them as strings yields
        // nothing.
        EXPECT_EQ(store.StringForKey(c.value.key).has_value(), c.isString);
    }
}

TEST_F(CloudStoreTest, ChangesByAnotherWriterAreNoticedOnceAndOwnWritesAreNot)
{
    // The two stores share nothing but the folder, so each learns of the other's writes from the
    // files alone.
    CloudStore mine(m_Folder.string());
    CloudStore other(m_Folder.string());
    ASSERT_TRUE(other.SetString("before", "0"));
    EXPECT_THAT(Keys(mine.Snapshot()), ElementsAre("before"));
    EXPECT_THAT(mine.TakeExternalChanges(), IsEmpty()) << "the snapshot is what later looks compare with";

    ASSERT_TRUE(other.SetString("coins", "9"));
    ASSERT_TRUE(other.SetString("jumps", "20"));
    EXPECT_THAT(mine.TakeExternalChanges(), ElementsAre("coins", "jumps"));
    EXPECT_THAT(mine.TakeExternalChanges(), IsEmpty());

    // A store's own write also updates what its next look compares with, or 10 would come back as
    // a change from 9.
    ASSERT_TRUE(mine.SetString("coins", "10"));
    EXPECT_THAT(mine.TakeExternalChanges(), IsEmpty()) << "our own write";

    // Rewritten with the same value, removed, or turned into a number: nothing
    // to pass on. A new string value is.
    ASSERT_TRUE(other.SetString("coins", "10"));
    fs::remove(Path("before"));
    WriteRaw(App::CloudFileName("jumps"), App::FormatCloudFile({"jumps", "number", "21"}));
    EXPECT_THAT(mine.TakeExternalChanges(), IsEmpty());
    ASSERT_TRUE(other.SetString("jumps", "19"));
    ASSERT_TRUE(other.SetString("before", "1"));
    // Jumps went from 20 to a number and then to 19, and before was removed and made anew, so both
    // count as changed. They come in key order, though jumps was written first.
    EXPECT_THAT(mine.TakeExternalChanges(), ElementsAre("before", "jumps"));
}

TEST_F(CloudStoreTest, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    CloudStore store(m_Folder.string());
    ASSERT_TRUE(store.SetString("k", "old"));
    // While a new file is renamed over the old one both exist, so their inode numbers must differ.
    // Writing in place would keep the number.
    ino_t const first = Inode(Path("k"));
    ASSERT_TRUE(store.SetString("k", std::string(100000, 'n')));
    EXPECT_NE(Inode(Path("k")), first) << "a new file renamed over the old one";
    EXPECT_EQ(store.StringForKey("k"), std::string(100000, 'n'));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);

    // A folder that cannot be written: refused with a line, the old value kept.
    ::chmod(m_Folder.c_str(), 0500);
    // Mode 0500 allows reading but no new files, so the temporary file cannot be made. The lambda
    // returns the log text, or "written" if the write went through, which then fails the check
    // below.
    std::string const refused = TestSupport::ObeyingFileModes([&store] {
        testing::internal::CaptureStdout();
        bool const written = store.SetString("k", "new");
        std::string const printed = testing::internal::GetCapturedStdout();
        return written ? std::string("written") : printed;
    });
    EXPECT_THAT(refused, testing::HasSubstr("not written to"));
    // Reading still works in this mode. The folder is made writable again afterwards, since its
    // files could not be removed otherwise.
    EXPECT_EQ(store.StringForKey("k"), std::string(100000, 'n'));
    ::chmod(m_Folder.c_str(), 0700);
}

} // namespace
