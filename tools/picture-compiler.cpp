// Turns the pictures kept as text (one character a pixel) into the Windows files the program
// embeds, and embeds files into a resource table for the platforms without a resource compiler.
//
//   picture-compiler PICTURE.txt OUT.{ico,cur,bmp}
//   picture-compiler --png SCALE PICTURE.txt OUT.png [SIZE]   (for desktop icon themes)
//   picture-compiler --table OUT.cpp TYPE NAME FILE [TYPE NAME FILE]...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The standard 16-colour palette, in its order, and the letters the text pictures use.
const Rgb kStandard16[16] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                             {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                             {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
const char kStandard16Letters[] = "KMGONPTSDRLYBFCW";
const Rgb kMono[2] = {{0, 0, 0}, {255, 255, 255}};
const char kMonoLetters[] = "KW";
constexpr char kTransparent = '.';

struct TextPicture {
    std::string format;
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    bool mono = false;
    std::vector<std::string> rows;
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

TextPicture Parse(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path);
    TextPicture pic;
    std::string line;
    bool pixels = false;
    while (std::getline(in, line)) {
        if (pixels) {
            pic.rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            Fail(path + ": expected 'key: value', got '" + line + "'");
        const std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (key == "format")
            pic.format = value;
        else if (key == "size")
            std::sscanf(value.c_str(), "%dx%d", &pic.width, &pic.height);
        else if (key == "hotspot")
            std::sscanf(value.c_str(), "%d,%d", &pic.hotX, &pic.hotY);
        else if (key == "palette")
            pic.mono = value == "mono";
        else if (key == "pixels")
            pixels = true;
        else
            Fail(path + ": unknown key " + key);
    }
    if (static_cast<int>(pic.rows.size()) != pic.height)
        Fail(path + ": " + std::to_string(pic.rows.size()) + " rows for a height of " + std::to_string(pic.height));
    for (const std::string& row : pic.rows)
        if (static_cast<int>(row.size()) != pic.width)
            Fail(path + ": a row of " + std::to_string(row.size()) + " pixels for a width of " +
                 std::to_string(pic.width));
    return pic;
}

class Bytes {
public:
    void U8(unsigned v) { data.push_back(static_cast<char>(v & 0xFF)); }
    void U16(unsigned v) { U8(v), U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    std::string data;
};

int IndexOf(const TextPicture& pic, char c, const std::string& where)
{
    if (c == kTransparent)
        return 0;  // a masked pixel's colour bits are black
    const char* letters = pic.mono ? kMonoLetters : kStandard16Letters;
    for (int i = 0; letters[i]; ++i)
        if (letters[i] == c)
            return i;
    Fail(where + ": letter '" + std::string(1, c) + "' is not in the palette");
}

int Stride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// Header, palette, colour bits and (for icons and cursors) the mask, rows bottom-up.
std::string Dib(const TextPicture& pic, bool withMask, const std::string& where)
{
    const int bits = pic.mono ? 1 : 4, colours = 1 << bits;
    const int stride = Stride(pic.width, bits), maskStride = Stride(pic.width, 1);
    Bytes b;
    b.U32(40);
    b.U32(pic.width);
    b.U32(withMask ? pic.height * 2 : pic.height);
    b.U16(1);
    b.U16(bits);
    b.U32(0);
    b.U32((stride + (withMask ? maskStride : 0)) * pic.height);
    b.U32(0), b.U32(0);
    b.U32(colours), b.U32(0);
    for (int i = 0; i < colours; ++i) {
        const Rgb c = pic.mono ? kMono[i] : kStandard16[i];
        b.U8(c.b), b.U8(c.g), b.U8(c.r), b.U8(0);
    }
    for (int y = pic.height - 1; y >= 0; --y) {
        std::vector<unsigned char> row(stride, 0);
        for (int x = 0; x < pic.width; ++x) {
            const char c = pic.rows[y][x];
            if (!withMask && c == kTransparent)
                Fail(where + ": a bitmap has no mask for '.'");
            const int index = IndexOf(pic, c, where);
            const int shift = 8 - bits * (x % (8 / bits) + 1);
            row[x * bits / 8] |= static_cast<unsigned char>(index << shift);
        }
        b.data.append(row.begin(), row.end());
    }
    if (withMask)
        for (int y = pic.height - 1; y >= 0; --y) {
            std::vector<unsigned char> row(maskStride, 0);
            for (int x = 0; x < pic.width; ++x)
                if (pic.rows[y][x] == kTransparent)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            b.data.append(row.begin(), row.end());
        }
    return b.data;
}

std::string Compile(const TextPicture& pic, const std::string& where)
{
    Bytes b;
    if (pic.format == "bmp") {
        const std::string dib = Dib(pic, false, where);
        const int bitsOffset = 14 + 40 + 4 * (1 << (pic.mono ? 1 : 4));
        b.U16(0x4D42);
        b.U32(14 + static_cast<std::uint32_t>(dib.size()));
        b.U32(0);
        b.U32(bitsOffset);
        return b.data + dib;
    }
    if (pic.format != "ico" && pic.format != "cur")
        Fail(where + ": unknown format " + pic.format);
    const bool cursor = pic.format == "cur";
    const std::string dib = Dib(pic, true, where);
    b.U16(0);
    b.U16(cursor ? 2 : 1);
    b.U16(1);
    b.U8(pic.width), b.U8(pic.height), b.U8(pic.mono ? 2 : 16), b.U8(0);
    b.U16(cursor ? pic.hotX : 1);
    b.U16(cursor ? pic.hotY : (pic.mono ? 1 : 4));
    b.U32(static_cast<std::uint32_t>(dib.size()));
    b.U32(6 + 16);
    return b.data + dib;
}

std::string BigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& body)
{
    const std::string typed = type + body;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return BigEndian(static_cast<std::uint32_t>(body.size())) + typed + BigEndian(static_cast<std::uint32_t>(crc));
}

// An RGBA PNG, enlarged by whole pixels and centred on a transparent square of `canvas` pixels
// where that is larger (so no pixel is ever split), its image data deflated at zlib's best.
std::string Png(const TextPicture& pic, int scale, int canvas, const std::string& where)
{
    const int pw = pic.width * scale, ph = pic.height * scale;
    const int w = std::max(pw, canvas), h = std::max(ph, canvas);
    const int left = (w - pw) / 2, top = (h - ph) / 2;
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= left && x < left + pw && y >= top && y < top + ph;
            const char c = inside ? pic.rows[(y - top) / scale][(x - left) / scale] : kTransparent;
            const Rgb rgb = pic.mono ? kMono[IndexOf(pic, c, where)] : kStandard16[IndexOf(pic, c, where)];
            raw += {static_cast<char>(rgb.r), static_cast<char>(rgb.g), static_cast<char>(rgb.b),
                    static_cast<char>(c == kTransparent ? 0 : 255)};
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string zlib(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(zlib.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        Fail(where + ": zlib cannot deflate the image");
    zlib.resize(size);
    const std::string header = BigEndian(w) + BigEndian(h) + std::string{8, 6, 0, 0, 0};
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", zlib) + Chunk("IEND", "");
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
    if (!out)
        Fail("cannot write " + path);
}

std::string Table(int argc, char** argv)
{
    std::ostringstream cpp;
    cpp << "// Generated by picture-compiler from resources/: do not edit.\n#include <vcl/Resources.h>\n\nnamespace {\n";
    std::ostringstream entries;
    int n = 0;
    for (int i = 0; i + 2 < argc; i += 3, ++n) {
        const std::string data = ReadAll(argv[i + 2]);
        cpp << "const unsigned char r" << n << "[] = {";
        for (std::size_t k = 0; k < data.size(); ++k)
            cpp << (k % 24 ? "" : "\n    ") << static_cast<unsigned>(static_cast<unsigned char>(data[k])) << ',';
        cpp << "\n};\n";
        entries << "    {\"" << argv[i] << "\", \"" << argv[i + 1] << "\", r" << n << ", sizeof r" << n << "},\n";
    }
    cpp << "const vcl::ResourceEntry entries[] = {\n" << entries.str() << "};\n"
        << "vcl::HINSTANCE__ module{entries, " << n << "};\n}  // namespace\n\n"
        << "vcl::HINSTANCE vcl::HInstance = &module;\n";
    return cpp.str();
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "--table" && (argc - 3) % 3 == 0) {
            WriteFile(argv[2], Table(argc - 3, argv + 3));
            return 0;
        }
        if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--png") {
            const int canvas = argc == 6 ? std::stoi(argv[5]) : 0;
            WriteFile(argv[4], Png(Parse(argv[3]), std::stoi(argv[2]), canvas, argv[3]));
            return 0;
        }
        if (argc == 3) {
            WriteFile(argv[2], Compile(Parse(argv[1]), argv[1]));
            return 0;
        }
        std::cerr << "usage: picture-compiler PICTURE.txt OUT | --png SCALE PICTURE.txt OUT [SIZE] | --table OUT.cpp TYPE NAME FILE...\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "picture-compiler: " << e.what() << '\n';
        return 1;
    }
}
