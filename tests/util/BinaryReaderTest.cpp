/*
 * Writes values with StreamWriter, opens them as gzip files and checks what BinaryReader returns
 * or throws. SampleValues and ReadSampleValues are a pair: one writes a fixed series of values,
 * the other reads it back in the same order into one line that must equal SampleText. The tests
 * use that pair on files compressed in different ways, cut short, damaged or joined from several
 * gzip members. Compressed data is checked when the file is opened, while lengths and counts
 * inside it are checked by the single reads, so the two kinds of failure are expected at different
 * calls.
 */
#include "util/BinaryReader.h"

#include "util/AssetStream.h"
#include "util/Exceptions.h"
#include "util/GzipCheck.h"
#include "util/Properties.h"

#include "assetwriter/StreamWriter.h"
#include "support/AssetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <typeinfo>

#include <zlib.h>

using AssetWriter::StreamWriter;
using ZUtil::BinaryReader;

namespace {

// Shortens access to the helper that makes the files; each test gets a fresh one, as GoogleTest
// builds a new fixture per test.
class BinaryReaderTest : public ::testing::Test {
protected:
    std::unique_ptr<BinaryReader> Open(StreamWriter const& writer) { return m_Files.Open(writer); }
    std::unique_ptr<BinaryReader> OpenBytes(std::vector<unsigned char> const& bytes) { return m_Files.OpenBytes(bytes); }

