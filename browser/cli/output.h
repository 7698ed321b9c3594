#pragma once
// Text and JSON renderings of query results for pellix-cli.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/udp.h"

namespace pellix {
class CQServer;
}

namespace pellix::cli {

const char* gameName(int kind);

// Readable text: one block per server.
void printServerText(std::ostream& out, const CQServer& server, bool answered);
// One JSON object per server, written as an element of an array.
void printServerJson(std::ostream& out, const CQServer& server, bool answered);
// The entry of a host that could not be asked: its text as given and why.
void printErrorJson(std::ostream& out, std::string_view hostText, int kind, std::string_view error);
void printAddressesText(std::ostream& out, const std::vector<platform::Ipv4Endpoint>& list);
void printAddressesJson(std::ostream& out, const std::vector<platform::Ipv4Endpoint>& list);

// A JSON string literal of UTF-8 text; control characters (C0, DEL and C1) are escaped.
std::string jsonString(std::string_view utf8);

// Text from arguments, files or servers made safe for a terminal: control characters
// (C0 but the line feed when lines are kept, DEL, and C1 in UTF-8) are written as \xNN,
// so they can neither move the cursor nor start an escape sequence.
std::string terminalText(std::string_view text, bool keepLines = false);

}  // namespace pellix::cli
