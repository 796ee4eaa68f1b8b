/*
 * Moves targets, fingers and clocks by known amounts and checks where cameras, screen-pinned
 * objects and drifting decorations end up. Most expected positions come from the 480 by 320 view,
 * so half a view is 240 by 160, and from a level of 4000 by 2000. Behaviours are given to objects
 * as records of string properties, as level data would carry them. A test changes the scene, runs
 * a frame and compares positions, and many tests carry state from one step to the next, so the
 * order of their steps matters.
 */
#include "support/FxLevelTest.h"

#include "assetwriter/AnimationSetWriter.h"
#include "util/Exceptions.h"
#include "util/SaveState.h"
#include "game/objects/Actor.h"
#include "game/behaviours/camera/FollowCameraBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/camera/PanBehaviour.h"
#include "game/objects/TextObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace FxTests;

namespace {

BehaviourRecord Follow(Props properties) { return BehaviourRecord{1, "FollowObjectBehaviour", std::move(properties)}; }

void ExpectAt(b2Vec2 const& actual, b2Vec2 const& expected, std::string const& what = "")
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// A follower camera (the level's active one) over a target object that the
// test moves; both start at (1000, 500) in the 4000 by 2000 level.
class FollowObjectTest : public FxLevelTest {
protected:
    // Spawns the target before the follower, because the follower's property needs the target's
    // id. The closing frame runs with both at the same point, so each test starts from a settled
    // view.
    void Make(Props properties = {})
    {
        camera = SpawnCamera(b2Vec2(1000, 500));
        target = SpawnCamera(b2Vec2(1000, 500));
        properties.emplace("ObjectToFollow", std::to_string(target->GetId()));
        follower = SpawnCamera(b2Vec2(1000, 500), {Follow(properties)});
        // The cast gives null if the first behaviour is of another type; the first test asserts
        // that it is not.
        behaviour = std::dynamic_pointer_cast<App::FollowObjectBehaviour>(follower->GetBehaviours().at(0));
        Frame();
    }
    // Runs a single frame after the move, so the position returned shows that the follower reacts
    // within that same frame.
    b2Vec2 MoveTarget(b2Vec2 const& position)
    {
        target->SetPosition(position);
        Frame();
        return follower->GetPosition();
    }

    std::shared_ptr<App::Camera> camera;
    std::shared_ptr<App::Camera> target;
    std::shared_ptr<App::Camera> follower;
    std::shared_ptr<App::FollowObjectBehaviour> behaviour;
};

} // namespace

TEST_F(FollowObjectTest, DeadZoneLetsTheTargetMoveVerticallyInsideAndDragsTheCameraBeyond)
{
    Make();
    ASSERT_NE(behaviour, nullptr);
    // The cases share one camera and must run in this order, since each starts from the box the
    // last one left. A target at 600 is 36 above the edge at 564 and lifts the camera from 500 to
    // 536. The later target at 400 is 72 below the new lower edge at 472 and brings it to 464.
    struct Case {
        b2Vec2 target;
        b2Vec2 camera;
        char const* what;
    };
    // With the default dead zone (0, 0.4) of a 480 by 320 view the box is 0
    // wide and 128 high: at first 436..564 vertically.
    Case const cases[] = {
        {{1030, 500}, {1030, 500}, "x follows one for one"},
        {{1030, 560}, {1030, 500}, "inside the box"},
        {{1030, 564}, {1030, 500}, "on its upper edge"},
        {{1030, 440}, {1030, 500}, "inside, below"},
        {{1030, 600}, {1030, 536}, "above: the box is dragged to 472..600"},
        {{1030, 480}, {1030, 536}, "inside the moved box"},
        {{1030, 400}, {1030, 464}, "below: the box is dragged to 400..528"},
    };
    for (Case const& c : cases) {
        ExpectAt(MoveTarget(c.target), c.camera, c.what);
    }
}

TEST_F(FollowObjectTest, UnfollowedAxisKeepsTheCamerasOwnCoordinateClampedToTheLevel)
{
    Make({{"followY", "0"}, {"deadZoneY", "0"}});
    follower->SetPosition(b2Vec2(1000, 100));
    // The target's y of 900 is ignored. The camera's own 100 is raised to 160, half the view's
    // height, so that the view does not reach below the level.
    ExpectAt(MoveTarget(b2Vec2(1200, 900)), b2Vec2(1200, 160));
}

