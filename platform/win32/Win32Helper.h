// The hidden application window's jobs, and what the backend keeps while its toolkit is up.
#pragma once

#include "../core/FontTable.h"

#include <vcl/ScreenSource.h>

#include "Win32.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace vcl::win32 {

// What the hidden window calls for a tray icon's messages.
struct TrayEntry {
    std::function<void(LPARAM)> notify;
    std::function<void()> readd;
    std::function<void()> remove;
};

// Owned by the toolkit object, and gone with it.
struct ToolkitState {
    ToolkitState() = default;
    ToolkitState(const ToolkitState&) = delete;
    ToolkitState& operator=(const ToolkitState&) = delete;

    // The hidden application window, made and destroyed by the toolkit.
    ::HWND helper = nullptr;
    std::map<UINT_PTR, std::function<void()>> timers;
    UINT_PTR nextTimer = 1;
    std::map<UINT, TrayEntry> trays;
    UINT nextTray = 1;
    // Posted calls, run in order, one for each wake-up message; at most one is waiting.
    std::deque<std::function<void()>> posted;
    bool wakeUpPending = false;
    // The cursor over the program's windows; nullptr for the arrow.
    ::HCURSOR cursor = nullptr;
    OwnedIcon programIcon;
    std::unique_ptr<ScreenSource> screen;  // made when first asked for
    // The window a left press holds the mouse for, and the timer that watches its button once
    // the capture is gone (registered when first needed, 0 before).
    ::HWND held = nullptr;
    UINT_PTR holdTimer = 0;
    bool watching = false;
    FontTable<std::unique_ptr<GdiObject<HFONT>>> fonts;
};

// The state of the toolkit that is up; there is one while a PlatformSession lives.
ToolkitState& State();

// A timer's tick by the id it returns, until removed.
UINT_PTR AddTimer(std::function<void()> tick);
void RemoveTimer(UINT_PTR id);
// A tray icon's handlers by the id it returns, until removed.
UINT AddTrayIcon(TrayEntry entry);
void RemoveTrayIcon(UINT id);

}  // namespace vcl::win32
