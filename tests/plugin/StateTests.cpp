/*
 * Saves and restores plug-in state through the processor's getStateInformation and
 * setStateInformation, and checks both the bytes written and what a restore leaves behind. A block
 * comes either from a processor, by saved(), or from hand-written XML, by wrapped(); restore()
 * hands it to a processor, whose parameters, curve, theme, scale and grid phase are then read
 * back. The layout relied on throughout is four magic bytes, a four-byte length, the text from
 * byte 8 and a closing zero. The last two tests call the text checks directly. The theme
 * preference lives in a file that outlasts a processor, so its test depends on the order of its
 * steps.
 */
#include "ProcessorFixture.h"
#include "dsp/Parameters.h"
#include "plugin/StateXml.h"
#include "tests/common/HostileStates.h"

#include <gtest/gtest.h>

using namespace vantrel::test;

namespace
{
    juce::MemoryBlock saved (VantrelProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** A saved state in the plug-in's own wrapper, from hand-written XML. */
    juce::MemoryBlock wrapped (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML (xmlText);
        EXPECT_NE (xml, nullptr);
        // Adds the magic, the length and the closing zero around the text, so a test built on this
        // gets past the wrapper and exercises the reading of the XML itself.
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    void restore (VantrelProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // A curve whose values lie within the permitted ranges, so clamping leaves it as it is and a
    // restored copy can be compared for equality. The first frequency has many digits, so a save
    // that rounded it would show.
    vantrel::Curve twoPoints()
    {
        vantrel::Curve c;
        c.count = 2;
        c.points[0] = { 123.456789, 0.25, 1.75 };
        c.points[1] = { 8000, 1.9, 0.3 };
        return c;
    }

    // The tag is a parameter so that a row can also give a point under another name than POINT.
    juce::String point (const char* tag, const char* attributes)
    {
        return juce::String ("<") + tag + " " + attributes + "/>";
    }
}

TEST (SavedState, BytesAreTheWrappedOneLineDocument)
{
    VantrelProcessor p;
    p.setCurve (twoPoints());
    const auto block = saved (p);
    const auto* bytes = static_cast<const char*> (block.getData());

    // Nine bytes are the wrapper alone: eight of header and the closing zero. This must stop the
    // test, since the lines below index into the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The stored length counts only the text, without the header and the closing zero: a block of
    // 509 bytes stores 500.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The string is read up to its terminator, which is the closing zero checked just above.
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Vantrel");
    EXPECT_EQ (xml->getStringAttribute ("theme"), "light");
    EXPECT_EQ (xml->getDoubleAttribute ("editorScale"), 1.0);
    EXPECT_EQ (xml->getStringAttribute ("version"), JucePlugin_VersionString);

    // A PARAM for each parameter of the table, then the curve.
    const int numParameters = (int) vantrel::parameterTable.size();
    // Stops the test on a wrong count, because the loop and the curve lookup below use children by
    // index. The curve sits at index numParameters, right after the last PARAM.
    ASSERT_EQ (xml->getNumChildElements(), numParameters + 1);
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
        // The order is checked too: child i must be row i of the table.
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), vantrel::parameterTable[(size_t) i].id);
        EXPECT_TRUE (xml->getChildElement (i)->hasAttribute ("value"));
    }
    const auto* curve = xml->getChildElement (numParameters);
    EXPECT_EQ (curve->getTagName(), "CURVE");
    ASSERT_EQ (curve->getNumChildElements(), 2);
    const auto given = twoPoints();
    for (int i = 0; i < 2; ++i)
    {
        const auto* point = curve->getChildElement (i);
        const auto& expected = given.points[(size_t) i];
        EXPECT_EQ (point->getTagName(), "POINT");
        // Compared as exact doubles: the text must carry enough digits for 123.456789 to read back
        // as the very same number.
        EXPECT_EQ (point->getDoubleAttribute ("freq"), expected.freq) << i;
        EXPECT_EQ (point->getDoubleAttribute ("amount"), expected.amount) << i;
        EXPECT_EQ (point->getDoubleAttribute ("width"), expected.width) << i;
    }
}

TEST (SavedState, SaveThenRestoreReproducesEverything)
{
    VantrelProcessor original;
    // Amount, output, auto gain, character and quality are set away from their defaults (30, 0, 1,
    // 0 and 1), so a restore that did nothing would not pass.
    const std::pair<const char*, float> values[] {
        { "amount", 71.25f }, { "shape", 12.5f }, { "restore", 40.0f }, { "mix", 63.0f }, { "output", -7.5f },
        { "autoGain", 0.0f }, { "delta", 1.0f }, { "character", 1.0f }, { "quality", 0.0f }, { "bypass", 1.0f },
    };
    for (const auto& [id, value] : values)
        setParameter (original, id, value);
    original.setCurve (twoPoints());
    original.darkTheme = true;
    original.editorScale = 1.37f;
    // 0.6875 is 11/16, which binary holds exactly, so the grid phase can be compared with
    // EXPECT_EQ below.
    original.setGridPhase (0.6875);

    const auto block = saved (original);

    // Twice: a state restored once must save and restore the same again.
    VantrelProcessor first, second;
    restore (first, block);
    // The second processor gets what the first one saves after its own restore, not the original
    // block, so a loss that appears only on the second trip is caught.
    restore (second, saved (first));

    for (auto* restored : { &first, &second })
    {
        for (const auto& [id, value] : values)
            EXPECT_FLOAT_EQ (restored->getParameterTree().getRawParameterValue (id)->load(), value) << id;

        const auto curve = restored->getCurve();
        EXPECT_EQ (curve.count, 2);
        EXPECT_TRUE (curve.sameAs (twoPoints()));
        EXPECT_TRUE (restored->darkTheme.load());
        EXPECT_FLOAT_EQ (restored->editorScale.load(), 1.37f);
        EXPECT_EQ (restored->getGridPhase(), 0.6875);
    }
}

TEST (SavedState, TheFrameGridIsTheOneSavedAndAStateFromBeforeHadTheStreamsStart)
{
    // A restored state sets its own grid; one saved before there was a
    // choice, or with no share of a hop, has the grid at the stream's start.

    const std::pair<const char*, double> rows[] {
        { "<Vantrel gridPhase=\"0.25\"/>", 0.25 },
        { "<Vantrel gridPhase=\"0.99951171875\"/>", 0.99951171875 },
        { "<Vantrel/>", 0.0 },
        { "<Vantrel gridPhase=\"1\"/>", 0.0 },
        { "<Vantrel gridPhase=\"-0.5\"/>", 0.0 },
        { "<Vantrel gridPhase=\"nan\"/>", 0.0 },
        { "<Vantrel gridPhase=\"0e5000001020\"/>", 0.0 },
    };
    // A phase is taken from 0 up to, but not including, 1: 0.99951171875 is 2047/2048 and is kept,
    // while 1 and -0.5 fall back to 0. The last row is zero with a huge exponent, which must read
    // as 0 and not as something that is no number.
    for (const auto& [xml, phase] : rows)
    {
        VantrelProcessor p;
        restore (p, wrapped (xml));
        EXPECT_EQ (p.getGridPhase(), phase) << xml;
    }
}

// Each row is restored over a processor that already has a theme, a scale and a curve of its own,
// which shows what a state replaces when it is silent on something: a missing theme or scale keeps
// the present one, but a missing CURVE empties the curve.
TEST (SavedState, RestoreCases)
{
    struct Row
    {
        const char* name;
        juce::String xml;
        int curveCount;            // −1: the curve must be left as it was
        double firstFreq, firstWidth;
        bool dark;
        float scale;
    };

    const juce::String params = "<PARAM id=\"amount\" value=\"55\"/>";
    const auto curveOf = [] (const juce::String& points) { return "<CURVE>" + points + "</CURVE>"; };
    // Two points more than a curve takes: the row that uses them expects the first six to be kept
    // and the rest dropped without refusing the state.
    juce::String eight;
    for (int i = 0; i < 8; ++i)
        eight << point ("POINT", "freq=\"500\" amount=\"0.5\" width=\"1\"");

    // The processor starts with the dark theme, scale 1.5 and one point at 300 Hz.
    const Row rows[] {
        { "eight points restore six", "<Vantrel>" + curveOf (eight) + "</Vantrel>", 6, 500, 1, true, 1.5f },
        { "other tag names still count", "<Vantrel>" + curveOf (point ("P", "freq=\"700\"")) + "</Vantrel>", 1, 700, 1, true, 1.5f },
        { "out of range is clamped", "<Vantrel>" + curveOf (point ("POINT", "freq=\"5\" amount=\"1\" width=\"10\"")) + "</Vantrel>", 1, 20, 4, true, 1.5f },
        { "missing values take defaults", "<Vantrel>" + curveOf (point ("POINT", "amount=\"0\"")) + "</Vantrel>", 1, 1000, 1, true, 1.5f },
        { "not a number reads as 0, then clamped", "<Vantrel>" + curveOf (point ("POINT", "freq=\"abc\"")) + "</Vantrel>", 1, 20, 1, true, 1.5f },
        { "no CURVE empties the curve", "<Vantrel>" + params + "</Vantrel>", 0, 1000, 1, true, 1.5f },
        { "Dark restores light", "<Vantrel theme=\"Dark\"/>", 0, 1000, 1, false, 1.5f },
        { "light", "<Vantrel theme=\"light\"/>", 0, 1000, 1, false, 1.5f },
        { "scale 3 becomes 2", "<Vantrel editorScale=\"3\"/>", 0, 1000, 1, true, 2.0f },
        { "scale 0.5 becomes 0.75", "<Vantrel editorScale=\"0.5\"/>", 0, 1000, 1, true, 0.75f },
        { "lower-case root accepted", "<vantrel theme=\"light\"/>", 0, 1000, 1, false, 1.5f },
        { "other root ignored", "<Other theme=\"light\"/>", -1, 300, 1, true, 1.5f },
    };

    for (const auto& row : rows)
    {
        VantrelProcessor p;
        p.darkTheme = true;
        p.editorScale = 1.5f;
        vantrel::Curve before;
        before.count = 1;
        before.points[0] = { 300, 0.5, 1 };
        p.setCurve (before);

        restore (p, wrapped (row.xml));

        const auto curve = p.getCurve();
        // A row with -1 expects the single point set above to survive, hence the count of 1.
        EXPECT_EQ (curve.count, row.curveCount < 0 ? 1 : row.curveCount) << row.name;
        // An empty curve has no first point to check, so the 1000 and 1 in the rows with a count
        // of 0 are not compared with anything.
        if (curve.count > 0)
        {
            EXPECT_EQ (curve.points[0].freq, row.firstFreq) << row.name;
            EXPECT_EQ (curve.points[0].width, row.firstWidth) << row.name;
        }
        EXPECT_EQ (p.darkTheme.load(), row.dark) << row.name;
        // The scales used, 0.75, 1.5 and 2, are exact in a float, so plain equality holds. The
        // limits show in the rows: 3 comes back as 2 and 0.5 as 0.75.
        EXPECT_EQ (p.editorScale.load(), row.scale) << row.name;
    }
}

// Each block is spoilt in one way, and a restore must refuse it before it has touched the curve or
// a parameter. A partial restore would show as an amount of 90 in place of 30.
TEST (SavedState, DamagedBlocksChangeNothingAtAll)
{
    VantrelProcessor source;
    setParameter (source, "amount", 90.0f);
    const auto good = saved (source);

    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength (good);
    // The second 32-bit word of the block is the length of the text. The text itself is still
    // there, but the header now says there is none.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    // The header alone, which promises a text that does not follow.
    juce::MemoryBlock eightBytes (good.getData(), 8);
    juce::MemoryBlock notXml = wrapped ("<Vantrel/>");
    // Byte 8 is the opening bracket of the text, so this spoils the character after it. The magic
    // and the length stay right, and only the XML fails to parse.
    static_cast<char*> (notXml.getData())[9] = '!';

    for (const auto* block : { &wrongMagic, &zeroLength, &eightBytes, &notXml })
    {
        VantrelProcessor p;
        vantrel::Curve before;
        before.count = 1;
        before.points[0] = { 300, 0.5, 1 };
        p.setCurve (before);
        // Read after setCurve, so that it is the generation of the curve above; if it is the same
        // after the restore, no other curve was handed in.
        const int generation = p.getCurveGeneration();

        restore (p, *block);
        EXPECT_EQ (p.getCurveGeneration(), generation);
        EXPECT_TRUE (p.getCurve().sameAs (before));
        // 30 is the default of a fresh processor, where the good state holds 90.
        EXPECT_EQ (p.getParameterTree().getRawParameterValue ("amount")->load(), 30.0f);
    }

    VantrelProcessor p;
    // A null pointer with size 0 has no result to compare: the call just has to return.
    p.setStateInformation (nullptr, 0);
}

TEST (SavedState, RestoringALiveStateWhileRunningHqReportsNoLatencyAtOnce)
{
    VantrelProcessor live;
    setParameter (live, "quality", 0.0f);
    const auto block = saved (live);

    // Quality is left at its default of 1, the mode with latency, so the restore below is a real
    // switch to 0.
    VantrelProcessor p;
    p.prepareToPlay (48000, 512);
    ASSERT_EQ (p.getLatencySamples(), 4096);
    restore (p, block);
    // Read straight after the restore, with no block processed in between: the new latency may not
    // wait for the audio thread.
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ThemePreference, RemembersTheLastChoiceForNewInstancesOnly)
{
    const auto file = VantrelProcessor::preferenceFile();
    // The file outlasts a processor, so one left by an earlier run would decide the theme of the
    // first instance. It has to go before that instance is constructed.
    file.deleteFile();

    VantrelProcessor first;
    EXPECT_FALSE (first.darkTheme.load()) << "no file: light";

    // The instance is already light, so this is no change, and the file must still be missing
    // afterwards.
    first.setDarkTheme (false);
    EXPECT_FALSE (file.exists()) << "the theme already shown writes nothing";

    first.setDarkTheme (true);
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", "darkTheme")->getStringAttribute ("val"), "1");

    // Constructed after the file was written: a new instance takes its theme from the preference.
    VantrelProcessor second;
    EXPECT_TRUE (second.darkTheme.load());

    // A project saved light opens light and leaves the preference alone.
    VantrelProcessor lightSource;
    // Set through the member and not through setDarkTheme, which would write the preference and
    // spoil the check that a restore leaves it alone.
    lightSource.darkTheme = false;
    VantrelProcessor third;
    restore (third, saved (lightSource));
    EXPECT_FALSE (third.darkTheme.load());
    // A new instance still opens dark, although the third one has just been restored to light.
    EXPECT_TRUE (VantrelProcessor().darkTheme.load());

    // Switching back in one instance leaves the other open one as it is.
    second.setDarkTheme (false);
    EXPECT_TRUE (first.darkTheme.load());
    // The preference follows the last choice made in any instance, here the second one's, so a new
    // instance is light while the first stays dark.
    EXPECT_FALSE (VantrelProcessor().darkTheme.load());
}

TEST (SavedState, HostileStatesLeaveFiniteValuesThatSaveExactly)
{
    for (const auto& state : hostileStates())
    {
        VantrelProcessor p;
        // Both values are away from their defaults of 30 and 0, so a hostile state meets a
        // processor that has settings to lose.
        setParameter (p, "amount", 64.0f);
        setParameter (p, "output", -6.0f);

        restore (p, state.bytes);
        // Both helpers return a description of what is broken, and an empty one means nothing is.
        // The round trip is checked on whatever values the state left in place.
        EXPECT_EQ (brokenInvariant (p), "") << state.name;
        EXPECT_EQ (brokenRoundTrip (p), "") << state.name;
    }
}

TEST (SavedState, WhatThePluginDoesNotKnowIsNotSavedAgain)
{
    VantrelProcessor p;
    // Holds five things the plug-in has no place for: the owner attribute, the colour on a PARAM,
    // the OTHER element, a parameter called volume and a second CURVE.
    restore (p, wrapped ("<Vantrel owner=\"someone\" theme=\"dark\"><PARAM id=\"amount\" value=\"40\" colour=\"red\"/>"
                         "<OTHER a=\"1\"/><PARAM id=\"volume\" value=\"3\"/><CURVE><POINT freq=\"300\"/></CURVE><CURVE/></Vantrel>"));
    const auto block = saved (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    const juce::StringArray rootAttributes { "theme", "editorScale", "version", "program", "gridPhase" };
    // An element cannot repeat an attribute name, so the right count together with each name being
    // in the list means exactly these five are present.
    ASSERT_EQ (xml->getNumAttributes(), rootAttributes.size());
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_TRUE (rootAttributes.contains (xml->getAttributeName (i))) << xml->getAttributeName (i);

    // One more than the parameters: two CURVE elements came in, and a single one goes out.
    ASSERT_EQ (xml->getNumChildElements(), (int) vantrel::parameterTable.size() + 1);
    for (size_t i = 0; i < vantrel::parameterTable.size(); ++i)
    {
        const auto* param = xml->getChildElement ((int) i);
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getStringAttribute ("id"), vantrel::parameterTable[i].id);
        // The id and the value only, so the colour given with amount is gone.
        EXPECT_EQ (param->getNumAttributes(), 2) << vantrel::parameterTable[i].id;
    }
    EXPECT_EQ (xml->getChildElement ((int) vantrel::parameterTable.size())->getTagName(), "CURVE");
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("amount")->load(), 40.0f);
    // The first CURVE, with its one point, is the one used; the empty one after it does not clear
    // the curve.
    EXPECT_EQ (p.getCurve().count, 1);
}

// Separates two kinds of bad value: one that is no finite number takes the default, while a
// readable one out of range is clamped, as 250 becomes 100 for mix and -40 becomes -24 for output.
// Blanks around a number and a leading plus are accepted.
TEST (SavedState, UnreadableValuesTakeTheDefaultAndTheRestStillRestores)
{
    struct Row
    {
        const char* id;
        const char* value;
        float expected;
    };
    const Row rows[] {
        { "amount", "nan", 30.0f },      { "amount", "inf", 30.0f },     { "amount", "abc", 30.0f },
        { "amount", "1e999", 30.0f },    { "output", "-inf", 0.0f },     { "autoGain", "nan", 1.0f },
        { "quality", "-Infinity", 1.0f }, { "character", "nan", 0.0f },   { "mix", "250", 100.0f },
        { "output", "-40", -24.0f },     { "amount", " 42.5 ", 42.5f },  { "amount", "+12", 12.0f },
    };

    for (const auto& row : rows)
    {
        VantrelProcessor p;
        // Starts from something other than the default where the range allows it: an amount left
        // untouched would stay at 50 and not match the expected 30.
        setParameter (p, row.id, 50.0f);
        // The shape comes after the value under test, so it shows that one unreadable PARAM does
        // not end the restore.
        restore (p, wrapped ("<Vantrel><PARAM id=\"" + juce::String (row.id) + "\" value=\"" + row.value
                             + "\"/><PARAM id=\"shape\" value=\"12\"/></Vantrel>"));
        EXPECT_EQ (p.getParameterTree().getRawParameterValue (row.id)->load(), row.expected) << row.id << " " << row.value;
        EXPECT_EQ (p.getParameterTree().getRawParameterValue ("shape")->load(), 12.0f) << row.id << " " << row.value;
    }
}

