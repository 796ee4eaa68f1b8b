/*
 * Hangs a row of separately spawned actors from an anchor and swings them as one straight line.
 * OnStart makes the static body, reads and repairs the settings, spawns the links and then the end
 * piece, and lays them out. Each pre-step advances the clock and steers the pieces towards new
 * targets. The order of m_Pieces is the order along the chain, and both the layout and the
 * steering rely on it. The angle follows from the clock alone, so the motion is prescribed and not
 * simulated.
 */
#include "game/behaviours/orbits/WreckingBallControllerBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/Log.h"
#include "util/MathUtil.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/level/LevelTask.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/CollisionWorld.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

namespace {

using ZUtil::Pi;
constexpr float HalfPi = Pi / 2.0f;
constexpr float DegreesToRadians = 0.017453292f;

} // namespace

// The physics object takes an id of its own from the level; the behaviour's id serves only when
// there is no level.
WreckingBallControllerBehaviour::WreckingBallControllerBehaviour(std::uint64_t id,
                                                                 std::shared_ptr<BehaviourData const> const& data,
                                                                 LevelTask* level)
    : Behaviour<Actor>(id, data), PhysicsObject(level != nullptr ? level->GenerateId() : id), m_Level(level)
{
}

void WreckingBallControllerBehaviour::OnStart()
{
    std::shared_ptr<Actor> anchor = GetOwner();
    if (!anchor || m_Level == nullptr) {
        return;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    // Actors are placed in pixels and bodies in metres.
    def.position = CollisionWorld::MetresPerPixel * anchor->GetPosition();
    def.fixedRotation = true;
    m_Level->GetCollisionWorld()->CreateBody(this, def);

    Properties const& properties = GetProperties();
    m_LinkSpacing = properties.GetFloat("LinkSpacing", 1.0f);
    m_LastLinkSpacing = properties.GetFloat("LastLinkSpacing", m_LinkSpacing);
    m_Period = properties.GetFloat("Period", 1.0f);
    // Radians from here on, in the check, the swing and the saved state.
    m_MaxAngle = properties.GetFloat("MaxAngle", 60.0f) * DegreesToRadians;
    m_TimeOffset = properties.GetFloat("TimeOffset", 0.0f);
    CheckData(*anchor);

    int const links = CapSpawnCount(*this, anchor.get(), "NumLinks", properties.GetInt("NumLinks", 0));
    std::uint64_t const linkClass = properties.GetUInt64("LinkClass", 0);
    if (linkClass != 0) {
        // A template that cannot make one link cannot make the next either.
        for (int i = 0; i < links; ++i) {
            if (!Spawn(linkClass, *anchor)) {
                break;
            }
        }
        // Reported only when links were asked for, so a NumLinks of 0 gives a chain of just the
        // end piece without a message.
        if (links > 0 && m_Pieces.empty()) {
            LogMissing(*this, *anchor, "\"LinkClass\" names no actor template; the chain has no links");
        }
    }
    // Spawned after the links so that it is last in m_Pieces and gets m_LastLinkSpacing; without
    // an end piece the last link gets it.
    if (std::uint64_t const endClass = properties.GetUInt64("EndClass", 0); endClass != 0) {
        std::size_t const before = m_Pieces.size();
        Spawn(endClass, *anchor);
        if (m_Pieces.size() == before) {
            LogMissing(*this, *anchor, "\"EndClass\" names no actor template; the chain has no end");
        }
    }
    m_Time = 0.0f;
    Layout();
}

void WreckingBallControllerBehaviour::CheckData(Actor const& anchor)
{
    auto fix = [&](char const* property, float& value, float safe) {
        ZUtil::Log((boost::format("Object %1%, WreckingBallControllerBehaviour: \"%2%\" cannot be %3%; using %4%.") %
                    anchor.GetId() % property % value % safe)
                       .str());
        value = safe;
    };
    // The swing divides by the period.
    if (m_Period == 0.0f || !std::isfinite(m_Period)) {
        fix("Period", m_Period, 1.0f);
    }
    // The value is already in radians, so the fallback is converted too.
    if (!std::isfinite(m_MaxAngle)) {
        fix("MaxAngle", m_MaxAngle, 60.0f * DegreesToRadians);
    }
    if (!std::isfinite(m_TimeOffset)) {
        fix("TimeOffset", m_TimeOffset, 0.0f);
    }
    if (!std::isfinite(m_LinkSpacing)) {
        fix("LinkSpacing", m_LinkSpacing, 1.0f);
    }
    // Must follow the check of m_LinkSpacing, whose repaired value is the fallback here.
    // LastLinkSpacing defaults to LinkSpacing, so one bad value can reach both.
    if (!std::isfinite(m_LastLinkSpacing)) {
        fix("LastLinkSpacing", m_LastLinkSpacing, m_LinkSpacing);
    }
}

bool WreckingBallControllerBehaviour::Spawn(std::uint64_t templateId, Actor& anchor)
{
    auto piece = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(templateId, anchor.GetLayer()));
    if (!piece) {
        return false;
    }
    piece->Start();
    // The physics pointer may be empty; Drive then places the piece directly instead of giving it
    // a speed.
    m_Pieces.push_back({piece, FirstBehaviourOf<PhysicsObject>(*piece)});
    return true;
}

