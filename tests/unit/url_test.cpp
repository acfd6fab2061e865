#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "base/url.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using orvane::testing::Path;
using orvane::testing::read_text;
using orvane::testing::TempDir;
using orvane::testing::write_text;

const char* kNode = "/usr/bin/node";

// Every corpus input through this parser and through Node's URL: same verdict, scheme, host,
// port, origin and serialisation. The "standardRefuses" inputs are hosts that UTS #46 refuses
// where Node's URL does not; the "standardMovedOn" inputs are written by rules newer than Node's
// URL: ours must be the current form, Node's the older one.
TEST(UrlParser, AgreesWithNodeOnTheCorpus) {
    if (!std::ifstream(kNode))
        GTEST_SKIP() << "node not installed";
    Json corpus = Json::parse(read_text(Path(ORVANE_TEST_FIXTURES) / "url" / "corpus.json"));
    Json results = Json::array();
    struct Input {
        std::string text;
        bool standard_refuses = false;
        std::optional<std::string> href, older_href;  // for the inputs where the standard moved on
    };
    std::vector<Input> inputs;
    for (const auto& item : corpus["same"])
        inputs.push_back({item.get<std::string>(), false, std::nullopt, std::nullopt});
    for (const auto& item : corpus["standardRefuses"])
        inputs.push_back({item.get<std::string>(), true, std::nullopt, std::nullopt});
    for (const auto& item : corpus["standardMovedOn"]) {
        inputs.push_back({item["input"].get<std::string>(), false, item["href"].get<std::string>(),
                          item["olderHref"].get<std::string>()});
    }
    for (const auto& input : inputs) {
        auto url = parse_url(input.text);
        Json row = {{"input", input.text}, {"ok", url.has_value()}, {"standardRefuses", input.standard_refuses}};
        if (url) {
            row["scheme"] = url->scheme;
            row["host"] = url->host.value_or("");
            row["port"] = url->port ? std::to_string(*url->port) : "";
            row["origin"] = url->origin();
            row["href"] = url->href();
        }
        if (input.href) {
            EXPECT_TRUE(url.has_value()) << input.text;
            if (url) {
                EXPECT_EQ(url->href(), *input.href) << input.text;
            }
            row["olderHref"] = *input.older_href;
        }
        results.push_back(row);
    }
    TempDir dir;
    write_text(dir.path() / "results.json", results.dump());
    std::string command = std::string(kNode) + " " + ORVANE_TEST_FIXTURES "/../differential/url_compare.mjs " +
                          (dir.path() / "results.json").string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

TEST(UrlParser, RefusalsCarryTheirReason) {
    struct Case {
        const char* input;
        const char* error;
    };
    const Case cases[] = {
        {"orvane.example", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"1http://x", "relative URL without a base"},
        {"https://", "empty host"},
        {"https://user@/", "empty host"},
        {"https://:443/", "empty host"},
        {"https://orvane.example:65536/", "invalid port number"},
        {"https://orvane.example:12a/", "invalid port number"},
        {"https://1.2.3.256/", "invalid IPv4 address"},
        {"https://0x100000000/", "invalid IPv4 address"},
        {"https://foo.09/", "invalid IPv4 address"},
        {"https://[1::2::3]/", "invalid IPv6 address"},
        {"https://[::1/", "invalid IPv6 address"},
        {"https://orvane .example/", "invalid domain character"},
        {"https://orvane%zz.example/", "invalid domain character"},
        {"foo://ho st/", "invalid domain character"},
        {"https://xn--/", "invalid international domain name"},
        {"https://%ff.example/", "invalid international domain name"},
        {"https://xn--a.example/", "invalid international domain name"},     // not punycode
        {"https://\u05D0a.example/", "invalid international domain name"},   // bidi rule
        {"https://a\u200Cb.example/", "invalid international domain name"},  // joiner out of context
        {"https://%C2%AD/", "invalid international domain name"},            // nothing left
        {"https://a\uFF1Cb.example/", "invalid domain character"},           // maps to '<'
        {"https://\uFF11.2.3.256/", "invalid IPv4 address"},                 // full-width digit
    };
    for (const auto& c : cases) {
        auto url = parse_url(c.input);
        ASSERT_FALSE(url.has_value()) << c.input;
        EXPECT_EQ(url.error(), c.error) << c.input;
    }
}

// The written form by the current rules: '^' is percent-encoded in a path (not in an opaque
// path, a query or a fragment), and an opaque path's space right before '?' or '#' is "%20", so
// the path never ends in a bare space that a later reader could strip.
TEST(UrlParser, HrefByTheCurrentRules) {
    struct Case {
        const char* input;
        const char* href;
        const char* path;
    };
    const Case cases[] = {
        {"foo://host/^", "foo://host/%5E", "/%5E"},
        {"https://orvane.example/a^b/^^", "https://orvane.example/a%5Eb/%5E%5E", "/a%5Eb/%5E%5E"},
        {"file:///tmp/a^b", "file:///tmp/a%5Eb", "/tmp/a%5Eb"},
        {"sc:/^", "sc:/%5E", "/%5E"},
        {"https://orvane.example/%5E", "https://orvane.example/%5E", "/%5E"},
        {"https://orvane.example/?^#^", "https://orvane.example/?^#^", "/"},
        {"https://u^:p^@orvane.example/", "https://u%5E:p%5E@orvane.example/", "/"},
        {"sc:^", "sc:^", "^"},
        {"non-special:opaque  ?hi", "non-special:opaque %20?hi", "opaque %20"},
        {"non-special:opaque  #hi", "non-special:opaque %20#hi", "opaque %20"},
        {"sc:a b ?x #y", "sc:a b%20?x%20#y", "a b%20"},
        {"sc:a \t\n?x", "sc:a%20?x", "a%20"},
        {"sc: ?x", "sc:%20?x", "%20"},
        {"sc:a ", "sc:a", "a"},
        {"sc:a b", "sc:a b", "a b"},
        {"sc:a ?", "sc:a%20?", "a%20"},
        {"sc:a #", "sc:a%20#", "a%20"},
    };
    for (const auto& c : cases) {
        auto url = parse_url(c.input);
        ASSERT_TRUE(url.has_value()) << c.input;
        EXPECT_EQ(url->href(), c.href) << c.input;
        EXPECT_EQ(url->path_text(), c.path) << c.input;
        auto again = parse_url(url->href());
        ASSERT_TRUE(again.has_value()) << c.input;
        EXPECT_EQ(again->href(), c.href) << c.input;
    }
}

TEST(UrlParser, ComponentsOfAnOrdinaryUrl) {
    auto url = parse_url("HTTPS://User:Pw@Bücher.Example:8443/a/../b?q#f");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "User");
    EXPECT_EQ(url->password, "Pw");
    EXPECT_EQ(url->host, "xn--bcher-kva.example");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path_text(), "/b");
    EXPECT_EQ(url->query, "q");
    EXPECT_EQ(url->fragment, "f");
    EXPECT_TRUE(url->has_credentials());
}

}  // namespace
}  // namespace orvane
