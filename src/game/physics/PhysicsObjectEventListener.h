#pragma once

class b2Contact;

namespace ZUtil {
class TimeStep;
}

namespace App {

class PhysicsObject;

// Hears the step and contact events of one physics object's body. The side
// flag is the source's: true when the source's body owns fixture A.
// Registration goes through PhysicsObject::AddListener; RemoveListener lets it
// go free to join another source; a listener that dies first takes itself off
// its source's list.
class PhysicsObjectEventListener {
public:
    PhysicsObjectEventListener() = default;
    PhysicsObjectEventListener(PhysicsObjectEventListener const&) = delete;
    PhysicsObjectEventListener& operator=(PhysicsObjectEventListener const&) = delete;
    virtual ~PhysicsObjectEventListener();

    virtual void OnPreStep(ZUtil::TimeStep const& step);
    virtual void OnPostStep(ZUtil::TimeStep const& step);
    virtual void OnBeginContact(bool side, b2Contact* contact);
    virtual void OnEndContact(bool side, b2Contact* contact);
    virtual void OnPreSolve(bool side, b2Contact* contact);
    virtual void OnPostSolve(bool side, b2Contact* contact);

    // Throws ZUtil::InvalidOperationException when a source is already set.
    void SetSource(PhysicsObject* source);
    void ClearSource();
    PhysicsObject* GetSource() const { return m_Source; }

private:
    PhysicsObject* m_Source = nullptr;
};

} // namespace App
