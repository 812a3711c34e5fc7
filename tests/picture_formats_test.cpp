// The embedded pictures read back exactly as drawn in their text form, and damaged files are
// refused cleanly.
#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Palette tests compare against this whole vector, so order and count matter as well as the
// colours. Each colour stands at the position of its letter in "KMGONPTSDRLYBFCW": S is at
// position 7, and entry 7 is the silver 192, 192, 192.
const std::vector<TColor> kStandard16 = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// Returns the lines after the "pixels:" marker. A file that can't be opened, or has no marker,
// gives no rows, which the height check in ExpectMatchesText then reports.
std::vector<std::string> TextRows(const std::string& name)
{
    std::ifstream in(std::string(RESOURCES_DIR) + "/" + name + ".txt");
    std::vector<std::string> rows;
    bool pixels = false;
    for (std::string line; std::getline(in, line);) {
        if (pixels)
            rows.push_back(line);
        // Set only after the push above, so the marker line itself never becomes a row.
        pixels = pixels || line == "pixels:";
    }
    return rows;
}

std::span<const unsigned char> Resource(const char* name, const char* type)
{
    // The check below doesn't stop the test: an empty span is still returned, and the caller goes
    // on with it.
    const auto bytes = FindResource(HInstance, name, type);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Every pixel of the decoded picture is the palette entry, or the transparency, of its letter.
void ExpectMatchesText(const PaletteImage& image, const std::string& name, const std::string& letters)
{
    const auto rows = TextRows(name);
    // Stops before rows[y] could be indexed beyond the text. It leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(static_cast<int>(rows.size()), image.Height) << name;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const char c = rows[y][x];
            if (c == '.') {
                EXPECT_TRUE(image.IsTransparent(x, y)) << name << " at " << x << "," << y;
                continue;
            }
            EXPECT_FALSE(image.IsTransparent(x, y)) << name << " at " << x << "," << y;
            // The letter's position is the expected palette index, so with "KW" a W must read as
            // 1. A letter missing from the string gives npos, far above any index, and the pixel
            // fails.
            EXPECT_EQ(static_cast<std::size_t>(image.IndexAt(x, y)), letters.find(c)) << name << " at " << x << "," << y;
        }
}

}  // namespace

TEST(EmbeddedPictures, IconsAreSixteenColourWithMask)
{
    struct Case {
        const char* name;
        int size;
    };
    for (const Case c : {Case{"MAINICON", 32}, Case{"TRAYICON", 16}}) {
        const PaletteImage icon = DecodeIconOrCursor(Resource(c.name, "ICON"));
        EXPECT_EQ(icon.Width, c.size);
        EXPECT_EQ(icon.Height, c.size);
        EXPECT_EQ(icon.BitsPerPixel, 4);
        EXPECT_EQ(icon.Palette, kStandard16);
        EXPECT_TRUE(icon.IsTransparent(0, 0));
        EXPECT_FALSE(icon.IsTransparent(c.size / 2, c.size / 2));
        // The resource name also names the text file, so the two must stay alike.
        ExpectMatchesText(icon, c.name, "KMGONPTSDRLYBFCW");
    }
}

TEST(EmbeddedPictures, SwatchIsEighteenBySeventeenOnSilver)
{
    const PaletteImage swatch = DecodeBmp(Resource("SWATCH", "BITMAP"));
    EXPECT_EQ(swatch.Width, 18);
    EXPECT_EQ(swatch.Height, 17);
    EXPECT_EQ(swatch.BitsPerPixel, 4);
    EXPECT_EQ(swatch.Palette, kStandard16);
    // Row 16 is the last of 17, so this is the bottom left pixel.
    EXPECT_EQ(swatch.Palette[swatch.IndexAt(0, 16)], clSilver);  // the transparent colour
    // The palette holds all sixteen colours, but the drawing may use only entries 0, 7 and 15.
    for (std::uint8_t index : swatch.Indices)
        EXPECT_TRUE(swatch.Palette[index] == clBlack || swatch.Palette[index] == clSilver ||
                    swatch.Palette[index] == clWhite);
    ExpectMatchesText(swatch, "SWATCH", "KMGONPTSDRLYBFCW");
}

TEST(EmbeddedPictures, PipetteIsMonochromeWithHotSpotAtTheTip)
{
    const PaletteImage cursor = DecodeIconOrCursor(Resource("PIPETKA", "CURSOR"));
    EXPECT_EQ(cursor.Width, 32);
    EXPECT_EQ(cursor.Height, 32);
    EXPECT_EQ(cursor.BitsPerPixel, 1);
    EXPECT_EQ(cursor.HotSpot, (TPoint{8, 24}));
    // The hot spot has to lie on a drawn pixel, not merely inside the 32 by 32 square.
    EXPECT_FALSE(cursor.IsTransparent(8, 24));
    ExpectMatchesText(cursor, "PIPETKA", "KW");
}

