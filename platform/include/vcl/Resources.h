// The program's embedded resources, as the resource compiler lays them out on this platform.
#pragma once

#include <vcl/WinApi.h>

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

namespace vcl {

struct ResourceEntry {
    const char* Type;  // "ICON", "CURSOR" or "BITMAP"
    const char* Name;
    const unsigned char* Data;  // the file as stored: .ico, .cur or .bmp
    std::size_t Size;
};

// A module is its table of resources.
struct HINSTANCE__ {
    const ResourceEntry* Entries;
    std::size_t Count;
};

class EResNotFound : public std::runtime_error {
public:
    explicit EResNotFound(const std::string& name) : std::runtime_error("Resource " + name + " not found") {}
};

// The bytes of a resource; empty when the module has none of that type and name.
std::span<const unsigned char> FindResource(HINSTANCE Instance, const std::string& Name, const std::string& Type);

}  // namespace vcl
