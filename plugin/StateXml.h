#pragma once

#include <string_view>

namespace vantrel
{

/** Whether a saved state's text is plain, well-formed XML of the kind the
    plug-in writes: an optional declaration, then one element tree of
    attributes (quoted values, each name once), comments and text, nested at most
    `maxDepth` deep, with matching end tags.

    The framework's XML reader is lenient but not safe on hostile text: it
    recurses once per level of nesting and can loop forever on some
    malformed attributes. A project file that fails this check is ignored
    before that reader sees it. */
[[nodiscard]] bool isPlainXml (std::string_view text, int maxDepth) noexcept;

/** Whether text is UTF-8 as the standard has it: no stray or missing
    continuation bytes, no longer spelling of a shorter character, no
    surrogates, nothing past U+10FFFF. The framework's own check lets longer
    spellings through, which its reader then decodes to other characters
    than the ones the check above saw. */
[[nodiscard]] bool isStrictUtf8 (std::string_view text) noexcept;

} // namespace vantrel