TEST_F(FollowObjectTest, OffsetShiftsTheViewByAFractionOfItsSize)
{
    Make({{"offsetX", "0.25"}, {"offsetY", "-0.5"}});
    // The new offset replaces both loaded values: x moves by 0.25 x 480 = 120, and the loaded
    // -0.5, which would have moved y by 160, no longer counts.
    behaviour->SetOffset(b2Vec2(0.25f, 0.0f));
    ExpectAt(MoveTarget(b2Vec2(1000, 500)), b2Vec2(1120, 500));
}

// Offsets are fractions of the view: values beyond the world's limit are held
// to it, so a body that follows stays finite.
TEST_F(FollowObjectTest, OffsetsBeyondTheWorldLimitLeaveAFollowingBodyFinite)
{
    Make();
    // The actor below names set 31 as its class, so the set is written before the actor is
    // spawned.
    AssetWriter::SaveAnimationSet(BundlePath(), 31, AssetWriter::AnimationSetRecord{});
    ObjectRecord record = Record(
        App::ObjectType::Actor, Around({1000, 500}, 10, 10), {},
        {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}}},
         BehaviourRecord{2, "FollowObjectBehaviour",
                         {{"ObjectToFollow", std::to_string(target->GetId())}, {"offsetX", "inf"}, {"offsetY", "-3e38"}}}});
    record.classId = 31;
    auto const body = Spawn<App::Actor>(record);
    // The second frame works on the position the first one left, so a value that turned infinite
    // would be carried into it.
    Frame();
    Frame();
    b2Vec2 const at = body->GetPosition();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << at.x << ", " << at.y;
}

TEST_F(FollowObjectTest, CameraStaysInsideTheLevelAndCentresOnALevelNarrowerThanTheView)
{
    Make();
    // The centre stops half a view from the edge: 4000 - 240 = 3760 on the right and 240 on the
    // left.
    ExpectAt(MoveTarget(b2Vec2(3900, 500)), b2Vec2(3760, 500), "right edge");
    ExpectAt(MoveTarget(b2Vec2(100, 500)), b2Vec2(240, 500), "left edge");
    Level().SetSize(b2Vec2(300, 2000));
    // A level 300 wide cannot hold the 480 view, so the camera takes its middle, 150, wherever the
    // target is.
    ExpectAt(MoveTarget(b2Vec2(100, 500)), b2Vec2(150, 500), "narrow level");
}

TEST_F(FollowObjectTest, CameraWhoseTargetDiedStaysButIsStillClamped)
{
    Make();
    {
        // Built by hand and not spawned, so the test's one pointer to it goes with this block and
        // the behaviour is left with a dead target.
        auto mortal = std::make_shared<App::Camera>(&Level(), TestSupport::MakeObjectData(Record(
                                                                  App::ObjectType::Camera, Around({0, 0}, 2, 2))),
                                                    900, Layer());
        mortal->Initialise();
        behaviour->SetTarget(mortal);
    }
    follower->SetPosition(b2Vec2(100, 100));
    Frame();
    // With nothing to follow, the camera keeps its own (100, 100), and the clamp still moves it to
    // half a view from the corner.
    ExpectAt(follower->GetPosition(), b2Vec2(240, 160));
}

TEST_F(FollowObjectTest, TargetByTemplateIdWhenNoObjectIdMatches)
{
    camera = SpawnCamera(b2Vec2(1000, 500));
    ObjectRecord record = Record(App::ObjectType::Camera, Around({1000, 500}, 2, 2));
    record.classId = 77;
    target = Spawn<App::Camera>(record);
    // No object has the id 12345, so the search falls back to the class, 77, which the target
    // carries.
    follower = SpawnCamera(b2Vec2(1000, 500), {Follow({{"ObjectToFollow", "12345"}, {"ClassToFollow", "77"}})});
    Frame();
    target->SetPosition(b2Vec2(1300, 500));
    Frame();
    ExpectAt(follower->GetPosition(), b2Vec2(1300, 500));
}

TEST_F(FollowObjectTest, RestoreBringsBackTargetAndOffsetAndCentresTheDeadZone)
{
    Make();
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    behaviour->SaveState(scope);
    // Offset, target and the target's position all change after the save, so the restore has to
    // undo the first two and place the box by where the target is now.
    behaviour->SetOffset(b2Vec2(0.5f, 0.5f));
    behaviour->SetTarget(nullptr);
    target->SetPosition(b2Vec2(2000, 1000));
    behaviour->RestoreState(scope);
    // 1050 lies within 1000 plus or minus 64, so y stays at 1000. The old box, 436..564, would
    // have been dragged up to give 986, and a left-over offset would have moved x by 240.
    ExpectAt(MoveTarget(b2Vec2(2000, 1050)), b2Vec2(2000, 1000), "box centred on the target: 936..1064");
}

