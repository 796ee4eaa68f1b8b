#pragma once

#include <box2d/box2d.h>

namespace App {

// Pins the body at its centre of mass to a static anchor body of its own,
// made directly in the world (no physics object, no fixture, not saved), with
// a revolute joint whose motor drives the body at minus the motor speed
// (radians per second) with at most maxTorque. The world owns both; the joint
// goes with the body.
b2RevoluteJoint* CreatePivotMotor(b2World& world, b2Body& body, float motorSpeed, float maxTorque);

} // namespace App
