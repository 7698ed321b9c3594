/*
 * Tests readUrl, which fetches a page over plain HTTP and adds each address it finds to a
 * CQServerGroup, and scanAddresses, which does only the adding. The fixture starts a local HTTP
 * server and marks a rebuild as running, so progress statuses reach the recording sink. Tests
 * compare the group's servers, labelled as address, port and kind number, and the recorded status
 * codes and texts. They cover progress order, addresses split across read pieces, duplicates,
 * refused URLs, transport and HTTP errors, redirects, the size limit, stopping, and a match
 * against adding addresses one by one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "browser/model/cq_server_group.h"
#include "browser/net/address_scan.h"
#include "browser/net/web_list.h"
#include "tests/browser/net/recording_sink.h"
#include "platform/udp.h"
#include "tests/peers/http/local_http_server.h"

using namespace pellix;
using namespace peers;
using namespace std::chrono;

namespace {

struct WebList : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(http.start());
        // With a rebuild marked running, readUrl posts each progress step.
        // ProgressIsQuietWhenNoRebuildRuns covers the other case.
        group.rebuildRunning = true;
    }
    std::vector<std::string> servers() const
    {
        std::vector<std::string> out;
        for (const auto& s : group.servers)
            out.push_back(s->addressLabel(true, false) + "/" + std::to_string(s->kind));
        return out;
    }
    LocalHttpServer http;
    CQServerGroup group;
    RecordingSink sink;
};

}  // namespace

TEST_F(WebList, ReadsAPageAndAddsItsAddressesWithTheKindsPort)
{
    http.setPage("/servers.html", {200, "<tr><td>10.1.1.1:27501</td><td>10.1.1.2,</td></tr>"});
    ASSERT_TRUE(readUrl(group, http.url("/servers.html"), kQuakeWorld, &sink));
    EXPECT_EQ(servers(), (std::vector<std::string>{"10.1.1.1:27501/1", "10.1.1.2:27500/1"}));
    EXPECT_EQ(http.requestLines().at(0), "GET /servers.html HTTP/1.1");
    // Progress texts in order, then the reading text.
    std::vector<std::string> texts;
    for (auto& [code, text] : sink.statuses)
        texts.push_back(std::to_string(code) + " " + text);
    // Progress codes 10 to 41 come first. The final code 0 carries the reading text that becomes
    // the group's status.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"10 Resolving name...", "20 Connecting to host...", "30 Sending request...",
                                        "31 Request sent...", "40 Receiving response...", "41 Response received...",
                                        "0 Reading URL..."}));
}

TEST_F(WebList, AddressSplitAcrossPiecesIsFound)
{
    std::string body(1020, ' ');
    // With 1020 spaces before it, the address fills bytes 1020 to 1036, so a piece ending at byte
    // 1022 cuts it after "192". It is found only if pieces are joined before scanning.
    body += "192.168.7.8:26001 ";  // crosses the 1023-byte piece boundary
    http.setPage("/p", {200, body, 7, 5});
    ASSERT_TRUE(readUrl(group, http.url("/p"), kQuake, &sink));
    EXPECT_EQ(servers(), (std::vector<std::string>{"192.168.7.8:26001/0"}));
}

TEST_F(WebList, AddressAlreadyInTheGroupIsIgnored)
{
    http.setPage("/p", {200, "1.2.3.4 1.2.3.4:26000"});
    group.addAddress(platform::ipv4(1, 2, 3, 4), 26000, false, kQuake);
    ASSERT_TRUE(readUrl(group, http.url("/p"), kQuake, &sink));
    EXPECT_EQ(group.servers.size(), 1u);
    ASSERT_TRUE(readUrl(group, http.url("/p"), kHexen2, &sink));  // same address, other kind
    // Under kHexen2 the same address counts as new. The bare one gets 26900, and the one written
    // with 26000 is added as well, so matching compares address, port and kind.
    EXPECT_EQ(servers(), (std::vector<std::string>{"1.2.3.4:26000/0", "1.2.3.4:26900/2", "1.2.3.4:26000/2"}));
}

TEST_F(WebList, UnparsableAndNonHttpUrlsAreSkippedSilently)
{
    // Each URL is refused before any request is made: one does not parse and the others are not
    // plain http. No status is posted and the local server sees no request.
    for (const char* url : {"not a url", "ftp://127.0.0.1/x", "file:///etc/passwd", "https://127.0.0.1:1/x"}) {
        EXPECT_FALSE(readUrl(group, url, kQuake, &sink)) << url;
    }
    EXPECT_TRUE(sink.statuses.empty());
    EXPECT_TRUE(http.requestLines().empty());
}

TEST_F(WebList, TransportErrorBecomesTheStatusText)
{
    // A port nobody listens on (the server is stopped first).
    std::string url = http.url("/gone");
    // Stopping the server first leaves nothing listening on the URL's port, so the connection
    // fails. The failure is posted with code -1 and a non-empty text.
    http.stop();
    EXPECT_FALSE(readUrl(group, url, kQuake, &sink));
    ASSERT_FALSE(sink.statuses.empty());
    EXPECT_EQ(sink.statuses.back().first, -1);
    EXPECT_FALSE(sink.statuses.back().second.empty());
    EXPECT_TRUE(group.servers.empty());
}

TEST_F(WebList, HttpErrorStatusAddsNothing)
{
    // The body of a 404 holds an address, but it is not scanned.
    http.setPage("/missing", {404, "error 1.2.3.4"});
    EXPECT_FALSE(readUrl(group, http.url("/missing"), kQuake, &sink));
    EXPECT_TRUE(group.servers.empty());
    EXPECT_EQ(sink.statuses.back().first, -1);
}

// What a list server may answer instead of a page of addresses. Redirects are followed
// up to kMaxWebListRedirects times, to http URLs only; everything that ends without a
// page holding an address fails the read with the reason as the status, and adds nothing.
TEST_F(WebList, RedirectsAreFollowedWithinBoundsAndEmptyAnswersFail)
{
    const std::string list = "<td>10.4.4.4:27001</td>";
    http.setPage("/list", {200, list});
    HttpPage moved{301, "<a>10.9.9.9</a>"};  // the body of a redirect is not the list
    moved.location = "/list";
    http.setPage("/moved", moved);
    HttpPage found{302, ""};
    found.location = http.url("/moved");
    http.setPage("/found", found);
    HttpPage nowhere{301, "10.9.9.8"};  // no Location
    http.setPage("/nowhere", nowhere);
    HttpPage loop{302, ""};
    loop.location = "/loop";
    http.setPage("/loop", loop);
    HttpPage secure{301, ""};
    // Points at this same server, so any attempt to follow it would show up among the request
    // lines checked at the end.
    secure.location = "https://127.0.0.1:" + std::to_string(http.port()) + "/list";
    http.setPage("/secure", secure);
    HttpPage other{301, ""};
    other.location = "ftp://127.0.0.1/list";
    http.setPage("/ftp", other);
    // Builds kMaxWebListRedirects+1 redirect steps. From /chain0 the read needs one hop more than
    // the limit to reach /list, and from /chain1 exactly the limit.
    for (int i = 0; i <= kMaxWebListRedirects; ++i) {  // /chain0 -> /chain1 -> ... -> /list
        HttpPage step{302, ""};
        step.location = i == kMaxWebListRedirects ? "/list" : "/chain" + std::to_string(i + 1);
        http.setPage("/chain" + std::to_string(i), step);
    }
    http.setPage("/empty", {200, "<html>no servers today</html>"});
    http.setPage("/nocontent", {204, ""});
    http.setPage("/blank", {200, ""});

    const std::string tooMany = "/chain0";  // one redirect more than allowed
    const std::string enough = "/chain1";
    struct Case {
        std::string path;
        bool ok;
        std::string status;  // the start of the status text of a failure
    };
    // An empty expected status only requires a non-empty status text, because every text starts
    // with the empty prefix.
    const std::vector<Case> cases{
        {"/moved", true, ""},
        {"/found", true, ""},  // two redirects, one of them to a whole URL
        {enough, true, ""},
        {tooMany, false, ""},
        {"/loop", false, ""},
        {"/nowhere", false, "The server answered with HTTP status 301."},
        {"/secure", false, ""},
        {"/ftp", false, ""},
        {"/empty", false, kNoAddressesText},
        {"/nocontent", false, kNoAddressesText},
        {"/blank", false, kNoAddressesText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets a fresh group and sink, so servers and statuses from one case cannot leak
        // into the next.
        CQServerGroup target;
        target.rebuildRunning = true;
        RecordingSink seen;
        EXPECT_EQ(readUrl(target, http.url(c.path), kQuake, &seen), c.ok);
        if (c.ok) {
            ASSERT_EQ(target.servers.size(), 1u);
            EXPECT_EQ(target.servers[0]->addressLabel(true, false), "10.4.4.4:27001");
            // The redirects' own responses are not the page: one "Reading URL..." only.
            const auto reading = std::count_if(seen.statuses.begin(), seen.statuses.end(),
                                               [](const auto& status) { return status.second == "Reading URL..."; });
            EXPECT_EQ(reading, 1);
            EXPECT_EQ(seen.statuses.back().second, "Reading URL...");
        } else {
            EXPECT_TRUE(target.servers.empty());
            ASSERT_FALSE(seen.statuses.empty());
            EXPECT_EQ(seen.statuses.back().first, -1);
            EXPECT_FALSE(target.statusText().empty());
            // rfind of the prefix at position 0 returns 0 only when the text starts with that
            // prefix.
            EXPECT_EQ(target.statusText().rfind(c.status, 0), 0u) << target.statusText();
        }
    }
    // The https redirect was not tried: no TLS greeting reached this server's port.
    for (const std::string& line : http.requestLines())
        EXPECT_EQ(line.rfind("GET /", 0), 0u) << line;
}

TEST_F(WebList, OversizedBodyIsRefused)
{
    HttpPage big;
    // A body one byte over the limit fails the whole read, and the failure is posted with -1.
    big.repeatBodyBytes = kMaxWebListBytes + 1;
    http.setPage("/big", big);
    EXPECT_FALSE(readUrl(group, http.url("/big"), kQuake, &sink));
    EXPECT_EQ(sink.statuses.back().first, -1);
}

TEST_F(WebList, StopEventEndsAStalledReadAtOnceAndScansNothing)
{
    HttpPage stall;
    stall.stall = true;
    http.setPage("/stall", stall);
    // After 300 ms the stopper sets the stop event and clears the running flag, as a cancel would.
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(300));
        group.stopEvent.set();
        group.rebuildRunning = false;
    });
    auto t0 = steady_clock::now();
    EXPECT_FALSE(readUrl(group, http.url("/stall"), kQuake, &sink));
    auto took = steady_clock::now() - t0;
    stopper.join();
    // The read ends soon after the stop rather than waiting on the stalled page. Afterwards the
    // stop event is found cleared and no server was added.
    EXPECT_LT(took, milliseconds(1500));
    EXPECT_FALSE(group.rebuildRunning);
    EXPECT_FALSE(group.stopEvent.isSet());  // reset for the next step
    EXPECT_TRUE(group.servers.empty());
}

TEST_F(WebList, ProgressIsQuietWhenNoRebuildRuns)
{
    http.setPage("/p", {200, "5.6.7.8"});
    group.rebuildRunning = false;
    ASSERT_TRUE(readUrl(group, http.url("/p"), kQuake2, &sink));
    ASSERT_EQ(sink.statuses.size(), 1u);
    EXPECT_EQ(sink.statuses[0].second, "Reading URL...");
    EXPECT_EQ(servers(), (std::vector<std::string>{"5.6.7.8:27910/3"}));
}

namespace {

// Gives the same labels as the fixture's servers(), for groups built outside the fixture.
std::vector<std::string> labels(const CQServerGroup& group)
{
    std::vector<std::string> out;
    for (const auto& s : group.servers)
        out.push_back(s->addressLabel(true, false) + "/" + std::to_string(s->kind));
    return out;
}

}  // namespace

TEST(ScanAddresses, AddsEachNewAddressOnceInPageOrder)
{
    CQServerGroup group;
    group.addAddress(platform::ipv4(1, 2, 3, 4), 26000, false, kQuake);
    group.addAddress(platform::ipv4(7, 7, 7, 7), 26000, false, kHexen2);  // same address, other kind
    auto unaddressed = std::make_unique<CQServer>(platform::ipv4(5, 6, 7, 8), 26000, kQuake);
    unaddressed->addressKind = 0;  // from an old document: matches nothing
    group.servers.push_back(std::move(unaddressed));

    scanAddresses(group,
                  "9.9.9.9 1.2.3.4 9.9.9.9:26000 7.7.7.7 5.6.7.8 2.2.2.2:1 9.9.9.9 2.2.2.2:1 1.2.3.4:26001 "
                  "2.2.2.2:2",
                  kQuake);
    EXPECT_EQ(labels(group), (std::vector<std::string>{"1.2.3.4:26000/0", "7.7.7.7:26000/2", "5.6.7.8:26000/0",
                                                       "9.9.9.9:26000/0", "7.7.7.7:26000/0", "5.6.7.8:26000/0",
                                                       "2.2.2.2:1/0", "1.2.3.4:26001/0", "2.2.2.2:2/0"}));
}

TEST(ScanAddresses, LargePageAddsWhatAddingOneByOneWould)
{
    // Many repeats of a few thousand addresses, some already in the group.
    std::string page;
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed linear congruential sequence picks n in 0 to 2999. Since 7, 250 and 3 are
        // coprime and 7*250*3 exceeds 3000, each n yields its own endpoint, and 20000 picks repeat
        // many of them.
        x = x * 1103515245u + 12345u;
        const std::uint32_t n = (x >> 8) % 3000;
        page += "10.0." + std::to_string(n % 7) + "." + std::to_string(n % 250) + ":" + std::to_string(27500 + n % 3) +
                (i % 5 ? " " : "\n<td>");
    }
    CQServerGroup scanned, reference;
    for (CQServerGroup* g : {&scanned, &reference}) {
        g->addAddress(platform::ipv4(10, 0, 1, 1), 27501, false, kQuakeWorld);
        g->addAddress(platform::ipv4(10, 0, 2, 2), 27500, false, kQuake);
    }
    scanAddresses(scanned, page, kQuakeWorld);
    // The reference adds each found endpoint one at a time, with 27500 for addresses without a
    // port. Both groups must end with the same servers in the same order.
    scanAddressText(page, 27500, [&](const platform::Ipv4Endpoint& ep) {
        reference.addAddress(ep.address, ep.port, false, kQuakeWorld);
    });
    // More than 1000 servers shows that the page yielded many distinct endpoints, so the
    // comparison is not trivial.
    EXPECT_GT(scanned.servers.size(), 1000u);
    EXPECT_EQ(labels(scanned), labels(reference));
}
