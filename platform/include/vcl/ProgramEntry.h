// The program's entry, called by the platform once it has created Application and Screen.
// Kept apart from WinApi.h: the Windows backend sees the system's own WinMain.
#pragma once

#include <vcl/WinApi.h>

int WINAPI WinMain(vcl::HINSTANCE Instance, vcl::HINSTANCE PrevInstance, vcl::LPSTR CmdLine, int CmdShow);
