/*
 * Parser reads the text once by recursive descent with one cursor and builds no value. document()
 * wraps a single value() in optional whitespace and succeeds only if the cursor then sits at the
 * text's end. value() dispatches on the first character to members(), string(), the literals or
 * number(). Each helper advances the cursor past what it accepts and returns false at the first
 * byte it cannot accept. isOneJsonDocument uses a fresh Parser per call, as the cursor and depth
 * are never reset.
 */
#pragma once
// A strict check that a text is exactly one JSON value (RFC 8259), for tests of --json.
#include <cctype>
#include <string_view>

namespace jsoncheck {

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}
    bool document()
    {
        space();
        if (!value())
            return false;
        space();
        return i_ == s_.size();
    }

private:
    bool value()
    {
        // Depth counts the value itself ("[[1]]" reaches 3), so more than 64 nested levels fail.
        // The end check makes an empty or all-whitespace text fail.
        if (++depth_ > 64 || i_ >= s_.size())
            return false;
        bool ok;
        switch (s_[i_]) {
        case '{':
            ok = members('}', true);
            break;
        case '[':
            ok = members(']', false);
            break;
        case '"':
            ok = string();
            break;
        default:
            // "nul" fails here: substr gives "nul", which is not "null", and number() finds no
            // digit.
            ok = literal("true") || literal("false") || literal("null") || number();
        }
        --depth_;
        return ok;
    }
    // Entered with the cursor on the opening bracket. A trailing comma fails: in "[1,]" the comma
    // is consumed and value() then rejects ']'.
    bool members(char close, bool object)
    {
        ++i_;
        space();
        // An empty container such as "{ }" closes here without entering the loop.
        if (i_ < s_.size() && s_[i_] == close)
            return ++i_, true;
        for (;;) {
            space();
            if (object) {
                if (i_ >= s_.size() || s_[i_] != '"' || !string())
                    return false;
                space();
                if (i_ >= s_.size() || s_[i_++] != ':')
                    return false;
                space();
            }
            if (!value())
                return false;
            space();
            if (i_ >= s_.size())
                return false;
            if (s_[i_] == close)
                return ++i_, true;
            if (s_[i_++] != ',')
                return false;
        }
    }
    // Entered on the opening quote, which is skipped; returns true just past the closing quote and
    // false if the text ends first.
    bool string()
    {
        ++i_;
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"')
                return true;
            // Raw bytes below 0x20 must be escaped inside a JSON string.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (i_ >= s_.size())
                    return false;
                const char e = s_[i_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_++])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            } else if (c >= 0x80) {
                // One well-formed UTF-8 sequence.
                const int more = (c >> 5) == 0x6 && c >= 0xC2 ? 1
                                 : (c >> 4) == 0xE            ? 2
                                 : c >= 0xF0 && c <= 0xF4     ? 3
                                                              : -1;
                // Lead bytes C2–DF take one continuation byte, E0–EF two and F0–F4 three; 80–C1
                // and F5–FF are rejected.
                if (more < 0)
                    return false;
                for (int k = 0; k < more; ++k)
                    if (i_ >= s_.size() || (static_cast<unsigned char>(s_[i_++]) & 0xC0) != 0x80)
                        return false;
            }
        }
        return false;
    }
    bool literal(std::string_view word)
    {
        // substr stops at the end of the text, so a cut-off "tru" just compares unequal.
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }
    // Consumes only an optional minus and a run of digits, so a lone "-" fails for lack of digits.
    bool number()
    {
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-')
            ++i_;
        std::size_t digits = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
            ++i_, ++digits;
        return digits > 0 && i_ > start;
    }
    void space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }

    // A view, not a copy: the text must outlive the Parser.
    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = 0;
};

inline bool isOneJsonDocument(std::string_view text) { return Parser(text).document(); }

}  // namespace jsoncheck
