/*
 * Checks that ObjectData reads one object record from a binary stream, with its properties and
 * behaviours, and stops exactly where the record ends. The tests write a sample record, or a
 * deliberately damaged one, into a memory writer, open a reader on it and construct ObjectData
 * from that reader. Good records are compared field by field, damaged ones by the exception type
 * and often its exact message.
 */
#include "game/objects/BehaviourData.h"
#include "game/objects/ObjectData.h"

#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include "assetwriter/ObjectRecordWriter.h"
#include "support/AssetFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using App::ObjectData;
using AssetWriter::BehaviourRecord;
using AssetWriter::ObjectRecord;
using AssetWriter::ObjectRecordWriter;
using AssetWriter::StreamWriter;
using ZUtil::BinaryReader;

namespace {

// Written directly behind a record. Reading it back afterwards proves that neither too few nor too
// many bytes were consumed.
std::uint32_t const Sentinel = 0xC0FFEE;

// The values are picked to expose misreadings: both ids use their upper 32 bits, the two flags
// differ, the z index is negative and the four bounds are all different. One behaviour has a
// property and the other has none.
ObjectRecord SampleRecord()
{
    ObjectRecord record;
    record.id = 0x1122334455667788ull;
    record.type = App::ObjectType::Camera;
    record.classId = 0xFFFFFFFF00000001ull;
    record.startPaused = 1;
    record.visible = 0;
    record.zIndex = -5;
    record.bounds[0] = -10.0f;
    record.bounds[1] = -20.0f;
    record.bounds[2] = 30.0f;
    record.bounds[3] = 40.0f;
    record.angle = 45.5f;
    record.properties = {{"emitting", "1"}, {"name", "cam"}};
    record.behaviours = {
        {7, "FollowObjectBehaviour", {{"offsetX", "2.5"}}},
        {9, "RuxPlayerBehaviour", {}},
    };
    return record;
}

class ObjectDataTest : public ::testing::Test {
protected:
    std::unique_ptr<BinaryReader> Open(StreamWriter const& writer) { return m_Files.Open(writer); }

    TestSupport::AssetFiles m_Files;
};

} // namespace

TEST_F(ObjectDataTest, ReadsEveryFieldAndItsBehavioursInStreamOrder)
{
    StreamWriter stream;
    ObjectRecordWriter(stream).Write(SampleRecord());
    stream.WriteUInt32(Sentinel);
    auto reader = Open(stream);

    ObjectData const data(*reader);
    EXPECT_EQ(data.GetId(), 0x1122334455667788ull);
    EXPECT_EQ(data.GetType(), App::ObjectType::Camera);
    EXPECT_EQ(data.GetClassId(), 0xFFFFFFFF00000001ull);
    EXPECT_TRUE(data.IsStartPaused());
    EXPECT_FALSE(data.IsVisible());
    EXPECT_EQ(data.GetZIndex(), -5);
    float const* bounds = data.GetBounds();
    EXPECT_EQ(std::vector<float>(bounds, bounds + 4), (std::vector<float>{-10.0f, -20.0f, 30.0f, 40.0f}));
    EXPECT_EQ(data.GetAngle(), 45.5f);
    // Properties are stored as text and converted by the getter. Each default differs from the
    // stored value, so a property that got lost would fail here.
    EXPECT_EQ(data.GetProperties().GetString("name", ""), "cam");
    EXPECT_EQ(data.GetProperties().GetInt("emitting", 0), 1);

    // An assertion and not an expectation, because the lines below index into the list.
    ASSERT_EQ(data.GetBehaviours().size(), 2u);
    auto const& follow = *data.GetBehaviours()[0];
    EXPECT_EQ(follow.GetId(), 7u);
    EXPECT_EQ(follow.GetClassName(), "FollowObjectBehaviour");
    EXPECT_EQ(follow.GetProperties().GetFloat("offsetX", 0.0f), 2.5f);
    EXPECT_EQ(data.GetBehaviours()[1]->GetClassName(), "RuxPlayerBehaviour");
    EXPECT_TRUE(data.GetBehaviours()[1]->GetProperties().GetValues().empty());

    EXPECT_EQ(reader->ReadUInt32(), Sentinel);
}

TEST_F(ObjectDataTest, ZeroOrNegativeBehaviourCountReadsNoBehavioursAndStopsAfterTheCount)
{
    // 0x80000000 and 0xFFFFFFFF are the lowest 32-bit integer and -1 when read as signed. Taken as
    // unsigned they would ask for billions of behaviours.
    for (std::uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        StreamWriter stream;
        // WriteHead ends right before the behaviour count, so the test can supply its own.
        ObjectRecordWriter(stream).WriteHead(SampleRecord());
        stream.WriteUInt32(count).WriteUInt32(Sentinel);
        auto reader = Open(stream);
        ObjectData const data(*reader);
        EXPECT_TRUE(data.GetBehaviours().empty());
        EXPECT_EQ(reader->ReadUInt32(), Sentinel);
    }
}

