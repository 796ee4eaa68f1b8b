#pragma once

#include "game/objects/BehaviourData.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include "util/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>

namespace App {

// The base of every behaviour, bound to one kind of owner: Actor,
// ActletMatrix, Box, Camera, ParticleEffect, or IObject for behaviours that
// take any object. The behaviour holds its owner weakly; the owner holds its
// behaviours. Every phase does nothing until a behaviour overrides it.
template <typename T>
class Behaviour : public IBehaviour {
public:
    static constexpr char const* AttachedElsewhereMessage = "A behaviour cannot be added to more than one class.";

    Behaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data) : m_Id(id), m_Data(data) {}

    std::uint64_t GetId() const override { return m_Id; }
    std::string GetClassName() const override { return m_Data->GetClassName(); }
    Properties const& GetProperties() const override { return m_Data->GetProperties(); }

    // A behaviour whose owner is still alive cannot move to another object;
    // one whose owner has died may be attached again.
    bool Attach(std::shared_ptr<IObject> const& owner) override
    {
        if (!m_Owner.expired()) {
            throw ZUtil::InvalidOperationException(AttachedElsewhereMessage);
        }
        if (!owner) {
            return false;
        }
        std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(owner);
        if (!typed) {
            return false;
        }
        m_Owner = typed;
        return true;
    }

    // Whoever starts a behaviour first, its owner and the owner's other
    // behaviours start before this one's OnStart, which runs exactly once.
    void Start() override
    {
        if (m_Started) {
            return;
        }
        m_Started = true;
        if (std::shared_ptr<T> owner = m_Owner.lock()) {
            owner->Start();
        }
        OnStart();
    }

    void OnStart() override {}
    void SaveState(SaveStateScope& scope) override { (void)scope; }
    void RestoreState(SaveStateScope& scope) override { (void)scope; }
    void EarlyUpdate() override {}
    void PreUpdate(ZUtil::TimeStep const& ts) override { (void)ts; }
    void Update(ZUtil::TimeStep const& ts) override { (void)ts; }
    void LateUpdate(float value) override { (void)value; }

protected:
    // Empty once the owner has gone.
    std::shared_ptr<T> GetOwner() const { return m_Owner.lock(); }
    bool IsStarted() const { return m_Started; }

private:
    std::uint64_t m_Id;
    std::shared_ptr<BehaviourData const> m_Data;
    std::weak_ptr<T> m_Owner;
    bool m_Started = false;
};

} // namespace App
