#include "browser/net/oob_protocol.h"

#include <climits>

#include "platform/byte_stream.h"

namespace pellix {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The reply's text after its prefix, up to the first zero byte.
std::string_view replyText(Bytes reply, std::size_t offset)
{
    if (reply.size() <= offset)
        return {};
    std::string_view all(reinterpret_cast<const char*>(reply.data()) + offset, reply.size() - offset);
    return all.substr(0, all.find('\0'));
}

// Splits "\key\value\key\value LF players" into pairs; returns where the player lines
// start (npos when there are none).
std::size_t splitInfo(std::string_view text, std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::size_t pos = 0;
    bool foundLineFeed = false;
    std::size_t playersAt = std::string_view::npos;
    // A hostile info string may hold many tiny keys; the datagram size bounds them.
    while (pos < text.size()) {
        if (text[pos] == '\\')
            ++pos;
        if (pos >= text.size())
            break;
        if (text[pos] == '\n') {
            foundLineFeed = true;
            playersAt = pos + 1;
            break;
        }
        std::size_t keyEnd = text.find('\\', pos);
        std::string key(text.substr(pos, keyEnd == std::string_view::npos ? std::string_view::npos : keyEnd - pos));
        if (keyEnd == std::string_view::npos) {
            // A key without a value: an empty value, and the info part ends.
            pairs.emplace_back(std::move(key), std::string());
            break;
        }
        std::size_t valueStart = keyEnd + 1;
        std::size_t valueEnd = text.find('\\', valueStart);
        std::string_view value = text.substr(valueStart, valueEnd == std::string_view::npos ? std::string_view::npos
                                                                                            : valueEnd - valueStart);
        std::size_t lineFeed = value.find('\n');
        if (lineFeed != std::string_view::npos) {
            pairs.emplace_back(std::move(key), std::string(value.substr(0, lineFeed)));
            foundLineFeed = true;
            playersAt = valueStart + lineFeed + 1;
            break;
        }
        pairs.emplace_back(std::move(key), std::string(value));
        if (valueEnd == std::string_view::npos)
            break;
        pos = valueEnd;
    }
    if (!foundLineFeed) {
        std::size_t lf = text.find('\n');
        playersAt = lf == std::string_view::npos ? std::string_view::npos : lf + 1;
    }
    return playersAt;
}

// A small scanner with the semantics of the C reading formats used for player lines:
// integers skip leading blanks, a quoted field reads up to the next quote. One field
// more than the classic format: an empty quoted text "" is read as an empty field.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : s_(line) {}
    bool integer(int& out)
    {
        skipBlanks();
        std::size_t p = pos_;
        bool negative = false;
        if (p < s_.size() && (s_[p] == '-' || s_[p] == '+'))
            negative = s_[p++] == '-';
        std::size_t digits = p;
        long long v = 0;
        while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') {
            if (v < INT_MAX)
                v = v * 10 + (s_[p] - '0');
            ++p;
        }
        if (p == digits)
            return false;
        if (v > INT_MAX)
            v = INT_MAX;
        out = int(negative ? -v : v);
        pos_ = p;
        return true;
    }
    // Blanks, a quote, the text up to the next quote, the closing quote.
    bool quoted(std::string& out)
    {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != '"')
            return false;
        std::size_t start = pos_ + 1;
        std::size_t close = s_.find('"', start);
        if (close == std::string_view::npos) {
            // No closing quote: the text to the end of the line is still a field.
            if (start >= s_.size())
                return false;
            out.assign(s_.substr(start));
            pos_ = s_.size();
            closed_ = false;
            return true;
        }
        out.assign(s_.substr(start, close - start));
        pos_ = close + 1;
        return true;
    }
    bool closed() const { return closed_; }

private:
    void skipBlanks()
    {
        while (pos_ < s_.size() && isBlank(s_[pos_]))
            ++pos_;
    }
    std::string_view s_;
    std::size_t pos_ = 0;
    bool closed_ = true;
};

