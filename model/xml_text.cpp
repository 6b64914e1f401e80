/*
 * Makes text fit inside XML in one pass: each markup character becomes its entity and every other
 * character is copied, with control characters as blanks.
 */
#include "model/xml_text.h"

namespace kettrik {

std::string XmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Bytes from 0x80 up compare as unsigned and pass unchanged, so UTF-8 sequences stay
            // whole.
            out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
            break;
        }
    }
    return out;
}

} // namespace kettrik