b2Vec2 WreckingBallControllerBehaviour::GetDirection() const
{
    // Straight down is -90 degrees. With MaxAngle 60, Period 2 and no offset, time 0 gives 60 - 90
    // = -30 degrees, time 1 gives -90 and time 2 gives -150. Period is thus the time from one side
    // to the other, and a full swing there and back takes twice as long.
    float const a = m_MaxAngle * std::cos((m_TimeOffset + m_Time) * Pi / m_Period) - HalfPi;
    return b2Vec2(std::cos(a), std::sin(a));
}

std::vector<b2Vec2> WreckingBallControllerBehaviour::GetTargets() const
{
    std::vector<b2Vec2> targets;
    std::shared_ptr<Actor> anchor = GetOwner();
    if (!anchor) {
        return targets;
    }
    b2Vec2 const origin = anchor->GetPosition();
    b2Vec2 const direction = GetDirection();
    // Runs from the anchor's centre to the far edge of the last piece handled. With an anchor
    // half-height of 10, two pieces of half-height 5, spacing 2 and last spacing 4, the first
    // centre is at 10 + 5 + 2 = 17 and its edge at 22; the second centre is at 22 + 5 + 4 = 31.
    float distance = anchor->GetHalfSize().y;
    for (std::size_t i = 0; i < m_Pieces.size(); ++i) {
        std::shared_ptr<Actor> piece = m_Pieces[i].actor.lock();
        if (!piece) {
            // A dead piece adds no length, so those after it move up towards the anchor.
            continue;
        }
        float const half = piece->GetHalfSize().y;
        float const spacing = i + 1 == m_Pieces.size() ? m_LastLinkSpacing : m_LinkSpacing;
        distance += half + spacing;
        targets.push_back(origin + distance * direction);
        distance += half;
    }
    return targets;
}

void WreckingBallControllerBehaviour::Layout()
{
    std::vector<b2Vec2> const targets = GetTargets();
    // GetTargets leaves out dead pieces, so this index moves on only for live ones; Drive pairs
    // them in the same way.
    std::size_t next = 0;
    for (Piece const& piece : m_Pieces) {
        if (std::shared_ptr<Actor> actor = piece.actor.lock()) {
            actor->SetPosition(targets[next++]);
        }
    }
}

void WreckingBallControllerBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    // Advanced first, so that the targets are those for the end of the coming sub-step.
    m_Time += step.GetDelta();
    Drive(step);
}

void WreckingBallControllerBehaviour::Drive(ZUtil::TimeStep const& step)
{
    std::vector<b2Vec2> const targets = GetTargets();
    std::size_t next = 0;
    for (Piece const& piece : m_Pieces) {
        std::shared_ptr<Actor> actor = piece.actor.lock();
        if (!actor) {
            continue;
        }
        b2Vec2 const target = targets[next++];
        std::shared_ptr<PhysicsObject> physics = piece.physics.lock();
        b2Body* body = physics ? physics->GetBody() : nullptr;
        if (body == nullptr) {
            // With no body there is no solver to carry the piece, so it is put on its target at
            // once. A static body is left where Layout put it, because a velocity does not move
            // it.
            actor->SetPosition(target);
        } else if (body->GetType() != b2_staticBody) {
            // Distance over step time: a body 0.1 m from its target with an inverse step of 60
            // gets 6 m/s. Measuring from the body's real position corrects whatever error a
            // collision left in the step before.
            b2Vec2 const v = step.GetInverseStepDelta() * (CollisionWorld::MetresPerPixel * target - body->GetPosition());
            body->SetLinearVelocity(v);
        }
    }
}

void WreckingBallControllerBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(ZUtil::Keys::lkSP, m_LinkSpacing);
    scope.Set(ZUtil::Keys::perd, m_Period);
    scope.Set(ZUtil::Keys::up_Ang, m_MaxAngle);
    scope.Set(ZUtil::Keys::tOff, m_TimeOffset);
    scope.Set(ZUtil::Keys::time, m_Time);
}

void WreckingBallControllerBehaviour::RestoreState(SaveStateScope& scope)
{
    m_LinkSpacing = scope.Get<float>(ZUtil::Keys::lkSP);
    // The angle was saved in radians and must not be converted again.
    m_Period = scope.Get<float>(ZUtil::Keys::perd);
    m_MaxAngle = scope.Get<float>(ZUtil::Keys::up_Ang);
    m_TimeOffset = scope.Get<float>(ZUtil::Keys::tOff);
    m_Time = scope.Get<float>(ZUtil::Keys::time);
}

} // namespace App
