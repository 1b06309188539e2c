#include "core/url/url.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orvo::core {
namespace {

struct ParseCase {
  std::string input;
  std::string base;      // "" for none
  std::string expected;  // the href, or "!" followed by the failure message
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << '"' << c.input << '"' << (c.base.empty() ? "" : " against \"" + c.base + '"');
}

class ParseUrl : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseUrl, GivesTheHrefOrTheFailure) {
  const ParseCase& c = GetParam();
  Url base;
  if (!c.base.empty()) {
    Result<Url> parsed_base = parse_url(c.base);
    ASSERT_TRUE(parsed_base.has_value()) << c.base;
    base = *parsed_base;
  }
  Result<Url> url = parse_url(c.input, c.base.empty() ? nullptr : &base);
  if (c.expected.starts_with('!')) {
    ASSERT_FALSE(url.has_value()) << "parsed as " << url->href();
    EXPECT_EQ(url.error().message(), c.expected.substr(1));
  } else {
    ASSERT_TRUE(url.has_value()) << url.error().message();
    EXPECT_EQ(url->href(), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Special, ParseUrl,
    testing::Values(
        ParseCase{"HTTPS://User:Pass@Example.COM:8443/a/b?c=d#e", "",
                  "https://User:Pass@example.com:8443/a/b?c=d#e"},
        ParseCase{"  \t http://exa\nmple.com/\r  ", "", "http://example.com/"},
        ParseCase{"http://example.com:80/", "", "http://example.com/"},
        ParseCase{"https://example.com:/", "", "https://example.com/"},
        ParseCase{"http://example.com:0080/", "", "http://example.com/"},
        ParseCase{"ftp://example.com:21/", "", "ftp://example.com/"},
        ParseCase{"http:\\\\example.com\\a\\b", "", "http://example.com/a/b"},
        ParseCase{"http:example.com/", "", "http://example.com/"},
        ParseCase{"http://a/b/../c/./d/%2e%2E/e", "", "http://a/c/e"},
        ParseCase{"http://a/b/..", "", "http://a/"},
        ParseCase{"http://a/ b/\xC3\xA9?q r'#f g`", "", "http://a/%20b/%C3%A9?q%20r%27#f%20g%60"},
        ParseCase{"http://a/\xFF\xC3", "", "http://a/%EF%BF%BD%EF%BF%BD"},
        ParseCase{"http://a/\xC3\t\xA9", "", "http://a/%EF%BF%BD%EF%BF%BD"},
        ParseCase{"http://a@b@c/", "", "http://a%40b@c/"},
        ParseCase{"http://:@a/", "", "http://a/"},
        ParseCase{"http://u:p:q@a/", "", "http://u:p%3Aq@a/"},
        ParseCase{"http://a:65536/", "", "!invalid port number"},
        ParseCase{"http://a:1x/", "", "!invalid port number"},
        ParseCase{"http://u@/", "", "!empty host"},
        ParseCase{"http://a b/", "", "!invalid domain character"},
        ParseCase{"http://a%2fb/", "", "!invalid domain character"},
        ParseCase{"http://EXAMPLE.%63om/", "", "http://example.com/"},
        ParseCase{"noscheme", "", "!relative URL without a base"}));

INSTANTIATE_TEST_SUITE_P(
    Addresses, ParseUrl,
    testing::Values(ParseCase{"http://127.1/", "", "http://127.0.0.1/"},
                    ParseCase{"http://127.0.1/", "", "http://127.0.0.1/"},
                    ParseCase{"http://0x7f.1/", "", "http://127.0.0.1/"},
                    ParseCase{"http://0177.0.0.1/", "", "http://127.0.0.1/"},
                    ParseCase{"http://2130706433/", "", "http://127.0.0.1/"},
                    ParseCase{"http://4294967295/", "", "http://255.255.255.255/"},
                    ParseCase{"http://1.2.3.4./", "", "http://1.2.3.4/"},
                    ParseCase{"http://0x/", "", "http://0.0.0.0/"},
                    ParseCase{"http://4294967296/", "", "!invalid IPv4 address"},
                    ParseCase{"http://256.0.0.1/", "", "!invalid IPv4 address"},
                    ParseCase{"http://1.2.3.4.5/", "", "!invalid IPv4 address"},
                    ParseCase{"http://1.2.3.09/", "", "!invalid IPv4 address"},
                    ParseCase{"http://foo.09/", "", "!invalid IPv4 address"},
                    ParseCase{"http://09.foo/", "", "http://09.foo/"},
                    ParseCase{"http://[::1]:8080/", "", "http://[::1]:8080/"},
                    ParseCase{"http://[0:0:0:0:0:0:0:1]/", "", "http://[::1]/"},
                    ParseCase{"http://[1:0:0:2:0:0:0:3]/", "", "http://[1:0:0:2::3]/"},
                    ParseCase{"http://[1:0::]/", "", "http://[1::]/"},
                    ParseCase{"http://[1:2:3:4:5:6:7:0]/", "", "http://[1:2:3:4:5:6:7:0]/"},
                    ParseCase{"http://[::FFFF:127.0.0.1]/", "", "http://[::ffff:7f00:1]/"},
                    ParseCase{"http://[::1.2.3]/", "", "!invalid IPv6 address"},
                    ParseCase{"http://[::1.2.3.04]/", "", "!invalid IPv6 address"},
                    ParseCase{"http://[1::2::3]/", "", "!invalid IPv6 address"},
                    ParseCase{"http://[1:2:3:4:5:6:7:8:9]/", "", "!invalid IPv6 address"},
                    ParseCase{"http://[1:2:3:4:5:6:7]/", "", "!invalid IPv6 address"},
                    ParseCase{"http://[::1/", "", "!invalid IPv6 address"},
                    ParseCase{"http://[12345::]/", "", "!invalid IPv6 address"}));

INSTANTIATE_TEST_SUITE_P(
    Relative, ParseUrl,
    testing::Values(ParseCase{"../x?y", "https://a/b/c/d", "https://a/b/x?y"},
                    ParseCase{"//other/p", "https://a/b", "https://other/p"},
                    ParseCase{"/root", "https://u@a:81/b?q#f", "https://u@a:81/root"},
                    ParseCase{"?n", "https://a/b?q#f", "https://a/b?n"},
                    ParseCase{"#n", "https://a/b?q#f", "https://a/b?q#n"},
                    ParseCase{"", "https://a/b?q#f", "https://a/b?q"},
                    ParseCase{"https:rel", "https://a/b/c", "https://a/b/rel"},
                    ParseCase{"http://x/", "https://a/", "http://x/"},
                    ParseCase{"x", "mailto:a", "!relative URL with a base that has an opaque path"},
                    ParseCase{"#f", "mailto:a", "mailto:a#f"}));

INSTANTIATE_TEST_SUITE_P(
    FileAndOthers, ParseUrl,
    testing::Values(ParseCase{"file:///C|/x/../..", "", "file:///C:/"},
                    ParseCase{"file://localhost/etc", "", "file:///etc"},
                    ParseCase{"file://C:/x", "", "file:///C:/x"},
                    ParseCase{"file://Server/share", "", "file://server/share"},
                    ParseCase{"/D:/y", "file:///C:/x", "file:///D:/y"},
                    ParseCase{"y", "file:///C:/x", "file:///C:/y"},
                    ParseCase{"..", "file:///C:/", "file:///C:/"},
                    ParseCase{"mailto:Someone@Example.com", "", "mailto:Someone@Example.com"},
                    ParseCase{"sc://H%41st/p q", "", "sc://H%41st/p%20q"},
                    ParseCase{"sc://a b/", "", "!invalid domain character"},
                    ParseCase{"sc:/.//p", "", "sc:/.//p"},
                    ParseCase{"sc:opaque  ?q", "", "sc:opaque %20?q"},
                    ParseCase{"sc:\x01\x7F", "", "sc:%01%7F"},
                    ParseCase{"sc:///p", "", "sc:///p"},
                    ParseCase{"sc://[::1]:99/", "", "sc://[::1]:99/"}));

INSTANTIATE_TEST_SUITE_P(
    Domains, ParseUrl,
    testing::Values(
        ParseCase{"https://B\xC3\xBC" "cher.example/", "", "https://xn--bcher-kva.example/"},
        ParseCase{"https://fa\xC3\x9F.de/", "", "https://xn--fa-hia.de/"},
        ParseCase{"https://\xEF\xBC\xA7\xEF\xBD\x8F.com/", "", "https://go.com/"},
        ParseCase{"https://a\xE3\x80\x82" "b\xC3\xA9/", "", "https://a.xn--b-bga/"},
        ParseCase{"https://%C3%A9.x/", "", "https://xn--9ca.x/"},
        ParseCase{"https://ab--c.-d-.\xC3\xA9/", "", "https://ab--c.-d-.xn--9ca/"},
        ParseCase{"https://a%C2%ADb/", "", "https://ab/"},
        ParseCase{"https://XN--pokxncvks.example/", "", "https://xn--pokxncvks.example/"},
        ParseCase{"https://xn--pokxncvks.\xC3\xA9/", "", "!invalid international domain name"},
        // A Punycode label that decodes to nothing: refused where the domain needs
        // IDNA, kept as lower-cased text in an all-ASCII domain.
        ParseCase{"https://xn--.\xC3\xA9/", "", "!invalid international domain name"},
        ParseCase{"https://\xC3\xA9.XN--/", "", "!invalid international domain name"},
        ParseCase{"https://XN--/", "", "https://xn--/"},
        ParseCase{"https://%C2%AD/", "", "!invalid international domain name"},
        ParseCase{"https://\xEF\xB7\x90x.com/", "", "!invalid international domain name"},
        ParseCase{"https://%EF%BF%BD/", "", "!invalid international domain name"},
        ParseCase{"https://%FF/", "", "!invalid international domain name"},
        ParseCase{"https://\xC3\xA9%00/", "", "!invalid domain character"},
        ParseCase{"https://a%25b/", "", "!invalid domain character"},
        ParseCase{"https://a\x7F/", "", "!invalid domain character"},
        ParseCase{"https://a<b/", "", "!invalid domain character"},
        ParseCase{"file://loc%61lhost/x", "", "file:///x"},
        ParseCase{"https://a.b.0x10/", "", "!invalid IPv4 address"}));

INSTANTIATE_TEST_SUITE_P(
    EncodeSets, ParseUrl,
    testing::Values(
        ParseCase{"https://a b:c;d=@h/", "", "https://a%20b:c%3Bd%3D@h/"},
        ParseCase{"https://h/p'{}^|`?q'{}`#f'`<>", "", "https://h/p'%7B%7D%5E|%60?q%27{}`#f'%60%3C%3E"},
        ParseCase{"sc://h/p?q'\"", "", "sc://h/p?q'%22"},
        ParseCase{"https://h/%zz%41", "", "https://h/%zz%41"}));

TEST(Url, ComponentViews) {
  Result<Url> url = parse_url("https://u:p@[::1]:8443/a%20b?q=1#frag");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->protocol(), "https:");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host_text(), "[::1]:8443");
  EXPECT_EQ(url->hostname(), "[::1]");
  EXPECT_EQ(url->port_text(), "8443");
  EXPECT_EQ(url->pathname(), "/a%20b");
  EXPECT_EQ(url->search(), "?q=1");
  EXPECT_EQ(url->hash(), "#frag");
  EXPECT_EQ(url->host_kind, HostKind::Ipv6);
}

TEST(Url, HostKinds) {
  struct Case {
    const char* input;
    HostKind kind;
  };
  for (const Case& c : {Case{"https://example.com/", HostKind::Domain},
                        Case{"https://10.1/", HostKind::Ipv4}, Case{"https://[::]/", HostKind::Ipv6},
                        Case{"sc://example/", HostKind::Opaque}, Case{"file:///x", HostKind::Empty},
                        Case{"sc:///x", HostKind::Empty}, Case{"sc:x", HostKind::None}}) {
    Result<Url> url = parse_url(c.input);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->host_kind, c.kind) << c.input;
  }
  Result<Url> url = parse_url("https://10.1/");
  EXPECT_EQ(url->ipv4, 0x0A000001u);
}

TEST(Url, EmptyQueryAndFragmentAreKeptInTheHref) {
  Result<Url> url = parse_url("https://a/?#");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "https://a/?#");
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");
}

}  // namespace
}  // namespace orvo::core