    TestSupport::AssetFiles m_Files;
};

// Runs action and checks that it throws exactly Expected (not a subclass) with the message.
template <typename Expected>
void ExpectThrowExactly(std::function<void()> const& action, std::string const& message)
{
    try {
        action();
        // ADD_FAILURE records and throws nothing, so the handler below sees only what `action`
        // threw.
        ADD_FAILURE() << "nothing thrown, expected " << message;
    } catch (std::exception const& e) {
        // Catching by the base class and comparing typeid tells a subclass from the expected
        // class, which EXPECT_THROW would not do. The comparison uses the object's real type
        // because std::exception is polymorphic.
        EXPECT_EQ(typeid(e), typeid(Expected)) << e.what();
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// A change here needs the same change in ReadSampleValues and SampleText, since the stream carries
// no types to tell a wrong order by.
StreamWriter SampleValues()
{
    StreamWriter writer;
    // The same four bytes are written twice so that one can be read unsigned, as 4294967295, and
    // one signed, as -1. The 64-bit value has eight different bytes, so a wrong byte order would
    // show. An empty string and an empty map value cover length 0.
    writer.WriteUInt32(0xFFFFFFFFu)
        .WriteUInt32(0xFFFFFFFFu)
        .WriteUInt64(0x0102030405060708ull)
        .WriteFloat(-2.5f)
        .WriteString("")
        .WriteString("hello")
        .WriteStringMap({{"a", "1"}, {"b", ""}})
        .WriteBytes(std::vector<unsigned char>{1, 2, 3})
        .WriteBytes(std::vector<unsigned char>{4, 5});
    return writer;
}

// Reads back what SampleValues wrote, in the same order, as one line of text.
std::string ReadSampleValues(BinaryReader& reader)
{
    std::ostringstream out;
    // The reads happen from left to right because C++17 orders the operands of chained <<; split
    // or rearranged, they would take the bytes in another order.
    out << reader.ReadUInt32() << ' ' << reader.ReadInt32() << ' ' << std::hex << reader.ReadUInt64() << std::dec
        << ' ' << reader.ReadFloat();
    // The first string read is empty, so this text must be gone afterwards: the expected output is
    // "[0:]" and not "[0:stale]".
    std::string text = "stale";
    out << " [" << reader.ReadString(text) << ':' << text << ']';
    out << " [" << reader.ReadString(text) << ':' << text << ']';
    // An entry that is there before the read has to survive it: ReadStringMap adds to the map and
    // does not clear it. It prints last because the map is sorted by key.
    std::map<std::string, std::string> map{{"kept", "x"}};
    reader.ReadStringMap(map);
    for (auto const& [key, value] : map) {
        out << ' ' << key << '=' << value;
    }
    unsigned char bytes[3] = {};
    reader.ReadBytes(bytes, 3);
    // The loop variable is an int so that the bytes print as numbers and not as characters.
    for (int byte : bytes) {
        out << ' ' << byte;
    }
    for (int byte : reader.ReadByteVector(2)) {
        out << ' ' << byte;
    }
    return out.str();
}

// In "[5:hello]" the number is ReadString's return value and the rest is the text it filled in.
// The hexadecimal value prints without its leading zero.
std::string const SampleText = "4294967295 -1 102030405060708 -2.5 [0:] [5:hello] a=1 b= kept=x 1 2 3 4 5";

} // namespace

TEST_F(BinaryReaderTest, ReadsLittleEndianValuesStringsMapsAndBytes)
{
    auto reader = Open(SampleValues());
    EXPECT_EQ(ReadSampleValues(*reader), SampleText);
    // One more read must fail, which shows that the reads before it used up the stream to the last
    // byte.
    ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>([&] { reader->ReadUInt32(); },
                                                            "UnexpectedEndOfFileException");
}

TEST_F(BinaryReaderTest, ReadsAFileCompressedByTheGzipProgram)
{
    std::string const raw = m_Files.NewPath("");
    SampleValues().SaveRaw(raw);
    // The program replaces the raw file by one with ".gz" added, which is the name opened below.
    // The option -n leaves name and time out of the header, and -q silences warnings.
    std::string const command = "gzip -n -q '" + raw + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto reader = BinaryReader::OpenGzipFile(raw + ".gz");
    EXPECT_EQ(ReadSampleValues(*reader), SampleText);
}

// Each row of the table holds a stream, the read that must fail on it and the check of how it
// fails, so a new failure needs only a new row.
TEST_F(BinaryReaderTest, FailuresThrowTheirExceptionWithItsMessage)
{
    auto stream = [](std::function<void(StreamWriter&)> const& build) {
        StreamWriter writer;
        build(writer);
        return writer;
    };
    struct Row {
        char const* situation;
        StreamWriter contents;
        std::function<void(BinaryReader&)> read;
        // Receives the failing read as an action and runs it inside its own check, which lets rows
        // expect different exception types.
        std::function<void(std::function<void()> const&)> expect;
    };
    auto unexpectedEnd = [](std::function<void()> const& action) {
        ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>(action, "UnexpectedEndOfFileException");
    };
    auto invalidData = [](std::string const& message) {
        // The message is captured by value, as the returned check runs long after this call has
        // ended.
        return [message](std::function<void()> const& action) {
            ExpectThrowExactly<ZUtil::InvalidDataException>(action, message);
        };
    };
    // The reader's short message, and the reason in words a player is told.
    auto outOfBounds = [](std::string const& message, std::string const& reason) {
        return [message, reason](std::function<void()> const& action) {
            // Catches the type itself because ReasonOf needs it; another exception would leave the
            // check and be reported by GoogleTest as a failure.
            try {
                action();
                ADD_FAILURE() << "nothing thrown, expected " << message;
            } catch (ZUtil::OutOfBoundsException const& e) {
                EXPECT_EQ(std::string(e.what()), message);
                EXPECT_EQ(ZUtil::ReasonOf(e), reason);
            }
        };
    };
    // The rows' reads hold references to these three, so they are declared before the table and
    // outlive it. The map may keep pairs from an earlier row; no row looks at its contents.
    unsigned char buffer[16];
    std::string text;
    std::map<std::string, std::string> map;
    // The value 0x100001 is 1048577, one above the cap of 1048576. A length of 0xFFFFFFFF must be
    // reported as 4294967295, not as -1. The cut map announces two pairs and holds one. For the
    // large lengths the stream ends right after the number, or after four bytes, yet the error is
    // the one about bounds: the cap is checked before reading. ReadBytes refuses 0 and -1 although
    // four bytes are still there.
    Row const rows[] = {
        {"ends inside a 32-bit value", stream([](auto& w) { w.WriteBytes("\x01\x02\x03", 3); }),
         [](BinaryReader& r) { r.ReadUInt32(); }, unexpectedEnd},
        {"ends inside a 64-bit value", stream([](auto& w) { w.WriteUInt32(7); }),
         [](BinaryReader& r) { r.ReadUInt64(); }, unexpectedEnd},
        {"ends inside a float", stream([](auto& w) { w.WriteBytes("\x01", 1); }),
         [](BinaryReader& r) { r.ReadFloat(); }, unexpectedEnd},
        {"ends inside a string", stream([](auto& w) { w.WriteUInt32(10).WriteBytes("abc", 3); }),
         [&](BinaryReader& r) { r.ReadString(text); }, unexpectedEnd},
        {"ends inside a map", stream([](auto& w) { w.WriteUInt32(2).WriteString("k").WriteString("v"); }),
         [&](BinaryReader& r) { r.ReadStringMap(map); }, unexpectedEnd},
        {"ends inside a byte block", stream([](auto& w) { w.WriteBytes("ab", 2); }),
         [&](BinaryReader& r) { r.ReadBytes(buffer, 3); }, unexpectedEnd},
        {"empty stream", stream([](auto&) {}), [](BinaryReader& r) { r.ReadInt32(); }, unexpectedEnd},
        {"ReadBytes of 0", stream([](auto& w) { w.WriteUInt32(1); }),
         [&](BinaryReader& r) { r.ReadBytes(buffer, 0); }, invalidData("unexpected EOF")},
        {"ReadBytes of -1", stream([](auto& w) { w.WriteUInt32(1); }),
         [&](BinaryReader& r) { r.ReadBytes(buffer, -1); }, invalidData("unexpected EOF")},
        {"string above the cap", stream([](auto& w) { w.WriteUInt32(0x100001); }),
         [&](BinaryReader& r) { r.ReadString(text); },
         outOfBounds("reading bytes: 1048577",
                     "a length in it is out of bounds (1048577 bytes, where at most 1048576 may be)")},
        {"string length of 4294967295", stream([](auto& w) { w.WriteUInt32(0xFFFFFFFFu); }),
         [&](BinaryReader& r) { r.ReadString(text); },
         outOfBounds("reading bytes: 4294967295",
                     "a length in it is out of bounds (4294967295 bytes, where at most 1048576 may be)")},
        {"map above the cap", stream([](auto& w) { w.WriteUInt32(0x100001); }),
         [&](BinaryReader& r) { r.ReadStringMap(map); },
         outOfBounds("reading elements: 1048577",
                     "a count in it is out of bounds (1048577 entries, where at most 1048576 may be)")},
        {"map key above the cap", stream([](auto& w) { w.WriteUInt32(1).WriteUInt32(0x7FFFFFFF); }),
         [&](BinaryReader& r) { r.ReadStringMap(map); },
         outOfBounds("reading bytes: 2147483647",
                     "a length in it is out of bounds (2147483647 bytes, where at most 1048576 may be)")},
        {"byte vector above its cap", stream([](auto& w) { w.WriteUInt32(1); }),
         [](BinaryReader& r) { r.ReadByteVector(ZUtil::AssetStream::MaxByteVectorLength + 1); },
         outOfBounds("reading bytes: 67108865",
                     "a length in it is out of bounds (67108865 bytes, where at most 67108864 may be)")},
        {"byte vector of 0", stream([](auto& w) { w.WriteUInt32(1); }),
         [](BinaryReader& r) { r.ReadByteVector(0); },
         [](std::function<void()> const& action) {
             // A byte vector of length 0 counts as a wrong argument by the caller, whereas
             // ReadBytes reports the same length as invalid data.
             ExpectThrowExactly<ZUtil::ArgumentException>(action, "ArgumentException");
         }},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.situation);
        // Opened outside the check, so a failure to open cannot pass for the failure the row
        // expects.
        auto reader = Open(row.contents);
        row.expect([&] { row.read(*reader); });
    }
}

TEST_F(BinaryReaderTest, NullStreamIsRejected)
{
    // The constructor itself must throw, before any read could use the missing stream.
    ExpectThrowExactly<ZUtil::ArgumentNullException>([] { BinaryReader reader(nullptr); },
                                                     "ArgumentNullException");
}

TEST_F(BinaryReaderTest, LengthAndCountCapsAcceptUpToTheLimit)
{
    std::uint32_t const cap = ZUtil::AssetStream::MaxStringLength;
    for (std::uint32_t length : {cap - 1, cap}) {
        StreamWriter writer;
        // The number after the string shows that the reader took exactly the string's bytes: one
        // byte too many or too few would spoil the 42.
        writer.WriteString(std::string(length, 'x')).WriteUInt32(42);
        auto reader = Open(writer);
        std::string text;
        EXPECT_EQ(reader->ReadString(text), length);
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(reader->ReadUInt32(), 42u);
    }

    // Every pair has the same empty key, so the map ends with one entry.
    for (std::uint32_t count : {ZUtil::AssetStream::MaxMapCount - 1, ZUtil::AssetStream::MaxMapCount}) {
        StreamWriter pairs;
        pairs.WriteUInt32(count);
        // A pair of empty strings is two 32-bit zero lengths, 8 bytes, so appending 8 * count
        // zeros makes all the pairs at once without a million calls to WriteString.
        pairs.GetBytes().resize(pairs.GetBytes().size() + 8ull * count, 0);
        pairs.WriteUInt32(43);
        auto reader = Open(pairs);
        std::map<std::string, std::string> map;
        reader->ReadStringMap(map);
        EXPECT_EQ(map.size(), 1u);
        // The 43 is read correctly only if all the pairs were consumed, which the map's size of 1
        // cannot show.
        EXPECT_EQ(reader->ReadUInt32(), 43u);
    }
}

TEST_F(BinaryReaderTest, ByteVectorAcceptsUpToItsCap)
{
    int const cap = static_cast<int>(ZUtil::AssetStream::MaxByteVectorLength);
    StreamWriter writer;
    // The bytes go in without a length before them, since ReadByteVector takes its length from the
    // caller and not from the stream.
    writer.GetBytes().resize(static_cast<std::size_t>(cap), 7);
    auto reader = Open(writer);
    auto const bytes = reader->ReadByteVector(cap);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(cap));
    // New vector elements start as 0, so a 7 at the end shows that the buffer was filled right up
    // to the cap.
    EXPECT_EQ(bytes.back(), 7);
}

