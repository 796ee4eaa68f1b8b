/*
 * Maps the solid fixtures touching the watched one to their numbers of open contacts, so the map's
 * size counts fixtures rather than contacts.
 */
#include "game/physics/ContactCounter.h"

#include "util/Exceptions.h"

namespace App {

namespace {
b2Fixture* OtherFixture(bool side, b2Contact* contact)
{
    return side ? contact->GetFixtureB() : contact->GetFixtureA();
}
} // namespace

void ContactCounter::SetFixture(b2Fixture* fixture)
{
    if (m_Fixture != nullptr) {
        throw ZUtil::InvalidOperationException();
    }
    m_Fixture = fixture;
}

bool ContactCounter::IsWatched(bool side, b2Contact* contact) const
{
    return (side ? contact->GetFixtureA() : contact->GetFixtureB()) == m_Fixture;
}

void ContactCounter::BeginContact(bool side, b2Contact* contact)
{
    b2Fixture* const other = OtherFixture(side, contact);
    if (!IsWatched(side, contact) || other->IsSensor()) {
        return;
    }
    // A new entry starts at zero. A fixture with two touching child shapes reaches 2, so the first
    // EndContact leaves 1 and it still counts as touching.
    ++m_Counts[other];
}

void ContactCounter::EndContact(bool side, b2Contact* contact)
{
    if (!IsWatched(side, contact)) {
        return;
    }
    auto const found = m_Counts.find(OtherFixture(side, contact));
    if (found == m_Counts.end()) {
        return;
    }
    if (found->second <= 1) {
        m_Counts.erase(found);
    } else {
        --found->second;
    }
}

void ContactCounter::PreSolve(bool side, b2Contact* contact)
{
    if (IsWatched(side, contact)) {
        // Box2D enables the contact again at its next update, so this has to be repeated at every
        // pre-solve.
        contact->SetEnabled(false);
    }
}

} // namespace App
