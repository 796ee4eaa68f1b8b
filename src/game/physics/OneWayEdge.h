#pragma once

#include <box2d/box2d.h>

#include <map>
#include <utility>

namespace App {

// Makes one fixture a one-way surface: bodies coming from the front of the
// edge (the side its normal points to) land on it, bodies from behind pass.
// The owner of the fixture's body forwards its begin, end and pre-solve
// contact events with the side flag it received.
//
// The fixture must collide from both sides for these rules to decide: a
// polygon, or an edge made with b2EdgeShape::SetTwoSided. Box2D's own
// one-sided edges and its chain segments ignore a body whose centre is
// behind them, so a body from behind never reaches these rules.
class OneWayEdge {
public:
    // The edge's end points in body coordinates, metres; a and b are stored
    // ordered by x, so an edge set either way round faces up.
    void SetEdge(b2Fixture* fixture, b2Vec2 const& a, b2Vec2 const& b);

    void BeginContact(bool side, b2Contact* contact);
    void EndContact(bool side, b2Contact* contact);
    void PreSolve(bool side, b2Contact* contact);

    b2Vec2 GetStart() const { return m_P1; }
    b2Vec2 GetEnd() const { return m_P2; }
    b2Vec2 GetDirection() const { return m_Direction; }
    b2Vec2 GetNormal() const { return m_Normal; }

private:
    // A touching fixture starts solid and fresh. Fresh until a contact comes
    // from the front; no longer solid, for as long as it keeps touching, once
    // it has pushed behind the edge.
    struct Touch {
        int count = 0;
        bool solid = true;
        bool fresh = true;
    };
    using TouchKey = std::pair<b2Fixture*, int>;
    using TouchMap = std::map<TouchKey, Touch>;

    // The other fixture and the edge's child index, or nothing when the
    // contact's own side is not this edge's fixture.
    bool Identify(bool side, b2Contact* contact, TouchKey& key) const;
    TouchMap::iterator FindTouch(bool side, b2Contact* contact);
    bool HasPointBehind(b2WorldManifold const& manifold, int pointCount) const;

    b2Fixture* m_Fixture = nullptr;
    b2Vec2 m_P1{0.0f, 0.0f};
    b2Vec2 m_P2{0.0f, 0.0f};
    b2Vec2 m_Direction{0.0f, 0.0f};
    b2Vec2 m_Normal{0.0f, 0.0f};
    TouchMap m_Contacts;
};

} // namespace App
