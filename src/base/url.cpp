// The WHATWG basic URL parser for absolute URLs: a state machine over code points.
#include "base/url.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>

#include "base/ascii_text.h"
#include "base/unicode_text.h"

namespace orvane {
namespace {

// Error texts parse_url can answer; helpers return them and ORVANE_TRY_LET passes the text up
// unchanged.
constexpr const char* kRelativeWithoutBase = "relative URL without a base";
constexpr const char* kEmptyHost = "empty host";
constexpr const char* kInvalidPort = "invalid port number";
constexpr const char* kInvalidIPv4 = "invalid IPv4 address";
constexpr const char* kInvalidIPv6 = "invalid IPv6 address";
constexpr const char* kInvalidDomainCharacter = "invalid domain character";
constexpr const char* kInvalidIdn = "invalid international domain name";

// Marks a position outside the input. It lies beyond the code point range, so no decoded character
// equals it.
constexpr char32_t kEof = 0xFFFFFFFF;

// ---- UTF-8 <-> code points ----

std::u32string decode_utf8(std::string_view text) {
    // Each byte that does not start a complete, shortest-form sequence yields one U+FFFD, and the
    // decoder moves on by one byte, so F0 9F 41 gives FFFD FFFD 41.
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits pick the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4, anything else 0. cp starts with the payload bits the lead byte keeps.
        std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            // kMin is indexed by length, e.g. C0 80 decodes to 0, which is below kMin[2] = 0x80
            // and is rejected as overlong.
            if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                ok = false;
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Turns host code points back into bytes, for percent-decoding and for IDNA.
std::string encode_utf8(std::u32string_view cps) {
    std::string out;
    for (char32_t cp : cps) append_utf8(out, cp);
    return out;
}

// ---- character classes ----

bool is_forbidden_host(char32_t c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|': return true;
        default: return false;
    }
}
// Domains additionally exclude every C0 control, '%' and DEL, which opaque hosts may hold.
bool is_forbidden_domain(char32_t c) { return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// Every set contains the C0 controls and everything above '~', so any non-ASCII code point is
// encoded. Query, Path and Userinfo nest, each adding to the one before. Fragment and SpecialQuery
// extend C0 and Query separately.
bool in_encode_set(char32_t c, EncodeSet set) {
    if (c <= 0x1F || c > 0x7E)
        return true;
    if (set == EncodeSet::C0)
        return false;
    if (set == EncodeSet::Fragment)
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    if (set == EncodeSet::Query)
        return query;
    if (set == EncodeSet::SpecialQuery)
        return query || c == '\'';
    bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    if (set == EncodeSet::Path)
        return path;
    // '[' through '^' covers [, backslash, ] and ^.
    return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
}

// A character outside the set is printable ASCII, because every set holds everything above 0x7E,
// so one byte is pushed. Inside the set, each UTF-8 byte becomes %XX in upper-case hex, e.g.
// U+00E9 becomes %C3%A9.
void percent_encode_into(std::string& out, char32_t c, EncodeSet set) {
    if (!in_encode_set(c, set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    std::string bytes;
    append_utf8(bytes, c);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char b : bytes) {
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
}

// A '%' not followed by two hex digits is copied as is. Decoded bytes need not form UTF-8.
std::string percent_decode(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && is_ascii_hex(static_cast<unsigned char>(in[i + 1])) &&
            is_ascii_hex(static_cast<unsigned char>(in[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(in[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(in[i + 2]))));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

bool is_special_scheme(std::string_view scheme) {
    return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ws" ||
           scheme == "wss";
}

// ---- hosts ----

struct Host {
    HostKind kind;
    std::string text;
};

// Writes the 32-bit address as four decimal octets, most significant first, e.g. 0x7F000001 gives
// 127.0.0.1.
std::string serialize_ipv4(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// One IPv4 part: decimal, 0x-hex or 0-octal. nullopt on failure; values are capped, not wrapped.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part is invalid, but a bare prefix such as 0x reads as zero.
    if (input.empty())
        return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    if (input.empty())
        return 0;
    std::uint64_t value = 0;
    for (char ch : input) {
        auto c = static_cast<unsigned char>(ch);
        int digit;
        if (radix == 16 && is_ascii_hex(c))
            digit = hex_value(c);
        else if (radix == 10 && is_ascii_digit(c))
            digit = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7')
            digit = c - '0';
        else
            return std::nullopt;
        value = value * radix + digit;
        // Clamping at 2^40 keeps long digit runs from wrapping while still exceeding every limit
        // parse_ipv4 checks, the largest being 2^32.
        if (value > (std::uint64_t{1} << 40))
            value = std::uint64_t{1} << 40;  // far past any valid part
    }
    return value;
}

// Always returns at least one part: a..b gives a, empty, b, and a trailing dot gives an empty last
// part.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Decides whether a host must be read as IPv4. After dropping one trailing empty label, the last
// label is all decimal digits or parses as an IPv4 number, e.g. example.0x1 qualifies while
// example.com does not.
bool ends_in_a_number(std::string_view text) {
    auto parts = split_dots(text);
    if (parts.back().empty()) {
        // The empty text is not a number.
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return parse_ipv4_number(last).has_value();
}

Expected<Host> parse_ipv4(std::string_view text) {
    auto parts = split_dots(text);
    // One trailing dot is allowed, so 1.2.3.4. parses as 1.2.3.4.
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return Error{kInvalidIPv4};
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n)
            return Error{kInvalidIPv4};
        numbers.push_back(*n);
    }
    // Every part but the last must fit one octet.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return Error{kInvalidIPv4};
    }
    // The last part fills the octets left over, so with n parts it must be below 256^(5-n). For
    // example, 1.65536 has limit 2^24 and address 0x01010000, serialised 1.1.0.0.
    std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return Error{kInvalidIPv4};
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return Host{HostKind::IPv4, serialize_ipv4(static_cast<std::uint32_t>(address))};
}

Expected<Host> parse_ipv6(std::u32string_view input) {
    // Pieces are filled left to right, compress records the piece index where '::' stood, and at
    // the end the pieces after it are moved to the back of the array.
    std::array<std::uint16_t, 8> address{};
    int piece_index = 0;
    int compress = -1;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : kEof; };
    // Input starting with ':' must start with '::'. Piece 0 stays zero and compress marks piece 1,
    // e.g. ::1 stores 1 in piece 1 and the final swap moves it to piece 7.
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return Error{kInvalidIPv6};
        p += 2;
        compress = ++piece_index;
    }
    while (at(p) != kEof) {
        if (piece_index == 8)
            return Error{kInvalidIPv6};
        if (at(p) == ':') {
            // A second '::' is an error.
            if (compress != -1)
                return Error{kInvalidIPv6};
            ++p;
            compress = ++piece_index;
            continue;
        }
        std::uint32_t value = 0;
        int length = 0;
        // At most four hex digits form a piece. A fifth digit stays unread and is rejected below
        // as an unexpected character, e.g. 12345.
        while (length < 4 && is_ascii_hex(at(p))) {
            value = value * 0x10 + hex_value(at(p));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0)
                return Error{kInvalidIPv6};
            // A '.' after the digits means an embedded IPv4 address. The digits are re-read in
            // decimal and must fit pieces 6 and 7.
            p -= length;
            if (piece_index > 6)
                return Error{kInvalidIPv6};
            int numbers_seen = 0;
            while (at(p) != kEof) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return Error{kInvalidIPv6};
                }
                if (!is_ascii_digit(at(p)))
                    return Error{kInvalidIPv6};
                while (is_ascii_digit(at(p))) {
                    int number = static_cast<int>(at(p) - '0');
                    // A leading 0 may not be followed by another digit, so 01 is rejected.
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return Error{kInvalidIPv6};
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255)
                        return Error{kInvalidIPv6};
                    ++p;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return Error{kInvalidIPv6};
            // The IPv4 part ends the address, so the single-piece store below is skipped.
            break;
        } else if (at(p) == ':') {
            ++p;
            // A ':' ending the input after a piece is an error.
            if (at(p) == kEof)
                return Error{kInvalidIPv6};
        } else if (at(p) != kEof) {
            return Error{kInvalidIPv6};
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress != -1) {
        // Moves the pieces written after '::' to the end of the array, last first, leaving zeros
        // in the gap. Without '::', exactly eight pieces are required.
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return Error{kInvalidIPv6};
    }

    // Serialise: the first longest run of two or more zero pieces becomes "::".
    int best_start = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_len) {
            best_start = i;
            best_len = j - i;
        }
        i = j;
    }
    std::string out = "[";
    bool ignore0 = false;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0)
            continue;
        ignore0 = false;
        // The chosen run writes '::' at the start, or otherwise one ':' after the ':' the previous
        // piece already wrote. ignore0 then skips the rest of the run.
        if (best_start == i) {
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        std::uint16_t v = address[i];
        // Hex digits are written in lower case without leading zeros, with a single 0 for a zero
        // piece.
        do {
            piece.insert(piece.begin(), kHex[v & 0xF]);
            v >>= 4;
        } while (v != 0);
        out += piece;
        if (i != 7)
            out += ":";
    }
    out += "]";
    return Host{HostKind::IPv6, out};
}

