#pragma once

namespace ZEngine {

struct ScreenRect;

// A receiver of the application's state changes. It registers itself with the
// engine singleton on construction and unregisters on destruction, so an
// object only has to derive from it to be told.
class ApplicationStateChangeListener {
public:
    // Throws ZUtil::InvalidOperationException when no engine is published.
    ApplicationStateChangeListener();
    virtual ~ApplicationStateChangeListener();

    ApplicationStateChangeListener(ApplicationStateChangeListener const&) = delete;
    ApplicationStateChangeListener& operator=(ApplicationStateChangeListener const&) = delete;

    virtual void OnEngineInitialised() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void OnShutdown() {}
    // Sent when the screen rectangle changes size (Engine::ChangeScreenSize).
    virtual void OnViewportChanged(ScreenRect& rect, float scale)
    {
        (void)rect;
        (void)scale;
    }
};

} // namespace ZEngine
