// HUEPICK's tray icon in the panels people use, each on a private Xvfb with openbox and a
// private session bus, started before HUEPICK or after it: lxqt-panel (its icons are
// StatusNotifierItems; as Debian ships it, with an XEmbed tray beside them), xfce4-panel
// (XEmbed and StatusNotifierItems in one plugin) and trayer (XEmbed). Clicks come from XTest
// on the icon's place, found in the panel's pixels.
#include "support/Desktop.h"

#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

using namespace testing_support;
using namespace vcl;
using namespace std::chrono_literals;

namespace {

// The tray picture's colours; its background is transparent.
const std::set<std::uint32_t> kPictureColours = {0x000080, 0x00FFFF, 0xFFFF00, 0xFF0000, 0x00FF00, 0xFF00FF};
constexpr int kStripTop = 960;  // every panel here sits at the bottom of the 1280 x 1024 screen

struct Place {
    int left = 0, top = 0, width = 0, height = 0;
    int CentreX() const { return left + width / 2; }
    int CentreY() const { return top + height / 2; }
};

struct Case {
    PanelKind panel;
    bool panelFirst;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return Name(info.param.panel) + (info.param.panelFirst ? "_PanelFirst" : "_HuepickFirst");
}

class InAPanel : public ::testing::TestWithParam<Case> {
protected:
    InAPanel() : dir(x.Path("desktop")), bus(dir), panel(GetParam().panel, x, bus, dir) {}

    void StartBoth()
    {
        if (GetParam().panelFirst)
            panel.Start();
        // A home folder of its own, to see that it writes nothing there.
        std::filesystem::create_directories(x.Path("home"));
        auto env = panel.Env();
        env["HOME"] = x.Path("home");
        picker = std::make_unique<Process>(std::vector<std::string>{HUEPICK_BINARY}, env, x.Path("huepick.log"));
        const auto w = x.WaitForClient("HUEPICK", picker->Pid(), 20000);
        ASSERT_TRUE(w) << WhyNoWindow(*picker);
        window = *w;
        ASSERT_TRUE(Eventually([&] { return x.IsViewable(window); }, 10000));
        home = x.Geometry(window);
        if (!GetParam().panelFirst)
            panel.Start();
        ASSERT_TRUE(Eventually([&] { return (icon = FindIcon()).has_value(); }, 30000)) << "no icon in the panel";
        // Settled in the tray it stays in: a panel that hosts both kinds may show it in both
        // for a moment, and one that starts its watcher first shows it there first.
        exact = Eventually([&] { return (icon = FindIcon()) && WrongPixels(*icon) == 0; }, 10000);
        ASSERT_TRUE(icon) << "the icon left the panel";
    }

    // Where the picture's colours are in the bottom strip of the screen.
    std::optional<Place> FindIcon() const
    {
        const auto pixels = x.Capture(0, kStripTop, 1280, 1024 - kStripTop);
        int left = 1280, right = -1, top = 1024, bottom = -1;
        for (int y = 0; y < 1024 - kStripTop; ++y)
            for (int px = 0; px < 1280; ++px)
                if (kPictureColours.count(pixels[static_cast<std::size_t>(y) * 1280 + px])) {
                    left = std::min(left, px), right = std::max(right, px);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right < 0)
            return std::nullopt;
        return Place{left, kStripTop + top, right - left + 1, bottom - top + 1};
    }

    // Pixels of the icon's place that are not the tray picture's, one for one, over the
    // panel's background: what a scale, a shift or a blur leaves.
    int WrongPixels(const Place& p) const
    {
        const PixelBuffer picture = DecodeIconOrCursor(FindResource(HInstance, "TRAYICON", "ICON")).ToPixels();
        const auto opaque = [&](int px, int py) { return picture.At(px, py) >> 24 != 0; };
        // The place found begins at the picture's first opaque column and row.
        int left = picture.Width, top = picture.Height;
        for (int py = 0; py < picture.Height; ++py)
            for (int px = 0; px < picture.Width; ++px)
                if (opaque(px, py))
                    left = std::min(left, px), top = std::min(top, py);
        const int originX = p.left - left, originY = p.top - top;
        const std::uint32_t background = x.PixelAt(originX - 1, originY - 1);
        const auto pixels = x.Capture(originX, originY, picture.Width, picture.Height);
        int wrong = 0;
        for (int py = 0; py < picture.Height; ++py)
            for (int px = 0; px < picture.Width; ++px) {
                const std::uint32_t expected = opaque(px, py) ? picture.At(px, py) & 0xFFFFFF : background;
                wrong += pixels[static_cast<std::size_t>(py) * picture.Width + px] != expected;
            }
        return wrong;
    }

