#pragma once
// Text routines of the launcher whose exact results other modules rely on. Texts are
// bytes (Windows-1252 is the single-byte code page); case-insensitive means ASCII.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ost {

class Dialogs;

inline constexpr std::string_view kCrLf = "\r\n";

// text becomes line when text is empty and skipIfEmpty is set, else text + CR LF + line.
void AppendLine(std::string& text, std::string_view line, bool skipIfEmpty);
std::string QuoteText(std::string_view t);
// The text between "[key]" and "[/key]" (key lower-cased, tags matched case-sensitively,
// first occurrence of each); fallback when either tag is missing or they are out of order.
std::string TaggedValue(std::string_view key, std::string_view text, std::string_view fallback);
// "\n " and " \n" become "\n", then every two-character "\n" becomes CR LF.
std::string ExpandLineBreaks(std::string_view t);
std::string TrimWhitespace(std::string_view t);  // spaces, tabs, CRs, LFs
std::string TrimSpaces(std::string_view t);      // spaces only
// The rest of t after the first case-insensitive find (from find itself with
// includeFind); empty when absent.
std::string TextAfter(std::string_view t, std::string_view find, bool includeFind);
// t before the first (or with fromEnd the last) case-insensitive find; empty when absent.
std::string TextBefore(std::string_view t, std::string_view find, bool fromEnd);
bool StartsWithText(std::string_view t, std::string_view s);
bool EndsWithText(std::string_view t, std::string_view s);
// t without the first open...close span (markers included) when open comes before a close.
std::string RemoveBracketed(std::string_view t, std::string_view open, std::string_view close);
// Field n (from 1) of t split by delimiter ("," when empty). Shows "Not found" and
// returns empty text when there is no such field.
std::string FieldOf(Dialogs& dialogs, int n, std::string_view t, std::string_view delimiter);
int FieldCount(std::string_view t, std::string_view delimiter);
// t right-aligned in width characters, filled with the first character of fill.
std::string PadLeft(std::string_view t, std::size_t width, std::string_view fill);
std::string RemoveNulls(std::string_view t);
bool ArrayContainsText(const std::vector<std::string>& list, std::string_view t);
bool ArrayContainsNumber(const std::vector<long long>& list, long long n);

// x limited to the range between a and b, given in either order.
template <class T> T Clamp(T x, T a, T b) { return std::clamp(x, std::min(a, b), std::max(a, b)); }

// CRC-16/MCRF4XX over the bytes of t: reflected 0x8408, initial 0xFFFF, no final XOR.
std::uint16_t Crc16OfText(std::string_view t);
// The same CRC carried over bytes that come in pieces: start from kCrc16Initial and feed
// each piece in order; the result equals Crc16OfText of the pieces joined.
inline constexpr std::uint16_t kCrc16Initial = 0xFFFF;
std::uint16_t Crc16Update(std::uint16_t crc, std::string_view piece);

}  // namespace ost
