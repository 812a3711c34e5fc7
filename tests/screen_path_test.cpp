// Where the pixels come from on X11, from what the session offers: the X server's root where
// it gives its pixels, the ScreenCast portal where an Xwayland does not, and a reason otherwise.
#include "qt/x11/ScreenPath.h"

#include <gtest/gtest.h>

namespace vcl::qt::x11 {
namespace {

TEST(ScreenPath, IsChosenFromWhatTheSessionOffers)
{
    struct Case {
        const char* name;
        ScreenOffers offers;
        ScreenPath path;
    };
    const Case cases[] = {
        {"an X server that gives its root", {true, false, 0}, ScreenPath::X11},
        {"a rootful Xwayland, portal or not", {true, true, 5}, ScreenPath::X11},
        {"GNOME or KDE: Xwayland and the portal", {false, true, 4}, ScreenPath::Portal},
        {"a newer portal", {false, true, 5}, ScreenPath::Portal},
        {"Xwayland, no portal", {false, true, 0}, ScreenPath::NoPortal},
        {"Xwayland, a portal without restore tokens", {false, true, 3}, ScreenPath::OldPortal},
        {"another X server that refuses its root", {false, false, 4}, ScreenPath::Unreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseScreenPath(c.offers), c.path) << c.name;
}

}  // namespace
}  // namespace vcl::qt::x11