TEST_F(FollowObjectTest, RestoreOfATargetThatIsGoneOrOfNoTargetFollowsNothing)
{
    Make();
    // This camera is never added to the level, so a restore cannot find it there.
    auto elsewhere = std::make_shared<App::Camera>(
        &Level(), TestSupport::MakeObjectData(Record(App::ObjectType::Camera, Around({0, 0}, 2, 2))), 900, Layer());
    elsewhere->Initialise();
    for (std::shared_ptr<App::IObject> saved : {std::shared_ptr<App::IObject>(elsewhere), std::shared_ptr<App::IObject>()}) {
        App::SaveState state;
        App::SaveStateScope scope(&state, App::SaveState::RootScope);
        behaviour->SetTarget(saved);
        behaviour->SaveState(scope);
        // A live target is set between save and restore, so following nothing afterwards shows
        // that the restore cleared it.
        behaviour->SetTarget(target);
        EXPECT_NO_THROW(behaviour->RestoreState(scope));
        // Puts the camera back for each pass; if it followed, it would go to the target at (1500,
        // 700).
        follower->SetPosition(b2Vec2(1000, 500));
        ExpectAt(MoveTarget(b2Vec2(1500, 700)), b2Vec2(1000, 500), saved ? "target gone" : "no target saved");
    }
}

namespace {

// Drives the panning camera with one finger. Pages are one view wide, 480 units, so their middles
// lie at 240, 720, 1200 and so on.
class PanTest : public FxLevelTest {
protected:
    // The camera starts in the middle of its page, where no slide moves it.
    PanTest() : camera(SpawnCamera(b2Vec2(1200, 500), {BehaviourRecord{1, "PanBehaviour", {}}})) { Frame(); }

    // Screen pixels with y downward, as the shell delivers touches.
    void Press(float x, float y = 300) { m_Engine.PointerPressed(1, x, y, 0); }
    void Move(float x, float y = 300) { m_Engine.PointerMoved(1, x, y, 0); }
    void Release(float x, float y = 300) { m_Engine.PointerReleased(1, x, y, 0); }

    std::shared_ptr<App::Camera> camera;
};

} // namespace

TEST_F(PanTest, DragMovesTheViewAgainstTheFingerAndIgnoresVerticalMotion)
{
    Press(500);
    Frame();
    ExpectAt(camera->GetPosition(), b2Vec2(1200, 500), "a press alone");
    Move(490);
    Frame();
    // One screen pixel is worth 1.2 units here: 10 pixels give 12, and the 30 pixels back to the
    // right at the end give 36, from 1212 to 1176.
    ExpectAt(camera->GetPosition(), b2Vec2(1212, 500), "10 pixels left, 12 units right");
    Move(490, 100);
    Frame();
    ExpectAt(camera->GetPosition(), b2Vec2(1212, 500), "vertical drag");
    Move(520, 100);
    Frame();
    ExpectAt(camera->GetPosition(), b2Vec2(1176, 500));
}

TEST_F(PanTest, ReleaseSlidesToTheMiddleOfThePageThatHoldsTheCentre)
{
    struct Case {
        float x;
        float page;
    };
    // The page is the one the centre lies on: 700 is within 480..960 and goes to 720, while 1012
    // is within 960..1440 and goes to 1200.
    for (Case const c : {Case{700, 720}, Case{470, 240}, Case{1012, 1200}, Case{1200, 1200}}) {
        camera->SetPosition(b2Vec2(c.x, 500));
        float previous = c.x;
        // No finger is down, so the slide runs from the first frame. The longest way, from 470 to
        // 240, is 230 units and must be done within 40 frames.
        for (int update = 0; update < 40; ++update) {
            Frame();
            float const x = camera->GetPosition().x;
            EXPECT_LE(std::fabs(x - previous), App::PanBehaviour::SlideStep + 1e-3f) << c.x;
            EXPECT_EQ(camera->GetPosition().y, 500.0f);
            previous = x;
        }
        // The comparison is exact: the last step has to land on the middle and not swing around
        // it.
        EXPECT_EQ(camera->GetPosition().x, c.page) << c.x;
    }
}

