// Reads back what Windows shows of a program under Properties -> Details, through the same
// calls Explorer uses, and the manifest the loader reads. For the file given it prints:
//   FixedFileVersion <a.b.c.d>
//   FixedProductVersion <a.b.c.d>
//   <string name> <value>          (one line for each string of the first translation)
//   Manifest
//   <the manifest's text>
// Exit code 1 when the file has no version resource.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ModuleFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

void PrintVersion(const char* name, DWORD high, DWORD low)
{
    std::printf("%s %lu.%lu.%lu.%lu\n", name, static_cast<unsigned long>(HIWORD(high)),
                static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
                static_cast<unsigned long>(LOWORD(low)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &unused);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, info.data()))
        return 1;

    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(info.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        PrintVersion("FixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        PrintVersion("FixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const auto* translation = static_cast<const WORD*>(value);
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                                 "OriginalFilename", "ProductName", "ProductVersion"})
            if (VerQueryValueA(info.data(), (prefix + std::string(name)).c_str(), &value, &length) && length > 0)
                std::printf("%s %s\n", name, static_cast<const char*>(value));
    }

    const Module module(LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const HRSRC manifest = module ? FindResourceA(module.get(), CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST) : nullptr;
    const HGLOBAL loaded = manifest ? LoadResource(module.get(), manifest) : nullptr;
    if (const void* text = loaded ? LockResource(loaded) : nullptr) {
        std::printf("Manifest\n");
        std::fwrite(text, 1, SizeofResource(module.get(), manifest), stdout);
    }
    return 0;
}
