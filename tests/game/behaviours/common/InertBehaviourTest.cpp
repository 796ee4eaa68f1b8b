/*
 * Checks what behaviours print when they start without something they need, and that they print
 * nothing when it is there. Tables of cases describe an object, its behaviours and the expected
 * lines; MakeRecord turns a case into a level record, Place spawns and starts it while capturing
 * standard output, and the test compares that output word for word. Two clip sets serve as art:
 * the scene's full one and a one-clip set written by the fixture, which provokes complaints about
 * missing animations. The last two tests build their expected text by hand, as it names another
 * object or follows a constant.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/level/EndlessController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MechanismTests::Around;
using MechanismTests::BehaviourRecord;
using MechanismTests::ObjectRecord;
using MechanismTests::Props;

// An object placed without what one of its behaviours needs, and the lines
// (after "Object ID (template CLASS), ") that must say so at start.
struct InertCase {
    char const* name;
    std::uint64_t type;
    // Art: the scene's set of every clip, or one that holds only "idle".
    bool fullArt;
    std::vector<BehaviourRecord> behaviours;
    // In the order they are printed, without the object prefix and without the closing full stop
    // and newline, which the test adds.
    std::vector<std::string> lines;
    // Has a default so that a table row can end after its lines; MakeRecord adds the cell sizes to
    // a copy of it.
    Props objectProperties = {};
};

class InertBehaviourTest : public MechanismTests::MechanismScene {
protected:
    // Must differ from the scene's ClipSet, since the id is both the one under which the set is
    // saved and the class id that objects use to get it as their art.
    static constexpr std::uint64_t IdleOnlySet = 21;

    InertBehaviourTest()
    {
        AssetWriter::TextureRecord texture;
        texture.width = 4;
        texture.height = 4;
        texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 4, 4, {255, 255, 255, 255}));
        AssetWriter::AnimationSetRecord set;
        set.textures = {texture};
        // A single clip with a single frame. Its name leaves "on", "off", "left" and the other
        // clips looked for missing, and the one frame is what the breakable case with hp 2 needs,
        // as a gauge cannot show steps in it.
        set.clips.push_back(AssetWriter::AnimationClipRecord{1, "idle", 10, {AssetWriter::FullFrame(0, 1)}, {}});
        AssetWriter::SaveAnimationSet(BundlePath(), IdleOnlySet, set);
    }

    // Places and starts the object; what it printed meanwhile, with the
    // prefix every line of the object carries.
    std::string Place(ObjectRecord const& record, std::string& prefix)
    {
        ::testing::internal::CaptureStdout();
        // Capturing begins before the spawn and ends after the start, so that a line printed in
        // either step is seen. The capture must be ended before another begins, as Google Test
        // allows only one at a time.
        auto const object = Spawn<App::IObject>(record);
        Level().StartPendingObjects();
        std::string const output = ::testing::internal::GetCapturedStdout();
        // The id is known only after the spawn, so the prefix cannot be made earlier. A failed
        // spawn gives "(no object)" instead of following a null pointer.
        prefix = object ? "Object " + std::to_string(object->GetId()) + " (template " +
                              std::to_string(record.classId) + "), "
                        : std::string("(no object)");
        return output;
    }
};

ObjectRecord MakeRecord(InertCase const& c, std::uint64_t classId)
{
    // A grid gets a cell size here: 16 by 16 in the 32 by 16 box below makes two cells. emplace
    // leaves sizes that the case sets itself untouched.
    Props properties = c.objectProperties;
    if (c.type == App::ObjectType::ActletMatrix) {
        properties.emplace("actletWidth", "16");
        properties.emplace("actletHeight", "16");
    }
    ObjectRecord record = MechanismTests::Record(c.type, Around({400, 300}, 32, 16), properties, c.behaviours);
    // The same number chooses the art and appears after "template" in the printed prefix.
    record.classId = classId;
    return record;
}

// Shared ending for rows whose behaviour does nothing at all without a body. It has no full stop,
// since the loop that builds the expected text adds one.
std::string const NoPhysics = "no physics behaviour; it stays inert";

} // namespace

// Each behaviour that cannot work as placed says so once at start, naming the
// object, its template and what it lacks.
TEST_F(InertBehaviourTest, ABehaviourWithoutWhatItNeedsSaysSoOnceAtStart)
{
    using App::ObjectType::Actor;
    using App::ObjectType::ActletMatrix;
    using App::ObjectType::Box;
    // A row leaves out something its behaviour needs, except the last, whose behaviour belongs to
    // another kind of object. The ids 998 and 999 must stay unused by objects and templates of
    // this scene, or the rows that name them would find something. Rows about missing clips add a
    // physics behaviour where the behaviour needs a body too, as otherwise the line about the body
    // would be printed as well. A row with several lines lists them in printing order, for
    // instance "on" before "off".
    InertCase const cases[] = {
        {"checkpoint without a body", Actor, true, {{1, "CheckpointBehaviour", {}}}, {"CheckpointBehaviour: " + NoPhysics}},
        {"deadly without a body", Actor, true, {{1, "DeadlyBehaviour", {}}}, {"DeadlyBehaviour: " + NoPhysics}},
        {"platform without a body", Actor, true, {{1, "PlatformBehaviour", {}}}, {"PlatformBehaviour: " + NoPhysics}},
        {"perch without a body", Actor, true, {{1, "HelperBirdPerchBehaviour", {}}},
         {"HelperBirdPerchBehaviour: " + NoPhysics}},
        {"walker without a body", Actor, true, {{1, "WalkBehaviour", {}}},
         {"WalkBehaviour: no physics behaviour with a body; it stays inert"}},
        {"jumper without a body", Actor, true, {{1, "EnemyJumperBehaviour", {}}}, {"EnemyJumperBehaviour: " + NoPhysics}},
        {"breakable without a body", Actor, true, {{1, "BreakableBehaviour", {}}},
         {"BreakableBehaviour: no physics behaviour; it cannot be hit"}},
        {"diagonal mover without a body", Actor, true, {{1, "DiagonalBehaviour", {}}},
         {"DiagonalBehaviour: no physics behaviour; it stays in place"}},
        {"oscillator without a body", Actor, true, {{1, "OscillatingBehaviour", {}}},
         {"OscillatingBehaviour: no physics behaviour with a body; it stays in place"}},
        {"rotator without a body", Actor, true, {{1, "RotatingBehaviour", {}}},
         {"RotatingBehaviour: no physics behaviour with a body; it stays in place"}},
        {"orbit without a body", Actor, true, {{1, "OrbitBehaviour", {}}},
         {"OrbitBehaviour: no physics behaviour; it stays in place"}},
        {"orbiting object without a body or a companion", Actor, true, {{1, "OrbitingObjectBehaviour", {}}},
         {"OrbitingObjectBehaviour: no physics behaviour; its companion stays put",
          "OrbitingObjectBehaviour: \"class\" names no actor template; nothing orbits"}},
        {"bird without a body", Actor, true, {{1, "HelperBirdBehaviour", {}}},
         {"HelperBirdBehaviour: no physics behaviour with a body; it cannot be ridden"}},
        {"enemy bullet without a body", Actor, true, {{1, "EnemyBulletBehaviour", {{"speed", "100"}}}},
         {"EnemyBulletBehaviour: no physics behaviour; its shots do not move"}},
        {"enemy bullet without a speed", Actor, true,
         {{1, "CirclePhysicsBehaviour", {}}, {2, "EnemyBulletBehaviour", {}}},
         {"EnemyBulletBehaviour: \"speed\" is 0; its shots do not move"}},
        {"spring without its cells' body", ActletMatrix, true, {{1, "SpringBehaviour", {}}},
         {"SpringBehaviour: no BoxGroupPhysicsBehaviour; it stays inert"}},
        {"trampoline without its cells' body", ActletMatrix, true, {{1, "TrampolineBehaviour", {}}},
         {"TrampolineBehaviour: no BoxGroupPhysicsBehaviour; it stays inert"}},
        {"magnet without its cells' body", ActletMatrix, true, {{1, "MagnetBehaviour", {}}},
         {"MagnetBehaviour: no BoxGroupPhysicsBehaviour; it stays inert"}},
        // Objects and templates named by id.
        {"cannon with no bullets and a missing target", Actor, true,
         {{1, "BulletSource", {{"targetingMode", "target"}, {"targetClass", "999"}}}},
         {"BulletSource: \"bulletClass\" names no bullet template; it shoots nothing",
          "BulletSource: \"targetClass\" names no object of the level; it aims at nothing"}},
        {"frog ball without frogs", Actor, true, {{1, "CirclePhysicsBehaviour", {}}, {2, "FrogSpecialBallBehaviour", {}}},
         {"FrogSpecialBallBehaviour: \"frogLeft\" or \"frogRight\" names no actor; it is not thrown"}},
        {"revealer without a controller", Box, true, {{1, "SecretRevealerBehaviour", {{"controller", "999"}}}},
         {"SecretRevealerBehaviour: \"controller\" names no SecretRevealerController; nothing is revealed"}},
        {"boss trigger waking nothing", Box, true, {{1, "BossActivateBehaviour", {{"ActivateInstance", "999"}}}},
         {"BossActivateBehaviour: \"ActivateInstance\" names no object of the level; nothing is woken"}},
        {"follower of nothing", Actor, true, {{1, "FollowObjectBehaviour", {{"ObjectToFollow", "999"}}}},
         {"FollowObjectBehaviour: \"ObjectToFollow\" and \"ClassToFollow\" name no object of the level; it follows "
          "nothing"}},
        {"water without its splash", Box, true, {{1, "WaterAreaBehaviour", {{"splashClass", "999"}}}},
         {"WaterAreaBehaviour: \"splashClass\" names no particle effect; nothing splashes"}},
        {"potion without its burst", Actor, true, {{1, "SpeedPotionBehaviour", {{"effect", "999"}}}},
         {"SpeedPotionBehaviour: \"effect\" names no particle effect; nothing bursts"}},
        {"coins without their burst", ActletMatrix, true, {{1, "CoinGroupBehaviour", {{"effect", "999"}}}},
         {"CoinGroupBehaviour: \"effect\" names no particle effect; nothing bursts"}},
        // Clips the behaviours show as a matter of course.
        {"diagonal mover without its clips", Actor, false,
         {{1, "BoxPhysicsBehaviour", {}}, {2, "DiagonalBehaviour", {}}},
         {"DiagonalBehaviour: its art has no \"left\" animation", "DiagonalBehaviour: its art has no \"right\" animation"}},
        {"crumbler without its clip", Actor, false, {{1, "CrumblingPlatformBehaviour", {}}},
         {"CrumblingPlatformBehaviour: its art has no \"on\" animation"}},
        {"bird without its clips", Actor, false, {{1, "BoxPhysicsBehaviour", {}}, {2, "HelperBirdBehaviour", {}}},
         {"HelperBirdBehaviour: its art has no \"flying\" animation",
          "HelperBirdBehaviour: its art has no \"manic\" animation"}},
        {"jumper without its clips", Actor, false, {{1, "BoxPhysicsBehaviour", {}}, {2, "EnemyJumperBehaviour", {}}},
         {"EnemyJumperBehaviour: its art has no \"standing\" animation",
          "EnemyJumperBehaviour: its art has no \"jumping\" animation"}},
        {"switch without its clips", Actor, false, {{1, "AlternatorSwitchBehaviour", {}}},
         {"AlternatorSwitchBehaviour: its art has no \"on\" animation",
          "AlternatorSwitchBehaviour: its art has no \"off\" animation"}},
        {"timer switch without its clips or a HUD", Actor, false, {{1, "AlternatorTimerSwitchBehaviour", {}}},
         {"AlternatorTimerSwitchBehaviour: its art has no \"on\" animation",
          "AlternatorTimerSwitchBehaviour: its art has no \"off\" animation",
          "AlternatorTimerSwitchBehaviour: the level's HUD names no \"switchTime\" text; its countdown does not show"}},
        {"touch block without its clips", Actor, false, {{1, "AlternatorTouchBlockBehaviour", {}}},
         {"AlternatorTouchBlockBehaviour: its art has no \"on\" animation",
          "AlternatorTouchBlockBehaviour: its art has no \"off\" animation"}},
        {"toggle without its clips", Actor, false, {{1, "AnimationToggleBehaviour", {}}},
         {"AnimationToggleBehaviour: its art has no \"on\" animation",
          "AnimationToggleBehaviour: its art has no \"off\" animation"}},
        {"block row without its clips", ActletMatrix, false, {{1, "AlternatorBlockBehaviour", {}}},
         {"AlternatorBlockBehaviour: its art has no \"on\" animation",
          "AlternatorBlockBehaviour: its art has no \"off\" animation"}},
        {"breakable whose clip has one frame", Actor, false,
         {{1, "BoxPhysicsBehaviour", {}}, {2, "BreakableBehaviour", {{"hp", "2"}}}},
         {"BreakableBehaviour: the clip it starts with has a single frame; its damage does not show"}},
        {"wrecking ball of no pieces", Actor, true,
         {{1, "WreckingBallControllerBehaviour", {{"NumLinks", "2"}, {"LinkClass", "999"}, {"EndClass", "998"}}}},
         {"WreckingBallControllerBehaviour: \"LinkClass\" names no actor template; the chain has no links",
          "WreckingBallControllerBehaviour: \"EndClass\" names no actor template; the chain has no end"}},
        {"boss without a body", Actor, true, {{1, "FinalBossBehaviour", {}}}, {"FinalBossBehaviour: " + NoPhysics}},
        {"warp to no level", Box, true, {{1, "LevelWarpBehaviour", {}}},
         {"LevelWarpBehaviour: \"level\" names no level of the project; it warps nowhere"}},
        {"sleeper that nothing wakes", Actor, true, {{1, "ProximityActivateBehaviour", {{"classToTrack", "999"}}}},
         {"ProximityActivateBehaviour: \"classToTrack\" names no template of the level's objects; nothing wakes it"}},
        {"pause button without a pause menu", Actor, true, {{1, "HUDMenuBehaviour", {}}},
         {"HUDMenuBehaviour: no PauseMenuController in the level; pressing it does nothing"}},
        {"world button without a world select", Actor, true, {{1, "WorldButtonBehaviour", {}}},
         {"WorldButtonBehaviour: no WorldSelectController in the level; pressing it does nothing"}},
        {"minimise button without a level select", Actor, true, {{1, "LevelSelectMinimizeButton", {}}},
         {"LevelSelectMinimizeButton: no LevelSelectController in the level; pressing it does nothing"}},
        {"particles without a clip", App::ObjectType::ParticleEffect, true, {{1, "ParticleDefSettings", {}}},
         {"ParticleDefSettings: \"animation\" names no clip of its art; its particles do not show"}},
        // A behaviour for another kind of object is left out.
        {"cells' behaviour on an actor", Actor, true, {{1, "MagnetBehaviour", {}}},
         {"MagnetBehaviour: takes another kind of object; it is left out"}},
    };
    // The objects of earlier rows stay in the level, as nothing here removes them. A new row must
    // therefore not bring in a partner that a later row expects to be missing, such as a
    // PauseMenuController before the pause button.
    for (InertCase const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string prefix;
        std::string const output = Place(MakeRecord(c, c.fullArt ? ClipSet : IdleOnlySet), prefix);
        // Put together only after Place has filled in the prefix with the id of this row's object.
        std::string expected;
        for (std::string const& line : c.lines) {
            expected += prefix + line + ".\n";
        }
        // Comparing the whole output catches an extra line, a repeated line and a wrong order as
        // well as a missing one. For the spring the text is the prefix, "SpringBehaviour: no
        // BoxGroupPhysicsBehaviour; it stays inert", a full stop and a newline.
        EXPECT_EQ(output, expected);
    }
}

// With its partners in place the same behaviours start without a word.
TEST_F(InertBehaviourTest, ABehaviourWithWhatItNeedsStartsQuietly)
{
    using App::ObjectType::Actor;
    using App::ObjectType::ActletMatrix;
    // These rows leave their lines empty, as nothing is expected. The last one is a boundary: it
    // uses the one-frame art that makes a breakable of hp 2 complain, but with hp 1 the first hit
    // breaks the block, so there is no partial damage to show and nothing to print.
    InertCase const cases[] = {
        {"checkpoint", Actor, true, {{1, "BoxPhysicsBehaviour", {}}, {2, "CheckpointBehaviour", {}}}, {}},
        {"diagonal mover", Actor, true, {{1, "BoxPhysicsBehaviour", {}}, {2, "DiagonalBehaviour", {}}}, {}},
        {"crumbler", Actor, true, {{1, "CrumblingPlatformBehaviour", {}}}, {}},
        {"bird", Actor, true, {{1, "BoxPhysicsBehaviour", {}}, {2, "HelperBirdBehaviour", {}}}, {}},
        {"spring", ActletMatrix, true, {{1, "BoxGroupPhysicsBehaviour", {}}, {2, "SpringBehaviour", {}}}, {}},
        {"particles", App::ObjectType::ParticleEffect, true, {{1, "ParticleDefSettings", {{"animation", "1"}}}}, {}},
        {"breakable of one hit", Actor, false, {{1, "BoxPhysicsBehaviour", {}}, {2, "BreakableBehaviour", {{"hp", "1"}}}},
         {}},
    };
    for (InertCase const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string prefix;
        EXPECT_EQ(Place(MakeRecord(c, c.fullArt ? ClipSet : IdleOnlySet), prefix), "");
    }
}

// Looks a screen shows on another object are checked on that object's art.
TEST_F(InertBehaviourTest, AResultsScreenWhoseSalamanderCheckLacksItsLooksSaysSo)
{
    // Carries the art without "on" and "off", while the screen itself gets the full set; the
    // complaint can then only come from looking at this object's clips.
    ObjectRecord check = MechanismTests::Record(App::ObjectType::Actor, Around({100, 100}, 16, 16));
    check.classId = IdleOnlySet;
    auto const checkActor = Spawn<App::Actor>(check);
    ASSERT_NE(checkActor, nullptr);
    // The lines stay empty because neither MakeRecord nor Place reads them; the expected text is
    // built below.
    InertCase const screen{"results screen", App::ObjectType::Actor, true,
                           {{1, "LevelCompleteController", {{"salamanderCheck", std::to_string(checkActor->GetId())}}}},
                           {}};
    std::string prefix;
    std::string const output = Place(MakeRecord(screen, ClipSet), prefix);
    // The printed prefix names the checked actor and its template, not the screen that looks at
    // it, so the prefix filled in by Place is of no use here.
    std::string const checkPrefix =
        "Object " + std::to_string(checkActor->GetId()) + " (template " + std::to_string(IdleOnlySet) + "), ";
    EXPECT_EQ(output, checkPrefix + "LevelCompleteController: its art has no \"on\" animation.\n" + checkPrefix +
                          "LevelCompleteController: its art has no \"off\" animation.\n");
}

// A title word that is no actor, and an endless climb with none of its pieces.
TEST_F(InertBehaviourTest, ScreensSayWhichOfTheObjectsTheyNameAreMissingOrOfAnotherKind)
{
    SpawnCamera({240, 160});
    // A box that exists under the id but is no actor, which tests the wrong kind rather than a
    // missing object. Its id is read below, hence the hard stop on null.
    auto const word = Spawn<App::IObject>(MechanismTests::Record(App::ObjectType::Box, Around({240, 200}, 64, 32)));
    ASSERT_NE(word, nullptr);
    InertCase const title{"title", App::ObjectType::Actor, true,
                          {{1, "TitleScreenController", {{"titleVarn", std::to_string(word->GetId())}}}}, {}};
    std::string prefix;
    std::string output = Place(MakeRecord(title, ClipSet), prefix);
    EXPECT_EQ(output, prefix + "TitleScreenController: \"titleVarn\" names no actor; it does not move.\n");

    InertCase const endless{"endless", App::ObjectType::Actor, true, {{1, "EndlessController", {}}}, {}};
    // Overwrites the title's prefix with that of the new object; the expected text below depends
    // on this order.
    output = Place(MakeRecord(endless, ClipSet), prefix);
    std::string expected =
        prefix + "EndlessController: \"player\" names no template of the level's objects; the climb never grows.\n" +
        prefix + "EndlessController: \"wall\" names no actlet matrix; the climb has no walls.\n";
    // One line for each floor width, from "floor32x1" up to "floor32x" followed by FloorPoolCount,
    // so the expectation grows with the constant.
    for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
        expected += prefix + "EndlessController: \"floor32x" + std::to_string(k) +
                    "\" names no actlet matrix; floors of that width are left out.\n";
    }
    EXPECT_EQ(output, expected);
}
