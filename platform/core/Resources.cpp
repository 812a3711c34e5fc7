#include "Handles.h"

#include <vcl/Graphics.h>
#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

#include <map>
#include <utility>

namespace vcl {

std::span<const unsigned char> FindResource(HINSTANCE Instance, const std::string& Name, const std::string& Type)
{
    if (!Instance)
        return {};
    for (std::size_t i = 0; i < Instance->Count; ++i) {
        const ResourceEntry& e = Instance->Entries[i];
        if (Name == e.Name && Type == e.Type)
            return {e.Data, e.Size};
    }
    return {};
}

HCURSOR LoadCursorA(HINSTANCE Instance, LPCSTR Name)
{
    // A cursor resource is shared: loaded once, the same handle each time, kept until exit.
    static std::map<std::pair<HINSTANCE, std::string>, HCURSOR__> loaded;
    const std::string name = Name ? Name : "";
    if (const auto found = loaded.find({Instance, name}); found != loaded.end())
        return &found->second;
    const auto file = FindResource(Instance, name, "CURSOR");
    if (file.empty())
        return nullptr;
    try {
        const PaletteImage image = DecodeIconOrCursor(file);
        return &loaded.emplace(std::pair{Instance, name}, HCURSOR__{image.ToPixels(), image.HotSpot}).first->second;
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
}

namespace {

std::span<const unsigned char> RequireResource(HINSTANCE Instance, const std::string& Name, const char* Type)
{
    const auto file = FindResource(Instance, Name, Type);
    if (file.empty())
        throw EResNotFound(Name);
    return file;
}

}  // namespace

void TPicture::Assign(PixelBuffer pixels)
{
    pixels_ = std::move(pixels);
    if (OnChange)
        OnChange(this);
}

void TPicture::LoadFromResourceName(HINSTANCE Instance, const std::string& Name)
{
    Assign(DecodeBmp(RequireResource(Instance, Name, "BITMAP")).ToPixels());
}

void TIcon::LoadFromResourceName(HINSTANCE Instance, const std::string& Name)
{
    Assign(DecodeIconOrCursor(RequireResource(Instance, Name, "ICON")).ToPixels());
}

}  // namespace vcl
