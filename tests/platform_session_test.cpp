// The platform comes down in order: the application with its forms first, while the screen and
// the toolkit are still up; the session manager's quit ends the program; a cursor resource is
// one handle for the session.
#include <vcl/Forms.h>
#include <vcl/Platform.h>
#include <vcl/WinApi.h>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <optional>

using namespace vcl;

namespace {

// Notes, as it goes with its owner, what of the platform is still there.
class Witness final : public TComponent {
public:
    struct Seen {
        bool application = false, screen = false;
    };
    Witness(TComponent* owner, std::optional<Seen>& seen) : TComponent(owner), seen_(seen) {}
    ~Witness() override { seen_ = Seen{Application != nullptr, Screen != nullptr}; }

private:
    std::optional<Seen>& seen_;
};

}  // namespace

TEST(PlatformSession, TheFormsGoFirstWhileTheScreenIsStillThere)
{
    std::optional<Witness::Seen> seen;
    {
        PlatformSession session;
        ASSERT_NE(Application, nullptr);
        ASSERT_NE(Screen, nullptr);
        new Witness(Application, seen);  // owned by the application, as the forms are
    }
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->application);
    EXPECT_TRUE(seen->screen);
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(Screen, nullptr);
}

TEST(PlatformSession, TheSessionManagersQuitEndsTheProgram)
{
    PlatformSession session;
    // What Qt sends the application when the session manager ends the session.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_TRUE(Application->Terminated());
}

TEST(PlatformSession, ACursorResourceIsOneHandleForTheSession)
{
    {
        PlatformSession session;
        EXPECT_EQ(LoadCursorA(HInstance, "NOPE"), nullptr);
        EXPECT_NE(LoadCursorA(HInstance, "PIPETKA"), nullptr);
        EXPECT_EQ(LoadCursorA(HInstance, "PIPETKA"), LoadCursorA(HInstance, "PIPETKA"));
    }
    EXPECT_EQ(LoadCursorA(HInstance, "PIPETKA"), nullptr);
}
