/*
 * Checks a level layer's defaults and setters, its reading from a record, and its drawing. The
 * record tests write a record through a gzip file, build a layer from the reader and compare its
 * getters with what was written; cutting the bytes short has to make construction fail. The
 * drawing test needs a GL context and counts how often a drawable is called, to show that layers
 * do not share their contents.
 */
#include "assetwriter/LevelLayerWriter.h"
#include "engine/renderer/IRenderNodeDelegate.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/Renderer.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelLayerFormat.h"
#include "support/AssetFiles.h"
#include "support/GLTest.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using App::LevelLayer;
using AssetWriter::LevelLayerRecord;

namespace {

constexpr std::uint32_t Sentinel = 0x1A7E12ED;

// Layers only keep their level's address; these tests need no level.
App::LevelTask* const Level = nullptr;

// Compares exactly, without tolerance; the values used here, such as 0.25 and 12.5, have exact
// float forms.
void ExpectPair(b2Vec2 value, float x, float y)
{
    EXPECT_EQ(value.x, x);
    EXPECT_EQ(value.y, y);
}

class LevelLayerRecordTest : public ::testing::Test {
protected:
    // Reads one record through a gzip file and checks the reader stops right after it.
    std::unique_ptr<LevelLayer> Read(LevelLayerRecord const& record)
    {
        AssetWriter::StreamWriter out;
        AssetWriter::WriteLevelLayer(out, record);
        // Measured before the marker word is added, so the size is that of the record alone.
        EXPECT_EQ(out.GetBytes().size(), App::LevelLayerFormat::RecordSize);
        out.WriteUInt32(Sentinel);
        auto reader = files.Open(out);
        auto layer = std::make_unique<LevelLayer>(Level, *reader);
        // Had the layer read a byte too few or too many, this word would come out wrong or the
        // stream would end early.
        EXPECT_EQ(reader->ReadUInt32(), Sentinel);
        return layer;
    }

