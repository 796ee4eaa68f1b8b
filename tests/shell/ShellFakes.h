#pragma once

#include "shell/app/AppDelegate.h"
#include "shell/view/GLView.h"
#include "shell/app/ShellEngine.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ShellTest {

// Calls in the order they happened, readable from the test thread.
class CallLog {
public:
    void Add(std::string const& call)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Calls.push_back(call);
        }
        m_Changed.notify_all();
    }
    std::vector<std::string> Take()
    {
        std::lock_guard lock(m_Mutex);
        return std::exchange(m_Calls, {});
    }
    std::vector<std::string> Peek() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Calls;
    }
    // The cloud pairs the engine was handed, all calls in order.
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    void AddCloudPairs(Pairs const& pairs)
    {
        std::lock_guard lock(m_Mutex);
        m_CloudPairs.insert(m_CloudPairs.end(), pairs.begin(), pairs.end());
    }
    Pairs TakeCloudPairs()
    {
        std::lock_guard lock(m_Mutex);
        return std::exchange(m_CloudPairs, {});
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Calls;
    Pairs m_CloudPairs;
};

// The engine as a list of the calls the game thread made. A test may make
// any call throw by naming it in `throwOn`.
class RecordingEngine final : public App::ShellEngine {
public:
    RecordingEngine(CallLog& log, std::string throwOn) : m_Log(log), m_ThrowOn(std::move(throwOn)) {}

    void Init(bool highResolution, std::string const& platform, std::string const& bundlePath,
              std::string const& documentsPath, float width, float height) override
    {
        std::ostringstream call;
        call << "Init " << width << "x" << height << (highResolution ? " large " : " small ") << platform << " "
             << bundlePath << " " << documentsPath;
        m_DocumentsPath = documentsPath;
        Record("Init", call.str());
    }
    void Update(ZUtil::TimeStep const& ts) override
    {
        std::ostringstream call;
        call << "Update steps=" << ts.GetStepCount() << " real=" << ts.GetRealDelta()
             << " step=" << ts.GetStepDelta();
        Record("Update", call.str());
    }
    void Render() override { Record("Render", "Render"); }
    void Shutdown() override { Record("Shutdown", "Shutdown"); }
    // Naming "ProgressLost" in throwOn makes the game's last commit a failed one.
    App::ProgressOutcome GetProgressOutcome() const override
    {
        if (m_ThrowOn == "ProgressLost") {
            return {false, "saving to " + m_DocumentsPath + "/persistent-data.db failed: database or disk is full"};
        }
        return {true, ""};
    }
    void NotifyActivated() override { Record("Activated", "Activated"); }
    void NotifyDeactivated() override { Record("Deactivated", "Deactivated"); }
    void ChangeScreenSize(float width, float height) override
    {
        std::ostringstream call;
        call << "ScreenSize " << width << "x" << height;
        Record("ScreenSize", call.str());
    }
    void SetViewportOrigin(int x, int y) override
    {
        Record("Origin", "Origin " + std::to_string(x) + "," + std::to_string(y));
    }
    void OpenLaunchURL(std::string const& url) override { Record("URL", "URL " + url); }
    void PointerPressed(std::uint64_t touch, float x, float y, float) override { Pointer("Pressed", touch, x, y); }
    void PointerMoved(std::uint64_t touch, float x, float y, float) override { Pointer("Moved", touch, x, y); }
    void PointerReleased(std::uint64_t touch, float x, float y, float) override { Pointer("Released", touch, x, y); }
    void PointerCancelled(std::uint64_t touch, float x, float y, float) override { Pointer("Cancelled", touch, x, y); }
    void CancelAllPointers() override { Record("CancelAll", "CancelAll"); }
    void AddAccelerationSample(ZEngine::AccelerationEvent const&) override { Record("Acceleration", "Acceleration"); }
    void KeyDown(std::uint32_t key) override { Record("Key", "KeyDown " + std::to_string(key)); }
    void KeyUp(std::uint32_t key) override { Record("Key", "KeyUp " + std::to_string(key)); }
    void JoystickAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value) override
    {
        std::ostringstream call;
        call << "Axis " << joystick << " " << axis << " " << value;
        Record("Axis", call.str());
    }
    void JoystickButtonDown(std::uint32_t joystick, std::uint32_t button) override
    {
        Record("Button", "ButtonDown " + std::to_string(joystick) + " " + std::to_string(button));
    }
    void JoystickButtonUp(std::uint32_t joystick, std::uint32_t button) override
    {
        Record("Button", "ButtonUp " + std::to_string(joystick) + " " + std::to_string(button));
    }
    void OnMovieComplete() override { Record("MovieComplete", "MovieComplete"); }
    void OnPromptNo() override { Record("PromptNo", "PromptNo"); }
    void OnPromptYes() override { Record("PromptYes", "PromptYes"); }
    void MergeCloudData(std::vector<std::pair<std::string, std::string>> const& pairs) override
    {
        m_Log.AddCloudPairs(pairs);
        Record("Cloud", "Cloud " + std::to_string(pairs.size()));
    }

