#include "util/BinaryReader.h"

#include "util/AssetStream.h"
#include "util/Exceptions.h"
#include "util/Properties.h"

#include "assetwriter/StreamWriter.h"
#include "support/AssetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <typeinfo>

using AssetWriter::StreamWriter;
using ZUtil::BinaryReader;

namespace {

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
        ADD_FAILURE() << "nothing thrown, expected " << message;
    } catch (std::exception const& e) {
        EXPECT_EQ(typeid(e), typeid(Expected)) << e.what();
        EXPECT_EQ(std::string(e.what()), message);
    }
}

StreamWriter SampleValues()
{
    StreamWriter writer;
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
    out << reader.ReadUInt32() << ' ' << reader.ReadInt32() << ' ' << std::hex << reader.ReadUInt64() << std::dec
        << ' ' << reader.ReadFloat();
    std::string text = "stale";
    out << " [" << reader.ReadString(text) << ':' << text << ']';
    out << " [" << reader.ReadString(text) << ':' << text << ']';
    std::map<std::string, std::string> map{{"kept", "x"}};
    reader.ReadStringMap(map);
    for (auto const& [key, value] : map) {
        out << ' ' << key << '=' << value;
    }
    unsigned char bytes[3] = {};
    reader.ReadBytes(bytes, 3);
    for (int byte : bytes) {
        out << ' ' << byte;
    }
    for (int byte : reader.ReadByteVector(2)) {
        out << ' ' << byte;
    }
    return out.str();
}

std::string const SampleText = "4294967295 -1 102030405060708 -2.5 [0:] [5:hello] a=1 b= kept=x 1 2 3 4 5";

} // namespace

TEST_F(BinaryReaderTest, ReadsLittleEndianValuesStringsMapsAndBytes)
{
    auto reader = Open(SampleValues());
    EXPECT_EQ(ReadSampleValues(*reader), SampleText);
    ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>([&] { reader->ReadUInt32(); },
                                                            "UnexpectedEndOfFileException");
}

TEST_F(BinaryReaderTest, ReadsAFileCompressedByTheGzipProgram)
{
    std::string const raw = m_Files.NewPath("");
    SampleValues().SaveRaw(raw);
    std::string const command = "gzip -n -q '" + raw + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto reader = BinaryReader::OpenGzipFile(raw + ".gz");
    EXPECT_EQ(ReadSampleValues(*reader), SampleText);
}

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
        std::function<void(std::function<void()> const&)> expect;
    };
    auto unexpectedEnd = [](std::function<void()> const& action) {
        ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>(action, "UnexpectedEndOfFileException");
    };
    auto invalidData = [](std::string const& message) {
        return [message](std::function<void()> const& action) {
            ExpectThrowExactly<ZUtil::InvalidDataException>(action, message);
        };
    };
    unsigned char buffer[16];
    std::string text;
    std::map<std::string, std::string> map;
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
         [&](BinaryReader& r) { r.ReadString(text); }, invalidData("reading bytes: 1048577")},
        {"string length of 4294967295", stream([](auto& w) { w.WriteUInt32(0xFFFFFFFFu); }),
         [&](BinaryReader& r) { r.ReadString(text); }, invalidData("reading bytes: 4294967295")},
        {"map above the cap", stream([](auto& w) { w.WriteUInt32(0x100001); }),
         [&](BinaryReader& r) { r.ReadStringMap(map); }, invalidData("reading elements: 1048577")},
        {"map key above the cap", stream([](auto& w) { w.WriteUInt32(1).WriteUInt32(0x7FFFFFFF); }),
         [&](BinaryReader& r) { r.ReadStringMap(map); }, invalidData("reading bytes: 2147483647")},
        {"byte vector above its cap", stream([](auto& w) { w.WriteUInt32(1); }),
         [](BinaryReader& r) { r.ReadByteVector(ZUtil::AssetStream::MaxByteVectorLength + 1); },
         invalidData("reading bytes: 67108865")},
        {"byte vector of 0", stream([](auto& w) { w.WriteUInt32(1); }),
         [](BinaryReader& r) { r.ReadByteVector(0); },
         [](std::function<void()> const& action) {
             ExpectThrowExactly<ZUtil::ArgumentException>(action, "ArgumentException");
         }},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.situation);
        auto reader = Open(row.contents);
        row.expect([&] { row.read(*reader); });
    }
}