TEST_F(ObjectDataTest, RecordOfTypeNoneIsReadCompletely)
{
    ObjectRecord none = SampleRecord();
    none.type = App::ObjectType::None;
    StreamWriter stream;
    ObjectRecordWriter writer(stream);
    // A second record follows directly. It can be read correctly only if the first was consumed to
    // its end, behaviours included, although its type is None.
    writer.Write(none);
    writer.Write(SampleRecord());
    auto reader = Open(stream);

    ObjectData const skipped(*reader);
    EXPECT_EQ(skipped.GetType(), App::ObjectType::None);
    EXPECT_EQ(skipped.GetBehaviours().size(), 2u);
    ObjectData const next(*reader);
    EXPECT_EQ(next.GetType(), App::ObjectType::Camera);
    EXPECT_EQ(next.GetId(), SampleRecord().id);
}

TEST_F(ObjectDataTest, EveryShortRecordEndsInUnexpectedEndOfFile)
{
    StreamWriter whole;
    ObjectRecordWriter(whole).Write(SampleRecord());
    auto const& bytes = whole.GetBytes();
    // Tries every length from empty up to one byte short, so the cut falls into each field once,
    // including the middle of numbers and strings. The full length is left out because it reads
    // without error.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE("record cut to " + std::to_string(size) + " bytes");
        StreamWriter cut;
        cut.WriteBytes(bytes.data(), size);
        auto reader = Open(cut);
        EXPECT_THROW(ObjectData data(*reader), ZUtil::UnexpectedEndOfFileException);
    }
}

TEST_F(ObjectDataTest, BehaviourCountBeyondTheRecordsPresentEndsInUnexpectedEndOfFile)
{
    StreamWriter stream;
    ObjectRecordWriter writer(stream);
    writer.WriteHead(SampleRecord());
    // The largest positive count with a single behaviour behind it. Reading has to run into the
    // end of the stream at the second one and must not fail earlier by reserving memory for the
    // whole count.
    stream.WriteUInt32(0x7FFFFFFF);
    writer.WriteBehaviour({1, "RuxPlayerBehaviour", {}});
    auto reader = Open(stream);
    EXPECT_THROW(ObjectData data(*reader), ZUtil::UnexpectedEndOfFileException);
}

TEST_F(ObjectDataTest, OversizedLengthsAreRejectedWithTheReadersMessages)
{
    struct Case {
        char const* situation;
        std::function<void(StreamWriter&)> write;
        char const* message;
    };
    Case const cases[] = {
        {"object property count",
         [](StreamWriter& s) {
             ObjectRecord record = SampleRecord();
             record.properties.clear();
             ObjectRecordWriter(s).WriteHead(record);
             // The map's count is the last thing WriteHead writes, so cutting four bytes leaves
             // the stream exactly where the oversized count belongs. 0x100001 is the 1048577 of
             // the message.
             s.GetBytes().resize(s.GetBytes().size() - 4); // drop the empty map's count
             s.WriteUInt32(0x100001);
         },
         "reading elements: 1048577"},
        {"behaviour class name",
         [](StreamWriter& s) {
             ObjectRecordWriter(s).WriteHead(SampleRecord());
             // One behaviour with id 1, then a class name length of 0x200000 = 2097152 and no name
             // bytes. The length itself has to be refused, before any attempt to read that much.
             s.WriteUInt32(1).WriteUInt64(1).WriteUInt32(0x200000);
         },
         "reading bytes: 2097152"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.situation);
        StreamWriter stream;
        c.write(stream);
        auto reader = Open(stream);
        // A try block instead of EXPECT_THROW, since the message is compared as well. An exception
        // of an unrelated type is not caught here and fails the test.
        try {
            ObjectData data(*reader);
            ADD_FAILURE() << "read without error";
        } catch (ZUtil::InvalidDataException const& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ObjectDataTest, NonFiniteBoundOrAngleIsRefusedNamingTheField)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct Case {
        int field; // 0..3 a bound, 4 the angle
        float value;
        char const* message;
    };
    // Covers each of the five fields, with NaN and both infinities among the values, so a check
    // for NaN alone would not pass.
    Case const cases[] = {
        {0, nan, "lower x bound is not a finite number."},
        {1, -inf, "lower y bound is not a finite number."},
        {2, inf, "upper x bound is not a finite number."},
        {3, nan, "upper y bound is not a finite number."},
        {4, inf, "angle is not a finite number."},
        {4, nan, "angle is not a finite number."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        ObjectRecord record = SampleRecord();
        // A short id that is easy to recognise in the message, which has to name the record as
        // well as the field. Only one field is damaged in each case, so the message cannot come
        // from another.
        record.id = 42;
        (c.field < 4 ? record.bounds[c.field] : record.angle) = c.value;
        StreamWriter stream;
        ObjectRecordWriter(stream).Write(record);
        auto reader = Open(stream);
        try {
            ObjectData data(*reader);
            ADD_FAILURE() << "read without error";
        } catch (ZUtil::InvalidDataException const& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Object record 42: ") + c.message);
        }
    }
}
