#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "util/Angle.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace App {

class AnimationInstance;
class IBullet;
class KillableEnemyBehaviour;
class LevelTask;
class Object;
class PhysicsObject;

// Makes an actor a turret: it keeps a pool of bullets made from one template,
// aims at an object, along a fixed vector or along its body's velocity
// (optionally snapped to allowed angles), turns its barrel at a limited speed
// and fires a pooled bullet, plus the extra-shot angles, when its timer runs out.
class BulletSource : public Behaviour<Actor> {
public:
    BulletSource(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~BulletSource() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;

    // Splits at commas, semicolons and spaces and appends each number. False,
    // with out unchanged, when a token (an empty one too) is no number.
    static bool ParseAngleList(std::string const& text, std::vector<float>& out);
    // The first pooled bullet alive and not in flight, or empty.
    std::shared_ptr<IBullet> FindFreeBullet() const;

    ZUtil::Angle GetDirection() const { return m_Direction; }
    ZUtil::Angle GetTargetDirection() const { return m_TargetDirection; }
    float GetShotTimer() const { return m_ShotTimer; }
    float GetNextShotTime() const { return m_NextShotTime; }
    std::size_t GetPoolSize() const { return m_Bullets.size(); }

private:
    float DrawShotInterval();
    void UpdateTargetDirection();
    void Shoot(std::shared_ptr<Actor> const& owner);
    void FillPool(std::shared_ptr<Actor> const& owner, std::uint64_t bulletClass, int poolSize);
    std::vector<float> ReadAngleList(char const* key) const;

    LevelTask* m_Level;
    std::weak_ptr<PhysicsObject> m_PhysicsObject;
    std::weak_ptr<KillableEnemyBehaviour> m_KillableEnemy;
    std::vector<std::weak_ptr<IBullet>> m_Bullets;
    std::mt19937* m_RandomEngine;
    float m_TimeMin = 3.0f;
    float m_TimeMax = 5.0f;
    std::shared_ptr<AnimationInstance> m_IdleShootAnimation;
    std::shared_ptr<AnimationInstance> m_PreShootAnimation;
    std::shared_ptr<AnimationInstance> m_PostShootAnimation;
    float m_TurnSpeed = 90.0f;
    std::string m_TargetingMode;
    std::weak_ptr<Object> m_Target;
    bool m_FaceTarget = false;
    b2Vec2 m_StaticDirection{0.0f, 0.0f};
    std::vector<float> m_ValidAngles;
    std::vector<float> m_ExtraShots;
    float m_TimeOffset = 0.0f;
    float m_ShotTimer = 0.0f;
    float m_NextShotTime = 0.0f;
    ZUtil::Angle m_Direction;
    ZUtil::Angle m_TargetDirection;
};

} // namespace App