TEST_F(BinaryReaderTest, RepeatedMapKeyKeepsTheLastValueAndPairsReadBeforeAFailureStay)
{
    StreamWriter writer;
    // Three pairs are announced: "a" twice, first with "1" and then with "2", and a third that
    // breaks off.
    writer.WriteUInt32(3).WriteString("a").WriteString("1").WriteString("a").WriteString("2");
    // Five bytes are announced for the value of "b" and none follow.
    writer.WriteString("b").WriteUInt32(5); // the last value is cut short
    auto reader = Open(writer);
    std::map<std::string, std::string> map;
    EXPECT_THROW(reader->ReadStringMap(map), ZUtil::UnexpectedEndOfFileException);
    // The key "b" was read in full but is missing here: a pair enters the map only once its value
    // is complete.
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"a", "2"}}));
}

TEST_F(BinaryReaderTest, PropertiesReadTheirMapFromTheStream)
{
    StreamWriter writer;
    writer.WriteStringMap({{"speed", "2.5"}, {"name", "rux"}});
    auto reader = Open(writer);
    App::Properties properties;
    properties.Read(*reader);
    // The stream holds the text "2.5", and the number is made from it on request. Comparing
    // exactly is fine, as 2.5 has an exact binary form.
    EXPECT_EQ(properties.GetFloat("speed", 0.0f), 2.5f);
    EXPECT_EQ(properties.GetString("name", ""), "rux");
}

