/*
 * Runs the message loop and turns the messages of one hidden window into timer ticks, posted calls
 * and tray events. Win32Toolkit makes that window and holds the ToolkitState that State() hands
 * out, so it must be up before a timer, post or tray icon is used. Timers and tray icons are
 * registered under an id that comes back in a message's wParam, and HelperProc finds the handler
 * by it. Posted calls wait in a queue, and each WM_APP_POST runs one.
 */
#include <vcl/Dialogs.h>
#include <vcl/Forms.h>

#include "../core/Backend.h"
#include "../core/Dispatch.h"
#include "../core/ProgramName.h"
#include "Win32Helper.h"
#include "Win32Icons.h"
#include "Win32PointerHold.h"

#include <memory>
#include <stdexcept>

namespace vcl::win32 {

namespace {

// Points into the living Win32Toolkit, and is null before and after it.
ToolkitState* state = nullptr;

void RunNextPosted();

LRESULT CALLBACK HelperProc(::HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    switch (message) {
    // A WM_TIMER may still be queued when its timer is removed; the lookup then finds nothing and
    // the message is dropped.
    case WM_TIMER:
        // A copy: the tick may destroy its own timer.
        if (const auto it = State().timers.find(wParam); it != State().timers.end())
            std::function<void()>(it->second)();
        return 0;
    case WM_APP_POST:
        RunNextPosted();
        return 0;
    case WM_APP_TRAY:
        if (const auto it = State().trays.find(static_cast<UINT>(wParam)); it != State().trays.end())
            std::function<void(LPARAM)>(it->second.notify)(lParam);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;  // a tray utility never holds up the end of a session
    case WM_ENDSESSION:
        // wParam is zero when the session is not ending after all. The tray's remove takes the
        // icon off the taskbar but leaves the map entry, so the loop's iterator stays valid.
        if (wParam) {
            for (auto& [id, tray] : State().trays)
                tray.remove();
            dispatch::EndProgram();
        }
        return 0;
    default:
        // The taskbar announces itself when it is created anew, as after Explorer restarts, and
        // the icons have to be added again. The number is known only at run time, so it cannot be
        // a case label; 0 means the registration failed.
        if (message == taskbarCreated && taskbarCreated != 0) {
            for (auto& [id, tray] : State().trays)
                tray.readd();
            return 0;
        }
        return DefWindowProcA(wnd, message, wParam, lParam);
    }
}

void WakeUpForPosted()
{
    // The flag is set only if the message was really posted, so after a failure the next Post
    // tries again.
    if (!State().wakeUpPending)
        State().wakeUpPending = PostMessageA(State().helper, WM_APP_POST, 0, 0) != FALSE;
}

void RunNextPosted()
{
    // Cleared before the call runs, so that a Post made by it can ask for a new message. With A
    // and B queued, the first message takes A out, posts the second for B and then runs A; a call
    // C posted by A lines up behind B and needs no message yet.
    State().wakeUpPending = false;
    auto& posted = State().posted;
    if (posted.empty())
        return;
    // Moved out before the pop: the call may add to the queue or enter a modal loop that runs
    // further posted calls.
    const std::function<void()> call = std::move(posted.front());
    posted.pop_front();
    // The rest wait for the next message: a call that opens a modal loop does not hold them up.
    if (!posted.empty())
        WakeUpForPosted();
    dispatch::Call(call);
}

class Win32Toolkit final : public backend::Toolkit {
public:
    Win32Toolkit()
    {
        // Set before the window exists, so State() already answers while the window is being made.
        state = &state_;
        WNDCLASSA cls{};
        cls.lpfnWndProc = HelperProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "HuepickApplication";
        // The class is not unregistered, so for a second toolkit in the same process this call
        // fails and the class already there is used.
        RegisterClassA(&cls);
        // A hidden top-level window (not message-only), so that it can own the forms and
        // hear of the session's end.
        state_.helper = CreateWindowExA(0, cls.lpszClassName, kProgramName.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, cls.hInstance, nullptr);
    }
    ~Win32Toolkit() override
    {
        // Destroying the window also destroys the windows it owns, and their procedures run during
        // the call; the state must still be reachable then.
        DestroyWindow(state_.helper);
        state = nullptr;
    }

private:
    ToolkitState state_;
};

class Win32EventLoop final : public backend::EventLoop {
public:
    void Run() override
    {
        MSG msg;
        // GetMessageA gives 0 for WM_QUIT and -1 for an error, and both end the loop.
        while (!quit_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            // While held, only the release matters: motion is dropped before any window sees it.
            if (msg.message == WM_MOUSEMOVE && hold::Holder())
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    void Quit() override
    {
        // The flag is not reset, so a later Run on this object returns at once.
        quit_ = true;
        PostQuitMessage(0);  // a modal loop ends on it and posts it on to the loop outside
    }
    void SetIcon(const PixelBuffer& icon) override { State().programIcon.reset(MakeIcon(icon, false)); }

private:
    bool quit_ = false;
};

class Win32TimerPeer final : public backend::TimerPeer {
public:
    explicit Win32TimerPeer(std::function<void()> tick) : id_(AddTimer(std::move(tick))) {}
    ~Win32TimerPeer() override
    {
        Stop();
        RemoveTimer(id_);
    }
    // Starting a running timer replaces it under the same id, so the interval counts from now.
    void Start(unsigned intervalMs) override { SetTimer(HelperWindow(), id_, intervalMs, nullptr); }
    void Stop() override { KillTimer(HelperWindow(), id_); }

private:
    UINT_PTR id_;
};

}  // namespace

::HWND HelperWindow() { return state ? state->helper : nullptr; }

ToolkitState& State()
{
    if (!state)
        throw std::logic_error("The platform is not up");
    return *state;
}

// This only registers the handler; ticks come once SetTimer is called on the hidden window with
// the id. Ids start at 1 and are not handed out again, and the pointer hold relies on 0 meaning no
// timer.
UINT_PTR AddTimer(std::function<void()> tick)
{
    const UINT_PTR id = State().nextTimer++;
    State().timers[id] = std::move(tick);
    return id;
}

// This does not stop the system's timer: call KillTimer first, as Win32TimerPeer does.
void RemoveTimer(UINT_PTR id) { State().timers.erase(id); }

UINT AddTrayIcon(TrayEntry entry)
{
    const UINT id = State().nextTray++;
    State().trays[id] = std::move(entry);
    return id;
}

void RemoveTrayIcon(UINT id) { State().trays.erase(id); }

}  // namespace vcl::win32

namespace vcl::backend {

// Windows has one display: the desktop.
std::unique_ptr<Toolkit> StartToolkit(Displays) { return std::make_unique<win32::Win32Toolkit>(); }

std::unique_ptr<EventLoop> NewEventLoop() { return std::make_unique<win32::Win32EventLoop>(); }

// The call does not run in here, even when made from the loop's own thread; it waits for a later
// message.
void Post(std::function<void()> call)
{
    win32::State().posted.push_back(std::move(call));
    win32::WakeUpForPosted();
}

std::unique_ptr<TimerPeer> NewTimerPeer(std::function<void()> tick)
{
    return std::make_unique<win32::Win32TimerPeer>(std::move(tick));
}

TColor SystemColor(unsigned index) { return GetSysColor(static_cast<int>(index)); }

int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType type)
{
    const UINT icon = type == mtError         ? MB_ICONERROR
                      : type == mtWarning     ? MB_ICONWARNING
                      : type == mtInformation ? MB_ICONINFORMATION
                                              : MB_ICONQUESTION;
    // With no owner given, MB_TASKMODAL disables the thread's other top-level windows. The box
    // runs its own message loop, so timers and posted calls go on behind it. Its one button makes
    // closing it count as OK; mrCancel means it could not be shown.
    return MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon) == IDOK
               ? mrOk
               : mrCancel;
}

int DoubleClickIntervalMs() { return static_cast<int>(GetDoubleClickTime()); }

}  // namespace vcl::backend
