#include "game/level/BehaviourRegistry.h"
#include "game/behaviours/camera/BackgroundBehaviour.h"
#include "game/objects/Behaviour.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/CirclePhysicsBehaviour.h"
#include "game/behaviours/camera/FollowCameraBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/camera/PanBehaviour.h"
#include "game/fx/ParticleDefSettings.h"

#include "game/ui/InputHelper.h"
#include "engine/util/Exceptions.h"

#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace {

class Walker : public App::Behaviour<App::IObject> {
public:
    Walker(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask* level)
        : Behaviour(id, data), level(level)
    {
    }
    App::LevelTask* level;
};

class Thrower : public App::Behaviour<App::IObject> {
public:
    Thrower(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
        throw ZUtil::InvalidDataException("bad properties");
    }
};

// Counts the factories alive, to see the registry let go of a replaced one.
struct CountedFactory : App::BehaviourFactory<Walker> {
    CountedFactory() { ++alive; }
    ~CountedFactory() override { --alive; }
    static inline int alive = 0;
};

std::shared_ptr<App::BehaviourData const> Data(std::string const& className)
{
    return TestSupport::MakeBehaviourData({0, className, {}});
}

} // namespace

TEST(BehaviourRegistry, NamesMatchExactlyAndAnUnknownNameCreatesNothing)
{
    App::BehaviourRegistry registry;
    registry.Register<Walker>("WalkBehaviour");
    for (std::string const name : {"walkBehaviour", "WalkBehaviour ", "WalkBehaviou", "", "WalkBehaviourX"}) {
        EXPECT_EQ(registry.Create(1, Data(name), nullptr), nullptr) << '"' << name << '"';
    }
    auto made = std::dynamic_pointer_cast<Walker>(registry.Create(42, Data("WalkBehaviour"), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetId(), 42u);
    EXPECT_EQ(made->GetClassName(), "WalkBehaviour");
}

TEST(BehaviourRegistry, EveryCreateMakesANewBehaviourWithTheGivenIdDataAndLevel)
{
    TestSupport::LevelFixture fixture;
    fixture.Registry().Register<Walker>("WalkBehaviour");
    auto data = Data("WalkBehaviour");
    auto first = std::dynamic_pointer_cast<Walker>(fixture.Registry().Create(8, data, &fixture.Level()));
    auto second = std::dynamic_pointer_cast<Walker>(fixture.Registry().Create(9, data, &fixture.Level()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.use_count(), 1); // the caller is the only owner
    EXPECT_EQ(second->GetId(), 9u);
    EXPECT_EQ(second->level, &fixture.Level());
}

TEST(BehaviourRegistry, ALaterRegistrationReplacesTheFactoryAndReleasesTheEarlierOne)
{
    App::BehaviourRegistry registry;
    registry.Register("Name", std::make_shared<CountedFactory>());
    EXPECT_EQ(CountedFactory::alive, 1);
    registry.Register<Thrower>("Name");
    EXPECT_EQ(CountedFactory::alive, 0);
    EXPECT_THROW(registry.Create(1, Data("Name"), nullptr), ZUtil::InvalidDataException);
}

TEST(BehaviourRegistry, EmptyDataIsRefused)
{
    App::BehaviourRegistry registry;
    EXPECT_THROW(registry.Create(1, nullptr, nullptr), ZUtil::ArgumentNullException);
}

TEST(BehaviourRegistry, TheGameRegistersEachBehaviourClassUnderItsOwnName)
{
    TestSupport::LevelFixture fixture;
    App::RegisterGameBehaviours(fixture.Registry());
    std::pair<char const*, std::type_index> const registrations[] = {
        {"BackgroundBehaviour", typeid(App::BackgroundBehaviour)},
        {"BoxGroupPhysicsBehaviour", typeid(App::BoxGroupPhysicsBehaviour)},
        {"BoxPhysicsBehaviour", typeid(App::BoxPhysicsBehaviour)},
        {"CirclePhysicsBehaviour", typeid(App::CirclePhysicsBehaviour)},
        {"FollowCameraBehaviour", typeid(App::FollowCameraBehaviour)},
        {"FollowObjectBehaviour", typeid(App::FollowObjectBehaviour)},
        {"InputHelper", typeid(App::InputHelper)},
        {"PanBehaviour", typeid(App::PanBehaviour)},
        {"ParticleDefSettings", typeid(App::ParticleDefSettings)},
    };
    for (auto const& [name, type] : registrations) {
        std::shared_ptr<App::IBehaviour> made = fixture.Registry().Create(1, Data(name), &fixture.Level());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(std::type_index(typeid(*made)), type) << name;
    }
}