// The reason is said once: a missing Media/ folder reads "No such file or
// directory", not that twice.
TEST_F(BinaryReaderTest, MissingFileFailsToOpenSayingWhyOnce)
{
    try {
        // NewPath only makes up a name and writes no file, so there is nothing to open.
        BinaryReader::OpenGzipFile(m_Files.NewPath(".gz"));
        FAIL() << "opened a missing file";
    } catch (std::ios_base::failure const& e) {
        EXPECT_EQ(std::string(e.what()), "failed opening file: No such file or directory");
    }
}

// A file of another kind is told apart from a gzip file that ends early: its
// opener names the kind it expected, and an empty file says it is empty.
TEST_F(BinaryReaderTest, DataThatIsNotGzipIsRefusedWhenOpenedAsAFileOfAnotherKind)
{
    StreamWriter plain;
    plain.WriteUInt32(1).WriteString("not compressed");
    std::vector<unsigned char> const png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The last entry has only the first of gzip's two opening bytes, which is not enough to count
    // as gzip. With both bytes, as in the file `cut` below, it is taken for a gzip file that ends
    // early.
    for (auto const& bytes : {plain.GetBytes(), png, std::vector<unsigned char>{0x1f}}) {
        SCOPED_TRACE(bytes.size());
        // Opened without a description, the message is just the name of the exception; with "a
        // level file" it becomes a sentence naming the kind expected.
        ExpectThrowExactly<ZUtil::WrongKindOfFileException>([&] { OpenBytes(bytes); }, "WrongKindOfFileException");
        std::string const path = m_Files.NewPath("");
        AssetWriter::WriteFile(path, bytes);
        ExpectThrowExactly<ZUtil::WrongKindOfFileException>(
            [&] { BinaryReader::OpenGzipFile(path, "a level file"); }, "it is not a level file");
    }
    ExpectThrowExactly<ZUtil::EmptyFileException>([&] { OpenBytes({}); }, "EmptyFileException");
    std::string const cut = m_Files.NewPath("");
    AssetWriter::WriteFile(cut, {0x1f, 0x8b});
    ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>([&] { BinaryReader::OpenGzipFile(cut, "a level file"); },
                                                            "UnexpectedEndOfFileException");
}