// Forbidden characters are checked first. Everything else is kept, with C0 controls and non-ASCII
// code points percent-encoded as UTF-8.
Expected<Host> parse_opaque_host(std::u32string_view input) {
    for (char32_t c : input) {
        if (is_forbidden_host(c))
            return Error{kInvalidDomainCharacter};
    }
    std::string out;
    for (char32_t c : input) percent_encode_into(out, c, EncodeSet::C0);
    return Host{HostKind::Opaque, out};
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// One UTS #46 processor for the process: immutable once opened, shared by every thread and kept
// to the end (threads may still parse while the process exits).
const UIDNA* url_idna() {
    // Function-local static initialisation runs the lambda once, even with concurrent first
    // callers. A failed open stores null, which domain_to_ascii turns into kInvalidIdn.
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened =
            uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    return idna;
}

// The URL Standard leaves out the hyphen checks and the DNS length checks (empty labels among
// them), so ICU's reports of those are no failure here.
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The URL Standard's domain to ASCII: UTS #46 ToASCII, non-transitional, with CheckBidi and
// CheckJoiners, without CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength.
Expected<std::string> domain_to_ascii(const std::string& domain) {
    // Pure ASCII with no label starting xn-- skips ICU and is only lower-cased, e.g. Example.COM
    // gives example.com.
    if (is_ascii(domain)) {
        // ASCII without an xn-- label only loses its capitals.
        std::string lowered;
        for (char c : domain) lowered.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(c))));
        bool a_label = false;
        for (auto label : split_dots(lowered)) a_label = a_label || label.substr(0, 4) == "xn--";
        if (!a_label)
            return lowered;
    }
    const UIDNA* idna = url_idna();
    // The size check keeps the domain length, and the buffer padded by 64, within the int32_t
    // lengths ICU takes.
    if (!idna || domain.size() > static_cast<std::size_t>(INT32_MAX / 2))
        return Error{kInvalidIdn};
    std::string out(domain.size() + 64, '\0');
    UIDNAInfo info;
    UErrorCode status;
    std::int32_t length = 0;
    // When the first call reports U_BUFFER_OVERFLOW_ERROR, length holds the needed size, so the
    // buffer is resized and the call repeated once.
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second with the room the first asked for
        info = UIDNA_INFO_INITIALIZER;
        status = U_ZERO_ERROR;
        length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                                        static_cast<std::int32_t>(out.size()), &info, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        out.assign(static_cast<std::size_t>(length), '\0');
    }
    // Any error outside the ignored set fails, and so does an empty result.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length <= 0)
        return Error{kInvalidIdn};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

