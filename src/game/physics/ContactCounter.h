#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>

namespace App {

// Watches one fixture: counts the solid fixtures touching it and keeps it
// from pushing them or being pushed. The owner of the fixture's body forwards
// its begin, end and pre-solve contact events with the side flag it received.
class ContactCounter {
public:
    // Once only: a second call throws ZUtil::InvalidOperationException.
    void SetFixture(b2Fixture* fixture);
    b2Fixture* GetFixture() const { return m_Fixture; }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_Counts.size()); }
    bool IsTouching(b2Fixture* fixture) const { return m_Counts.contains(fixture); }

    void BeginContact(bool side, b2Contact* contact);
    void EndContact(bool side, b2Contact* contact);
    void PreSolve(bool side, b2Contact* contact);

private:
    bool IsWatched(bool side, b2Contact* contact) const;

    b2Fixture* m_Fixture = nullptr;
    // Other fixture -> the number of its contacts with the watched one.
    std::map<b2Fixture*, int> m_Counts;
};

} // namespace App
