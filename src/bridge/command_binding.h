#pragma once
// Typed rows of the command table: each body parameter names its own key and kind, so the table's
// argument list is read off the body and the two cannot drift apart.
//   command("launch_game", kAnyone, kWaitsOnOutside, [](CommandContext&, Text<"gameId"> game, ...) {...})
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bridge/dispatcher.h"

namespace orvane {

// A key as a template argument.
template <std::size_t N>
struct ArgKey {
    char text[N]{};
    constexpr ArgKey(const char (&key)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = key[i];
    }
};

// One decoded argument, borrowed from the decoded list for the body's call; it converts to its
// value, so bodies pass it on as it is.
template <ArgKey Key, ArgKind Kind, class T>
struct BoundArg {
    using Value = T;
    static ArgSpec spec() { return {Key.text, Kind}; }
    const T& value;
    operator const T&() const { return value; }
};

template <ArgKey Key>
using Text = BoundArg<Key, ArgKind::Text, std::string>;
template <ArgKey Key>
using Flag = BoundArg<Key, ArgKind::Boolean, bool>;
template <ArgKey Key>
using Count = BoundArg<Key, ArgKind::UnsignedInteger, std::uint64_t>;
template <ArgKey Key>
using MaybeText = BoundArg<Key, ArgKind::OptionalText, std::optional<std::string>>;
template <ArgKey Key>
using AnyValue = BoundArg<Key, ArgKind::JsonValue, Json>;

namespace binding {

template <class F>
struct BodyTraits : BodyTraits<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct BodyTraits<R (C::*)(CommandContext&, A...) const> {
    using Args = std::tuple<std::decay_t<A>...>;
    using Result = R;
};

template <class Body, class... A, std::size_t... I>
CommandRow make_row(const char* name, AccessGate gate, Pace pace, Body body, std::tuple<A...>*,
                    std::index_sequence<I...>) {
    CommandBody run = [body](CommandContext& context, const DecodedArgs& args) -> CommandAnswer {
        return to_command_answer(body(context, A{args.get<typename A::Value>(I)}...));
    };
    return CommandRow{name, {A::spec()...}, std::move(run), gate, pace};
}

}  // namespace binding

inline constexpr Pace kWaitsOnOutside = Pace::waits_on_outside;

// The body answers its value as it is: the row converts it (see command_result.h for the forms).
template <class Body>
CommandRow command(const char* name, AccessGate gate, Pace pace, Body body) {
    using Args = typename binding::BodyTraits<Body>::Args;
    using Result = typename binding::BodyTraits<Body>::Result;
    static_assert(
        kIsBodyAnswer<Result>,
        "a command's value type needs Json to_json_value(const T&) declared beside the type, in its namespace");
    if constexpr (kIsBodyAnswer<Result>) {
        return binding::make_row(name, gate, pace, std::move(body), static_cast<Args*>(nullptr),
                                 std::make_index_sequence<std::tuple_size_v<Args>>{});
    } else {
        return CommandRow{name, {}, {}, gate, pace};  // not reached: the assertion above stops the build
    }
}

// A quick command.
template <class Body>
CommandRow command(const char* name, AccessGate gate, Body body) {
    return command(name, gate, Pace::quick, std::move(body));
}

}  // namespace orvane