// Number of fields read (0 = the line gives no field).
int scanQuakeWorldLine(std::string_view line, StatusPlayer& p)
{
    LineScanner sc(line);
    int minutes = 0;
    int fields = 0;
    if (!sc.integer(p.number))
        return fields;
    ++fields;
    if (!sc.integer(p.frags))
        return fields;
    ++fields;
    if (!sc.integer(minutes))
        return fields;
    p.connectTime = minutes > INT_MAX / 60 ? INT_MAX : minutes < INT_MIN / 60 ? INT_MIN : minutes * 60;
    ++fields;
    if (!sc.integer(p.ping))
        return fields;
    ++fields;
    if (!sc.quoted(p.name))
        return fields;
    ++fields;
    if (!sc.closed() || !sc.quoted(p.skin))
        return fields;
    ++fields;
    if (!sc.closed() || !sc.integer(p.topColor))
        return fields;
    ++fields;
    if (!sc.integer(p.bottomColor))
        return fields;
    return ++fields;
}

int scanQuake2Line(std::string_view line, StatusPlayer& p)
{
    LineScanner sc(line);
    int fields = 0;
    if (!sc.integer(p.frags))
        return fields;
    ++fields;
    if (!sc.integer(p.ping))
        return fields;
    ++fields;
    if (!sc.quoted(p.name))
        return fields;
    return ++fields;
}

template <typename ScanLine>
void readPlayerLines(std::string_view text, std::size_t start, std::vector<StatusPlayer>& players, ScanLine scan)
{
    std::size_t pos = start;
    while (pos < text.size() && players.size() < kMaxStatusPlayers) {
        std::size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        StatusPlayer p;
        if (scan(line, p) == 0)
            break;
        players.push_back(std::move(p));
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
    }
}

StatusReply decodeStatus(Bytes reply, std::string_view prefix, bool quake2)
{
    StatusReply out;
    if (!hasOobPrefix(reply, prefix))
        return out;
    out.ok = true;
    std::string_view text = replyText(reply, 4 + prefix.size());
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t playersAt = splitInfo(text, pairs);
    for (auto& [key, value] : pairs) {
        bool special = true;
        if (iequals(key, "hostname"))
            out.name = value;
        else if (iequals(key, quake2 ? "mapname" : "map"))
            out.map = value;
        else if (iequals(key, "maxclients"))
            out.maxPlayers = decimalValue(value);
        else
            special = false;
        if (quake2 || !special)
            out.rules.emplace_back(std::move(key), std::move(value));
    }
    if (playersAt != std::string_view::npos)
        readPlayerLines(text, playersAt, out.players, quake2 ? scanQuake2Line : scanQuakeWorldLine);
    return out;
}

}  // namespace

std::vector<std::uint8_t> buildOobRequest(std::string_view command)
{
    platform::ByteWriter w;
    w.u32(0xFFFFFFFFu);
    w.bytes(command.substr(0, 16));
    w.zeros(20 - w.size());
    return platform::byteVector(w.bytes());
}

bool hasOobPrefix(Bytes reply, std::string_view prefix)
{
    if (reply.size() < 4 + prefix.size())
        return false;
    for (int i = 0; i < 4; ++i)
        if (reply[i] != 0xFF)
            return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (reply[4 + i] != static_cast<std::uint8_t>(prefix[i]))
            return false;
    return true;
}

int decimalValue(std::string_view text)
{
    LineScanner sc(text);
    int v = 0;
    return sc.integer(v) ? v : 0;
}

StatusReply decodeQuakeWorldStatus(Bytes reply) { return decodeStatus(reply, "n", false); }
StatusReply decodeQuake2Status(Bytes reply) { return decodeStatus(reply, "print\n", true); }

std::optional<std::string> decodeQuake2InfoMap(Bytes reply)
{
    if (!hasOobPrefix(reply, "info\n"))
        return std::nullopt;
    std::string_view text = replyText(reply, 9);
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ')
        ++p;
    std::size_t run = text.find("    ", p);
    if (run == std::string_view::npos)
        return std::string();
    p = run;
    while (p < text.size() && text[p] == ' ')
        ++p;
    std::size_t end = text.find(' ', p);
    return std::string(text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
}

}  // namespace pellix