Expected<Host> parse_host(std::u32string_view input, bool is_opaque) {
    // Brackets mean IPv6 and are tested before the opaque branch, so non-special URLs take IPv6
    // literals too.
    if (!input.empty() && input[0] == '[') {
        if (input.back() != ']' || input.size() < 2)
            return Error{kInvalidIPv6};
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (is_opaque)
        return parse_opaque_host(input);
    // Decoded bytes that are not UTF-8 become U+FFFD (which no domain may hold).
    ORVANE_TRY_LET(ascii, domain_to_ascii(encode_utf8(decode_utf8(percent_decode(encode_utf8(input))))));
    // The check runs on the ASCII result, which is what gets stored.
    for (unsigned char c : ascii) {
        if (is_forbidden_domain(c))
            return Error{kInvalidDomainCharacter};
    }
    if (ends_in_a_number(ascii))
        return parse_ipv4(ascii);
    return Host{HostKind::Domain, ascii};
}

// ---- paths ----

bool is_windows_drive_letter(std::string_view s, bool normalized) {
    // normalized accepts only the X: form, while the unnormalized form also takes X|. The letter
    // may be either case.
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
           (s[1] == ':' || (!normalized && s[1] == '|'));
}

// %2e matches case-insensitively, so %2E also counts as a dot segment.
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 && is_windows_drive_letter(url.path[0], true))
        return;
    if (!url.path.empty())
        url.path.pop_back();
}

