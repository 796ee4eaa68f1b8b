/*
 * Follows the focus highlight of an input helper that sits on a camera at (1000, 500). The fixture
 * spawns the camera with its helper and runs one frame; the tests then give the helper menu actors
 * to focus, step time and compare the highlight's rectangle. That rectangle is measured in the
 * camera's layer, as a centre and half sizes. The level here has no project, so finding or
 * spawning a helper through one is expected to give null.
 */
#include "support/FxLevelTest.h"

#include "assetwriter/AnimationSetWriter.h"
#include "game/ui/InputHelper.h"
#include "game/objects/Actor.h"

#include <gtest/gtest.h>

using namespace FxTests;
using App::InputHelper;

namespace {

// A helper on the level's camera at (1000, 500), and menu actors (template 30).
class InputHelperTest : public FxLevelTest {
protected:
    InputHelperTest()
    {
        // An empty set is enough: the menu actors use class 30, and only their place and size
        // matter here.
        AssetWriter::SaveAnimationSet(BundlePath(), 30, AssetWriter::AnimationSetRecord{});
        auto camera = SpawnCamera(b2Vec2(1000, 500), {BehaviourRecord{1, "InputHelper", {}}});
        helper = std::dynamic_pointer_cast<InputHelper>(camera->GetBehaviours().at(0));
        Frame();
    }
    std::shared_ptr<App::Actor> Button(b2Vec2 const& at, Props const& properties = {},
                                       std::shared_ptr<App::LevelLayer> const& layer = nullptr)
    {
        // 40 by 20 units, so the highlight's half size is (20, 10) unless a focus property changes
        // it.
        ObjectRecord record = Record(App::ObjectType::Actor, Around(at, 40, 20), properties);
        record.classId = 30;
        return Spawn<App::Actor>(record, layer);
    }
    App::FocusHighlight::Rect Rect() const { return helper->GetHighlight().GetRect(); }

    std::shared_ptr<InputHelper> helper;
};

// Half sizes, not full ones, are compared. The label tells the several checks within one test
// apart.
void ExpectRect(App::FocusHighlight::Rect const& rect, b2Vec2 const& centre, b2Vec2 const& half, char const* what)
{
    EXPECT_NEAR(rect.centre.x, centre.x, 1e-3f) << what;
    EXPECT_NEAR(rect.centre.y, centre.y, 1e-3f) << what;
    EXPECT_NEAR(rect.halfSize.x, half.x, 1e-3f) << what;
    EXPECT_NEAR(rect.halfSize.y, half.y, 1e-3f) << what;
}

} // namespace

TEST_F(InputHelperTest, HoldsThePlayersActions)
{
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetMenu().GetBindingCount(), 3);
    EXPECT_EQ(helper->GetAccept().GetBindingName(0), "X");
    EXPECT_FALSE(InputHelper::IsDesktop());
}

TEST_F(InputHelperTest, FirstFocusIsFramedAtOnceWithItsFocusSize)
{
    // The width comes from the property, 100 / 2 = 50. The height has none, so it stays the
    // actor's own, 20 / 2 = 10.
    auto button = Button(b2Vec2(900, 450), {{"focusWidth", "100"}});
    helper->SetFocus(button);
    EXPECT_EQ(helper->GetFocus(), button);
    ExpectRect(Rect(), b2Vec2(900, 450), b2Vec2(50, 10), "focusWidth 100 gives a half width of 50");
}

TEST_F(InputHelperTest, FocusOnAnotherLayerIsFramedWhereItShowsOnScreen)
{
    // A layer with parallax 0 stays with the screen, so (240, 160) there is the middle of the 480
    // by 320 view. In the camera's layer that middle is the camera's own position.
    auto hud = MakeLayer(AssetWriter::LevelLayerRecord{.parallax = {0, 0}});
    helper->SetFocus(Button(b2Vec2(240, 160), {}, hud));
    ExpectRect(Rect(), b2Vec2(1000, 500), b2Vec2(20, 10), "the screen's centre, in the camera's layer");
}

TEST_F(InputHelperTest, NewFocusSlidesFromThePreviousOneAndFollowsItWhenItMoves)
{
    // focusHeight would give a half height of 30. The slide must start at 10 instead, from the
    // actor's own size.
    auto first = Button(b2Vec2(900, 450), {{"focusHeight", "60"}});
    auto second = Button(b2Vec2(1100, 550));
    helper->SetFocus(first);
    Frame();
    helper->SetFocus(second);
    ExpectRect(Rect(), b2Vec2(900, 450), b2Vec2(20, 10), "starts on the old actor's own size");
    // Three steps add up to 0.05 s, half of the 0.1 s slide, which puts the centre midway between
    // (900, 450) and (1100, 550).
    for (int frame = 0; frame < 3; ++frame) {
        Frame(1, 0.05f / 3);
    }
    ExpectRect(Rect(), b2Vec2(1000, 500), b2Vec2(20, 10), "halfway after 0.05 s");
    Frame(1, 0.05f);
    ExpectRect(Rect(), b2Vec2(1100, 550), b2Vec2(20, 10), "there after 0.1 s");
    // The slide is over by now, so the highlight goes straight to the new place without a second
    // slide.
    second->SetPosition(b2Vec2(1150, 550));
    Frame(0);
    ExpectRect(Rect(), b2Vec2(1150, 550), b2Vec2(20, 10), "a moving focus is followed, even while paused");
}

TEST_F(InputHelperTest, FocusEndsWhenClearedOrWhenItsActorGoes)
{
    auto button = Button(b2Vec2(900, 450));
    helper->SetFocus(button);
    helper->SetFocus(nullptr);
    EXPECT_EQ(helper->GetFocus(), nullptr);
    ExpectRect(Rect(), b2Vec2(900, 450), b2Vec2(20, 10), "the frame stays where it was");
    {
        // Built directly instead of through the level, so this block holds the actor and it goes
        // at the closing brace. The helper's focus must not keep it alive.
        auto passing = std::make_shared<App::Actor>(
            &Level(), TestSupport::MakeObjectData([] {
                ObjectRecord record = Record(App::ObjectType::Actor, Around({0, 0}, 4, 4));
                record.classId = 30;
                return record;
            }()),
            900, Layer());
        passing->Initialise();
        helper->SetFocus(passing);
    }
    EXPECT_EQ(helper->GetFocus(), nullptr);
    // One more frame, to show that the helper updates without the actor it had in focus.
    Frame();
}

TEST_F(InputHelperTest, WithoutAProjectThereIsNoHelperToFind)
{
    // The fixture's camera does carry a helper, yet the answer is null, because the level has no
    // project.
    EXPECT_EQ(InputHelper::FindOrSpawn(Level()), nullptr);
}
