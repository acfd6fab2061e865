#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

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
// where Node's URL does not.
TEST(UrlParser, AgreesWithNodeOnTheCorpus) {
    if (!std::ifstream(kNode)) GTEST_SKIP() << "node not installed";
    Json corpus = Json::parse(read_text(Path(ORVANE_TEST_FIXTURES) / "url" / "corpus.json"));
    Json results = Json::array();
    std::vector<std::pair<std::string, bool>> inputs;
    for (const auto& item : corpus["same"]) inputs.emplace_back(item.get<std::string>(), false);
    for (const auto& item : corpus["standardRefuses"]) inputs.emplace_back(item.get<std::string>(), true);
    for (const auto& [input, standard_refuses] : inputs) {
        auto url = parse_url(input);
        Json row = {{"input", input}, {"ok", url.has_value()}, {"standardRefuses", standard_refuses}};
        if (url) {
            row["scheme"] = url->scheme;
            row["host"] = url->host.value_or("");
            row["port"] = url->port ? std::to_string(*url->port) : "";
            row["origin"] = url->origin();
            row["href"] = url->href();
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
