#pragma once
// One fuzz input for the texts pellix-cli prints of what peers send (peerText,
// terminalText, peerJson), shared by the libFuzzer target and the cli tests.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pellix::fuzz {

// Aborts when a rendering could reach a terminal with a control character, a direction
// mark or bytes that are not UTF-8, or when a JSON literal is not one valid string.
int fuzzCliTextInput(const std::uint8_t* data, std::size_t size);

// Escape sequences, a title change, bells, CR, raw high bytes and a cut UTF-8 sequence.
std::string cliTextSeed();

}  // namespace pellix::fuzz
