#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/Box.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;
class SecretRevealerController;

// A box on the layer that covers a secret: while the hero touches it, the
// shared controller fades that layer out; when the hero leaves, back in.
class SecretRevealerBehaviour : public Behaviour<Box>, public PhysicsObjectEventListener {
public:
    SecretRevealerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void OnBeginContact(bool isA, b2Contact* contact) override;
    void OnEndContact(bool isA, b2Contact* contact) override;

    std::shared_ptr<SecretRevealerController> GetController() const { return m_Controller.lock(); }

private:
    // The controller and box when the other party is the hero.
    bool HeroContact(bool isA, b2Contact* contact, std::shared_ptr<SecretRevealerController>& controller,
                     std::shared_ptr<Box>& box) const;

    LevelTask* m_Level;
    std::weak_ptr<SecretRevealerController> m_Controller;
};

} // namespace App
