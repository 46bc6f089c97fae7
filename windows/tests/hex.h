#pragma once

#include <string>

namespace test {

// The bytes in lower-case hex, "-" for none: how the stand-in engine records an argument and how
// the tests expect it.
inline std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

}  // namespace test
