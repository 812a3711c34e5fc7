#include <vcl/Dialogs.h>
#include <vcl/Forms.h>

#include "../core/Backend.h"
#include "../core/Dispatch.h"
#include "Win32Helper.h"
#include "Win32Icons.h"
#include "Win32PointerHold.h"

#include <map>
#include <memory>

namespace vcl::win32 {

namespace {

struct TrayEntry {
    std::function<void(LPARAM)> notify;
    std::function<void()> readd;
    std::function<void()> remove;
};

std::map<UINT_PTR, std::function<void()>>& Timers()
{
    static std::map<UINT_PTR, std::function<void()>> timers;
    return timers;
}

std::map<UINT, TrayEntry>& Trays()
{
    static std::map<UINT, TrayEntry> trays;
    return trays;
}

::HWND helper = nullptr;

LRESULT CALLBACK HelperProc(::HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    switch (message) {
    case WM_TIMER:
        if (const auto it = Timers().find(wParam); it != Timers().end())
            it->second();
        return 0;
    case WM_APP_POST: {
        const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
        (*call)();
        return 0;
    }
    case WM_APP_TRAY:
        if (const auto it = Trays().find(static_cast<UINT>(wParam)); it != Trays().end())
            it->second.notify(lParam);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;  // a tray utility never holds up the end of a session
    case WM_ENDSESSION:
        if (wParam) {
            for (auto& [id, tray] : Trays())
                tray.remove();
            dispatch::EndProgram();
        }
        return 0;
    default:
        if (message == taskbarCreated && taskbarCreated != 0) {
            for (auto& [id, tray] : Trays())
                tray.readd();
            return 0;
        }
        return DefWindowProcA(wnd, message, wParam, lParam);
    }
}

class Win32Toolkit final : public backend::Toolkit {
public:
    Win32Toolkit()
    {
        WNDCLASSA cls{};
        cls.lpfnWndProc = HelperProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "HuepickApplication";
        RegisterClassA(&cls);
        // A hidden top-level window (not message-only), so that it can own the forms and
        // hear of the session's end.
        helper = CreateWindowExA(0, cls.lpszClassName, "HUEPICK", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 cls.hInstance, nullptr);
    }
    ~Win32Toolkit() override
    {
        DestroyWindow(helper);
        helper = nullptr;
    }
};

class Win32EventLoop final : public backend::EventLoop {
public:
    void Run() override
    {
        MSG msg;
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
        quit_ = true;
        PostQuitMessage(0);  // a modal loop ends on it and posts it on to the loop outside
    }
    void SetIcon(const PixelBuffer& icon) override { SetProgramIcon(MakeIcon(icon, false)); }

private:
    bool quit_ = false;
};

class Win32TimerPeer final : public backend::TimerPeer {
public:
    explicit Win32TimerPeer(std::function<void()> tick) : id_(NextId())
    {
        AddTimer(id_, std::move(tick));
    }
    ~Win32TimerPeer() override
    {
        Stop();
        RemoveTimer(id_);
    }
    void Start(unsigned intervalMs) override { SetTimer(HelperWindow(), id_, intervalMs, nullptr); }
    void Stop() override { KillTimer(HelperWindow(), id_); }

private:
    static UINT_PTR NextId()
    {
        static UINT_PTR next = 1;
        return next++;
    }
    UINT_PTR id_;
};

}  // namespace

::HWND HelperWindow() { return helper; }

void AddTimer(UINT_PTR id, std::function<void()> tick) { Timers()[id] = std::move(tick); }
void RemoveTimer(UINT_PTR id) { Timers().erase(id); }
void AddTrayIcon(UINT id, std::function<void(LPARAM)> notify, std::function<void()> readd, std::function<void()> remove)
{
    Trays()[id] = {std::move(notify), std::move(readd), std::move(remove)};
}
void RemoveTrayIcon(UINT id) { Trays().erase(id); }

}  // namespace vcl::win32

namespace vcl::backend {

std::unique_ptr<Toolkit> StartToolkit() { return std::make_unique<win32::Win32Toolkit>(); }

std::unique_ptr<EventLoop> NewEventLoop() { return std::make_unique<win32::Win32EventLoop>(); }

void Post(std::function<void()> call)
{
    auto* heap = new std::function<void()>([call = std::move(call)] { dispatch::Call(call); });
    if (!PostMessageA(win32::HelperWindow(), win32::WM_APP_POST, 0, reinterpret_cast<LPARAM>(heap)))
        delete heap;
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
    std::string body = text;
    for (char& c : body)
        if (c == '\r')
            c = '\n';
    return MessageBoxA(nullptr, body.c_str(), title.c_str(), MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon) == IDOK
               ? mrOk
               : mrCancel;
}

int DoubleClickIntervalMs() { return static_cast<int>(GetDoubleClickTime()); }

}  // namespace vcl::backend
