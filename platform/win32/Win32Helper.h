// The hidden application window's jobs, shared by the backend's parts.
#pragma once

#include "Win32.h"

#include <functional>

namespace vcl::win32 {

// Handlers the hidden window calls: a timer by its id, a tray icon by its id.
void AddTimer(UINT_PTR id, std::function<void()> tick);
void RemoveTimer(UINT_PTR id);
void AddTrayIcon(UINT id, std::function<void(LPARAM)> notify, std::function<void()> readd, std::function<void()> remove);
void RemoveTrayIcon(UINT id);

}  // namespace vcl::win32