// States of the parser loop. Each case reads the code point at p and may step p back so the next
// state sees it again.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialAuthoritySlashes,
    PathOrAuthority,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

}  // namespace

// The port parse_url drops for that scheme. File and non-special schemes have none.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::path_text() const {
    // An opaque path is one string held as path[0], written without a leading slash.
    if (opaque_path)
        return path.empty() ? std::string() : path[0];
    std::string out;
    for (const auto& segment : path) out += "/" + segment;
    return out;
}

std::string Url::href() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty())
                out += ":" + password;
            out += "@";
        }
        out += *host;
        if (port)
            out += ":" + std::to_string(*port);
    }
    // Without a host, a path starting with an empty segment would print as //..., which reads back
    // as an authority. /. keeps it a path, e.g. path {"", "x"} gives scheme:/.//x.
    if (!host && !opaque_path && path.size() > 1 && path[0].empty())
        out += "/.";
    out += path_text();
    if (query)
        out += "?" + *query;
    if (fragment)
        out += "#" + *fragment;
    return out;
}

std::string Url::origin() const {
    // A blob URL takes the origin of the URL in its path when that URL is http or https. Any other
    // blob gets the text null.
    if (scheme == "blob") {
        auto inner = parse_url(path_text());
        if (inner && (inner->scheme == "http" || inner->scheme == "https"))
            return inner->origin();
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
        // port is empty when parse_url found the scheme's default, so the default never appears
        // here.
        std::string out = scheme + "://" + host.value_or("");
        if (port)
            out += ":" + std::to_string(*port);
        return out;
    }
    return "null";
}

