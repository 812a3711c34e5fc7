/*
 * Finds embedded resources in a module's entry table and turns them into pictures. Both loaders
 * look up, decode and only then assign, so a throw on the way leaves the old pixels in place and
 * OnChange uncalled.
 */
#include <vcl/Graphics.h>
#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

namespace vcl {

std::span<const unsigned char> FindResource(HINSTANCE Instance, const std::string& Name, const std::string& Type)
{
    if (!Instance)
        return {};
    // The first entry matching both name and type, case included, wins.
    for (std::size_t i = 0; i < Instance->Count; ++i) {
        const ResourceEntry& e = Instance->Entries[i];
        if (Name == e.Name && Type == e.Type)
            return {e.Data, e.Size};
    }
    return {};
}

namespace {

std::span<const unsigned char> RequireResource(HINSTANCE Instance, const std::string& Name, const char* Type)
{
    const auto file = FindResource(Instance, Name, Type);
    // An entry of size zero counts as not found too.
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
