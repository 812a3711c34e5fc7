// The Debian package as a user gets it: its files and control fields, the checks Debian and the
// desktops run on it, and the program started from a private install of it.
#include "support/TemporaryDirectory.h"
#include "support/XSession.h"

#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace testing_support;
using namespace vcl;
using namespace std::chrono_literals;

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256};
const std::string kVersion = HUEPICK_VERSION;

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string Field(const std::string& name)
{
    return Trimmed(RunAndRead({"dpkg-deb", "-f", HUEPICK_DEB, name}).text);
}

std::string IconPath(int size)
{
    const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
    return "/usr/share/icons/hicolor/" + dimensions + "/apps/huepick.png";
}

// The package unpacked into a directory of the test's own, as dpkg would install it.
class PrivateInstall {
public:
    PrivateInstall()
    {
        const auto unpacked = RunAndRead({"dpkg", "-x", HUEPICK_DEB, dir_.Path()});
        if (unpacked.code != 0)
            throw std::runtime_error("dpkg -x failed: " + unpacked.text);
    }
    std::string operator/(const std::string& path) const { return dir_.Path() + path; }
    const std::string& Root() const { return dir_.Path(); }

    // A file's text; a compressed one (.gz) is read through gzip.
    std::string Text(const std::string& path) const
    {
        if (path.ends_with(".gz"))
            return RunAndRead({"gzip", "-dc", *this / path}).text;
        std::ifstream in(*this / path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    TemporaryDirectory dir_;
};

// A PNG's pixels as 0xAARRGGBB, row by row, as ImageMagick decodes it (through the file `raw`).
std::vector<std::uint32_t> Rgba(const std::string& png, const std::string& raw)
{
    const auto converted = RunAndRead({"convert", png, "-depth", "8", "rgba:" + raw});
    EXPECT_EQ(converted.code, 0) << converted.text;
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::uint32_t> pixels;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k]));
        };
        pixels.push_back(byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2));
    }
    return pixels;
}

}  // namespace

// Every file with its mode and owner, and nothing outside /usr.
TEST(DebianPackage, HoldsExactlyItsFilesUnderUsr)
{
    const auto listing = RunAndRead({"dpkg-deb", "-c", HUEPICK_DEB});
    ASSERT_EQ(listing.code, 0) << listing.text;

    std::map<std::string, std::string> files;  // path: mode
    std::istringstream lines(listing.text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        EXPECT_TRUE(path.starts_with("./usr/")) << line;
        if (!mode.starts_with("d"))
            files[path.substr(1)] = mode;
    }

    std::map<std::string, std::string> expected = {
        {"/usr/bin/huepick", "-rwxr-xr-x"},
        {"/usr/share/applications/" HUEPICK_ID ".desktop", "-rw-r--r--"},
        {"/usr/share/metainfo/" HUEPICK_ID ".metainfo.xml", "-rw-r--r--"},
        {"/usr/share/man/man1/huepick.1.gz", "-rw-r--r--"},
        {"/usr/share/doc/huepick/copyright", "-rw-r--r--"},
        {"/usr/share/doc/huepick/changelog.gz", "-rw-r--r--"},
    };
    for (int size : kIconSizes)
        expected[IconPath(size)] = "-rw-r--r--";
    EXPECT_EQ(files, expected);
}