    void Click(int button, bool twice = false) const { x.ClickAt(icon->CentreX(), icon->CentreY(), button, twice); }
    // Clicks further apart than a double click.
    static void Pause() { std::this_thread::sleep_for(600ms); }

    bool ShownInPlace() const
    {
        if (!x.IsViewable(window))
            return false;
        const WindowGeometry g = x.Geometry(window);
        return g.x == home.x && g.y == home.y;
    }

    // lxqt-panel shows the icon as a StatusNotifierItem, also beside its XEmbed tray, which
    // would scale it.
    bool StatusNotifierHost() const
    {
        return GetParam().panel == PanelKind::Lxqt || GetParam().panel == PanelKind::LxqtDefault;
    }
    // The items the panel's watcher lists (StatusNotifierItem hosts only), as dbus-send
    // prints them: `string "NAME/PATH"` each.
    std::string RegisteredItems() const
    {
        return Output({"dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                       "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                       "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"},
                      panel.Env());
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    // The bus name of the one item registered.
    std::string ItemName() const
    {
        const std::string items = RegisteredItems();
        const auto start = items.find("string \"");
        const auto end = items.find('/', start);
        return start == std::string::npos || end == std::string::npos ? std::string() : items.substr(start + 8, end - start - 8);
    }
    // Calls a method of the item as a host does, waiting at most `timeoutMs` for its reply;
    // returns dbus-send's exit code (0: the reply came).
    int CallItem(const std::string& interface, const std::string& member, std::vector<std::string> args,
                 std::string* output = nullptr, int timeoutMs = 2000) const
    {
        std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply",
                                         "--reply-timeout=" + std::to_string(timeoutMs), "--dest=" + ItemName(),
                                         "/StatusNotifierItem", interface + "." + member};
        argv.insert(argv.end(), args.begin(), args.end());
        if (output) {
            *output = Output(argv, panel.Env());
            return 0;
        }
        return testing_support::Run(argv, panel.Env());
    }
    // A property's value in dbus-send's print of GetAll: the line after the name, past "variant".
    static std::string ValueIn(const std::string& all, const std::string& name)
    {
        const auto at = all.find("string \"" + name + "\"\n");
        if (at == std::string::npos)
            return {};
        const auto line = all.find('\n', at) + 1;
        const std::string next = all.substr(line, all.find('\n', line) - line);
        const auto value = next.find_first_not_of(' ', next.find("variant") + 7);
        return value == std::string::npos ? std::string() : next.substr(value);
    }
    // Closes every about box open with its OK button (the keyboard's Return).
    void CloseBoxes() const
    {
        for (int i = 0; i < 5; ++i) {
            const auto box = x.FindClient("Information", picker->Pid());
            if (!box)
                return;
            testing_support::Run({"xdotool", "windowactivate", "--sync", std::to_string(*box), "key", "Return"}, x.Env());
            Eventually([&] { return x.FindClient("Information", picker->Pid()) != box; }, 10000);
        }
    }

    XSession x{{.screen = "1280x1024x24"}};
    std::string dir;
    SessionBus bus;
    Panel panel;
    std::unique_ptr<Process> picker;
    xcb_window_t window = 0;
    WindowGeometry home;
    std::optional<Place> icon;
    // Whether the icon's pixels came to be the tray picture's.
    bool exact = false;
};

}  // namespace

