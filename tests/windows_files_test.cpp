// HUEPICK.exe as it ships: what Windows shows of it, its size, what it imports, and its zip.
#include "support/TemporaryDirectory.h"
#include "support/WineSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace testing_support;

namespace {

std::string WindowsPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// "1.0" as the four numbers of a Windows version, "1.0.0.0".
std::string FourPartVersion(const std::string& version)
{
    std::string four = version;
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots)
        four += ".0";
    return four;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Text with Windows' line ends.
std::string WithCrlf(const std::string& text)
{
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

}  // namespace

TEST(WindowsProgramFile, VersionResourceAndManifestReadBack)
{
    XSession x{{.windowManager = false}};
    WineSession wine(x);
    const std::string output = wine.Output(HUEPICK_VERSION_PROBE, {WindowsPath(HUEPICK_EXE)});

    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line) && line.rfind("Manifest", 0) != 0;) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto space = line.find(' ');
        values[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    const std::string manifest(std::istreambuf_iterator<char>(lines), {});

    const std::string version = HUEPICK_VERSION;
    const std::pair<const char*, std::string> expected[] = {
        {"CompanyName", "HUEPICK"},
        {"ProductName", "HUEPICK"},
        {"OriginalFilename", "HUEPICK.exe"},
        {"FileVersion", version},
        {"ProductVersion", version},
        {"FixedFileVersion", FourPartVersion(version)},
        {"FixedProductVersion", FourPartVersion(version)},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(values[name], value) << name << " in:\n" << output;
    EXPECT_FALSE(values["FileDescription"].empty()) << output;

    // The loader refuses a manifest whose identity is not a four-part version.
    EXPECT_NE(manifest.find("name=\"HUEPICK\" version=\"" + FourPartVersion(version) + "\""), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("<supportedOS Id="), std::string::npos) << manifest;
    // Unaware programs get scaled pointer positions and screen pixels on a scaled display.
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
    // Without Common Controls 6 the about box's button is drawn unthemed, as in Windows 95.
    const auto dependency = manifest.find("<dependentAssembly>");
    ASSERT_NE(dependency, std::string::npos) << manifest;
    const std::string identity = manifest.substr(dependency, manifest.find("</dependentAssembly>") - dependency);
    for (const char* attribute : {"type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                                  "publicKeyToken=\"6595b64144ccf1df\""})
        EXPECT_NE(identity.find(attribute), std::string::npos) << attribute << " in " << identity;
}

TEST(WindowsProgramFile, SmallAndImportsOnlyTheSystemLibraries)
{
    EXPECT_LT(std::filesystem::file_size(HUEPICK_EXE), 400'000u);

    std::istringstream headers(RunAndRead({"i686-w64-mingw32-objdump", "-p", HUEPICK_EXE}).text);
    std::set<std::string> imports;
    for (std::string line; std::getline(headers, line);)
        if (const auto at = line.find("DLL Name: "); at != std::string::npos) {
            std::string name = line.substr(at + 10);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            imports.insert(name);
        }
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "msvcrt.dll"};
    EXPECT_EQ(imports, system);
}

// The zip holds the program as built, the licence of the same tree and a readme for Windows
// users, both as text Notepad shows: CRLF lines.
TEST(WindowsProgramFile, ZipHoldsTheProgramWithAReadmeForWindowsAndTheLicence)
{
    TemporaryDirectory unpacked;
    const auto result = RunAndRead({CMAKE_COMMAND, "-E", "chdir", unpacked.Path(), CMAKE_COMMAND, "-E", "tar", "xf",
                                    HUEPICK_ZIP});
    ASSERT_EQ(result.code, 0) << result.text;

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(unpacked.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"HUEPICK.exe", "README.txt", "LICENSE.txt"}));
    EXPECT_TRUE(Contents(unpacked.Path() + "/HUEPICK.exe") == Contents(HUEPICK_EXE));
    EXPECT_EQ(Contents(unpacked.Path() + "/LICENSE.txt"), WithCrlf(Contents(SOURCE_DIR "/LICENSE")));

    const std::string readme = Contents(unpacked.Path() + "/README.txt");
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.ends_with('\r')) << "a line without CR: " << line;
        EXPECT_LE(line.size(), 81u) << line;
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x80; })) << line;
    }
    // What it is, how to start it, its tray clicks, that it writes nothing, and its licence; none
    // of the Linux build's instructions.
    const char* told[] = {"HUEPICK " HUEPICK_VERSION, "screen colour picker", "double-click", "HUEPICK.exe",
                          "left click     shows or hides the window", "right click    shows a short message",
                          "double click   ends HUEPICK", "Closing the window only hides it", "writes no files",
                          "MIT", "LICENSE.txt"};
    for (const char* words : told)
        EXPECT_NE(readme.find(words), std::string::npos) << words << " is not in:\n" << readme;
    for (const char* linuxOnly : {"Debian", "apt-get", "sudo", "bash", "scripts/", "Wayland", "X11"})
        EXPECT_EQ(readme.find(linuxOnly), std::string::npos) << linuxOnly << " in:\n" << readme;
}
