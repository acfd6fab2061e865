#pragma once
// Every operation answers its value or an error text; nothing throws across a command body.
#include <string>
#include <utility>
#include <variant>

namespace orvane {

struct Error {
    std::string text;
};

struct Unit {};

template <class T>
class [[nodiscard]] Expected {
public:
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(v_).text; }

private:
    std::variant<T, Error> v_;
};

using Status = Expected<Unit>;

inline Status ok_status() { return Unit{}; }

}  // namespace orvane

// Answers the error of `expr` (a variable or a call) from the enclosing function.
#define ORVANE_TRY(expr)                                   \
    do {                                                   \
        if (auto&& orvane_tried_ = (expr); !orvane_tried_) \
            return ::orvane::Error{orvane_tried_.error()}; \
    } while (false)

// Declares `name` as the value of `expr`, or answers its error from the enclosing function.
#define ORVANE_TRY_LET(name, expr)                       \
    auto name##_or_error = (expr);                       \
    if (!name##_or_error)                                \
        return ::orvane::Error{name##_or_error.error()}; \
    auto name = std::move(*name##_or_error)