TEST_F(BinaryReaderTest, EveryTruncationOfTheFileIncludingItsTrailerEndsInUnexpectedEndOfFile)
{
    auto const whole = SampleValues().ToGzip();
    // Starts at the empty file and stops one byte short of the whole, so the last eight rounds cut
    // only into the trailer, after all the values are there.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE("file cut to " + std::to_string(size) + " bytes");
        std::vector<unsigned char> const cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        // EXPECT_THROW also accepts subclasses, and this needs it: a file of 0 bytes throws
        // EmptyFileException and one of 1 byte WrongKindOfFileException, as the test above shows.
        // Both must therefore stay derived from UnexpectedEndOfFileException. Opening alone has to
        // throw; no value is read.
        EXPECT_THROW(OpenBytes(cut), ZUtil::UnexpectedEndOfFileException);
    }
}

TEST_F(BinaryReaderTest, ADamagedByteIsRefusedUnlessTheValuesReadAsWritten)
{
    auto const whole = SampleValues().ToGzip();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // The three masks flip the lowest bit, several bits and the highest bit of a byte.
        for (unsigned char damage : {0x01, 0x5A, 0x80}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(damage));
            auto damaged = whole;
            damaged[at] ^= damage;
            // Header fields that only inform (time, system) and bits the
            // deflate data leaves unused change nothing that is read; any
            // other damage is caught, at the latest by the trailer's check.
            std::unique_ptr<BinaryReader> reader;
            try {
                reader = OpenBytes(damaged);
            } catch (ZUtil::DataException const&) {
                // The kind of refusal depends on where the damage falls, so any DataException will
                // do. Another exception type would escape and fail the test.
                continue;
            }
            EXPECT_EQ(ReadSampleValues(*reader), SampleText);
        }
    }
}

