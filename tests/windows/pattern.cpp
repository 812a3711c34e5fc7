// A window of known pixels for the Windows checks: pattern.exe LEFT TOP WIDTH HEIGHT MODE,
// where MODE "gradient" gives pixel (x, y) the colour RGB(3x, 3y, 64) and "green" is plain
// green. It stays on top until closed.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

bool gradient = true;

LRESULT CALLBACK PatternProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                SetPixelV(dc, x, y, gradient ? RGB(3 * x, 3 * y, 64) : RGB(0, 255, 0));
        EndPaint(wnd, &ps);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    gradient = std::strcmp(argv[5], "gradient") == 0;
    WNDCLASSA cls{};
    cls.lpfnWndProc = PatternProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "HuepickTestPattern";
    RegisterClassA(&cls);
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls.lpszClassName, "pattern", WS_POPUP | WS_VISIBLE,
                               std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), nullptr,
                               nullptr, cls.hInstance, nullptr);
    if (!wnd)
        return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