TEST_F(PanTest, DragKeepsTheViewInsideTheLevel)
{
    struct Case {
        b2Vec2 size;
        float from;
        float dragPixels;
        b2Vec2 expected;
    };
    // Below half the view the centre goes to 240, and otherwise at most to the level's width minus
    // 240. In the 300 wide level, 100 dragged to 88 therefore gives 240, while 500 gives 300 - 240
    // = 60. The follow camera centres on such a level instead.
    Case const cases[] = {
        {{4000, 200}, 1000, 0, {1000, 40}},   // shorter than the view: level height minus half the view
        {{4000, 2000}, 300, 100, {240, 500}}, // dragged past the left edge
        {{300, 2000}, 100, 10, {240, 500}},   // narrower than the view, dragged x below half the view
        {{300, 2000}, 500, 0, {60, 500}},     // narrower, above it: level width minus half the view
    };
    for (Case const& c : cases) {
        Level().SetSize(c.size);
        camera->SetPosition(b2Vec2(c.from, 500));
        Press(400);
        Frame();
        // Without a move, the press alone has to bring the view inside the level.
        if (c.dragPixels != 0) {
            Move(400 + c.dragPixels);
            Frame();
        }
        ExpectAt(camera->GetPosition(), c.expected, std::to_string(c.from));
        // The finger is lifted and two frames pass, so the next case begins with a fresh press and
        // inherits no drag.
        Release(400 + c.dragPixels);
        Frame();
        Frame();
    }
}

TEST_F(FxLevelTest, FollowCameraPutsItsOwnerAtTheScreenCentreOfTheActiveCameraAfterItMoved)
{
    auto hud = MakeLayer(AssetWriter::LevelLayerRecord{.parallax = {0, 0}});
    BehaviourRecord const followCamera{1, "FollowCameraBehaviour", {}};
    // Both owners come before the camera in the update order.
    auto onLevel = Spawn<App::TextObject>(Record(App::ObjectType::TextObject, Around({0, 0}, 10, 10), {}, {followCamera}));
    auto onHud =
        Spawn<App::TextObject>(Record(App::ObjectType::TextObject, Around({0, 0}, 10, 10), {}, {followCamera}), hud);
    auto camera = SpawnCamera(b2Vec2(1000, 500), {Follow({{"ClassToFollow", "77"}})});
    ObjectRecord targetRecord = Record(App::ObjectType::Camera, Around({1000, 500}, 2, 2));
    targetRecord.classId = 77;
    auto target = Spawn<App::Camera>(targetRecord);
    // The target is a camera as well, so this makes sure that it did not become the active one.
    ASSERT_EQ(Level().GetActiveCamera(), camera);
    Frame();
    // Both owners would read the old 1000 if they were placed in plain update order, before the
    // camera had followed.
    target->SetPosition(b2Vec2(1300, 500));
    Frame();
    ExpectAt(onLevel->GetPosition(), b2Vec2(1300, 500), "the active camera was late-updated first");
    ExpectAt(onHud->GetPosition(), b2Vec2(240, 160), "half the view from a pinned layer's origin");
}

namespace {

// A 20 by 10 decoration (template 30, an empty animation set) beside a
// camera at (1000, 500) whose 480 by 320 view spans 760..1240 on a parallax-1 layer.
class BackgroundTest : public FxLevelTest {
protected:
    // The empty set must exist before a decoration of class 30 is spawned.
    BackgroundTest()
    {
        AssetWriter::SaveAnimationSet(BundlePath(), 30, AssetWriter::AnimationSetRecord{});
        SpawnCamera(b2Vec2(1000, 500));
    }
    std::shared_ptr<App::Actor> Decoration(b2Vec2 const& at, Props const& properties = {})
    {
        ObjectRecord record =
            Record(App::ObjectType::Actor, Around(at, 20, 10), {}, {BehaviourRecord{1, "BackgroundBehaviour", properties}});
        record.classId = 30;
        auto actor = Spawn<App::Actor>(record);
        // Starts the actor at once, so that the caller's next frame is already its first frame of
        // drift.
        Level().StartPendingObjects();
        return actor;
    }
};

} // namespace

