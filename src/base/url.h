#pragma once
// Absolute URLs by the WHATWG URL Standard's basic parser (no base URL), and their origins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane {

enum class HostKind { Domain, IPv4, IPv6, Opaque, Empty };

struct Url {
    std::string scheme;               // lower case, without ':'
    std::string username;             // percent-encoded
    std::string password;             // percent-encoded
    std::optional<std::string> host;  // serialised: IPv6 in brackets, domains in ASCII lower case
    HostKind host_kind = HostKind::Empty;
    std::optional<std::uint16_t> port;  // absent when omitted or equal to the scheme's default
    bool opaque_path = false;
    std::vector<std::string> path;  // segments; one element holding the whole path when opaque
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    bool has_credentials() const { return !username.empty() || !password.empty(); }
    std::string path_text() const;
    std::string href() const;
    // "scheme://host[:port]" for http, https, ws, wss and ftp (and blob over http/https); else "null".
    std::string origin() const;
};

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Error texts: "relative URL without a base", "empty host", "invalid port number",
// "invalid IPv4 address", "invalid IPv6 address", "invalid domain character",
// "invalid international domain name".
Expected<Url> parse_url(std::string_view input);

}  // namespace orvane
