/*
 * Places actors and boxes in a hero scene, runs frames and checks how a secret area and a bird's
 * perch react to the hero touching them. A small template search fetches a behaviour from a placed
 * object so that a test can read its state directly. Objects go in before the frames run, since
 * touching happens during those frames, and the checks then read the controller's count, the
 * layer's visibility or the bird's rest point.
 */
#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/helpers/HelperBirdBehaviour.h"
#include "game/behaviours/helpers/HelperBirdPerchBehaviour.h"
#include "game/behaviours/secrets/SecretRevealerBehaviour.h"
#include "game/behaviours/secrets/SecretRevealerController.h"
#include "game/level/LevelLayer.h"
#include "game/objects/Box.h"

#include <gtest/gtest.h>

namespace {

using namespace HeroTests;

class SecretRevealerTest : public HeroScene {
protected:
    // Walks the behaviours in the object's own order and returns the first that casts to T, or
    // null if none does. Callers that dereference the result at once rely on the records they
    // placed naming that behaviour.
    template <typename T>
    static std::shared_ptr<T> First(App::IObject const& object)
    {
        for (auto const& behaviour : object.GetBehaviours()) {
            if (auto typed = std::dynamic_pointer_cast<T>(behaviour)) {
                return typed;
            }
        }
        return {};
    }
};

TEST_F(SecretRevealerTest, HeroInsideTheAreaFadesItsLayerOutAndLeavingBringsItBack)
{
    // The revealer names its controller by the controller object's class.
    auto controllerObject = Place(App::ObjectType::Actor, ScreenClass, FxTests::Around(b2Vec2(0, 0), 2, 2),
                                  {BehaviourRecord{1, "SecretRevealerController", {}}});
    auto controller = First<App::SecretRevealerController>(*controllerObject);
    std::string const controllerId = std::to_string(ScreenClass);
    Hero(b2Vec2(300, GroundY + HeroHalf));
    // The box is centred on x 300, where the hero already stands, so the hero is inside the area
    // without having to walk in.
    auto area = Place<App::Box>(App::ObjectType::Box, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 100), 100, 200),
                                {BehaviourRecord{1, "SecretRevealerBehaviour", {{"controller", controllerId}}}});
    ASSERT_EQ(First<App::SecretRevealerBehaviour>(*area)->GetController(), controller);
    Run(30);
    // At least one is enough here, so the test does not depend on how many contacts the hero makes
    // with the area. After leaving, the count must be exactly 0, or the layer would stay hidden.
    EXPECT_GE(controller->GetRevealerCount(area->GetLayer()), 1);
    EXPECT_FALSE(area->GetLayer()->IsVisible());
    Press("rght");
    Run(120);
    EXPECT_EQ(controller->GetRevealerCount(area->GetLayer()), 0);
    Release("rght");
    // The count is already 0 at this point; these frames leave the layer time to come back.
    Run(30);
    EXPECT_TRUE(area->GetLayer()->IsVisible());
}

TEST_F(SecretRevealerTest, RevealerWithoutAControllerIgnoresTheHero)
{
    Hero(b2Vec2(300, GroundY + HeroHalf));
    auto area = Place<App::Box>(App::ObjectType::Box, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 100), 100, 200),
                                {BehaviourRecord{1, "SecretRevealerBehaviour", {{"controller", "987654"}}}});
    EXPECT_FALSE(First<App::SecretRevealerBehaviour>(*area)->GetController());
    EXPECT_NO_THROW(Run(30));
    EXPECT_TRUE(area->GetLayer()->IsVisible());
}

TEST_F(SecretRevealerTest, TouchingAPerchSendsTheBirdThereOnce)
{
    auto bird = Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(100, GroundY + 300), 30, 20),
                      {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}, {"fixedRotation", "1"}}},
                       BehaviourRecord{2, "HelperBirdBehaviour", {}}});
    auto birdBehaviour = First<App::HelperBirdBehaviour>(*bird);
    Hero(b2Vec2(600, GroundY + HeroHalf));
    auto perch = Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(600, GroundY + 50), 40, 100),
                       {BehaviourRecord{1, "HelperBirdPerchBehaviour", {{"offsetY", "24"}}},
                        BehaviourRecord{2, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}}});
    auto perchBehaviour = First<App::HelperBirdPerchBehaviour>(*perch);
    // Declared before its physics behaviour, the perch still made it a sensor.
    EXPECT_TRUE(First<App::BasePhysicsBehaviour>(*perch)->GetFixture()->IsSensor());
    // The perch point is the object's centre raised by offsetY: GroundY + 50 + 24 = GroundY + 74.
    EXPECT_EQ(perchBehaviour->GetPerchPoint().y, GroundY + 50 + 24);
    Run(10);
    // This is the point the bird is sent to, not where it is. The bird starts 500 pixels away at x
    // 100 and need not have arrived after ten frames.
    b2Vec2 const rest = birdBehaviour->GetRestPosition();
    EXPECT_EQ(rest.x, 600.0f);
    EXPECT_EQ(rest.y, GroundY + 74);
}

} // namespace
