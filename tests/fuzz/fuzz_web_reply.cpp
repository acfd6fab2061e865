// The web service's reply as the launcher reads it: the envelope from status and raw body (as a
// tree and as text, which must agree), the service's result format, redaction and the shape
// summary (of the tree and of the written form, which must agree too).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json_text_walk.h"
#include "base/json_tree_parser.h"
#include "base/unicode_text.h"
#include "orvane_api/api_client.h"
#include "orvane_api/redaction.h"
#include "platform/fs.h"
#include "support/reference_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const auto status = static_cast<std::uint16_t>((data[0] << 8 | data[1]) % 1000);
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    orvane::Json envelope = orvane::envelope_from_reply(status, body);
    // The envelope written from the text must be the tree's, byte for byte.
    if (orvane::envelope_text_from_reply(status, body).text !=
        envelope.dump(-1, ' ', false, orvane::Json::error_handler_t::replace))
        __builtin_trap();
    if (auto parsed = orvane::parse_json_text(body)) {
        (void)orvane::interpret_api_body(*parsed, status);
        orvane::Json redacted = orvane::redact_json_value(*parsed, 0);
        (void)redacted.dump(-1, ' ', false, orvane::Json::error_handler_t::replace);
        (void)orvane::testing::summarize_json_shape(*parsed, 0);
    }
    // Contract capture redacts, summarizes and lays out the reply's written form (read from the
    // cleaned text, as every reply is): each as the tree does.
    const std::string readable = orvane::is_valid_utf8(body) ? body : orvane::utf8_lossy(body);
    if (auto parsed = orvane::parse_json_text(readable)) {
        const orvane::Json redacted = orvane::redact_json_value(*parsed, 0);
        const std::string written = orvane::write_json(*parsed).text;
        const std::string redacted_text = orvane::redact_written_json(written);
        if (redacted_text != orvane::write_json(redacted).text)
            __builtin_trap();
        const orvane::Json shape = orvane::testing::summarize_json_shape(redacted, 0);
        if (orvane::written_json_shape(redacted_text) != orvane::write_json(shape).text)
            __builtin_trap();
        if (orvane::indented_written_json(written) != parsed->dump(2))
            __builtin_trap();
    }
    return 0;
}
