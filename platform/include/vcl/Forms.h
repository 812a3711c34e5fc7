// Forms, the application object and the screen object.
#pragma once

#include <vcl/Classes.h>
#include <vcl/Controls.h>
#include <vcl/PixelBuffer.h>
#include <vcl/Property.h>
#include <vcl/WinApi.h>

#include <exception>
#include <map>
#include <memory>
#include <string>

namespace vcl {

namespace backend {
class WindowPeer;
class EventLoop;
}

enum TFormBorderStyle { bsSizeable, bsToolWindow };
enum TFormStyle { fsNormal, fsStayOnTop };

// A top-level window. Left and Top place its frame on the screen; Width and Height are its
// client area, the frame around it being the window manager's.
class TForm : public TWinControl {
public:
    struct Props {
        int Left = 0;
        int Top = 0;
        int ClientWidth = 0;
        int ClientHeight = 0;
        TFormBorderStyle BorderStyle = bsSizeable;
        std::string Caption;
        TFormStyle FormStyle = fsNormal;
        TColor Color = clBtnFace;
        TFont Font;
    };

    TForm(TComponent* Owner, const Props& props);
    ~TForm() override;

    Property<std::string> Caption;
    const TFormBorderStyle BorderStyle;
    const TFormStyle FormStyle;

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;

    void Show() { Visible = true; }
    void Hide() { Visible = false; }
    // Asks OnCloseQuery; if allowed the form hides, and closing the main form ends the program.
    void Close();

    void Paint(PaintSurface& surface) const override;

    // Called by the platform.
    void CloseRequested() { Close(); }
    void FrameMoved(TPoint topLeft);
    // The window manager minimised the window, or restored it: a minimised window counts as
    // hidden, so that showing it brings it back.
    void Minimized(bool minimized) { Visible.Store(!minimized); }
    void DoCreate();
    // Mouse buttons on the client area: a press goes to the control under the pointer, which
    // then holds the mouse until no button is down, and gets every press meanwhile. The left
    // button's release goes to it wherever it happens; another button's goes to the control
    // under the pointer, and to none outside the form.
    void PointerPressed(TMouseButton button, TShiftState shift, TPoint client);
    void PointerReleased(TMouseButton button, TShiftState shift, TPoint client);
    // The window shows nothing of its own: it needs the form's picture again.
    void Exposed();
    // The platform window behind the form (for tests and the platform itself).
    backend::WindowPeer& Window() const;
    // What the window shows: the form and its controls as painted by the layer.
    const PixelBuffer& Picture() const;

protected:
    void Forget(const TControl& control) override;

private:
    // Where a control's client area lies on the form's.
    TPoint OffsetOf(const TControl& control) const;

    TControl* held_ = nullptr;  // let go when it is destroyed
};

class TApplication : public TComponent {
    std::unique_ptr<HWND__> window_;

public:
    TApplication();
    ~TApplication() override;

    // The hidden application window; its extended style decides the taskbar button.
    HWND const Handle;
    Property<std::string> Title;

    void Initialize();
    // Creates a form owned by the application; the first one becomes the main form.
    template <class Form>
    void CreateForm(Form*& Reference)
    {
        Reference = new Form(this);
        FormCreated(Reference);
    }
    // Shows the main form and runs the message loop until Terminate.
    void Run();
    // Ends the message loop, and any modal loop running inside it, after the current message.
    void Terminate();
    bool Terminated() const { return terminated_; }
    TForm* MainForm() const { return mainForm_; }
    // Whether no window of the program may have a taskbar button.
    bool IsToolWindow() const;

    // Shows an exception in the error box, titled with the application title.
    void ShowException(const std::exception* E);
    // Runs a call from the platform; whatever it throws goes to ShowException, never further,
    // except EAbort, which ends the call silently.
    template <class Call>
    void Deliver(Call&& call) noexcept
    {
        try {
            call();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowException(&e);
        } catch (...) {
            ShowException(nullptr);
        }
    }

    backend::EventLoop& Loop() const { return *loop_; }

private:
    friend class TForm;
    void FormCreated(TForm* form);
    void FormDestroyed(TForm* form);

    std::unique_ptr<backend::EventLoop> loop_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

inline constexpr int crDefault = 0;

class TScreen : public TComponent {
public:
    TScreen();

    // The cursor table: cursors registered by number.
    class CursorTable {
    public:
        explicit CursorTable(TScreen& screen) : screen_(screen) {}
        class Slot;
        Slot operator[](int index);
        HCURSOR Find(int index) const;

    private:
        friend class Slot;
        TScreen& screen_;
        std::map<int, HCURSOR> cursors_;
    };
    CursorTable Cursors{*this};

    // The cursor for the whole application: crDefault, or a number registered in Cursors.
    Property<int> Cursor;

private:
    void ApplyCursor();
};

class TScreen::CursorTable::Slot {
public:
    Slot(CursorTable& table, int index) : table_(table), index_(index) {}
    Slot& operator=(HCURSOR cursor);
    operator HCURSOR() const { return table_.Find(index_); }

private:
    CursorTable& table_;
    int index_;
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl
