/*
 * Builds blocks of bytes shaped like saved plug-in states, from well-formed to badly broken, and
 * checks what a processor holds after a restore. Text goes through wrapText and wrapBytes, which
 * put the header on; hostileStates then keeps the block, cuts it short or overwrites some of its
 * bytes. Both checks return an empty string on success and otherwise describe the first thing
 * found wrong, so the result can serve directly as a failure message. brokenInvariant only reads
 * the processor it is given, while brokenRoundTrip also saves it and loads the bytes into a second
 * one.
 */
#pragma once

// Saved states as a damaged or hostile project file could hand them over,
// shared by the replay test and the fuzz target's seed corpus, and the
// properties every restore must leave behind.

#include "plugin/VantrelProcessor.h"
#include "dsp/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test
{

struct HostileState
{
    // Says which case failed; `bytes` is the whole block, header included, in the form
    // setStateInformation takes.
    juce::String name;
    juce::MemoryBlock bytes;
};

/** The framework's wrapper around any bytes, with their length in the header. */
inline juce::MemoryBlock wrapBytes (const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // Counts the text's bytes only: neither the eight header bytes nor the closing zero below is
    // included.
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    // The stream may allocate more than was written; flushing trims the block to its true size,
    // and must happen before the block is returned.
    out.flush();
    return block;
}

// toStdString gives UTF-8, so the header's length counts bytes, not characters.
inline juce::MemoryBlock wrapText (const juce::String& text) { return wrapBytes (text.toStdString()); }

// Replaces the length in the header and leaves the text and the block's real size alone, so the
// two disagree. The block comes by value, which keeps the caller's copy intact, and must hold at
// least the eight header bytes.
inline juce::MemoryBlock withLengthField (juce::MemoryBlock block, juce::uint32 length)
{
    // Element 1 is bytes 4 to 7, right after the marker. The swap stores it little-endian on any
    // processor, as writeInt does in wrapBytes.
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
    return block;
}

// The list opens with a well-formed state, so a caller can't assume that each entry must be
// refused.
inline std::vector<HostileState> hostileStates()
{
    const juce::String good = "<Vantrel theme=\"dark\" editorScale=\"1.5\" version=\"" JucePlugin_VersionString "\">"
                              "<PARAM id=\"amount\" value=\"71\"/><PARAM id=\"quality\" value=\"0\"/>"
                              "<CURVE><POINT freq=\"250\" amount=\"1.5\" width=\"1\"/></CURVE></Vantrel>";
    const auto goodBlock = wrapText (good);

    std::vector<HostileState> states;
    auto add = [&states] (juce::String name, juce::MemoryBlock bytes) { states.push_back ({ std::move (name), std::move (bytes) }); };
    // rootAttributes is pasted straight after the root's name, so it has to begin with a space.
    // `inner` goes in unescaped, which lets the cases below pass broken markup.
    auto addXml = [&add] (juce::String name, const juce::String& inner, const juce::String& rootAttributes = {})
    {
        add (std::move (name), wrapText ("<Vantrel" + rootAttributes + ">" + inner + "</Vantrel>"));
    };

    add ("a good state", goodBlock);
    // The header still claims the full length in each of these with 8 bytes or more. Cut 4 leaves
    // the marker alone, 8 the header without text, 9 a single character of text, and size minus 2
    // drops the closing zero and the last ">" of the root.
    for (const size_t cut : { (size_t) 0, (size_t) 4, (size_t) 8, (size_t) 9, (size_t) 40, goodBlock.getSize() / 2, goodBlock.getSize() - 2 })
        add ("truncated to " + juce::String ((int) cut) + " bytes", juce::MemoryBlock (goodBlock.getData(), cut));

    add ("length field zero", withLengthField (goodBlock, 0));
    add ("length field one", withLengthField (goodBlock, 1));
    // The largest signed 32-bit value; the next case, 0xfffffff0, reads as -16 when taken as
    // signed.
    add ("length field huge", withLengthField (goodBlock, 0x7fffffff));
    add ("length field negative as int", withLengthField (goodBlock, 0xfffffff0));

    juce::MemoryBlock invalidUtf8 = wrapText ("<Vantrel theme=\"xx\"><PARAM id=\"amount\" value=\"12\"/></Vantrel>");
    // 8 skips the header; 16 and 17 are the offsets of the two x's of the theme in the text.
    // Changing the attribute's text moves these offsets.
    static_cast<unsigned char*> (invalidUtf8.getData())[8 + 16] = 0xff;
    static_cast<unsigned char*> (invalidUtf8.getData())[8 + 17] = 0xc3;
    add ("invalid UTF-8", invalidUtf8);

    // Found by the fuzzer: lead bytes that claim more bytes than the text
    // has made the framework's XML reader read past its end.
    add ("UTF-8 lead bytes running past the end",
         wrapBytes ("<Vantrel><CURVE><POINT freq=" + std::string (120, '\xff') + "\"1,5\" amount=\"0,5\"/></CURVE></Vantrel>"));

    // Here and in the next case the inner tags are opened and never closed, so the depth is
    // reached before the parser meets a mismatched end tag.
    addXml ("elements nested 100000 deep", juce::String::repeatedString ("<a>", 100000));
    addXml ("CURVE nested 33 deep", juce::String::repeatedString ("<CURVE>", 33));

    // Each text is tried on every parameter alone, then on all three fields of a curve point, then
    // on the window scale, so a failure's name points to one reader. 1e999 is a valid number in
    // form, but beyond the range of a double.
    for (const char* number : { "abc", "", "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e999", "0x10", "1,5", " 42 " })
    {
        const juce::String n (number);
        for (const char* id : vantrel::parameterIds)
            addXml (juce::String (id) + " value \"" + n + "\"", "<PARAM id=\"" + juce::String (id) + "\" value=\"" + n + "\"/>");
        addXml ("curve point \"" + n + "\"", "<CURVE><POINT freq=\"" + n + "\" amount=\"" + n + "\" width=\"" + n + "\"/></CURVE>");
        addXml ("editorScale \"" + n + "\"", {}, " editorScale=\"" + n + "\"");
    }

    // All of these are finite doubles, so a check for NaN and infinity lets them pass; only
    // limiting to the range brings them back.
    addXml ("values far out of range",
            "<PARAM id=\"amount\" value=\"1e30\"/><PARAM id=\"output\" value=\"-1e30\"/><PARAM id=\"quality\" value=\"7\"/>"
            "<PARAM id=\"bypass\" value=\"-3\"/><CURVE><POINT freq=\"1e300\" amount=\"-1e300\" width=\"1e-300\"/></CURVE>");

    // Frequencies run from 20 to 10019, so no two points are alike, and there are far more than
    // Curve::maxPoints.
    juce::StringArray manyPoints;
    for (int i = 0; i < 10000; ++i)
        manyPoints.add ("<POINT freq=\"" + juce::String (20 + i) + "\" amount=\"2\" width=\"0.3\"/>");
    addXml ("10000 POINT children", "<CURVE>" + manyPoints.joinIntoString ({}) + "</CURVE>");

    addXml ("no PARAM children", "<CURVE/>");
    addXml ("PARAM without a value", "<PARAM id=\"amount\"/><PARAM id=\"mix\"/>");
    addXml ("duplicate PARAMs", "<PARAM id=\"amount\" value=\"10\"/><PARAM id=\"amount\" value=\"nan\"/><PARAM id=\"amount\" value=\"90\"/>");
    addXml ("a parameter's id on another tag (found by the fuzzer)",
            "<PARAM id=\"amount\" value=\"10\"/><PARAL id=\"amount\" value=\"nan\"/><PARAM id=\"mix\" value=\"90\"/>");
    addXml ("an unquoted attribute and a declaration inside a tag (found by the fuzzer: the framework's reader never returned)",
            "<PARAM id=eq=\"1400\" amoue=<?\"1e30\"/><PARAM id=\"output\" value=\"-1e30z\"/><PARAM id=\"bypass\" val?>=\"-3\"/>");
    addXml ("one id written twice on a PARAM (found by the fuzzer)",
            "<PARAM id=\"output\" id=\"quality\" value=\"5\"/>");
    addXml ("unknown ids", "<PARAM id=\"volume\" value=\"nan\"/><PARAM value=\"3\"/><PARAM id=\"\" value=\"3\"/>");
    addXml ("a curve in other letter case before a second one (found by the fuzzer)",
            "<CUrVE><pOINT freq=\"300\"/>$</CURVE><CURVEPNI><rOf Teq=\"nan\"/></CURVE>");
    addXml ("two CURVE children", "<CURVE><POINT freq=\"300\"/></CURVE><CURVE><POINT freq=\"nan\"/></CURVE>");
    {
        // Found by the fuzzer: a tag name spelt in overlong UTF-8 before the
        // curve, a stray ">" inside it, and a length field past the block.
        const char bytes[] = "VC2!\xd7\x00\x0f\x00<Vantrel><\xc0\xb2/><CURVE>></CURVE></Vantrel>";
        // sizeof rather than a string length, as the header holds zero bytes and a string would
        // end after its fifth byte; minus 1 drops the literal's own terminator. The length field
        // reads 0x000f00d7, or 983255, in a block of 48 bytes.
        add ("an element named in overlong UTF-8 before the curve (found by the fuzzer)", juce::MemoryBlock (bytes, sizeof (bytes) - 1));
    }
    // Matters for brokenRoundTrip, which wants the same curve back: saved with fewer digits, the
    // width could reopen as a neighbouring double.
    addXml ("a curve point's width that only 17 digits tell from its neighbours (found by the fuzzer)",
            "<CURVE><POINT freq=\"327\" amount=\"2\" width=\"0.35555555555555557\"/></CURVE>");
    // 5000001020 doesn't fit in 32 bits. By value, the first number is zero whatever its exponent,
    // the second is too small for a double and the scale too large for one.
    addXml ("numbers whose exponents overflow an integer (found by the fuzzer)",
            "<PARAM id=\"amount\" value=\"0e5000001020\"/><PARAM id=\"mix\" value=\"1e-99999999999\"/><CURVE/>",
            " editorScale=\"1e99999999999\"");
    addXml ("a program number past any integer", "<CURVE/>", " program=\"666666666666666\"");
    addXml ("a character reference past any character", "<CURVE>&#666666666666;</CURVE>");
    addXml ("elements and attributes of no meaning to the plug-in",
            "<PARAM id=\"amount\" value=\"40\" colour=\"red\"/><OTHER a=\"1\"><PARAM id=\"mix\" value=\"3\"/></OTHER><CURVE/>",
            " owner=\"someone\"");
    add ("not XML at all", wrapText ("VC2!VC2!VC2!"));
    add ("an unclosed root", wrapText ("<Vantrel theme=\"dark\"><PARAM id=\"amount\" value=\"99\"/>"));
    return states;
}

/** What every restore must leave: every parameter finite and inside its
    range, a finite curve inside its ranges, and a window scale the editor
    can open at. Empty when all holds, else what broke. */
inline juce::String brokenInvariant (VantrelProcessor& p)
{
    auto& tree = p.getParameterTree();
    for (const char* id : vantrel::parameterIds)
    {
        const auto value = tree.getRawParameterValue (id)->load();
        const auto range = tree.getParameter (id)->getNormalisableRange();
        // NaN compares false with both ends of the range, so without isfinite it would pass.
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return juce::String (id) + " is " + juce::String (value);
    }

    const auto curve = p.getCurve();
    // Has to come before the loop below, which uses the count to index the points.
    if (curve.count < 0 || curve.count > vantrel::Curve::maxPoints)
        return "curve count " + juce::String (curve.count);
    // A curve that clamping changes was out of range.
    if (! curve.sameAs (curve.clamped()))
        return "curve outside its ranges";
    // Asked separately, so that the answer on NaN doesn't rest on how clamped and sameAs treat it.
    for (int i = 0; i < curve.count; ++i)
    {
        const auto& point = curve.points[(size_t) i];
        if (! std::isfinite (point.freq) || ! std::isfinite (point.amount) || ! std::isfinite (point.width))
            return "curve point " + juce::String (i) + " is not finite";
    }

    const auto scale = p.editorScale.load();
    // Written as "not inside" because NaN fails both comparisons and is then reported; "below or
    // above" would let it through.
    if (! (scale >= 0.75f && scale <= 2.0f))
        return "editorScale " + juce::String (scale);
    return {};
}

/** Saves `p` and restores the bytes into a fresh instance: empty when every
    value, the curve, the theme and the scale come back exactly. */
inline juce::String brokenRoundTrip (VantrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    // Starts from defaults, so a value missing from the saved state shows up only where `p`
    // differs from them.
    VantrelProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());

    for (const char* id : vantrel::parameterIds)
    {
        const auto before = p.getParameterTree().getRawParameterValue (id)->load();
        const auto after = fresh.getParameterTree().getRawParameterValue (id)->load();
        // Exact on purpose: a tolerance would hide a value that shifts a little with each save.
        if (before != after)
            return juce::String (id) + " saved " + juce::String (before) + ", reopened " + juce::String (after);
    }
    if (! fresh.getCurve().sameAs (p.getCurve()))
        return "the curve reopened differently";
    if (fresh.darkTheme.load() != p.darkTheme.load() || fresh.editorScale.load() != p.editorScale.load())
        return "theme or scale reopened differently";
    return {};
}

} // namespace vantrel::test