private:
    void Record(std::string const& name, std::string const& call)
    {
        m_Log.Add(call);
        if (name == m_ThrowOn) {
            throw std::runtime_error("fault injected in " + name);
        }
    }
    void Pointer(char const* kind, std::uint64_t touch, float x, float y)
    {
        std::ostringstream call;
        call << kind << " " << touch << " " << x << "," << y;
        Record("Pointer", call.str());
    }

    CallLog& m_Log;
    std::string m_ThrowOn;
    std::string m_DocumentsPath;
};

// A view with no GL behind it. It logs presents and counts finished holds of
// its lock, which tell the test that a frame pass is over.
class FakeView final : public App::GLView {
public:
    FakeView(CallLog& log, int width, int height) : m_Log(log), m_Width(width), m_Height(height) {}

    void Unlock() override
    {
        GLView::Unlock();
        {
            std::lock_guard lock(m_Mutex);
            ++m_Unlocks;
        }
        m_Changed.notify_all();
    }
    int GetUnlocks()
    {
        std::lock_guard lock(m_Mutex);
        return m_Unlocks;
    }
    // Waits until the lock was let go `count` times in all.
    bool WaitForUnlocks(int count)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Unlocks >= count; });
    }
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    // The next framebuffer's upper left corner in the window.
    void SetPlace(int x, int y)
    {
        m_X = x;
        m_Y = y;
    }

    void SetCurrent() override { m_Log.Add("SetCurrent"); }
    void ReleaseCurrent() override { m_Log.Add("ReleaseCurrent"); }
    bool Present() override
    {
        m_Log.Add("Present");
        return m_Shows;
    }
    // Whether presented frames reach the screen.
    void SetShows(bool shows) { m_Shows = shows; }

protected:
    void CreateFramebuffer(int& width, int& height) override
    {
        width = m_Width;
        height = m_Height;
        SetOrigin(m_X, m_Y);
    }

private:
    CallLog& m_Log;
    int m_Width;
    int m_Height;
    int m_X = 0;
    int m_Y = 0;
    std::atomic<bool> m_Shows{true};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Unlocks = 0;
};

// A shell over the recording engine and the fake view.
class ShellFixture : public testing::Test {
protected:
    // Launches the shell and waits until the engine is made and the first
    // frame is over; the game thread then waits (the shell is paused).
    void Launch(App::FrameHooks hooks = {})
    {
        Create(std::move(hooks));
        m_Shell->Launch();
        ASSERT_TRUE(m_View.WaitForUnlocks(2));
    }

    void Create(App::FrameHooks hooks = {})
    {
        App::ShellStartInfo info{"x86_64", "/games/r\xc3\xbcx bundle", "/home/p/.local/share/rux", false};
        m_Shell = std::make_unique<App::AppDelegate>(
            m_View, [this] { return std::make_unique<RecordingEngine>(m_Log, m_ThrowOn); }, info, std::move(hooks));
    }

    // Launches a shell whose frame clock runs and waits until a hook ends
    // the run; false when it does not end.
    bool PlayUntilTheRunEnds(App::FrameHooks hooks)
    {
        Create(std::move(hooks));
        m_Shell->WindowDidBecomeKey(true);
        m_Shell->SetGLViewTop(true);
        m_Shell->Launch();
        m_Shell->ApplicationDidBecomeActive();
        return m_Shell->WaitForGameThreadEnd(std::chrono::seconds(20));
    }

    // One frame pass of a game thread that waits on a stopped frame clock.
    void StepFrame()
    {
        int const done = m_View.GetUnlocks();
        m_Shell->GetFrameThrottle().Tick();
        ASSERT_TRUE(m_View.WaitForUnlocks(done + 1));
    }

    // Runs fn, which hands the game thread `passes` frames, and waits until
    // the last of them is over.
    template <typename Fn>
    void RunPasses(int passes, Fn fn)
    {
        int const done = m_View.GetUnlocks();
        fn();
        ASSERT_TRUE(m_View.WaitForUnlocks(done + passes));
    }

    CallLog m_Log;
    FakeView m_View{m_Log, 960, 640};
    std::string m_ThrowOn;
    std::unique_ptr<App::AppDelegate> m_Shell;
};

} // namespace ShellTest
