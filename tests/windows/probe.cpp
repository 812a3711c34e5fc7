// Reads what only another Windows program can see of HUEPICK's window, or sends it what the
// system would. Without arguments it prints:
//   client <left> <top> <width> <height>
//   style <style> <exstyle>
//   owner <owner exstyle>
//   visible <0|1>
//   iconic <0|1>
// With "close" it sends the window WM_CLOSE; with "close-box" it closes the open message box;
// with "minimise" it minimises the window, as a window manager would;
// with "end-session" it asks the application window whether the session may end, and ends it;
// with "capture" a window of its own takes the mouse capture from HUEPICK's thread, as another
// window of that thread would, and prints "captured 1".
// Exit code 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    HWND form = FindWindowA("HuepickControl", "HUEPICK");
    if (!form)
        return 1;
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "close") == 0)
        return PostMessageA(form, WM_CLOSE, 0, 0) ? 0 : 1;
    if (std::strcmp(command, "close-box") == 0) {
        HWND box = FindWindowA("#32770", "Information");
        return box && PostMessageA(box, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (std::strcmp(command, "minimise") == 0)
        return ShowWindowAsync(form, SW_MINIMIZE) ? 0 : 1;
    if (std::strcmp(command, "capture") == 0) {
        HWND own = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        const DWORD theirs = GetWindowThreadProcessId(form, nullptr);
        AttachThreadInput(GetCurrentThreadId(), theirs, TRUE);
        SetCapture(own);
        std::printf("captured %d\n", GetCapture() == own ? 1 : 0);
        ReleaseCapture();
        AttachThreadInput(GetCurrentThreadId(), theirs, FALSE);
        DestroyWindow(own);
        return 0;
    }
    HWND owner = GetWindow(form, GW_OWNER);
    if (std::strcmp(command, "end-session") == 0) {
        const LRESULT mayEnd = SendMessageA(owner, WM_QUERYENDSESSION, 0, 0);
        std::printf("may-end %d\n", mayEnd ? 1 : 0);
        SendMessageA(owner, WM_ENDSESSION, TRUE, 0);
        return 0;
    }
    RECT client{};
    GetClientRect(form, &client);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left, client.bottom - client.top);
    std::printf("style %lx %lx\n", static_cast<unsigned long>(GetWindowLongA(form, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(form, GWL_EXSTYLE)));
    std::printf("owner %lx\n", owner ? static_cast<unsigned long>(GetWindowLongA(owner, GWL_EXSTYLE)) : 0ul);
    std::printf("visible %d\n", IsWindowVisible(form) ? 1 : 0);
    std::printf("iconic %d\n", IsIconic(form) ? 1 : 0);
    return 0;
}
