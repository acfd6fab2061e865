#pragma once
// Network facility: a TCP reachability probe.
#include <chrono>
#include <cstdint>
#include <string>

namespace orvane::platform {

inline constexpr std::chrono::milliseconds kPortProbeTimeout{2000};

// Resolves host and port (address literals directly, other names through the system resolver) and
// tries to connect to the first address only, within `timeout`. A connection that succeeds is
// closed at once without sending anything. Any failure gives false.
bool tcp_connect_probe(const std::string& host, std::uint16_t port,
                       std::chrono::milliseconds timeout = kPortProbeTimeout);

}  // namespace orvane::platform