TEST(DamagedPictures, EveryTruncationIsRefused)
{
    for (const auto& [name, type] : {std::pair{"MAINICON", "ICON"}, {"PIPETKA", "CURSOR"}, {"SWATCH", "BITMAP"}}) {
        const auto whole = Resource(name, type);
        // type is a plain character pointer, so it is made a string first; == on the pointers
        // would compare addresses.
        const auto decode = [&](std::span<const unsigned char> bytes) {
            return std::string(type) == "BITMAP" ? DecodeBmp(bytes) : DecodeIconOrCursor(bytes);
        };
        // Runs from the empty file to one byte short; the whole file is left out because it must
        // decode.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_THROW(decode(cut), EInvalidGraphic) << name << " cut at " << size;
        }
    }
}

// Random damage to the real pictures, each then cut at a random length: the decoder refuses
// the file or returns a picture whose every index is in its palette. A fixed seed repeats the
// same files each run; under the sanitizers, a read past a file's end stops the test.
TEST(DamagedPictures, RandomDamageIsRefusedOrReadWithinTheFile)
{
    // One generator serves all the files, so adding a draw or reordering the list changes all the
    // damage that follows. Taking % of the raw output keeps the sequence the same with every
    // standard library, which the library's distributions don't promise.
    std::mt19937 random(20240611);
    const std::uint32_t extremes[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000, 4096, 8192};
    for (const auto& [name, type] :
         {std::pair{"MAINICON", "ICON"}, {"TRAYICON", "ICON"}, {"PIPETKA", "CURSOR"}, {"SWATCH", "BITMAP"}}) {
        const auto whole = Resource(name, type);
        const auto decode = std::string(type) == "BITMAP" ? DecodeBmp : DecodeIconOrCursor;
        for (int round = 0; round < 3000; ++round) {
            // Each round starts from a fresh copy, so damage doesn't build up between rounds.
            std::vector<unsigned char> file(whole.begin(), whole.end());
            // Mostly in the headers, where the sizes and offsets are.
            const auto somewhere = [&] {
                const std::size_t limit = random() % 2 ? std::min<std::size_t>(file.size(), 80) : file.size();
                return static_cast<std::size_t>(random() % limit);
            };
            for (int change = 1 + static_cast<int>(random() % 4); change > 0; --change) {
                const std::size_t at = somewhere();
                // Four bytes are overwritten only where they fit. In a file of 100 bytes, position
                // 96 takes bytes 96 to 99, while 97 falls back to a single byte.
                if (random() % 2 || at + 4 > file.size()) {
                    file[at] = static_cast<unsigned char>(random());
                } else {
                    const std::uint32_t value = extremes[random() % std::size(extremes)];
                    // Lowest byte first, the order the formats use: 0x10000 goes in as 0, 0, 1, 0.
                    for (int i = 0; i < 4; ++i)
                        file[at + i] = static_cast<unsigned char>(value >> (8 * i));
                }
            }
            // A copy of its own, so that a read past the end leaves the allocation.
            const std::size_t length = random() % 4 ? file.size() : random() % (file.size() + 1);
            const std::vector<unsigned char> damaged(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            try {
                const PaletteImage image = decode(damaged);
                // Widened before multiplying, so large damaged sizes can't overflow an int.
                ASSERT_EQ(image.Indices.size(), static_cast<std::size_t>(image.Width) * image.Height) << name << " round " << round;
                for (std::uint8_t index : image.Indices)
                    ASSERT_LT(index, image.Palette.size()) << name << " round " << round;
                EXPECT_EQ(image.ToPixels().Pixels.size(), image.Indices.size());
            } catch (const EInvalidGraphic&) {
            }
        }
    }
}

TEST(DamagedPictures, WrongKindOrDepthIsRefused)
{
    std::vector<unsigned char> bmp(Resource("SWATCH", "BITMAP").begin(), Resource("SWATCH", "BITMAP").end());
    EXPECT_THROW(DecodeIconOrCursor(bmp), EInvalidGraphic);
    // The depth follows the 14-byte file header and 14 bytes of the next one. The wrong-kind check
    // comes before this change, so it sees an intact bitmap.
    bmp[14 + 14] = 24;  // 24 bits a pixel
    EXPECT_THROW(DecodeBmp(bmp), EInvalidGraphic);
    std::vector<unsigned char> ico(Resource("MAINICON", "ICON").begin(), Resource("MAINICON", "ICON").end());
    EXPECT_THROW(DecodeBmp(ico), EInvalidGraphic);
    // Past the 6-byte file header, the offset is at byte 12 of the image's entry. Only its low
    // byte changes.
    ico[6 + 12] = 0xFF;  // image offset past the end
    EXPECT_THROW(DecodeIconOrCursor(ico), EInvalidGraphic);
}

TEST(Resources, MissingOnesAreEmpty)
{
    EXPECT_TRUE(FindResource(HInstance, "NOPE", "ICON").empty());
    // SWATCH exists as a BITMAP, so a name must be found under its own type. FindResource is
    // called directly because Resource would report the empty result as a failure.
    EXPECT_TRUE(FindResource(HInstance, "SWATCH", "ICON").empty());
}
