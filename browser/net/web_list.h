#pragma once
// Web server lists: a page fetched over HTTP is scanned for dotted IPv4 addresses with
// optional ports, and every address becomes a server of the group.
#include <cstddef>
#include <string>
#include <string_view>

namespace pellix {

class CQServerGroup;
class EventSink;

// A page larger than this is refused (server lists are a few kilobytes).
constexpr std::size_t kMaxWebListBytes = 4u << 20;
// Redirects followed for one list, each to an http URL again; one more fails the read.
constexpr long kMaxWebListRedirects = 5;

// The status text of a list that was read but holds no address.
inline constexpr const char* kNoAddressesText = "The page lists no server addresses.";

// Fetches url (http only) and adds its addresses with the given kind. Progress goes to
// the group's statusText and, when sink is given, as rebuild-status events. Setting the
// group's stopEvent ends the read at once (rebuildRunning is cleared, nothing is added).
// A read fails (false, the reason in statusText) when the server does not answer with a
// page (2xx) within kMaxWebListRedirects redirects to http URLs, or when the page holds
// no address: a list that gives nothing must not pass for an empty one.
bool readUrl(CQServerGroup& group, const std::string& url, int kind, EventSink* sink);

// Adds every address in text to the group with the kind's default port when none is
// written; addresses already in the group are ignored. Returns how many addresses the
// text holds (those already in the group too).
std::size_t scanAddresses(CQServerGroup& group, std::string_view text, int kind);

// The status-bar text of an HTTP progress code; empty for codes without one.
std::string webStatusText(int code);

}  // namespace pellix
