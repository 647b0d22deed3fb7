/*
 * Printable and JsonString walk the text one UTF-8 sequence at a time. Utf8Sequence accepts only
 * shortest-form sequences of scalar values up to U+10FFFF, and a byte that starts none is escaped
 * alone before the walk moves one byte on.
 */
#include "Escape.h"

#include <cstdint>

namespace quillomar {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence at the start of aText and its code
// point; 0 when the first byte begins none.
size_t Utf8Sequence(std::string_view aText, uint32_t& aCode) {
    // aText must not be empty; both callers call this only inside loops that run while it is not.
    const auto c = static_cast<unsigned char>(aText[0]);
    size_t lLength;
    if (c < 0x80) {
        aCode = c;
        return 1;
    }
    // Lead bytes 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 pass
    // U+10FFFF, so they begin nothing.
    if (c >= 0xc2 && c <= 0xdf) {
        lLength = 2;
        aCode = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
        lLength = 3;
        aCode = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
        lLength = 4;
        aCode = c & 0x07u;
    } else {
        return 0;
    }
    if (aText.size() < lLength) return 0;
    for (size_t i = 1; i < lLength; ++i) {
        const auto d = static_cast<unsigned char>(aText[i]);
        if ((d & 0xc0u) != 0x80u) return 0;
        aCode = (aCode << 6) | (d & 0x3fu);
    }
    // Indexed by length: E0 80 80 decodes to 0, below the 0x800 that three bytes require, so the
    // overlong form is refused.
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (aCode < kLeast[lLength] || aCode > 0x10ffff || (aCode >= 0xd800 && aCode <= 0xdfff)) return 0;
    return lLength;
}

bool IsControl(uint32_t aCode) { return aCode < 0x20 || (aCode >= 0x7f && aCode <= 0x9f); }

void PutEscape(std::string& aOut, const char* aPrefix, uint32_t aCode) {
    aOut += aPrefix;
    // Two hex digits keep only the low byte; every caller passes a single byte or a control below
    // 0xa0.
    aOut += kHex[(aCode >> 4) & 0xf];
    aOut += kHex[aCode & 0xf];
}

}  // namespace

std::string Printable(std::string_view aText) {
    std::string lOut;
    lOut.reserve(aText.size());
    while (!aText.empty()) {
        uint32_t lCode = 0;
        const size_t lLength = Utf8Sequence(aText, lCode);
        if (lLength == 0) {
            PutEscape(lOut, "\\x", static_cast<unsigned char>(aText[0]));
            aText.remove_prefix(1);
            continue;
        }
        if (lCode == '\\') {
            lOut += "\\\\";
        } else if (lCode < 0x20 || lCode == 0x7f) {
            PutEscape(lOut, "\\x", lCode);
        } else if (IsControl(lCode)) {
            PutEscape(lOut, "\\u00", lCode);
        } else {
            lOut.append(aText.substr(0, lLength));
        }
        aText.remove_prefix(lLength);
    }
    return lOut;
}

std::string JsonString(std::string_view aText) {
    std::string lOut = "\"";
    while (!aText.empty()) {
        uint32_t lCode = 0;
        const size_t lLength = Utf8Sequence(aText, lCode);
        if (lLength == 0) {
            lOut += "\\ufffd";
            aText.remove_prefix(1);
            continue;
        }
        if (lCode == '"' || lCode == '\\') {
            lOut += '\\';
            lOut += static_cast<char>(lCode);
        } else if (IsControl(lCode)) {
            PutEscape(lOut, "\\u00", lCode);
        } else {
            lOut.append(aText.substr(0, lLength));
        }
        aText.remove_prefix(lLength);
    }
    return lOut + "\"";
}

}  // namespace quillomar
