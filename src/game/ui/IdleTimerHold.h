#pragma once

namespace App {

// Keeps the screen awake while a scene plays without input. Acquire turns the
// shell's idle timer off, Release turns it on again; the destructor releases,
// so the screen may sleep again however the scene's level is left.
class IdleTimerHold {
public:
    IdleTimerHold() = default;
    ~IdleTimerHold();
    IdleTimerHold(IdleTimerHold const&) = delete;
    IdleTimerHold& operator=(IdleTimerHold const&) = delete;

    void Acquire();
    void Release();
    bool IsHeld() const { return m_Held; }

    // How many holds keep the screen awake now, across the process.
    static int HeldCount();

private:
    bool m_Held = false;
};

} // namespace App