    TestSupport::AssetFiles files;
};

TEST(LevelLayer, AnEmptyLayerIsVisibleClippedUnpausedAndFollowsTheCamera)
{
    LevelLayer const layer(Level);
    EXPECT_EQ(layer.GetId(), 0u);
    EXPECT_NE(layer.GetRenderLayer(), nullptr);
    ExpectPair(layer.GetParallax(), 1, 1);
    ExpectPair(layer.GetScrollExtent(), 0, 0);
    ExpectPair(layer.GetDesignSize(), 0, 0);
    ExpectPair(layer.GetOffset(), 0, 0);
    EXPECT_FALSE(layer.UsesDesignSize());
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_TRUE(layer.IsClipped());
    EXPECT_FALSE(layer.IsPaused());
    EXPECT_EQ(layer.GetAlpha(), 1.0f);
}

TEST(LevelLayer, SettersChangeOnlyTheirOwnField)
{
    LevelLayer layer(Level);
    layer.SetOffset(b2Vec2(12.5f, -3.0f));
    layer.SetClipped(false);
    layer.SetVisible(false);
    layer.SetAlpha(1.5f);
    ExpectPair(layer.GetOffset(), 12.5f, -3.0f);
    EXPECT_FALSE(layer.IsClipped());
    EXPECT_FALSE(layer.IsVisible());
    EXPECT_EQ(layer.GetAlpha(), 1.5f) << "alpha is not clamped";
    ExpectPair(layer.GetParallax(), 1, 1);
    EXPECT_FALSE(layer.IsPaused());
}

TEST(LevelLayer, PausedFlagsStackOnAFixedBaseEntry)
{
    LevelLayer layer(Level);
    layer.PushPaused(true);
    layer.PushPaused(false);
    // Only the top entry counts: the stack now holds the base false, then true, then false. The
    // first pop uncovers true, the second the base.
    EXPECT_FALSE(layer.IsPaused());
    layer.PopPaused();
    EXPECT_TRUE(layer.IsPaused());
    layer.PopPaused();
    EXPECT_FALSE(layer.IsPaused());
    // The base entry has to stay, so a pop with nothing above it throws and leaves the state as it
    // was.
    EXPECT_THROW(layer.PopPaused(), ZUtil::InvalidOperationException);
    EXPECT_FALSE(layer.IsPaused());
    layer.PushPaused(true);
    EXPECT_TRUE(layer.IsPaused()) << "the refused pop left the stack usable";
}

TEST_F(LevelLayerRecordTest, ARecordSetsPlacementAndFlagsAndKeepsTheRuntimeDefaults)
{
    LevelLayerRecord record;
    record.id = 0x1122334455667788u;
    record.parallax[0] = 0.5f;
    record.parallax[1] = 0.25f;
    // Only the first half is set; the second keeps the record's zero, as the check on the extent
    // expects.
    record.scrollExtent[0] = 960.0f;
    record.designSize[0] = 480.0f;
    record.designSize[1] = 320.0f;
    record.clipped = 0;
    // A value other than 1, to show that the flag is tested against zero.
    record.visible = 7;
    record.usesDesignSize = 0;
    auto const layer = Read(record);
    EXPECT_EQ(layer->GetId(), 0x1122334455667788u);
    ExpectPair(layer->GetParallax(), 0.5f, 0.25f);
    ExpectPair(layer->GetScrollExtent(), 960.0f, 0.0f);
    ExpectPair(layer->GetDesignSize(), 480.0f, 320.0f);
    EXPECT_FALSE(layer->IsClipped());
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_FALSE(layer->UsesDesignSize());
    EXPECT_EQ(layer->GetAlpha(), 1.0f);
    ExpectPair(layer->GetOffset(), 0, 0);
    EXPECT_FALSE(layer->IsPaused());
    // Reading a record pushes no pause entry, so the stack holds just its base and the pop is
    // refused.
    EXPECT_THROW(layer->PopPaused(), ZUtil::InvalidOperationException);
    EXPECT_NE(layer->GetRenderLayer(), nullptr);

    // The flags read any non-zero word as true; the reserved bytes change nothing.
    record.clipped = 0x80000000u;
    // Each flag now has the opposite state from the first read, so a default left in place would
    // fail one of the two.
    record.visible = 0;
    record.usesDesignSize = 2;
    record.reserved.fill(0xEE);
    auto const other = Read(record);
    EXPECT_TRUE(other->IsClipped());
    EXPECT_FALSE(other->IsVisible());
    EXPECT_TRUE(other->UsesDesignSize());
    // The size is kept whatever the flag says: it was the same when the flag was off.
    ExpectPair(other->GetDesignSize(), 480.0f, 320.0f);
}

TEST_F(LevelLayerRecordTest, ARecordCutShortFailsAtTheEndOfTheStream)
{
    AssetWriter::StreamWriter whole;
    AssetWriter::WriteLevelLayer(whole, LevelLayerRecord{});
    // Nothing at all, a part, and one byte short; the last shows that the layer reads its record
    // to the very end.
    for (std::size_t length : {std::size_t{0}, std::size_t{20}, App::LevelLayerFormat::RecordSize - 1}) {
        SCOPED_TRACE(length);
        AssetWriter::StreamWriter cut;
        cut.WriteBytes(whole.GetBytes().data(), length);
        auto reader = files.Open(cut);
        // The layer reads inside its constructor, so building a temporary is enough to raise the
        // exception.
        EXPECT_THROW(LevelLayer(Level, *reader), ZUtil::UnexpectedEndOfFileException);
    }
}

// Counts its draws.
class CountingDrawable : public ZRenderer::IRenderNodeDelegate {
public:
    void Render(ZRenderer::Renderer&) override { ++draws; }
    int draws = 0;
};

using LevelLayerRenderTest = TestSupport::GLTest;

TEST_F(LevelLayerRenderTest, EachLayerDrawsWhatRegisteredInItsOwnRenderLayer)
{
    LevelLayer front(Level);
    LevelLayer back(Level);
    ASSERT_NE(front.GetRenderLayer(), back.GetRenderLayer());
    // Asking again returns the same render layer, so a node created through one call is drawn
    // through a later one.
    EXPECT_EQ(front.GetRenderLayer(), front.GetRenderLayer());

    CountingDrawable drawable;
    // The box lies well within the view used below, so a count of zero cannot come from the node
    // being out of sight.
    auto const node = front.GetRenderLayer()->CreateNode(b2AABB{b2Vec2(0, 0), b2Vec2(10, 10)});
    node->SetDelegate(&drawable);
    ZRenderer::Renderer renderer;
    b2AABB const view{b2Vec2(-50, -50), b2Vec2(50, 50)};
    // Rendering the other layer first shows that the node is not in it; only the call on its own
    // layer raises the count to one.
    back.GetRenderLayer()->Render(view, renderer);
    EXPECT_EQ(drawable.draws, 0);
    front.GetRenderLayer()->Render(view, renderer);
    EXPECT_EQ(drawable.draws, 1);
}

} // namespace
