// Message texts and the lines their box shows, the same on every backend.
#pragma once

struct MessageTextCase {
    const char* text;
    const char* shown;
};

inline constexpr MessageTextCase kMessageTextCases[] = {
    {"one line", "one line"},
    {"first\rsecond", "first\nsecond"},
    {"first\r\nsecond", "first\nsecond"},
    {"first\nsecond", "first\nsecond"},
    {"title\r\rbody", "title\n\nbody"},
    {"ends with a break\r", "ends with a break\n"},
};
