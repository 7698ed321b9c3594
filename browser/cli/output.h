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

// A JSON string literal of UTF-8 text; control characters (C0, DEL and C1) and the marks
// that turn the direction of text are escaped, bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view utf8);

// Text from arguments, files or the system made safe for a terminal: control characters
// (C0 but the line feed when lines are kept, DEL, and C1 in UTF-8) and bytes that are not
// UTF-8 are written as \xNN, the marks that turn the direction of text as \u{NNNN}, so
// they can neither move the cursor, start an escape sequence nor hide what follows.
std::string terminalText(std::string_view text, bool keepLines = false);

// Every text a server, master, web list or agent sent is printed through this: the
// Quake text table (its own characters, no control bytes), then terminalText. With
// keepLines, CR LF and a lone CR end a line as LF does.
std::string peerText(std::string_view bytes, bool keepLines = false);
// The same for --json: a JSON string literal of the Quake text as UTF-8.
std::string peerJson(std::string_view bytes);

}  // namespace pellix::cli