TEST (SavedState, EveryParameterIsSavedWithTheValueInEffect)
{
    VantrelProcessor p;
    setParameter (p, "mix", 40.0f);
    setParameter (p, "delta", 1.0f);
    juce::MemoryBlock ignored;
    p.getStateInformation (ignored);   // the framework's flush has now seen these values

    // A preset naming only Amount: the others follow the framework's rules,
    // and whatever they end up at must be what the next save writes.
    restore (p, wrapped ("<Vantrel><PARAM id=\"amount\" value=\"80\"/></Vantrel>"));
    const auto block = saved (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    // A fresh processor, which knows nothing of the mix and delta set on the first, so a match
    // depends on the saved block alone.
    VantrelProcessor reopened;
    restore (reopened, block);
    for (const char* id : vantrel::parameterIds)
    {
        const auto inEffect = p.getParameterTree().getRawParameterValue (id)->load();
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        // The fallback of -1000 makes a missing value attribute fail, where the usual fallback of
        // 0 could pass for a real setting. The text is narrowed to float because that is how the
        // parameter holds its value.
        EXPECT_EQ ((float) param->getDoubleAttribute ("value", -1000.0), inEffect) << id;
        EXPECT_EQ (reopened.getParameterTree().getRawParameterValue (id)->load(), inEffect) << id;
    }
    EXPECT_EQ (reopened.getParameterTree().getRawParameterValue ("amount")->load(), 80.0f);
}

TEST (SavedState, OnlyStrictUtf8IsRead)
{
    struct Row
    {
        const char* text;
        bool valid;
    };
    // The refused rows can be worked out from their bits: c0 b2 carries only 0x32, which fits in
    // one byte; ed a0 80 gives 0xD800, the first surrogate; and f4 90 80 80 gives 0x110000, one
    // past the last character.
    const Row rows[] {
        { "plain", true },
        { "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true }, // two, three and four bytes
        { "\xf4\x8f\xbf\xbf", true },                       // U+10FFFF, the last
        { "\xc0\xb2", false },                              // "2" spelt in two bytes
        { "\xe0\x80\xaf", false },                          // "/" spelt in three
        { "\xf0\x82\x82\xac", false },                      // a three-byte character spelt in four
        { "\xed\xa0\x80", false },                          // a surrogate
        { "\xf4\x90\x80\x80", false },                      // past U+10FFFF
        { "\xc3", false },                                  // cut short
        { "\xc3\x28", false },                              // no continuation byte
        { "\xa9", false },                                  // a stray continuation byte
        { "\xff", false },
    };
    // A failure prints the bytes in hex, since several rows are not printable text. No row
    // contains a zero byte, so strlen finds the full length.
    for (const auto& row : rows)
        EXPECT_EQ (vantrel::isStrictUtf8 (row.text), row.valid) << juce::String::toHexString (row.text, (int) std::strlen (row.text));
}

TEST (SavedState, OnlyPlainXmlReachesTheFrameworksReader)
{
    struct Row { const char* text; bool plain; };
    // On the numeric references: the last character, U+10FFFF, is 1114111 in decimal, so seven
    // decimal or six hexadecimal digits are enough for any of them. The refused rows have eight
    // and seven.
    const Row rows[] {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vantrel a=\"1\"><PARAM id='x' value=\"2\"/></Vantrel>", true },
        { "<Vantrel><!-- a note --><CURVE>text &amp; more</CURVE></Vantrel>  ", true },
        { "<Vantrel/>", true },
        { "<Vantrel a=1/>", false },            // unquoted value
        { "<Vantrel a=\"1\"b=\"2\"/>", false }, // attributes run together
        { "<Vantrel a=\"<\"/>", false },
        { "<Vantrel><PARAM id=\"output\" id=\"quality\" value=\"5\"/></Vantrel>", false }, // an attribute twice
        { "<Vantrel><CURVE></Curve></Vantrel>", false },                                   // mismatched end tag
        { "<Vantrel>", false },                                                            // never closed
        { "<Vantrel/><Other/>", false },                                                   // two roots
        { "text<Vantrel/>", false },
        { "<Vantrel><P x=\"1\" <?x?>/></Vantrel>", false },
        { "<Vantrel><!-- open comment</Vantrel>", false },
        { "", false },
        { "<Vantrel a=\"&quot;&#233;&#x10FFFF;\">&lt;&#1114111;</Vantrel>", true }, // references of every kind
        { "<Vantrel>&#12345678;</Vantrel>", false },                                // more digits than any character has
        { "<Vantrel a=\"&#x1234567;\"/>", false },
        { "<Vantrel>&#;</Vantrel>", false },
        { "<Vantrel>& more</Vantrel>", false },
        { "<Vantrel>&amp</Vantrel>", false }, // never closed
    };
    for (const auto& row : rows)
        EXPECT_EQ (vantrel::isPlainXml (row.text, 32), row.plain) << row.text;

    // Tests the depth limit from both sides: 32 nested elements are accepted with a limit of 32,
    // and one more around them makes 33, which is refused.
    const juce::String deep = juce::String::repeatedString ("<a>", 32) + juce::String::repeatedString ("</a>", 32);
    EXPECT_TRUE (vantrel::isPlainXml (deep.toStdString(), 32));
    EXPECT_FALSE (vantrel::isPlainXml (("<b>" + deep + "</b>").toStdString(), 32));

    VantrelProcessor p;
    p.setCurve (twoPoints());
    const auto block = saved (p);
    // Skips the eight header bytes and leaves out the closing zero, hence the 9. If the check
    // refused our own output, saved projects could not be restored.
    EXPECT_TRUE (vantrel::isPlainXml ({ static_cast<const char*> (block.getData()) + 8, block.getSize() - 9 }, 32)) << "what we save";
}
