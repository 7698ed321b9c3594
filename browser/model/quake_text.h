#pragma once
// Quake character set -> displayable bytes. Names and console text are kept as the
// server sent them and translated only for display.
#include <string>
#include <string_view>

namespace pellix {

enum class QuakeTextMode { SingleLine, MultiLine };

// Byte-for-byte translation; the result has the same length as the input.
std::string translateQuakeText(std::string_view text, QuakeTextMode mode = QuakeTextMode::SingleLine);
unsigned char translateQuakeChar(unsigned char c, QuakeTextMode mode = QuakeTextMode::SingleLine);

// The translated bytes (Windows-1252 apart from 0xB7) as UTF-8, for terminals and JSON.
std::string quakeTextToUtf8(std::string_view text, QuakeTextMode mode = QuakeTextMode::SingleLine);

}  // namespace pellix
