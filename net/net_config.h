#pragma once
// "NetConfig.cfg": a text file that may fix the local port of the session's sockets, in a line
// "LocalPort = <number>" (blanks around the key and the "=" optional, as the C library's scanf
// reads it). The first line with a number from 1024 to 65534 counts; every other line is skipped.

#include <cstdint>

class CStream;

// The port of the first valid line, 0 when there is none. Reads until that line, the end of the
// stream or a read error.
uint32_t ReadLocalPort(CStream& stream);
// The port of one line (leading white space allowed), 0 when it gives none.
uint32_t ParseLocalPortLine(const char* line);
