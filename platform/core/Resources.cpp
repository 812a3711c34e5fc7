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

void TPicture::LoadFromResourceName(HINSTANCE Instance, const std::string& Name)
{
    const auto file = FindResource(Instance, Name, "BITMAP");
    if (file.empty())
        throw EResNotFound(Name);
    pixels_ = DecodeBmp(file).ToPixels();
    if (OnChange)
        OnChange(this);
}

}  // namespace vcl
