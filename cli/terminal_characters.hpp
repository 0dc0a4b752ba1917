// The characters typed at the prompt, as libedit receives them: decoded from UTF-8 by the
// host, so that a byte that is not UTF-8 reaches the line instead of being dropped, and the
// prompt refuses it as the other modes do.
#pragma once

#include <cstdio>
#include <string>

namespace vandrelcalc::cli {

// Stands for a byte that is not part of UTF-8: RAW_BYTE_BASE + the byte, a character of
// the private use area at the top of plane 16, which no keyboard types.
inline constexpr int RAW_BYTE_BASE = 0x10FF00;

// A getc function for libedit: the next character from stream's descriptor as a code
// point, a raw byte as RAW_BYTE_BASE + byte, or -1 at the end of input, on a read error or
// once an ending signal has come. Ctrl-C while it waits gives Enter, and the line it ends
// is abandoned.
int ReadTerminalCharacter(std::FILE* stream);

// Whether Ctrl-C abandoned the line that libedit has just given back; resets.
bool TakeAbandonedLine();

// Puts the raw bytes back in a line that libedit gave (UTF-8): each character that stands
// for one becomes that byte.
void RestoreRawBytes(std::string& line);

}  // namespace vandrelcalc::cli
