/*
 * Runs any byte string through each of the CLI's peer-text renderings, with line breaks dropped
 * and then kept, and aborts if a result fails the terminal check or, when line breaks are dropped,
 * holds a newline. Each JSON rendering must also be exactly one JSON document that passes the
 * terminal check.
 */
#include "tests/fuzz/cli-text/text_fuzz_entry.h"

#include <cstdlib>
#include <string_view>

#include "browser/cli/output.h"
#include "tests/browser/cli/json_check.h"
#include "tests/browser/cli/terminal_check.h"

namespace pellix::fuzz {

int fuzzCliTextInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool keepLines : {false, true}) {
        for (const std::string& shown : {cli::peerText(bytes, keepLines), cli::terminalText(bytes, keepLines)}) {
            if (!terminalcheck::problemIn(shown).empty())
                std::abort();
            if (!keepLines && shown.find('\n') != std::string::npos)
                std::abort();
        }
    }
    for (const std::string& literal : {cli::peerJson(bytes), cli::jsonString(bytes)})
        if (!jsoncheck::isOneJsonDocument(literal) || !terminalcheck::problemIn(literal).empty())
            std::abort();
    return 0;
}

std::string cliTextSeed()
{
    static const char seed[] = "name\x1B]0;title\x07\x1B[2J\r\n\xFF\x9B\xC2\x9B\xE2\x80\xAE\xE2\x82 caf\xC3\xA9\0end";
    // Passing the length keeps the literal's embedded zero byte and what follows it; only the
    // literal's own terminator is left out.
    return std::string(seed, sizeof seed - 1);
}

}  // namespace pellix::fuzz
