#include "game/physics/OneWayEdge.h"

namespace App {

namespace {

// A point this far behind the edge line, or further, is passing through
// rather than resting on the edge.
constexpr float BehindDistance = 0.1f;
// A contact normal needs this much of the edge normal to count as coming from the front.
constexpr float FrontTolerance = 0.01f;

b2Vec2 WorldNormal(bool side, b2Contact* contact, b2WorldManifold& manifold)
{
    b2Fixture const* a = contact->GetFixtureA();
    b2Fixture const* b = contact->GetFixtureB();
    manifold.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                        b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    // Turned to point from the edge's fixture towards the other one.
    return side ? manifold.normal : -manifold.normal;
}

} // namespace

void OneWayEdge::SetEdge(b2Fixture* fixture, b2Vec2 const& a, b2Vec2 const& b)
{
    m_Fixture = fixture;
    m_P1 = a.x <= b.x ? a : b;
    m_P2 = a.x <= b.x ? b : a;
    m_Direction = m_P2 - m_P1;
    m_Direction.Normalize();
    m_Normal = b2Vec2(-m_Direction.y, m_Direction.x);
}

bool OneWayEdge::Identify(bool side, b2Contact* contact, TouchKey& key) const
{
    b2Fixture* const own = side ? contact->GetFixtureA() : contact->GetFixtureB();
    if (own != m_Fixture) {
        return false;
    }
    b2Fixture* const other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    key = TouchKey(other, side ? contact->GetChildIndexA() : contact->GetChildIndexB());
    return true;
}

void OneWayEdge::BeginContact(bool side, b2Contact* contact)
{
    TouchKey key;
    if (Identify(side, contact, key)) {
        ++m_Contacts[key].count;
    }
}

void OneWayEdge::EndContact(bool side, b2Contact* contact)
{
    auto const found = FindTouch(side, contact);
    if (found == m_Contacts.end()) {
        return;
    }
    if (found->second.count <= 1) {
        m_Contacts.erase(found);
    } else {
        --found->second.count;
    }
}

OneWayEdge::TouchMap::iterator OneWayEdge::FindTouch(bool side, b2Contact* contact)
{
    TouchKey key;
    return Identify(side, contact, key) ? m_Contacts.find(key) : m_Contacts.end();
}

void OneWayEdge::PreSolve(bool side, b2Contact* contact)
{
    auto const found = FindTouch(side, contact);
    if (found == m_Contacts.end()) {
        return;
    }
    Touch& touch = found->second;
    if (touch.solid) {
        b2WorldManifold manifold;
        b2Vec2 const normal = WorldNormal(side, contact, manifold);
        if (HasPointBehind(manifold, contact->GetManifold()->pointCount)) {
            touch.solid = false;
        } else if (touch.fresh) {
            b2Vec2 const edgeNormal = b2Mul(m_Fixture->GetBody()->GetTransform().q, m_Normal);
            if (b2Dot(normal, edgeNormal) < FrontTolerance) {
                contact->SetEnabled(false);
            } else {
                touch.fresh = false;
            }
        }
    }
    if (!touch.solid) {
        contact->SetEnabled(false);
    }
}

// The edge moves and turns with its body, so a tilted platform is one-way
// along its tilted top.
bool OneWayEdge::HasPointBehind(b2WorldManifold const& manifold, int pointCount) const
{
    b2Transform const& transform = m_Fixture->GetBody()->GetTransform();
    b2Vec2 const a = b2Mul(transform, m_P1);
    b2Vec2 const b = b2Mul(transform, m_P2);
    b2Vec2 const direction = b2Mul(transform.q, m_Direction);
    for (int i = 0; i < pointCount; ++i) {
        b2Vec2 const p = manifold.points[i];
        float const offLine = b2Cross(p - a, direction);
        if (b2Cross(a - p, b - p) < 0.0f && offLine * offLine >= BehindDistance * BehindDistance) {
            return true;
        }
    }
    return false;
}

} // namespace App
