// Reads what only another Windows program can see of HUEPICK's window, and prints it:
//   client <left> <top> <width> <height>
//   style <style> <exstyle>
//   owner <owner exstyle>
// Exit code 1 when there is no such window.
#include <windows.h>

#include <cstdio>

int main()
{
    HWND form = FindWindowA("HuepickControl", "HUEPICK");
    if (!form)
        return 1;
    RECT client{};
    GetClientRect(form, &client);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left, client.bottom - client.top);
    std::printf("style %lx %lx\n", static_cast<unsigned long>(GetWindowLongA(form, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(form, GWL_EXSTYLE)));
    HWND owner = GetWindow(form, GW_OWNER);
    std::printf("owner %lx\n", owner ? static_cast<unsigned long>(GetWindowLongA(owner, GWL_EXSTYLE)) : 0ul);
    std::printf("visible %d\n", IsWindowVisible(form) ? 1 : 0);
    return 0;
}
