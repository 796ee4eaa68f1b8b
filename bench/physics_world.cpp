// Stepping a level-sized world: a few hundred boxes and circles tumbling into
// a walled pit, every body owned by a physics object and every contact
// forwarded, with the level's 10 and 10 iterations. Reports sub-steps per second.
#include "game/physics/CollisionWorld.h"
#include "game/physics/PhysicsObject.h"
#include "util/TimeStep.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Hears every contact, as the game's objects do, and counts the begins.
class CountingObject : public App::PhysicsObject {
public:
    using App::PhysicsObject::PhysicsObject;
    int begins = 0;

protected:
    void OnBeginContact(bool, b2Contact*) override { ++begins; }
};

class Pit {
public:
    explicit Pit(int bodies)
    {
        AddStatic(b2Vec2(0, -1), b2Vec2(12, 1));
        AddStatic(b2Vec2(-12, 10), b2Vec2(1, 12));
        AddStatic(b2Vec2(12, 10), b2Vec2(1, 12));
        for (int i = 0; i < bodies; ++i) {
            AddFalling(i);
        }
    }

    void Step() { m_World.Step(ZUtil::TimeStep(2, 1.0f / 60.0f, 1.0f / 120.0f)); }

    int BeginCount() const
    {
        int total = 0;
        for (auto const& object : m_Objects) {
            total += object->begins;
        }
        return total;
    }

private:
    CountingObject& NextObject()
    {
        m_Objects.push_back(std::make_unique<CountingObject>(m_Objects.size() + 1));
        return *m_Objects.back();
    }

    void AddStatic(b2Vec2 position, b2Vec2 halfExtents)
    {
        b2BodyDef def;
        def.position = position;
        b2PolygonShape shape;
        shape.SetAsBox(halfExtents.x, halfExtents.y);
        m_World.CreateBody(&NextObject(), def)->CreateFixture(&shape, 0.0f);
    }

    void AddFalling(int index)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = b2Vec2(-10.0f + static_cast<float>(index % 20), 1.0f + static_cast<float>(index / 20));
        b2Body* body = m_World.CreateBody(&NextObject(), def);
        if (index % 2 == 0) {
            b2PolygonShape shape;
            shape.SetAsBox(0.3f, 0.3f);
            body->CreateFixture(&shape, 2.5f);
        } else {
            b2CircleShape shape;
            shape.m_radius = 0.3f;
            body->CreateFixture(&shape, 2.5f);
        }
    }

    App::CollisionWorld m_World{nullptr};
    std::vector<std::unique_ptr<CountingObject>> m_Objects;
};

void SettlingPit(benchmark::State& state)
{
    int const bodies = static_cast<int>(state.range(0));
    std::int64_t subSteps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pit = std::make_unique<Pit>(bodies);
        state.ResumeTiming();
        // Three seconds of play: the pile falls, collides and settles.
        for (int frame = 0; frame < 180; ++frame) {
            pit->Step();
        }
        subSteps += 360;
        benchmark::DoNotOptimize(pit->BeginCount());
        state.PauseTiming();
        pit.reset();
        state.ResumeTiming();
    }
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(subSteps), benchmark::Counter::kIsRate);
}
BENCHMARK(SettlingPit)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