namespace {

// One gzip member of the bytes kept as they are (deflate's stored blocks), so
// that a flipped data bit still inflates and only the check can catch it.
std::vector<unsigned char> StoredGzipMember(std::vector<unsigned char> const& bytes)
{
    // The zeroed structure leaves the allocator fields null, which makes zlib use its own.
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer in place of its own
    // format, and Z_NO_COMPRESSION gives the stored blocks.
    EXPECT_EQ(deflateInit2(&stream, Z_NO_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the whole result, so that a single call to deflate can finish; the 64 bytes are
    // spare.
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
    // The field is not const in zlib's default declaration, though deflate only reads through it.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END means that all input was taken and the trailer written; Z_OK here would mean
    // the buffer was too small.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A gzip file may consist of several members one after another, so plain joining of bytes makes a
// valid file from valid members.
std::vector<unsigned char> Joined(std::vector<std::vector<unsigned char>> const& parts)
{
    std::vector<unsigned char> joined;
    for (auto const& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

} // namespace

TEST_F(BinaryReaderTest, AMemberWhoseCheckFailsIsRefusedThoughItsDataInflates)
{
    auto const values = SampleValues().GetBytes();
    auto const member = StoredGzipMember(values);
    // A gzip member ends with eight bytes: four of CRC-32 and then four of ISIZE, the length of
    // the inflated data, both with the lowest byte first.
    std::size_t const crc = member.size() - 8;
    std::size_t const length = member.size() - 4;
    // The stored data ends right before the trailer.
    std::size_t const data = crc - values.size() + 1;
    // Confirms that the values stand uncompressed right before the trailer. If they did not, the
    // flipped "data bit" could hit the block structure and fail for another reason than the check.
    ASSERT_EQ(std::vector<unsigned char>(member.begin() + static_cast<std::ptrdiff_t>(crc - values.size()),
                                         member.begin() + static_cast<std::ptrdiff_t>(crc)),
              values);
    // The undamaged member must read well first, so that the refusals below are due to the flipped
    // bits alone.
    ASSERT_EQ(ReadSampleValues(*OpenBytes(member)), SampleText);

    struct Row {
        char const* situation;
        std::size_t byte;
        unsigned char bit;
        char const* message;
    };
    // A flipped data bit and a flipped CRC-32 bit give the same message, since either way the two
    // checksums differ. ISIZE is tried in its lowest and its highest byte, so a comparison of only
    // part of the length would be noticed.
    Row const rows[] = {
        {"a data bit flipped", data, 0x04, "damaged gzip data: incorrect data check"},
        {"a CRC-32 bit flipped", crc + 2, 0x10, "damaged gzip data: incorrect data check"},
        {"an ISIZE bit flipped", length, 0x01, "damaged gzip data: incorrect length check"},
        {"the top ISIZE bit flipped", length + 3, 0x80, "damaged gzip data: incorrect length check"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.situation);
        auto damaged = member;
        damaged[row.byte] ^= row.bit;
        ExpectThrowExactly<ZUtil::InvalidDataException>([&] { OpenBytes(damaged); }, row.message);
        // Also as the second member of a file whose first member is sound.
        ExpectThrowExactly<ZUtil::InvalidDataException>([&] { OpenBytes(Joined({member, damaged})); }, row.message);
    }
}

TEST_F(BinaryReaderTest, EveryMemberOfAMultiMemberFileIsRead)
{
    StreamWriter first;
    first.WriteUInt32(0xFFFFFFFFu).WriteUInt32(0xFFFFFFFFu);
    auto const whole = SampleValues().GetBytes();
    // The first member holds the two 32-bit values, so the rest starts after 8 bytes. Neither part
    // alone could give SampleText.
    std::vector<unsigned char> const rest(whole.begin() + 8, whole.end());
    // The member in the middle holds no data at all. A reader that took zero inflated bytes for
    // the end of the file would stop there and miss the third.
    auto reader = OpenBytes(Joined({first.ToGzip(), StoredGzipMember({}), AssetWriter::GzipCompress(rest)}));
    EXPECT_EQ(ReadSampleValues(*reader), SampleText);
    ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>([&] { reader->ReadUInt32(); },
                                                            "UnexpectedEndOfFileException");
}

TEST_F(BinaryReaderTest, BytesAfterAMemberMustBeAWholeMember)
{
    auto const member = SampleValues().ToGzip();
    struct Row {
        char const* situation;
        std::vector<unsigned char> after;
    };
    // Even padding with zeros is refused. The member cut short lacks just its last byte, so its
    // values are complete and only the trailer is not.
    Row const rows[] = {
        {"zero padding", std::vector<unsigned char>(512, 0)},
        {"text", {'e', 'n', 'd', '\n'}},
        {"a member cut short", std::vector<unsigned char>(member.begin(), member.end() - 1)},
        {"the start of a header", {0x1f, 0x8b}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.situation);
        // The rows fail in different ways, so only the common base DataException is asked for.
        EXPECT_THROW(OpenBytes(Joined({member, row.after})), ZUtil::DataException);
    }
}

TEST_F(BinaryReaderTest, AStreamInflatingPastTheCapIsRefused)
{
    // Each member holds a mebibyte of zeros in about a kibibyte; one more
    // member than the cap allows. (The boundary itself is tested below.)
    std::size_t const mebibyte = 1024 * 1024;
    // Compressed once and repeated, which keeps the file small and the test quick although it
    // inflates past the cap.
    auto const member = AssetWriter::GzipCompress(std::vector<unsigned char>(mebibyte, 0));
    // This many members stay within the cap, and the one appended after the loop goes over it.
    std::size_t const members = ZUtil::AssetStream::MaxInflatedSize / mebibyte;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < members; ++i) {
        bytes.insert(bytes.end(), member.begin(), member.end());
    }
    bytes.insert(bytes.end(), member.begin(), member.end());
    ExpectThrowExactly<ZUtil::InvalidDataException>(
        [&] { OpenBytes(bytes); },
        "gzip data inflates to more than " + std::to_string(ZUtil::AssetStream::MaxInflatedSize) + " bytes");
}

TEST_F(BinaryReaderTest, ReadingAndCheckingStopAtTheirCaps)
{
    auto const member = SampleValues().ToGzip();
    std::string const compressed(member.begin(), member.end());
    std::size_t const inflated = SampleValues().GetBytes().size();
    // A cap equal to the inflated size is still accepted, and the size is returned; one byte less
    // is refused below.
    EXPECT_EQ(ZUtil::CheckGzip(compressed, inflated), inflated);
    ExpectThrowExactly<ZUtil::InvalidDataException>(
        [&] { ZUtil::CheckGzip(compressed, inflated - 1); },
        "gzip data inflates to more than " + std::to_string(inflated - 1) + " bytes");

    auto read = [&](std::size_t cap) {
        // Starts at 0 for each call of `read`. The inner function refers to it, which is fine as
        // it is used only until ReadCompressed returns.
        std::size_t offered = 0;
        // Hands the bytes over one at a time.
        return ZUtil::ReadCompressed(
            [&](char* buffer, std::streamsize) -> std::streamsize {
                if (offered == member.size()) {
                    // Returning 0 tells ReadCompressed that the input has ended.
                    return 0;
                }
                // Giving one byte where more were asked for shows that a short read is not
                // mistaken for the end.
                buffer[0] = static_cast<char>(member[offered++]);
                return 1;
            },
            cap);
    };
    // Here the cap is on the compressed bytes, not the inflated ones: exactly the file's size
    // passes and comes back unchanged, one byte less is refused.
    EXPECT_EQ(read(member.size()), compressed);
    ExpectThrowExactly<ZUtil::InvalidDataException>(
        [&] { read(member.size() - 1); }, "gzip file is larger than " + std::to_string(member.size() - 1) + " bytes");
}
