/*
 * Builds a motorised hinge between a body and a fixed point of the world.
 */
#include "game/behaviours/platforms/PivotJoint.h"

namespace App {

b2RevoluteJoint* CreatePivotMotor(b2World& world, b2Body& body, float motorSpeed, float maxTorque)
{
    b2BodyDef anchorDef;
    anchorDef.type = b2_staticBody;
    b2Body* anchor = world.CreateBody(&anchorDef);

    b2RevoluteJointDef def;
    // The driven body is body A, and Box2D measures joint speed as B relative to A, hence the
    // reversed sign.
    def.Initialize(&body, anchor, body.GetWorldCenter());
    def.collideConnected = false;
    def.enableLimit = false;
    def.enableMotor = true;
    def.motorSpeed = motorSpeed;
    def.maxMotorTorque = maxTorque;
    return static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
}

} // namespace App
