/*
 * Routes pointer and frame events to a form's controls and links forms, application and screen. A
 * pointer event comes in the form's client coordinates, is aimed at the control holding the press
 * or at the one under the pointer, and is passed on in that control's own coordinates. The first
 * form to be reported as created becomes the main form: running the application shows it and
 * enters the event loop, and closing it ends the loop. Changes to the screen's cursor or to its
 * table entry lead to one backend call.
 */
#include "Backend.h"
#include "Handles.h"
#include "MessageBox.h"
#include "Parts.h"

#include <vcl/Forms.h>
#include <vcl/PaintSurface.h>
#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

TForm::TForm(TComponent* Owner, const Props& props)
    : TWinControl(Owner, nullptr, Bounds(props.Left, props.Top, props.ClientWidth, props.ClientHeight)),
      Caption(props.Caption, [this] { Window().SetCaption(Caption); }),
      BorderStyle(props.BorderStyle),
      FormStyle(props.FormStyle)
{
    Color.Store(props.Color);
    Font.Store(props.Font);
    ParentFont.Store(false);
    Visible.Store(false);
    // Window() is reached through the peer, so the part has to be attached before the caption can
    // be handed over.
    AttachPeer(std::make_unique<FormPart>(*this));
    Window().SetCaption(Caption);
}

TForm::~TForm()
{
    // Everything on the form goes before the window it lives in.
    DestroyComponents();
    Window().ControlGone(*this);
    if (Application)
        Application->FormDestroyed(this);
}

backend::WindowPeer& TForm::Window() const { return dynamic_cast<FormPart&>(*Peer()).Window(); }

const PixelBuffer& TForm::Picture() const { return dynamic_cast<FormPart&>(*Peer()).Picture(); }

void TForm::Exposed() { dynamic_cast<FormPart&>(*Peer()).Exposed(); }

// Adds up positions from the control to the form, leaving out the form's own, which is not a place
// in its client area. A button at (10, 5) on a panel at (20, 30) gives (30, 35); the form itself
// gives (0, 0).
TPoint TForm::OffsetOf(const TControl& control) const
{
    TPoint offset;
    for (const TControl* c = &control; c && c != this; c = c->Parent)
        offset = {offset.X + c->Left, offset.Y + c->Top};
    return offset;
}

// held_ does not own its control, so it is dropped here before a later release could be sent to a
// control that has gone.
void TForm::Forget(const TControl& control)
{
    if (held_ == &control)
        held_ = nullptr;
}

namespace {

TShiftState ButtonsDown(TShiftState shift) { return shift & (ssLeft | ssRight | ssMiddle); }

TShiftState ButtonBit(TMouseButton button) { return button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle; }

}  // namespace

// The pressed button's own bit is masked off, so it makes no difference whether shift includes it
// already. With left held and right now pressed, ssLeft remains and the right press goes to the
// control that took the left one.
void TForm::PointerPressed(TMouseButton button, TShiftState shift, TPoint client)
{
    // The first button down starts a new hold.
    if ((ButtonsDown(shift) & ~ButtonBit(button)) == 0 || !held_)
        held_ = ControlAtPos(client);
    const TPoint offset = OffsetOf(*held_);
    held_->MousePressed(button, shift, {client.X - offset.X, client.Y - offset.Y});
}

void TForm::PointerReleased(TMouseButton button, TShiftState shift, TPoint client)
{
    // A left release goes to the held control even when the pointer has left it, so that control
    // can end its press. Other releases go to whatever lies under the pointer, or nowhere outside
    // the client area.
    TControl* target = button == mbLeft         ? (held_ ? held_ : ControlAtPos(client))
                       : ClientRect().Contains(client) ? ControlAtPos(client)
                                                       : nullptr;
    // The target is already chosen, so the hold can end before the handler runs.
    if (ButtonsDown(shift) == 0)
        held_ = nullptr;
    if (!target)
        return;
    const TPoint offset = OffsetOf(*target);
    target->MouseReleased(button, shift, {client.X - offset.X, client.Y - offset.Y});
}

// A form without a query handler closes, since canClose starts out true. Closing only hides the
// form; it is not destroyed here.
void TForm::Close()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    Hide();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::FrameMoved(TPoint topLeft)
{
    Left.Store(topLeft.X);
    Top.Store(topLeft.Y);
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::Paint(PaintSurface& surface) const { surface.FillRect(ClientRect(), ColorToRGB(Color)); }

TApplication::TApplication()
    : TComponent(nullptr), window_(std::make_unique<HWND__>()), Handle(window_.get()), loop_(backend::NewEventLoop())
{
    // Covers the forms that exist when the style changes; FormCreated gives later ones the same
    // setting.
    Handle->ExStyleChanged = [this] {
        for (TComponent* c : Components())
            if (auto* form = dynamic_cast<TForm*>(c))
                form->Window().SetSkipTaskbar(IsToolWindow());
    };
}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize()
{
    // The main icon is optional: a program without one keeps the platform's default.
    const auto icon = FindResource(HInstance, "MAINICON", "ICON");
    if (!icon.empty())
        loop_->SetIcon(DecodeIconOrCursor(icon).ToPixels());
}

bool TApplication::IsToolWindow() const { return Handle->ExStyle & WS_EX_TOOLWINDOW; }

// mainForm_ is filled only after OnCreate has been delivered. Once FormDestroyed clears it, the
// next form created takes the place.
void TApplication::FormCreated(TForm* form)
{
    form->Window().SetSkipTaskbar(IsToolWindow());
    Deliver([form] { form->DoCreate(); });
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form)
{
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::Run()
{
    // Terminate may have been called before the loop started, for instance from an OnCreate
    // handler; then no form is shown.
    if (terminated_)
        return;
    if (mainForm_)
        mainForm_->Show();
    loop_->Run();
}

void TApplication::Terminate()
{
    terminated_ = true;
    loop_->Quit();
}

void TApplication::ShowException(const std::exception* E)
{
    std::string text = E ? E->what() : "An unexpected error occurred";
    if (text.empty() || text.back() != '.')
        text += '.';
    OpenMessageBox(Title, text, mtError);
}

TScreen::TScreen() : TComponent(nullptr), Cursor(crDefault, [this] { ApplyCursor(); }) {}

// The default index and an index without a table entry both hand over nullptr.
void TScreen::ApplyCursor() { backend::SetApplicationCursor(Cursor == crDefault ? nullptr : Cursors.Find(Cursor)); }

HCURSOR TScreen::CursorTable::Find(int index) const
{
    const auto it = cursors_.find(index);
    return it == cursors_.end() ? nullptr : it->second;
}

TScreen::CursorTable::Slot TScreen::CursorTable::operator[](int index) { return Slot(*this, index); }

// A null cursor removes the entry. The backend is told only when the changed index is the one in
// use, since other entries are not on show.
TScreen::CursorTable::Slot& TScreen::CursorTable::Slot::operator=(HCURSOR cursor)
{
    if (cursor)
        table_.cursors_[index_] = cursor;
    else
        table_.cursors_.erase(index_);
    if (table_.screen_.Cursor == index_)
        table_.screen_.ApplyCursor();
    return *this;
}

}  // namespace vcl
