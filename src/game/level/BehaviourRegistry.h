#pragma once

#include "game/level/BehaviourFactory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace App {

// Turns the class names of level data into behaviours. Names match exactly,
// byte for byte; a name nobody registered creates nothing.
class BehaviourRegistry {
public:
    // Sets the factory for the name; a later registration replaces an earlier one.
    void Register(std::string const& name, std::shared_ptr<IBehaviourFactory> const& factory);

    template <typename T>
    void Register(std::string const& name)
    {
        Register(name, std::make_shared<BehaviourFactory<T>>());
    }

    // Empty for an unregistered class name; the factory's exceptions pass
    // through. Throws ZUtil::ArgumentNullException for empty data.
    std::shared_ptr<IBehaviour> Create(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level) const;
    // Every registered class name, in byte order.
    std::vector<std::string> GetNames() const;

private:
    std::map<std::string, std::shared_ptr<IBehaviourFactory>> m_Factories;
};

} // namespace App
