/*
 * Keeps the entries of all scopes in one hash table keyed by scope and key together; a child scope
 * is just a number stored as a value under its parent's key.
 */
#include "util/SaveState.h"

namespace App {

namespace {
constexpr std::size_t InitialBuckets = 16;
}

std::size_t SaveState::EntryKeyHash::operator()(EntryKey const& entry) const
{
    std::size_t seed = std::hash<std::uint32_t>()(entry.scope);
    std::size_t const key = std::hash<Key>()(entry.key);
    seed ^= key + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    return seed;
}

SaveState::SaveState() : m_Entries(InitialBuckets) { m_Entries.max_load_factor(1.0f); }

void SaveState::Set(std::uint32_t scope, Key const& key, Value const& value)
{
    m_Entries.insert_or_assign(EntryKey{scope, key}, value);
}

void SaveState::Get(std::uint32_t scope, Key const& key, Value& out) { out = m_Entries[EntryKey{scope, key}]; }

bool SaveState::Contains(std::uint32_t scope, Key const& key) const
{
    auto const found = m_Entries.find(EntryKey{scope, key});
    // An entry that Get created empty still counts as absent.
    return found != m_Entries.end() && !std::holds_alternative<std::monostate>(found->second);
}

std::uint32_t SaveState::GetChildScope(std::uint32_t parent, Key const& key)
{
    auto const found = m_Entries.find(EntryKey{parent, key});
    if (found != m_Entries.end()) {
        // Throws std::bad_variant_access when the entry holds anything else, even the empty value
        // Get leaves.
        return std::get<ChildScope>(found->second).id;
    }
    // Counting up first makes the first child 1, which leaves 0 to RootScope.
    ChildScope const child{++m_ScopeCounter};
    m_Entries.emplace(EntryKey{parent, key}, child);
    return child.id;
}

} // namespace App
