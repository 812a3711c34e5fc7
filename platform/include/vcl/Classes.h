// The object model's roots: objects, components with an owner, and event closures.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// A component is destroyed by its owner, together with everything it owns.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }

protected:
    // Destroys everything this component owns, last created first.
    void DestroyComponents();

private:
    void Insert(TComponent* component) { components_.push_back(component); }
    void Remove(TComponent* component);

    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// The silent exception: it ends the handler it is thrown in, and no box shows it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift and button state during a mouse event.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Binds a method of a form to an event, as the designer does.
template <class Form, class... Args>
auto Closure(Form* self, void (Form::*method)(Args...))
{
    return [self, method](Args... args) { (self->*method)(std::forward<Args>(args)...); };
}

}  // namespace vcl
