/*
 * Checks the text of a saved state before the framework's XML reader parses it, going forward
 * through the text without allocating or recursing. isStrictUtf8 looks at bytes alone, while
 * isPlainXml moves a Reader over the text and keeps the names of the open elements in a fixed
 * array. Neither builds a document: the first departure from the accepted form ends the check with
 * false. The processor asks for the UTF-8 check first, since the Reader takes any byte above 127
 * as part of a name.
 */
#include "StateXml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace vantrel
{

namespace
{
    // A cursor over text it does not own, which must outlive it and the names it returns. It never
    // steps back: after a failed value or reference the position may lie inside it, so the caller
    // has to give up.
    class Reader
    {
    public:
        explicit Reader (std::string_view s) noexcept : text (s) {}

        [[nodiscard]] bool atEnd() const noexcept { return pos >= text.size(); }
        // Gives NUL past the end, so a caller that must tell the end from a NUL byte in the text
        // also asks atEnd.
        [[nodiscard]] char peek (size_t ahead = 0) const noexcept { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
        [[nodiscard]] bool startsWith (std::string_view s) const noexcept { return text.substr (pos, s.size()) == s; }

        /** Skips white space; whether there was any. */
        bool skipSpace() noexcept
        {
            const auto start = pos;
            // The cast matters: bytes above 127 are negative where char is signed, and isspace is
            // undefined for those.
            while (! atEnd() && std::isspace ((unsigned char) text[pos]))
                ++pos;
            return pos > start;
        }

        /** Moves past `end`, or fails at the end of the text. */
        bool skipPast (std::string_view end) noexcept
        {
            const auto at = text.find (end, pos);
            if (at == std::string_view::npos)
                return false;
            pos = at + end.size();
            return true;
        }

        bool take (char c) noexcept
        {
            if (peek() != c)
                return false;
            ++pos;
            return true;
        }

        /** A tag or attribute name: letters, digits and _ : . - (any byte
            above 127 too), not starting with a digit, dot or dash. */
        std::string_view name() noexcept
        {
            const auto start = pos;
            auto isNameByte = [] (unsigned char c) { return std::isalnum (c) || c == '_' || c == ':' || c == '.' || c == '-' || c >= 128; };
            if (atEnd() || std::isdigit ((unsigned char) peek()) || peek() == '.' || peek() == '-')
                return {};
            while (! atEnd() && isNameByte ((unsigned char) text[pos]))
                ++pos;
            return text.substr (start, pos - start);
        }

        bool quotedValue() noexcept
        {
            const char quote = peek();
            if (quote != '"' && quote != '\'')
                return false;
            ++pos;
            // The other kind of quote may stand inside the value. A value cut off by the end of
            // the text leaves the loop and fails at the closing quote.
            while (! atEnd() && text[pos] != quote)
                if (text[pos] == '<' || ! character())
                    return false;
            return take (quote);
        }

        /** One character of text or of a value: a byte, or a whole
            reference ("&amp;", "&#233;", "&#xE9;"). A numeric reference
            names at most a character's worth of digits, so that the
            framework's reader, which adds them up in an int, never
            overflows. */
        bool character() noexcept
        {
            if (! take ('&'))
            {
                ++pos;
                return true;
            }
            constexpr size_t mostDecimalDigits = 7, mostHexDigits = 6; // U+10FFFF is 1114111
            size_t most = 0;
            bool (*isDigit) (unsigned char) = nullptr;
            if (take ('#'))
            {
                const bool hex = take ('x');
                most = hex ? mostHexDigits : mostDecimalDigits;
                isDigit = hex ? [] (unsigned char c)
                { return std::isxdigit (c) != 0; }
                              : [] (unsigned char c)
                { return std::isdigit (c) != 0; };
            }
            else
            {
                most = 8; // the longest named reference is "quot"
                isDigit = [] (unsigned char c)
                { return std::isalpha (c) != 0; };
            }
            size_t count = 0;
            // Reads one digit more than allowed, so that an excess shows in the count: eight
            // decimal digits stop at 8, which is over 7, and fail.
            while (! atEnd() && isDigit ((unsigned char) text[pos]) && count <= most)
            {
                ++pos;
                ++count;
            }
            return count > 0 && count <= most && take (';');
        }

    private:
        std::string_view text;
        // Must stay at or below text.size(): substr throws beyond that, and a throw from a
        // noexcept method ends the process.
        size_t pos = 0;
    };

    // Past the tag's name: attributes, each name once, then ">" (true in
    // `open`) or "/>".
    bool attributes (Reader& r, bool& open) noexcept
    {
        constexpr size_t mostAttributes = 32;   // ours have three at most
        std::array<std::string_view, mostAttributes> seen {};
        size_t count = 0;
        for (;;)
        {
            // An attribute needs white space before it, so a="1"b="2" is refused, while the end of
            // the tag may follow directly.
            const bool spaced = r.skipSpace();
            if (r.take ('>'))
            {
                open = true;
                return true;
            }
            if (r.startsWith ("/>"))
            {
                r.take ('/');
                r.take ('>');
                open = false;
                return true;
            }
            if (! spaced)
                return false;
            const auto name = r.name();
            // The count is tested before the name is stored, so a 33rd attribute is refused, not
            // written past the array.
            if (name.empty() || count == mostAttributes || std::find (seen.begin(), seen.begin() + (long) count, name) != seen.begin() + (long) count)
                return false;
            seen[count++] = name;
            r.skipSpace();
            if (! r.take ('='))
                return false;
            r.skipSpace();
            if (! r.quotedValue())
                return false;
        }
    }
}

bool isStrictUtf8 (std::string_view text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The sequence's length and the smallest code point it may carry, so
        // that a longer spelling of a shorter character is refused.
        size_t length = 0;
        std::uint32_t codePoint = 0, smallest = 0;
        // The lead byte's top bits give the length. A stray continuation byte (0x80 to 0xBF)
        // matches none of the three patterns and is refused.
        if ((lead & 0xe0) == 0xc0)
        {
            length = 2;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            length = 3;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            length = 4;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
            return false;

        // Tested before the loop, which would otherwise read past the end after a cut-off
        // sequence.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = (unsigned char) text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 88 92 gives 0x2, then 0x88, then 0x2212.
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, and F4 90 80 80 to
        // 0x110000, past the last code point.
        if (codePoint < smallest || codePoint > 0x10ffff || surrogate)
            return false;
        i += length;
    }
    return true;
}

bool isPlainXml (std::string_view text, int maxDepth) noexcept
{
    constexpr int depthLimit = 64;
    // Keeps every index into the array of open names within its 64 slots.
    if (maxDepth < 1 || maxDepth > depthLimit)
        return false;

    Reader r (text);
    r.skipSpace();
    if (r.startsWith ("<?xml") && ! r.skipPast ("?>"))
        return false;

    // The stack of open elements: the slots below depth hold their names, innermost last, as views
    // into the text.
    std::array<std::string_view, depthLimit> open {};
    int depth = 0;
    bool rootDone = false;

    for (;;)
    {
        if (depth == 0)
            r.skipSpace();
        // A NUL ends the document just as the end of the text does. Text without a root fails
        // here, as does one with an element still open.
        if (r.atEnd() || r.peek() == '\0')
            return rootDone && depth == 0;

        if (r.peek() != '<')
        {
            // Text between elements; none outside the root.
            if (depth == 0)
                return false;
            while (! r.atEnd() && r.peek() != '<' && r.peek() != '\0')
                if (! r.character())
                    return false;
            continue;
        }

        if (r.startsWith ("<!--"))
        {
            if (! r.skipPast ("-->"))
                return false;
            continue;
        }

        r.take ('<');
        if (r.take ('/'))
        {
            const auto name = r.name();
            r.skipSpace();
            // Depth is tested first, because at 0 the index would wrap around.
            if (depth == 0 || name != open[(size_t) depth - 1] || ! r.take ('>'))
                return false;
            --depth;
            rootDone = rootDone || depth == 0;
            continue;
        }

        if (rootDone && depth == 0)
            return false;   // a second root
        // DOCTYPE, CDATA sections and further processing instructions fail here: their ! or ?
        // cannot start a name, so it comes back empty.
        const auto name = r.name();
        bool isOpen = false;
        if (name.empty() || ! attributes (r, isOpen))
            return false;
        if (isOpen)
        {
            if (depth == maxDepth)
                return false;
            open[(size_t) depth++] = name;
        }
        else if (depth == 0)
        {
            // A root closed in its own tag is never pushed, so it is marked as done here.
            rootDone = true;
        }
    }
}

} // namespace vantrel