TEST(DebianPackage, ControlFieldsAndDependencies)
{
    const std::string arch = Trimmed(RunAndRead({"dpkg", "--print-architecture"}).text);
    const std::pair<const char*, std::string> fields[] = {
        {"Package", "huepick"}, {"Version", kVersion}, {"Architecture", arch},
        {"Section", "graphics"}, {"Priority", "optional"},
    };
    for (const auto& [name, value] : fields)
        EXPECT_EQ(Field(name), value) << name;
    EXPECT_NE(Field("Maintainer").find('@'), std::string::npos);

    // A one-line summary, then a long description in lines that fit a terminal.
    std::istringstream description(Field("Description"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(description, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_FALSE(lines[0].empty());

    std::set<std::string> depends;
    std::istringstream list(Field("Depends"));
    for (std::string entry; std::getline(list >> std::ws, entry, ',');)
        depends.insert(entry.substr(0, entry.find(' ')));
    // Each library the installed program loads, by the package that holds it for this
    // architecture (what dpkg-shlibdeps works out)...
    PrivateInstall install;
    std::istringstream headers(RunAndRead({"objdump", "-p", install / "/usr/bin/huepick"}).text);
    int libraries = 0;
    for (std::string word; headers >> word;) {
        if (word != "NEEDED")
            continue;
        std::string soname;
        headers >> soname;
        ++libraries;
        std::istringstream owners(RunAndRead({"dpkg", "-S", "*/" + soname}).text);
        std::string owner;
        for (std::string line; std::getline(owners, line);)
            if (const auto at = line.find(":" + arch + ":"); at != std::string::npos)
                owner = line.substr(0, at);
        EXPECT_TRUE(depends.contains(owner)) << soname << " comes from '" << owner << "', not a dependency";
    }
    EXPECT_GT(libraries, 3);
    // ...and what it loads at run time: Qt's X11 platform plugin and the font of its form. Qt's
    // Wayland platform only where a user of a wlroots session gets it, as a recommendation.
    for (const char* runtime : {"qt6-qpa-plugins", "fonts-liberation"})
        EXPECT_TRUE(depends.contains(runtime)) << runtime;
    EXPECT_FALSE(depends.contains("qt6-wayland"));
    EXPECT_EQ(Field("Recommends"), "qt6-wayland");
}

TEST(DebianPackage, LintianFindsNoErrors)
{
    const auto report = RunAndRead({"lintian", "--fail-on", "error", "--no-tag-display-limit", HUEPICK_DEB}, {}, 240s);
    EXPECT_EQ(report.code, 0) << report.text;
}

TEST(DebianPackage, InstalledProgramShowsItsWindow)
{
    PrivateInstall install;
    XSession x;
    Process picker({install / "/usr/bin/huepick"}, x.Env(), x.Path("huepick.log"));
    const auto w = x.WaitForClient("HUEPICK", picker.Pid());
    ASSERT_TRUE(w) << WhyNoWindow(picker);
    // Painted: the magnifier's face shows through its frame.
    EXPECT_TRUE(Eventually([&] {
        const WindowGeometry g = x.Geometry(*w);
        return x.IsViewable(*w) && x.PixelAt(g.x + 8 + 77, g.y + 8 + 77) == 0xD4D0C8;
    }));
}

TEST(DebianPackage, DesktopMetadataValidates)
{
    PrivateInstall install;
    const std::vector<std::string> checks[] = {
        {"desktop-file-validate", install / "/usr/share/applications/" HUEPICK_ID ".desktop"},
        {"appstreamcli", "validate", "--no-net", install / "/usr/share/metainfo/" HUEPICK_ID ".metainfo.xml"},
        // The whole tree: the metainfo's desktop id names the installed launcher.
        {"appstreamcli", "validate-tree", "--no-net", install.Root()},
    };
    for (const auto& argv : checks) {
        const auto result = RunAndRead(argv);
        EXPECT_EQ(result.code, 0) << argv[0] << " " << argv[1] << ":\n" << result.text;
    }
}

TEST(DebianPackage, OneVersionEverywhere)
{
    PrivateInstall install;
    const std::pair<std::string, std::string> places[] = {
        {"/usr/share/metainfo/" HUEPICK_ID ".metainfo.xml", "<release version=\"" + kVersion + "\""},
        {"/usr/share/man/man1/huepick.1.gz", "\"HUEPICK " + kVersion + "\""},
        {"/usr/share/doc/huepick/changelog.gz", "huepick (" + kVersion + ")"},
    };
    for (const auto& [path, expected] : places)
        EXPECT_NE(install.Text(path).find(expected), std::string::npos) << path << " lacks " << expected;
    EXPECT_EQ(Field("Version"), kVersion);
}

// Each icon is its picture from the program's resources enlarged by whole pixels, centred where
// no whole multiple fits (any other scale would blend the palette's colours), pixel for pixel;
// deflated, all of them together stay light.
TEST(DebianPackage, IconsAreThePicturesEnlargedByWholePixels)
{
    struct Icon {
        int size;
        const char* picture;
        int scale;
    };
    const Icon icons[] = {{16, "TRAYICON", 1},  {22, "TRAYICON", 1}, {24, "TRAYICON", 1},
                          {32, "MAINICON", 1},  {48, "TRAYICON", 3}, {64, "MAINICON", 2},
                          {96, "MAINICON", 3},  {128, "MAINICON", 4}, {256, "MAINICON", 8}};
    ASSERT_EQ(std::size(icons), std::size(kIconSizes));
    PrivateInstall install;
    std::uintmax_t bytes = 0;
    for (const Icon& icon : icons) {
        SCOPED_TRACE(std::to_string(icon.size) + " px");
        const std::string png = install / IconPath(icon.size);
        bytes += std::filesystem::file_size(png);
        const PixelBuffer picture = DecodeIconOrCursor(FindResource(HInstance, icon.picture, "ICON")).ToPixels();
        const std::vector<std::uint32_t> pixels = Rgba(png, install / "/pixels.rgba");
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(icon.size * icon.size));
        const int margin = (icon.size - picture.Width * icon.scale) / 2;
        int wrong = 0;
        for (int y = 0; y < icon.size; ++y)
            for (int x = 0; x < icon.size; ++x) {
                const int px = (x - margin) / icon.scale, py = (y - margin) / icon.scale;
                const bool inside = x >= margin && y >= margin && picture.Contains(px, py);
                const std::uint32_t drawn = inside ? picture.At(px, py) : 0;
                // A transparent pixel's colour is black, as the files' masks keep it.
                const std::uint32_t expected = drawn >> 24 ? drawn : 0;
                if (pixels[static_cast<std::size_t>(y) * icon.size + x] != expected && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex
                                  << pixels[static_cast<std::size_t>(y) * icon.size + x] << " for " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_LT(bytes, 40'000u);
}
