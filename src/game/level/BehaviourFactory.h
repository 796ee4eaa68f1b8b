#pragma once

#include <cstdint>
#include <memory>

namespace App {

class BehaviourData;
class IBehaviour;
class LevelTask;

// Makes behaviours of one class for the behaviour registry.
class IBehaviourFactory {
public:
    IBehaviourFactory() = default;
    virtual ~IBehaviourFactory() = default;
    IBehaviourFactory(IBehaviourFactory const&) = delete;
    IBehaviourFactory& operator=(IBehaviourFactory const&) = delete;

    virtual std::shared_ptr<IBehaviour> Create(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                               LevelTask* level) = 0;
};

// Every call makes a new T from (id, data, level); the factory keeps nothing.
template <typename T>
class BehaviourFactory : public IBehaviourFactory {
public:
    std::shared_ptr<IBehaviour> Create(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level) override
    {
        return std::make_shared<T>(id, data, level);
    }
};

} // namespace App
