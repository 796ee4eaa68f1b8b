#pragma once

#include "util/Colour.h"
#include "util/FourCC.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace App {

// A level's in-memory snapshot: values under (scope, key), where scopes nest
// and every object, behaviour and physics body saves into a scope of its own.
// Restore reads the same keys with the same types; a key that is missing or
// holds another type throws std::bad_variant_access.
class SaveState {
public:
    // A child scope's identifier as stored under its key in the parent scope.
    struct ChildScope {
        std::uint32_t id;
    };

    // Key kinds never match one another, even with equal numbers: a plain
    // 32-bit code, a 64-bit identifier, a four-character code and a name.
    using Key = std::variant<std::uint32_t, std::uint64_t, ZUtil::FourCC, std::string>;

    // std::monostate is the empty value of an entry that was read before it was set.
    using Value = std::variant<std::monostate, int, unsigned int, std::uint64_t, float, bool, b2Vec2, b2Rot,
                               std::string, ZUtil::Colour<unsigned char>, ChildScope>;

    static constexpr std::uint32_t RootScope = 0;

    SaveState();

    // Stores the value, replacing whatever the entry held.
    void Set(std::uint32_t scope, Key const& key, Value const& value);
    // Copies the stored value out; a missing entry is created empty first.
    void Get(std::uint32_t scope, Key const& key, Value& out);
    // True when the entry holds a value; asking creates nothing.
    bool Contains(std::uint32_t scope, Key const& key) const;
    // The child scope under (parent, key), created on first use.
    std::uint32_t GetChildScope(std::uint32_t parent, Key const& key);

private:
    struct EntryKey {
        std::uint32_t scope;
        Key key;
        bool operator==(EntryKey const&) const = default;
    };
    struct EntryKeyHash {
        std::size_t operator()(EntryKey const& entry) const;
    };

    std::unordered_map<EntryKey, Value, EntryKeyHash> m_Entries;
    std::uint32_t m_ScopeCounter = 0;
};

// One scope of a SaveState: what save and restore operations are handed. It
// does not own the store.
class SaveStateScope {
public:
    SaveStateScope(SaveState* state, std::uint32_t scope) : m_State(state), m_Scope(scope) {}

    std::uint32_t GetId() const { return m_Scope; }

    // Four-character keys carry every value type.
    template <typename T>
    void Set(ZUtil::FourCC key, T const& value) { Store<ZUtil::FourCC>(key, value); }
    template <typename T>
    T Get(ZUtil::FourCC key) const { return Load<ZUtil::FourCC, T>(key); }

    // Plain 32-bit keys (list indices, codes written in place) carry bool,
    // int, u64, float and b2Vec2.
    template <typename T>
    void Set(std::uint32_t key, T const& value) { Store<std::uint32_t>(key, value); }
    template <typename T>
    T Get(std::uint32_t key) const { return Load<std::uint32_t, T>(key); }

    // Named keys, such as "activeCameraId", carry u64 values.
    template <typename T>
    void Set(std::string const& key, T const& value) { Store<std::string>(key, value); }
    template <typename T>
    T Get(std::string const& key) const { return Load<std::string, T>(key); }

    // True when a value was stored under the key, so a restore can keep
    // its current state for what an older snapshot never saved.
    bool Has(ZUtil::FourCC key) const { return m_State->Contains(m_Scope, SaveState::Key(key)); }
    bool Has(std::uint32_t key) const { return m_State->Contains(m_Scope, SaveState::Key(key)); }
    bool Has(std::string const& key) const { return m_State->Contains(m_Scope, SaveState::Key(key)); }
    // True when a child scope was made under the identifier.
    bool Has(std::uint64_t id) const { return m_State->Contains(m_Scope, SaveState::Key(id)); }

    SaveStateScope GetChild(std::uint64_t id) const { return Child(id); }
    // Plain-code children, such as one per cell of a grid keyed by its index.
    SaveStateScope GetChild(std::uint32_t code) const { return Child(code); }
    SaveStateScope GetChild(std::string const& name) const { return Child(name); }
    SaveStateScope GetChild(ZUtil::FourCC key) const { return Child(key); }

private:
    template <typename T, typename... Allowed>
    static constexpr bool IsOneOf = (std::is_same_v<T, Allowed> || ...);

    template <typename KeyKind, typename T>
    static constexpr bool Carries()
    {
        if constexpr (std::is_same_v<KeyKind, ZUtil::FourCC>) {
            return IsOneOf<T, bool, int, unsigned int, std::uint64_t, float, b2Vec2, b2Rot, std::string,
                           ZUtil::Colour<unsigned char>>;
        } else if constexpr (std::is_same_v<KeyKind, std::uint32_t>) {
            return IsOneOf<T, bool, int, std::uint64_t, float, b2Vec2>;
        } else {
            return IsOneOf<T, std::uint64_t>;
        }
    }

    template <typename KeyKind, typename T>
    void Store(KeyKind const& key, T const& value) const
    {
        static_assert(Carries<KeyKind, T>(), "this key kind does not carry this value type");
        m_State->Set(m_Scope, SaveState::Key(key), SaveState::Value(std::in_place_type<T>, value));
    }

    template <typename KeyKind, typename T>
    T Load(KeyKind const& key) const
    {
        static_assert(Carries<KeyKind, T>(), "this key kind does not carry this value type");
        SaveState::Value value;
        m_State->Get(m_Scope, SaveState::Key(key), value);
        return std::get<T>(value);
    }

    SaveStateScope Child(SaveState::Key const& key) const
    {
        return SaveStateScope(m_State, m_State->GetChildScope(m_Scope, key));
    }

    SaveState* m_State;
    std::uint32_t m_Scope;
};

} // namespace App
