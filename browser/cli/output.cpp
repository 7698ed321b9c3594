#include "browser/cli/output.h"

#include <cstdio>
#include <iomanip>
#include <mutex>

#include "browser/model/cq_server.h"
#include "browser/model/quake_text.h"

namespace pellix::cli {

namespace {
std::string endpointText(const platform::Ipv4Endpoint& ep)
{
    return platform::formatIpv4(ep.address) + ":" + std::to_string(ep.port);
}
}  // namespace

const char* gameName(int kind)
{
    switch (kind) {
    case kQuake:
        return "quake";
    case kQuakeWorld:
        return "quakeworld";
    case kHexen2:
        return "hexen2";
    case kQuake2:
        return "quake2";
    default:
        return "unknown";
    }
}

namespace {
// The second byte of a C1 control's UTF-8 form (C2 80 .. C2 9F) at i, or -1.
int c1At(std::string_view text, std::size_t i)
{
    if (static_cast<unsigned char>(text[i]) != 0xC2 || i + 1 >= text.size())
        return -1;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    return next >= 0x80 && next <= 0x9F ? next : -1;
}

// Length of the valid UTF-8 sequence at i (1 for ASCII), or 0 when the bytes there are not one.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80                       ? 1
                         : (c >> 5) == 0x6 && c >= 0xC2 ? 2
                         : (c >> 4) == 0xE              ? 3
                         : c >= 0xF0 && c <= 0xF4       ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    // Overlong forms (which could spell a control character), surrogates and code points
    // past U+10FFFF are not UTF-8 either.
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// The code point at i when it is a mark that turns the direction of the text after it
// (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), else 0.
unsigned directionMarkAt(std::string_view text, std::size_t i, std::size_t length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[i + k])); };
    unsigned code = 0;
    if (length == 2)
        code = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    else if (length == 3)
        code = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    const bool mark = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                      (code >= 0x2066 && code <= 0x2069);
    return mark ? code : 0;
}
}  // namespace

std::string terminalText(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](const char* format, unsigned code) {
        char esc[16];
        std::snprintf(esc, sizeof esc, format, code);
        out += esc;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !(keepLines && c == '\n')) || c == 0x7F)
                escape("\\x%02X", c);
            else
                out += char(c);
            continue;
        }
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0) {  // not UTF-8: the byte as a number
            escape("\\x%02X", c);
            continue;
        }
        if (const int c1 = c1At(text, i); c1 >= 0)
            escape("\\x%02X", static_cast<unsigned>(c1));
        else if (const unsigned mark = directionMarkAt(text, i, length); mark != 0)
            escape("\\u{%04X}", mark);
        else
            out.append(text.substr(i, length));
        i += length - 1;
    }
    return out;
}

std::string peerText(std::string_view bytes, bool keepLines)
{
    if (!keepLines)
        return terminalText(quakeTextToUtf8(bytes));
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r')
            lines += bytes[i];
        else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
            lines += '\n';  // a lone CR would let the sender write over the line
    }
    return terminalText(quakeTextToUtf8(lines, QuakeTextMode::MultiLine), true);
}

std::string peerJson(std::string_view bytes) { return jsonString(quakeTextToUtf8(bytes)); }

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
            continue;
        }
        // Bytes that are not UTF-8 (arguments may hold any) would make the document invalid.
        if (const std::size_t length = utf8SequenceAt(utf8, i); length == 0) {
            out += "\\ufffd";
            continue;
        } else if (const unsigned mark = length > 1 ? directionMarkAt(utf8, i, length) : 0; mark != 0) {
            char esc[16];  // valid as it is, but a reader's terminal would turn the text after it
            std::snprintf(esc, sizeof esc, "\\u%04x", mark);
            out += esc;
            i += length - 1;
            continue;
        } else if (length > 1 && c1At(utf8, i) < 0) {
            out.append(utf8.substr(i, length));
            i += length - 1;
            continue;
        }
        if (c == 0x7F || c1At(utf8, i) >= 0) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c == 0x7F ? c : c1At(utf8, i));
            out += esc;
            i += c == 0x7F ? 0 : 1;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

