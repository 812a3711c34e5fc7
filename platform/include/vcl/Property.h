// A value with change notification, so that `Panel1->Color = c;` reads like the designer's
// property and an assignment of the value already held costs nothing.
#pragma once

#include <functional>
#include <utility>

namespace vcl {

template <class T>
class Property {
public:
    using Listener = std::function<void()>;

    explicit Property(T initial = T{}, Listener changed = {}) : value_(std::move(initial)), changed_(std::move(changed)) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    Property& operator=(const T& value)
    {
        if (value_ == value)
            return *this;
        value_ = value;
        if (changed_)
            changed_();
        return *this;
    }

    operator const T&() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    template <class U>
    friend bool operator==(const Property& p, const U& value)
    {
        return p.value_ == value;
    }

    // For the layer itself: record a value the platform already applied, without notifying.
    void Store(const T& value) { value_ = value; }

private:
    T value_;
    Listener changed_;
};

}  // namespace vcl