TEST_F(BinaryReaderTest, NullStreamIsRejected)
{
    ExpectThrowExactly<ZUtil::ArgumentNullException>([] { BinaryReader reader(nullptr); },
                                                     "ArgumentNullException");
}

TEST_F(BinaryReaderTest, LengthAndCountCapsAcceptUpToTheLimit)
{
    std::uint32_t const cap = ZUtil::AssetStream::MaxStringLength;
    for (std::uint32_t length : {cap - 1, cap}) {
        StreamWriter writer;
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
        pairs.GetBytes().resize(pairs.GetBytes().size() + 8ull * count, 0);
        pairs.WriteUInt32(43);
        auto reader = Open(pairs);
        std::map<std::string, std::string> map;
        reader->ReadStringMap(map);
        EXPECT_EQ(map.size(), 1u);
        EXPECT_EQ(reader->ReadUInt32(), 43u);
    }
}

TEST_F(BinaryReaderTest, ByteVectorAcceptsUpToItsCap)
{
    int const cap = static_cast<int>(ZUtil::AssetStream::MaxByteVectorLength);
    StreamWriter writer;
    writer.GetBytes().resize(static_cast<std::size_t>(cap), 7);
    auto reader = Open(writer);
    auto const bytes = reader->ReadByteVector(cap);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(cap));
    EXPECT_EQ(bytes.back(), 7);
}

TEST_F(BinaryReaderTest, RepeatedMapKeyKeepsTheLastValueAndPairsReadBeforeAFailureStay)
{
    StreamWriter writer;
    writer.WriteUInt32(3).WriteString("a").WriteString("1").WriteString("a").WriteString("2");
    writer.WriteString("b").WriteUInt32(5); // the last value is cut short
    auto reader = Open(writer);
    std::map<std::string, std::string> map;
    EXPECT_THROW(reader->ReadStringMap(map), ZUtil::UnexpectedEndOfFileException);
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"a", "2"}}));
}

TEST_F(BinaryReaderTest, PropertiesReadTheirMapFromTheStream)
{
    StreamWriter writer;
    writer.WriteStringMap({{"speed", "2.5"}, {"name", "rux"}});
    auto reader = Open(writer);
    App::Properties properties;
    properties.Read(*reader);
    EXPECT_EQ(properties.GetFloat("speed", 0.0f), 2.5f);
    EXPECT_EQ(properties.GetString("name", ""), "rux");
}

TEST_F(BinaryReaderTest, MissingFileFailsToOpen)
{
    try {
        BinaryReader::OpenGzipFile(m_Files.NewPath(".gz"));
        FAIL() << "opened a missing file";
    } catch (std::ios_base::failure const& e) {
        EXPECT_EQ(std::string(e.what()).rfind("failed opening file", 0), 0u) << e.what();
    }
}

TEST_F(BinaryReaderTest, DataThatIsNotGzipFailsAtTheFirstRead)
{
    StreamWriter plain;
    plain.WriteUInt32(1).WriteString("not compressed");
    std::unique_ptr<BinaryReader> reader;
    ASSERT_NO_THROW(reader = OpenBytes(plain.GetBytes()));
    ExpectThrowExactly<ZUtil::UnexpectedEndOfFileException>([&] { reader->ReadUInt32(); },
                                                            "UnexpectedEndOfFileException");
}

TEST_F(BinaryReaderTest, EveryTruncationOfTheCompressedDataEndsInUnexpectedEndOfFile)
{
    auto const whole = SampleValues().ToGzip();
    std::size_t const trailer = 8; // CRC and size; the data is whole without them
    for (std::size_t size = 0; size < whole.size() - trailer; ++size) {
        SCOPED_TRACE("file cut to " + std::to_string(size) + " bytes");
        auto reader = OpenBytes(std::vector<unsigned char>(whole.begin(), whole.begin() + size));
        EXPECT_THROW(ReadSampleValues(*reader), ZUtil::UnexpectedEndOfFileException);
    }
}

TEST_F(BinaryReaderTest, DamagedCompressedBytesGiveDataErrorsNotCrashes)
{
    auto const whole = SampleValues().ToGzip();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at) + " damaged");
        auto damaged = whole;
        damaged[at] ^= 0x5A;
        auto reader = OpenBytes(damaged);
        // Some damage goes unnoticed until the checksum at the end, so wrong
        // values may come through; anything else must be a data error.
        try {
            ReadSampleValues(*reader);
        } catch (ZUtil::DataException const&) {
        }
    }
}
