/*
 * Keeps one factory per class name and, for each behaviour a level asks for, looks up the data's
 * class name and passes the id, data and level on to that factory unchanged.
 */
#include "game/level/BehaviourRegistry.h"

#include "game/objects/BehaviourData.h"
#include "game/objects/IBehaviour.h"

#include "util/Exceptions.h"

namespace App {

void BehaviourRegistry::Register(std::string const& name, std::shared_ptr<IBehaviourFactory> const& factory)
{
    m_Factories.insert_or_assign(name, factory);
}

std::shared_ptr<IBehaviour> BehaviourRegistry::Create(std::uint64_t id,
                                                      std::shared_ptr<BehaviourData const> const& data,
                                                      LevelTask* level) const
{
    if (!data) {
        throw ZUtil::ArgumentNullException("data");
    }
    // Checked above, since the lookup key comes from the data itself.
    auto const found = m_Factories.find(data->GetClassName());
    if (found == m_Factories.end()) {
        return nullptr;
    }
    return found->second->Create(id, data, level);
}

std::vector<std::string> BehaviourRegistry::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(m_Factories.size());
    // The map iterates in key order, so the list comes out sorted without a sort.
    for (auto const& [name, factory] : m_Factories) {
        names.push_back(name);
    }
    return names;
}

} // namespace App