void printServerText(std::ostream& out, const CQServer& server, bool answered)
{
    std::lock_guard lock(server.lock);
    out << server.addressLabel(true, false) << "  (" << gameName(server.kind) << ")\n";
    if (!answered) {
        out << "  no response\n\n";
        return;
    }
    out << "  name:    " << peerText(server.name) << "\n"
        << "  map:     " << peerText(server.map) << "\n"
        << "  players: " << server.players << "/" << server.maxPlayers << "\n"
        << "  ping:    " << server.ping << " ms\n";
    if (!server.complete)
        out << "  incomplete: not every rule and player came before the query ended\n";
    if (!server.rules.empty()) {
        out << "  rules:\n";
        for (const auto& [name, value] : server.rules)
            out << "    " << peerText(name) << " = " << peerText(value) << "\n";
    }
    if (!server.playerList.empty()) {
        out << "  players:\n"
            << "    " << std::setw(4) << "id" << std::setw(7) << "frags" << std::setw(7) << "time" << std::setw(6)
            << "ping" << std::setw(8) << "colors"
            << "  " << std::left << std::setw(12) << "skin"
            << "name\n"
            << std::right;
        for (const auto& p : server.playerList) {
            std::string colors = std::to_string(p->topColor) + "/" + std::to_string(p->bottomColor);
            out << "    " << std::setw(4) << p->number << std::setw(7) << p->frags << std::setw(7) << p->connectTime
                << std::setw(6) << p->ping << std::setw(8) << colors << "  " << std::left << std::setw(12)
                << peerText(p->skin) << peerText(p->name) << std::right;
            if (!p->address.empty())
                out << "  " << peerText(p->address);
            out << "\n";
        }
    }
    out << "\n";
}

void printServerJson(std::ostream& out, const CQServer& server, bool answered)
{
    std::lock_guard lock(server.lock);
    out << "{\"address\":" << jsonString(server.addressLabel(true, false))
        << ",\"game\":" << jsonString(gameName(server.kind)) << ",\"responded\":" << (answered ? "true" : "false");
    if (answered) {
        out << ",\"name\":" << peerJson(server.name) << ",\"map\":" << peerJson(server.map)
            << ",\"players\":" << server.players << ",\"maxPlayers\":" << server.maxPlayers
            << ",\"ping\":" << server.ping << ",\"complete\":" << (server.complete ? "true" : "false");
        if (server.kind == kQuake || server.kind == kHexen2)
            out << ",\"protocol\":" << server.protocolVersion;
        out << ",\"rules\":{";
        bool first = true;
        for (const auto& [name, value] : server.rules) {
            out << (first ? "" : ",") << peerJson(name) << ":" << peerJson(value);
            first = false;
        }
        out << "},\"playerList\":[";
        first = true;
        for (const auto& p : server.playerList) {
            out << (first ? "" : ",") << "{\"number\":" << p->number << ",\"name\":" << peerJson(p->name)
                << ",\"frags\":" << p->frags << ",\"connectTime\":" << p->connectTime << ",\"ping\":" << p->ping
                << ",\"topColor\":" << p->topColor << ",\"bottomColor\":" << p->bottomColor
                << ",\"skin\":" << peerJson(p->skin) << ",\"address\":" << peerJson(p->address) << "}";
            first = false;
        }
        out << "]";
    }
    out << "}";
}

void printErrorJson(std::ostream& out, std::string_view hostText, int kind, std::string_view error)
{
    out << "{\"address\":" << jsonString(hostText) << ",\"game\":" << jsonString(gameName(kind))
        << ",\"responded\":false,\"error\":" << jsonString(error) << "}";
}

void printAddressesText(std::ostream& out, const std::vector<platform::Ipv4Endpoint>& list)
{
    for (const auto& ep : list)
        out << endpointText(ep) << "\n";
}

void printAddressesJson(std::ostream& out, const std::vector<platform::Ipv4Endpoint>& list)
{
    out << "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out << (i ? "," : "") << jsonString(endpointText(list[i]));
    out << "]\n";
}

}  // namespace pellix::cli
