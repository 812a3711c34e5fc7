// What a backend makes for a font (a face, a glyph table, a GDI font), made once per font.
#pragma once

#include <vcl/Graphics.h>

#include <list>
#include <utility>

namespace vcl {

// Keyed by the font's shape: its colour changes how text is drawn, not what is made for it. A
// program uses a handful of fonts, so a list searched in order is the whole table; what it
// holds keeps its address for the table's life.
template <class Value>
class FontTable {
public:
    // The value for the font, made by make(font) the first time it is asked for.
    template <class Make>
    Value& Get(const TFont& font, Make&& make)
    {
        for (auto& [known, value] : values_)
            if (SameShape(known, font))
                return value;
        TFont shape = font;
        shape.Color = clBlack;
        return values_.emplace_back(shape, make(shape)).second;
    }

private:
    // Everything of a font but its colour.
    static bool SameShape(const TFont& a, const TFont& b)
    {
        return a.Name == b.Name && a.Height == b.Height && a.Charset == b.Charset && a.Style == b.Style;
    }

    std::list<std::pair<TFont, Value>> values_;
};

}  // namespace vcl