TEST_F(BackgroundTest, DriftsLeftAtThirtyUnitsASecondAndStandsStillWhilePaused)
{
    auto cloud = Decoration(b2Vec2(1000, 500));
    for (int frame = 0; frame < 60; ++frame) {
        Frame();
    }
    // 30 units a second over 60 frames of 1/60 s is 0.5 per frame and 30 in all.
    ExpectAt(cloud->GetPosition(), b2Vec2(970, 500));
    Frame(0);
    ExpectAt(cloud->GetPosition(), b2Vec2(970, 500), "a paused frame");
    auto bird = Decoration(b2Vec2(1000, 500), {{"moveX", "0.6"}, {"moveY", "0.8"}, {"speed", "60"}});
    Frame(1, 0.5f);
    // Half a second at speed 60 is 30 units along (0.6, 0.8), which gives 18 across and 24 up.
    ExpectAt(bird->GetPosition(), b2Vec2(1018, 524));
}

TEST_F(BackgroundTest, LeavingTheViewByItsHalfWidthBringsItBackBeyondTheOppositeEdge)
{
    // Window 750..1250 horizontally (margin 10), 335..665 vertically (margin 5).
    struct Case {
        b2Vec2 at;
        b2Vec2 after;
    };
    // The drift of 0.5 comes first, then the wrap by the window's full size, so the overshoot is
    // kept: 750.25 drifts to 749.75 and gains 500, giving 1249.75. Vertically, 680 loses 330 and
    // gives 350.
    Case const cases[] = {
        {{751, 500}, {750.5f, 500}},  // still inside
        {{750.25f, 500}, {1249.75f, 500}}, // past the left margin
        {{1000, 680}, {999.5f, 350}},  // above the window
    };
    for (Case const& c : cases) {
        auto cloud = Decoration(c.at);
        Frame();
        ExpectAt(cloud->GetPosition(), c.after);
    }
}

TEST_F(BackgroundTest, WithoutTheCameraSpanTheWindowIsTheMarginAroundTheViewCentre)
{
    auto cloud = Decoration(b2Vec2(1060.5f, 500), {{"useCameraX", "0"}, {"wrapX", "50"}});
    Frame();
    // The window is 1000 plus or minus 50. The cloud drifts to 1060, beyond 1050, and moves back
    // by the width of 100 to 960.
    ExpectAt(cloud->GetPosition(), b2Vec2(960, 500));
}

// Level data that leaves an axis no window to wrap in: that axis drifts on
// unwrapped, and the frame goes on.
TEST_F(BackgroundTest, AnAxisWithoutAWrapWindowDriftsUnwrapped)
{
    // Zero, negative zero and a negative margin all leave a window without width, so the cloud
    // just drifts from 1060.5 to 1060.
    for (char const* wrap : {"0", "-0", "-5"}) {
        auto cloud = Decoration(b2Vec2(1060.5f, 500), {{"useCameraX", "0"}, {"wrapX", wrap}});
        ASSERT_NO_THROW(Frame()) << wrap;
        ExpectAt(cloud->GetPosition(), b2Vec2(1060, 500), wrap);
    }
    // A margin that is not a number is the default, half the width: 990..1010.
    auto cloud = Decoration(b2Vec2(1060.5f, 500), {{"useCameraX", "0"}, {"wrapX", "nan"}});
    ASSERT_NO_THROW(Frame()) << "nan";
    // The window is 20 wide, so 1060 has to move back by three widths, 60, and not by one, to come
    // inside at 1000.
    ExpectAt(cloud->GetPosition(), b2Vec2(1000, 500), "nan");
    // With no wrapX given, the margin is half the owner's width. For an owner of size 0 that is 0,
    // and again there is no window.
    ObjectRecord record = Record(App::ObjectType::Actor, Around(b2Vec2(1060.5f, 500), 0, 0), {},
                                 {BehaviourRecord{1, "BackgroundBehaviour", {{"useCameraX", "0"}}}});
    record.classId = 30;
    auto speck = Spawn<App::Actor>(record);
    Level().StartPendingObjects();
    ASSERT_NO_THROW(Frame()) << "a zero-size owner";
    ExpectAt(speck->GetPosition(), b2Vec2(1060, 500), "a zero-size owner");
    // A layer value that makes the window NaN on both axes.
    Layer()->SetOffset(b2Vec2(std::nanf(""), std::nanf("")));
    // The layer is shared by the whole test, so its offset is spoiled last, after the cases that
    // need a usable window.
    auto drifting = Decoration(b2Vec2(1000, 500));
    ASSERT_NO_THROW(Frame()) << "a NaN layer offset";
    ExpectAt(drifting->GetPosition(), b2Vec2(999.5f, 500), "a NaN layer offset");
}