TEST_P(InAPanel, EveryClickOnTheIconDoesWhatItShould)
{
    StartBoth();
    ASSERT_FALSE(HasFailure());
    // The 16 x 16 picture as it is, not scaled to the panel's cell.
    EXPECT_TRUE(exact) << WrongPixels(*icon) << " pixels are not the tray picture's; see icon.png";
    if (!exact)
        x.SavePng(x.Path("icon.png"), icon->left - 8, icon->top - 8, icon->width + 16, icon->height + 16);
    EXPECT_LE(icon->width, 16);
    EXPECT_LE(icon->height, 16);
    if (StatusNotifierHost()) {
        // What every host reads of the item; no Menu, so that a right click calls ContextMenu.
        std::string all;
        CallItem("org.freedesktop.DBus.Properties", "GetAll", {"string:org.kde.StatusNotifierItem"}, &all);
        const std::pair<const char*, const char*> expected[] = {
            {"Id", "string \"huepick\""},           {"Title", "string \"HUEPICK\""},
            {"Category", "string \"ApplicationStatus\""}, {"Status", "string \"Active\""},
            {"ItemIsMenu", "boolean false"}};
        for (const auto& [name, value] : expected)
            EXPECT_EQ(ValueIn(all, name), value) << all;
        EXPECT_EQ(all.find("\"Menu\""), std::string::npos) << all;
    }

    Click(1);
    EXPECT_TRUE(Eventually([&] { return !x.IsViewable(window); }, 10000)) << "a left click did not hide the window";
    Pause();
    Click(1);
    EXPECT_TRUE(Eventually([&] { return ShownInPlace(); }, 10000)) << "a left click did not show the window";

    // Minimised by the window manager: one left click brings it back where it was.
    x.RequestMinimise(window);
    ASSERT_TRUE(Eventually([&] { return !x.IsViewable(window); }, 10000)) << "the window manager did not minimise it";
    Pause();
    Click(1);
    EXPECT_TRUE(Eventually([&] { return ShownInPlace(); }, 10000)) << "a left click did not bring the minimised window back";

    Pause();
    Click(3);
    const auto box = x.WaitForClient("Information", picker->Pid(), 10000);
    ASSERT_TRUE(box) << "a right click showed no about box";
    EXPECT_TRUE(Eventually([&] { return !x.IsViewable(window); }));
    if (StatusNotifierHost()) {
        // The host hears back at once, with the box open; the call opens a second one.
        EXPECT_EQ(CallItem("org.kde.StatusNotifierItem", "ContextMenu", {"int32:0", "int32:0"}), 0)
            << "no reply to ContextMenu while the about box is open";
    }
    CloseBoxes();
    EXPECT_TRUE(Eventually([&] { return !x.FindClient("Information", picker->Pid()); }, 10000));
    EXPECT_TRUE(Eventually([&] { return ShownInPlace(); }, 10000)) << "the window did not come back after the box";

    Pause();
    Click(1, true);
    EXPECT_EQ(picker->WaitFor(10s), 0);
    EXPECT_TRUE(Eventually([&] { return !FindIcon(); }, 10000)) << "the icon stayed in the panel";
    EXPECT_TRUE(std::filesystem::is_empty(x.Path("home"))) << "HUEPICK wrote into its home folder";
    if (StatusNotifierHost()) {
        EXPECT_EQ(RegisteredItems().find("StatusNotifierItem-"), std::string::npos) << RegisteredItems();
    }
}

class PanelRestart : public InAPanel {};

TEST_P(PanelRestart, TheIconComesBackOnce)
{
    StartBoth();
    ASSERT_FALSE(HasFailure());
    const int pixels = icon->width * icon->height;
    panel.Stop();
    ASSERT_TRUE(Eventually([&] { return !FindIcon(); }, 10000));
    panel.Start();
    ASSERT_TRUE(Eventually([&] { return (icon = FindIcon()).has_value(); }, 30000)) << "no icon after the restart";
    // Once: the same picture, in one place.
    std::this_thread::sleep_for(1s);
    icon = FindIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width * icon->height, pixels);
    if (GetParam().panel != PanelKind::Trayer) {
        EXPECT_LE(Count(RegisteredItems(), "StatusNotifierItem-"), 1) << RegisteredItems();
    }
    EXPECT_TRUE(picker->Running());
}

INSTANTIATE_TEST_SUITE_P(RealPanels, InAPanel,
                         ::testing::Values(Case{PanelKind::Lxqt, true}, Case{PanelKind::Lxqt, false},
                                           Case{PanelKind::LxqtDefault, true}, Case{PanelKind::LxqtDefault, false},
                                           Case{PanelKind::Xfce, true}, Case{PanelKind::Xfce, false},
                                           Case{PanelKind::Trayer, true}, Case{PanelKind::Trayer, false}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(RealPanels, PanelRestart,
                         ::testing::Values(Case{PanelKind::Lxqt, true}, Case{PanelKind::LxqtDefault, true},
                                           Case{PanelKind::Xfce, true}, Case{PanelKind::Trayer, true}),
                         CaseName);