Expected<Url> parse_url(std::string_view text) {
    // Invalid UTF-8 becomes U+FFFD before parsing, one per offending byte.
    std::u32string raw = decode_utf8(text);
    // Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
    std::size_t begin = 0, end = raw.size();
    while (begin < end && raw[begin] <= 0x20) ++begin;
    while (end > begin && raw[end - 1] <= 0x20) --end;
    std::u32string input;
    for (std::size_t i = begin; i < end; ++i) {
        if (raw[i] != 0x09 && raw[i] != 0x0A && raw[i] != 0x0D)
            input.push_back(raw[i]);
    }

    Url url;
    State state = State::SchemeStart;
    // buffer collects the scheme, then the port digits, then each path segment, and is cleared
    // between uses.
    std::string buffer;          // ASCII text or percent-encoded text
    std::u32string host_buffer;  // code points for the host states
    // at_sign_seen lets an earlier '@' become %40 in the userinfo. inside_brackets stops a ':' in
    // an IPv6 literal from starting the port. password_token_seen splits username from password at
    // the first ':'.
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    const auto n = static_cast<std::ptrdiff_t>(input.size());

    // Positions outside the input answer kEof, so p may reach -1 and states may look one past the
    // end.
    auto char_at = [&](std::ptrdiff_t i) -> char32_t { return i >= 0 && i < n ? input[i] : kEof; };
    auto remaining_starts = [&](std::ptrdiff_t i, char32_t c) { return char_at(i + 1) == c; };

    // After the last code point the loop continues with c == kEof until a state handles the end
    // without stepping p back.
    for (std::ptrdiff_t p = 0;; ++p) {
        char32_t c = char_at(p);
        switch (state) {
            case State::SchemeStart:
                if (is_ascii_alpha(c)) {
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    // --p together with the loop's ++p makes the next state read the same code
                    // point again.
                    --p;
                }
                break;
            case State::Scheme:
                if (is_ascii_alnum(c) || c == '+' || c == '-' || c == '.') {
                    buffer.push_back(static_cast<char>(ascii_lower(c)));
                } else if (c == ':') {
                    url.scheme = buffer;
                    buffer.clear();
                    if (url.scheme == "file") {
                        state = State::File;
                    } else if (url.is_special()) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining_starts(p, '/')) {
                        state = State::PathOrAuthority;
                        ++p;
                    } else {
                        // Anything else after the colon, e.g. mailto:x, is an opaque path stored
                        // whole in path[0].
                        url.opaque_path = true;
                        url.path.assign(1, std::string());
                        state = State::OpaquePath;
                    }
                } else {
                    buffer.clear();
                    state = State::NoScheme;
                    // p = -1 restarts from the first code point, where NoScheme fails because
                    // there is no base URL.
                    p = -1;
                }
                break;
            case State::NoScheme: return Error{kRelativeWithoutBase};
            case State::SpecialAuthoritySlashes:
                if (c == '/' && remaining_starts(p, '/')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++p;
                } else {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    --p;
                }
                break;
            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --p;
                }
                break;
            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    --p;
                }
                break;
            case State::Authority:
                if (c == '@') {
                    if (at_sign_seen)
                        host_buffer.insert(0, U"%40");
                    at_sign_seen = true;
                    for (char32_t cp : host_buffer) {
                        if (cp == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        percent_encode_into(password_token_seen ? url.password : url.username, cp, EncodeSet::Userinfo);
                    }
                    host_buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                    if (at_sign_seen && host_buffer.empty())
                        return Error{kEmptyHost};
                    // Steps p back over the collected text plus one, so the Host state reads the
                    // host from its first code point.
                    p -= static_cast<std::ptrdiff_t>(host_buffer.size()) + 1;
                    host_buffer.clear();
                    state = State::Host;
                } else {
                    host_buffer.push_back(c);
                }
                break;
            case State::Host:
                // Inside [...] a ':' belongs to the IPv6 literal. Outside it, a ':' ends the host
                // and starts the port.
                if (c == ':' && !inside_brackets) {
                    if (host_buffer.empty())
                        return Error{kEmptyHost};
                    // Non-special schemes get an opaque host. Special ones go through
                    // percent-decoding, IDNA and the IPv4 check.
                    ORVANE_TRY_LET(host, parse_host(host_buffer, !url.is_special()));
                    url.host = host.text;
                    url.host_kind = host.kind;
                    host_buffer.clear();
                    state = State::Port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                    --p;
                    if (url.is_special() && host_buffer.empty())
                        return Error{kEmptyHost};
                    if (host_buffer.empty()) {
                        url.host = std::string();
                        url.host_kind = HostKind::Empty;
                    } else {
                        ORVANE_TRY_LET(host, parse_host(host_buffer, !url.is_special()));
                        url.host = host.text;
                        url.host_kind = host.kind;
                    }
                    host_buffer.clear();
                    state = State::PathStart;
                } else {
                    if (c == '[')
                        inside_brackets = true;
                    if (c == ']')
                        inside_brackets = false;
                    host_buffer.push_back(c);
                }
                break;
            case State::Port:
                if (is_ascii_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
                    if (!buffer.empty()) {
                        std::size_t digits = buffer.find_first_not_of('0');
                        // Leading zeros are dropped before the range check, so 00080 is port 80
                        // and a run of zeros is 0.
                        std::string significant = digits == std::string::npos ? "0" : buffer.substr(digits);
                        if (significant.size() > 5 || std::stoul(significant) > 65535)
                            return Error{kInvalidPort};
                        auto port = static_cast<std::uint16_t>(std::stoul(significant));
                        if (default_port(url.scheme) == port)
                            url.port.reset();
                        else
                            url.port = port;
                        buffer.clear();
                    }
                    state = State::PathStart;
                    --p;
                } else {
                    // Any other character, such as a letter, makes the port invalid.
                    return Error{kInvalidPort};
                }
                break;
            case State::File:
                url.scheme = "file";
                url.host = std::string();
                url.host_kind = HostKind::Empty;
                if (c == '/' || c == '\\') {
                    state = State::FileSlash;
                } else {
                    state = State::Path;
                    --p;
                }
                break;
            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state = State::FileHost;
                } else {
                    state = State::Path;
                    --p;
                }
                break;
            case State::FileHost:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    std::string as_text = encode_utf8(host_buffer);
                    if (is_windows_drive_letter(as_text, false)) {
                        // The drive letter quirk: the buffer becomes the first path segment.
                        buffer.clear();
                        for (char32_t cp : host_buffer) percent_encode_into(buffer, cp, EncodeSet::Path);
                        host_buffer.clear();
                        state = State::Path;
                    } else if (host_buffer.empty()) {
                        url.host = std::string();
                        url.host_kind = HostKind::Empty;
                        state = State::PathStart;
                    } else {
                        ORVANE_TRY_LET(host, parse_host(host_buffer, false));
                        url.host = host.text == "localhost" ? std::string() : host.text;
                        url.host_kind = url.host->empty() ? HostKind::Empty : host.kind;
                        host_buffer.clear();
                        state = State::PathStart;
                    }
                } else {
                    host_buffer.push_back(c);
                }
                break;
            case State::PathStart:
                // Special paths always start a segment. A leading slash or backslash is consumed,
                // and anything else is read again by Path.
                if (url.is_special()) {
                    state = State::Path;
                    if (c != '/' && c != '\\')
                        --p;
                } else if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                } else if (c != kEof) {
                    state = State::Path;
                    if (c != '/')
                        --p;
                }
                break;
            case State::Path: {
                bool slash = c == '/' || (url.is_special() && c == '\\');
                if (c == kEof || slash || c == '?' || c == '#') {
                    if (is_double_dot(buffer)) {
                        shorten_path(url);
                        if (!slash)
                            url.path.emplace_back();
                    } else if (is_single_dot(buffer) && !slash) {
                        url.path.emplace_back();
                    } else if (!is_single_dot(buffer)) {
                        // For file URLs a first segment such as C| is normalized to C:.
                        if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer, false)) {
                            buffer[1] = ':';
                        }
                        url.path.push_back(buffer);
                    }
                    buffer.clear();
                    if (c == '?') {
                        url.query = std::string();
                        state = State::Query;
                    } else if (c == '#') {
                        url.fragment = std::string();
                        state = State::Fragment;
                    }
                } else {
                    // Characters are percent-encoded as they arrive, which is why the dot-segment
                    // checks also match %2e.
                    percent_encode_into(buffer, c, EncodeSet::Path);
                }
                break;
            }
            case State::OpaquePath:
                if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                } else if (c == ' ' && (remaining_starts(p, '?') || remaining_starts(p, '#'))) {
                    // So the path never ends in a bare space, which a reader of the href
                    // without its query and fragment would strip.
                    url.path[0] += "%20";
                } else if (c != kEof) {
                    // Opaque paths encode only C0 controls and non-ASCII, so other printable ASCII
                    // stays as typed.
                    percent_encode_into(url.path[0], c, EncodeSet::C0);
                }
                break;
            case State::Query:
                if (c == '#' || c == kEof) {
                    if (c == '#') {
                        url.fragment = std::string();
                        state = State::Fragment;
                    }
                } else {
                    // The query grows until '#' or the end. Special schemes also encode the
                    // apostrophe.
                    percent_encode_into(*url.query, c, url.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
                }
                break;
            case State::Fragment:
                // Everything after the first '#' belongs to the fragment, including further '#'
                // characters, which the Fragment set leaves as they are.
                if (c != kEof)
                    percent_encode_into(*url.fragment, c, EncodeSet::Fragment);
                break;
        }
        if (p >= n)
            break;  // the run ended on the end of the input
    }
    return url;
}

}  // namespace orvane
