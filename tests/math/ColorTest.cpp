/*
 * Checks a colour of four floats and the material record built on it. Colours are taken through
 * their packed, HSV, HLS and list forms and back, with out-of-range and NaN components among the
 * inputs. Two conventions run through the tests: floats hold opacity while the packed top byte
 * holds transparency, and hue is set in radians but read in degrees. The material tests cover
 * defaults, setters that affect more than one getter, and equality field by field.
 */
#include "qel/qel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPi = static_cast<float>(M_PI);

// The default tolerance of 0 demands equal values. Comparing the components one at a time makes a
// failure name the channel, and a NaN component fails at any tolerance.
void expectColor(const QEL_Color4f& c, float r, float g, float b, float a, float tol = 0.0f)
{
    EXPECT_NEAR(c.redFloat(), r, tol);
    EXPECT_NEAR(c.greenFloat(), g, tol);
    EXPECT_NEAR(c.blueFloat(), b, tol);
    EXPECT_NEAR(c.alphaFloat(), a, tol);
}

TEST(Color4f, NamedColoursAndDefault)
{
    struct Case {
        // A reference, so the checks read the named constant itself and not a copy made for the
        // table.
        const QEL_Color4f& colour;
        float r, g, b, a;
    };
    const Case cases[] = {
        {QEL_Color4f::black, 0, 0, 0, 1},   {QEL_Color4f::blue, 0, 0, 1, 1},   {QEL_Color4f::cyan, 0, 1, 1, 1},
        {QEL_Color4f::green, 0, 1, 0, 1},   {QEL_Color4f::grey, 0.5f, 0.5f, 0.5f, 1},
        {QEL_Color4f::invisibleBlack, 0, 0, 0, 0}, {QEL_Color4f::magenta, 1, 0, 1, 1},
        {QEL_Color4f::orange, 1, 0.5f, 0, 1}, {QEL_Color4f::red, 1, 0, 0, 1},   {QEL_Color4f::white, 1, 1, 1, 1},
        {QEL_Color4f::yellow, 1, 1, 0, 1},
    };
    for (const auto& c : cases)
        expectColor(c.colour, c.r, c.g, c.b, c.a);
    EXPECT_EQ(QEL_Color4f(), QEL_Color4f::black);
    // The colour converts to a pointer to its floats, with red at index 0 and alpha at index 3.
    const float* array = QEL_Color4f::orange;
    EXPECT_EQ(array[0], 1.0f);
    EXPECT_EQ(array[1], 0.5f);
    EXPECT_EQ(array[3], 1.0f);
}

TEST(Color4f, PackedFormHoldsBytesRedFirstAndTransparencyOnTop)
{
    // Opaque red has transparency 0, so the top byte is 00 and red sits in the lowest byte.
    const unsigned int red = QEL_Color4f::red;
    EXPECT_EQ(red, 0x000000FFu);
    EXPECT_EQ(static_cast<unsigned int>(QEL_Color4f::invisibleBlack), 0xFF000000u);
    expectColor(QEL_Color4f(255u), 1, 0, 0, 1, 1e-6f);

    // The fourth argument is transparency: 255 here becomes a float alpha of 0.
    const unsigned int transparentRed = QEL_Color4f::rgbaComponents(255, 0, 0, 255);
    EXPECT_EQ(transparentRed, 0xFF0000FFu);
    expectColor(QEL_Color4f(transparentRed), 1, 0, 0, 0, 1e-6f);

    // alphaUB gives the opacity byte, while the alphaComponent functions read transparency from
    // the packed value, so opaque white yields 255 from one and 0 from the other.
    EXPECT_EQ(QEL_Color4f::white.alphaUB(), 255);
    EXPECT_EQ(QEL_Color4f::alphaComponent(QEL_Color4f::white), 0.0f);
    EXPECT_EQ(QEL_Color4f::alphaComponentUB(QEL_Color4f::invisibleBlack), 255);

    // Four different bytes, so that two swapped channels cannot go unnoticed.
    const unsigned int packed = QEL_Color4f::rgbaComponents(10, 20, 30, 40);
    EXPECT_EQ(QEL_Color4f::redComponentUB(packed), 10);
    EXPECT_EQ(QEL_Color4f::greenComponentUB(packed), 20);
    EXPECT_EQ(QEL_Color4f::blueComponentUB(packed), 30);
    EXPECT_EQ(QEL_Color4f::alphaComponentUB(packed), 40);
    EXPECT_NEAR(QEL_Color4f::greenComponent(packed), 20.0f / 255.0f, 1e-7f);
    EXPECT_NEAR(QEL_Color4f::alphaComponent(packed), 40.0f / 255.0f, 1e-7f);
}

TEST(Color4f, EveryByteSurvivesARoundTrip)
{
    // Covers all 256 values of the red byte while the others vary with it; b = 9 packs 9, 246, 4
    // and 252. A conversion to float and back that lost a fraction below a whole byte would be off
    // by one here.
    for (unsigned int b = 0; b < 256; ++b) {
        const unsigned int packed = QEL_Color4f::rgbaComponents(static_cast<unsigned char>(b),
                                                                static_cast<unsigned char>(255 - b),
                                                                static_cast<unsigned char>(b / 2),
                                                                static_cast<unsigned char>(255 - b / 3));
        const QEL_Color4f colour(packed);
        EXPECT_EQ(static_cast<unsigned int>(colour), packed) << b;
        EXPECT_EQ(colour.redUB(), b);
    }
}

TEST(Color4f, ByteConversionsClampOutOfRangeComponents)
{
    // The byte getters clamp on the way out: values above 1 give 255, while negative values and
    // NaN give 0.
    const QEL_Color4f wild(2.0f, -1.0f, kNaN, 1.5f);
    EXPECT_EQ(wild.redUB(), 255);
    EXPECT_EQ(wild.greenUB(), 0);
    EXPECT_EQ(wild.blueUB(), 0);
    EXPECT_EQ(wild.alphaUB(), 255);
    EXPECT_EQ(static_cast<unsigned int>(wild), 0x000000FFu);
    // From the top: opacity -2 clamps to 0 and is stored as transparency FF, blue -1e30 gives 00,
    // green 1e30 gives FF, and red 0.5 * 255 = 127.5 gives 7F because the fraction is dropped.
    EXPECT_EQ(static_cast<unsigned int>(QEL_Color4f(0.5f, 1e30f, -1e30f, -2.0f)), 0xFF00FF7Fu);
    // A NaN alpha counts as opacity 0, so the packed colour comes out fully transparent.
    EXPECT_EQ(static_cast<unsigned int>(QEL_Color4f(0, 0, 0, kNaN)), 0xFF000000u);

    QEL_Color4f c(2.0f, -1.0f, 0.25f, 1.5f);
    // Changes the stored floats, whereas the byte conversions above work on a const colour.
    c.clamp();
    expectColor(c, 1, 0, 0.25f, 1);
}

TEST(Color4f, ArithmeticIsComponentWise)
{
    const QEL_Color4f a(0.1f, 0.2f, 0.3f, 0.4f);
    const QEL_Color4f b(0.5f, 0.25f, 2.0f, 1.0f);
    expectColor(a + b, 0.6f, 0.45f, 2.3f, 1.4f, 1e-6f);
    expectColor(a * b, 0.05f, 0.05f, 0.6f, 0.4f, 1e-6f);
    expectColor(a + 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1e-6f);
    expectColor(a * 2.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1e-6f);
    // Red runs 0.6, 1.2, 1.7, 1.7 and blue 2.3, 4.6, 5.1, 5.1. Nothing is clamped on the way, and
    // the final factor of 0 clears green and alpha.
    QEL_Color4f c = a;
    c += b;
    c *= 2.0f;
    c += 0.5f;
    c *= QEL_Color4f(1, 0, 1, 0);
    expectColor(c, 1.7f, 0, 5.1f, 0, 1e-5f);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, QEL_Color4f(0.1f, 0.2f, 0.3f, 0.4f));
    // Equality follows float comparison, so a colour with a NaN component is not even equal to an
    // identical one.
    EXPECT_NE(QEL_Color4f(kNaN, 0, 0, 1), QEL_Color4f(kNaN, 0, 0, 1));
}

TEST(Color4f, GreyMixIntensityAndSaturation)
{
    EXPECT_NEAR(QEL_Color4f(1, 1, 1, 1).getGrayLevel(), 1.0f, 1e-6f);
    EXPECT_NEAR(QEL_Color4f(0, 1, 0, 1).getGrayLevel(), 0.587f, 1e-7f);

    QEL_Color4f c = QEL_Color4f::black;
    c.mixColor(QEL_Color4f::white, 0.5f);
    expectColor(c, 0.5f, 0.5f, 0.5f, 1);

    c = QEL_Color4f::red;
    // At saturation 0 all four components take the grey level. Alpha is included, so the opaque
    // red ends with alpha 0.299.
    c.setSaturation(0.0f);
    expectColor(c, 0.299f, 0.299f, 0.299f, 0.299f, 1e-7f);
    c = QEL_Color4f(0.2f, 0.4f, 0.6f, 0.8f);
    c.setSaturation(1.0f);
    expectColor(c, 0.2f, 0.4f, 0.6f, 0.8f);

    c = QEL_Color4f(0.2f, 0.4f, 0.6f, 0.8f);
    // Moves the components halfway to 1, alpha too: 0.2 becomes 0.6 and 0.8 becomes 0.9.
    c.setIntensity(0.5f);
    expectColor(c, 0.6f, 0.7f, 0.8f, 0.9f, 1e-6f);
}

TEST(Color4f, HsvOfPrimaryAndGreyColours)
{
    struct Case {
        QEL_Color4f colour;
        float h, s, v;
    };
    // Hue comes back in degrees, and grey, which has none, reports 0. For (0.5, 0.25, 0.25) the
    // value is the maximum 0.5 and the saturation is (0.5 - 0.25) / 0.5 = 0.5.
    const Case cases[] = {
        {QEL_Color4f::red, 0, 1, 1},       {QEL_Color4f::green, 120, 1, 1},     {QEL_Color4f::blue, 240, 1, 1},
        {QEL_Color4f::grey, 0, 0, 0.5f},   {QEL_Color4f::yellow, 60, 1, 1},     {QEL_Color4f::cyan, 180, 1, 1},
        {QEL_Color4f::magenta, 300, 1, 1}, {QEL_Color4f(0.5f, 0.25f, 0.25f, 1), 0, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        float h, s, v;
        c.colour.getHSV(h, s, v);
        EXPECT_NEAR(h, c.h, 1e-4f);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
    }
}

TEST(Color4f, SetHsvReadsTheHueInRadians)
{
    // setHSV does not touch alpha, so the 0.25 given here must survive every call below, even the
    // one with a NaN hue.
    QEL_Color4f c(0.3f, 0.3f, 0.3f, 0.25f);
    c.setHSV(0, 1, 1);
    expectColor(c, 1, 0, 0, 0.25f);
    // The radian factor takes kPi to about 3.0001 sixths of a turn, a little past pure cyan, hence
    // the wider tolerance.
    c.setHSV(kPi, 1, 1);
    expectColor(c, 0, 1, 1, 0.25f, 1e-3f);
    // A saturation this small is treated as grey. Without that cut-off the smallest component
    // would be 0.7 * 0.997 = 0.6979 and fail the exact check.
    c.setHSV(2.0f, 0.003f, 0.7f);
    expectColor(c, 0.7f, 0.7f, 0.7f, 0.25f);
    // A NaN hue belongs to no sector and gives black.
    c.setHSV(kNaN, 1, 1);
    expectColor(c, 0, 0, 0, 0.25f);

    // setHSV and getHSV are inverse up to the fixed radian factor, in every sector and for
    // hues beyond one turn either way.
    const double factor = 0.9549578428268433 * 60.0;
    // The first six hues fall into the six sectors in turn, from about 17 to 338 degrees; the rest
    // are negative or exceed one turn.
    for (float hue : {0.3f, 1.3f, 2.5f, 3.5f, 4.5f, 5.9f, -0.5f, -4.0f, 7.0f, 20.0f}) {
        c.setHSV(hue, 0.6f, 0.8f);
        float h, s, v;
        c.getHSV(h, s, v);
        // fmod keeps the sign of its first argument: -0.5 gives about -28.6 degrees, which becomes
        // 331.4 once a turn is added.
        double expected = std::fmod(hue * factor, 360.0);
        if (expected < 0)
            expected += 360.0;
        EXPECT_NEAR(h, expected, 1e-2) << hue;
        EXPECT_NEAR(s, 0.6f, 1e-5f) << hue;
        EXPECT_NEAR(v, 0.8f, 1e-6f) << hue;
    }
}

TEST(Color4f, HlsAgreesWithTheUsualLightnessAndSaturation)
{
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f}) {
        for (float v : {0.1f, 0.5f, 0.9f, 1.0f}) {
            float h2, l, s2;
            QEL_Color4f::convertHSV2HLS(30, s, v, h2, l, s2);
            EXPECT_EQ(h2, 30);
            // The mean of the largest component v and the smallest v * (1 - s). For s = 0.5 and v
            // = 0.9 it is 0.675, and the HLS saturation is 0.225 / 0.325, about 0.692.
            const float lightness = v * (1 - s / 2);
            EXPECT_NEAR(l, lightness, 1e-6f);
            // The divisor is 0 at lightness 0 or 1. In this grid that happens at s = 0 and v = 1.
            if (lightness > 0 && lightness < 1) {
                EXPECT_NEAR(s2, (v - lightness) / std::fmin(lightness, 1 - lightness), 1e-5f);
            }
            float h3, s3, v3;
            QEL_Color4f::convertHLS2HSV(h2, l, s2, h3, s3, v3);
            EXPECT_NEAR(v3, v, 1e-5f);
            // White has lightness 1 whatever its HLS saturation, so the saturation is not compared
            // on the way back.
            if (v3 > 0 && l < 1) {
                EXPECT_NEAR(s3, s, 1e-5f);
            }
        }
    }
    float h, s, v;
    // Saturation is relative to v, so v = 0 needs its own answer in place of 0 / 0.
    QEL_Color4f::convertHLS2HSV(0, 0, 0.5f, h, s, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(s, 0) << "black has no saturation";

    QEL_Color4f c(0.5f, 0.25f, 0.25f, 0.5f);
    float hue, light, sat;
    c.getHLS(hue, light, sat);
    QEL_Color4f d(0, 0, 0, 0.5f);
    // getHLS returned degrees and setHLS expects radians, so the hue is divided by the same factor
    // as in the HSV test.
    d.setHLS(hue / (60.0f * 0.9549578428268433f), light, sat);
    expectColor(d, 0.5f, 0.25f, 0.25f, 0.5f, 1e-5f);
}

TEST(Color4f, ListsOfFourValues)
{
    QEL_ListOfDouble three;
    for (double x : {0.1, 0.2, 0.3})
        three.Append(x);
    QEL_Color4f c(0.5f, 0.5f, 0.5f, 0.5f);
    // A list that is too short leaves the colour as it was, while the constructor given the same
    // list yields black.
    c.fromListOfDouble(three);
    expectColor(c, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(QEL_Color4f(three), QEL_Color4f::black);
    EXPECT_EQ(QEL_Color4f(QEL_ListOfDouble()), QEL_Color4f::black);

    QEL_ListOfDouble four(three);
    four.Append(0.4);
    c.fromListOfDouble(four);
    expectColor(c, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(QEL_Color4f(four), c);

    // The list already holds three values; the final size of 4 shows that they are replaced and
    // not appended to.
    QEL_ListOfDouble out(three);
    c.toListOfDouble(out);
    ASSERT_EQ(out.size(), 4u);
    // The components are floats, so the list receives 0.1f widened to double, which differs from
    // 0.1.
    EXPECT_EQ(out[0], static_cast<double>(0.1f));
    EXPECT_EQ(out[3], static_cast<double>(0.4f));

    // 1e300 is beyond the range of float and arrives as infinity; reading a list does not clamp.
    QEL_ListOfDouble huge(4, 1e300);
    c.fromListOfDouble(huge);
    EXPECT_TRUE(std::isinf(c.redFloat()));
}

TEST(BaseMaterialData, DefaultsAndTheColourConstructor)
{
    const QEL_BaseMaterialData m;
    EXPECT_TRUE(m.getName().empty());
    EXPECT_EQ(m.getDiffuseColor(), QEL_Color4f::green);
    EXPECT_EQ(m.getSpecularColor(), QEL_Color4f::white);
    EXPECT_EQ(m.getEmissionColor(), QEL_Color4f::green);
    EXPECT_EQ(m.getReflectionColor(), QEL_Color4f::white);
    EXPECT_EQ(m.getTransparency(), 0.0f);
    EXPECT_EQ(m.getReflection(), 0.1f);
    EXPECT_EQ(m.getShininess(), 1.0f);
    // Roughness is the complement of shininess, so a default shininess of 1 makes it 0.
    EXPECT_EQ(m.getRoughness(), 0.0f);
    EXPECT_EQ(m.getRefraction(), 1.1f);
    EXPECT_EQ(m.getReflectionSharpness(), 1.0f);
    EXPECT_EQ(m.getGlowIntensity(), 0.0f);
    EXPECT_FALSE(m.getUseTexture());
    EXPECT_EQ(m.getTextureIntensity(), 1.0f);
    EXPECT_TRUE(m.getTextureName().empty());
    EXPECT_EQ(static_cast<int>(m.getTextureMode()), 1);
    EXPECT_FALSE(m.getUseBumpmap());
    EXPECT_TRUE(m.getBumpmapName().empty());
    EXPECT_EQ(m.getBumpmapIntensity(), 1.0f);
    EXPECT_TRUE(m.getBumpmapReflection());
    EXPECT_FALSE(m.isTransparent());
    EXPECT_TRUE(m.isReflective());

    // This constructor sets the diffuse and emission colours and leaves the specular colour white.
    // Since green is the default for both, constructing from green equals the default material.
    const QEL_BaseMaterialData blue(QEL_Color4f::blue);
    EXPECT_EQ(blue.getDiffuseColor(), QEL_Color4f::blue);
    EXPECT_EQ(blue.getEmissionColor(), QEL_Color4f::blue);
    EXPECT_EQ(blue.getSpecularColor(), QEL_Color4f::white);
    EXPECT_EQ(QEL_BaseMaterialData(QEL_Color4f::green), m);
}

TEST(BaseMaterialData, DefaultMaterials)
{
    struct Case {
        const QEL_BaseMaterialData& material;
        // Written out as literals in the table, so a material is not checked against the same
        // named colour it may have been built from.
        QEL_Color4f colour;
    };
    const Case cases[] = {
        {QEL_BaseMaterialData::defaultBlack, {0, 0, 0, 1}},    {QEL_BaseMaterialData::defaultBlue, {0, 0, 1, 1}},
        {QEL_BaseMaterialData::defaultGreen, {0, 1, 0, 1}},    {QEL_BaseMaterialData::defaultOrange, {1, 0.5f, 0, 1}},
        {QEL_BaseMaterialData::defaultRed, {1, 0, 0, 1}},      {QEL_BaseMaterialData::defaultWhite, {1, 1, 1, 1}},
        {QEL_BaseMaterialData::defaultYellow, {1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.material.getDiffuseColor(), c.colour);
        EXPECT_EQ(c.material.getEmissionColor(), c.colour);
        EXPECT_EQ(c.material, QEL_BaseMaterialData(c.colour));
    }
}

TEST(BaseMaterialData, EqualityCoversEveryField)
{
    EXPECT_TRUE(QEL_BaseMaterialData().visuallyEqual(QEL_BaseMaterialData()));
    using M = QEL_BaseMaterialData;
    // Captureless lambdas convert to plain function pointers. Each edit moves one field away from
    // its default, so a new field needs a row here, with a value that differs from the default, or
    // its comparison goes unchecked.
    void (*const edits[])(M&) = {
        [](M& m) { m.setName(QEL_wString(L"steel")); },
        [](M& m) { m.setDiffuseColor(QEL_Color4f::red); },
        [](M& m) { m.setSpecularColor(QEL_Color4f::red); },
        [](M& m) { m.setEmissionColor(QEL_Color4f::red); },
        [](M& m) { m.setReflectionColor(QEL_Color4f::red); },
        [](M& m) { m.setTransparency(0.5f); },
        [](M& m) { m.setReflection(0.5f); },
        [](M& m) { m.setShininess(0.5f); },
        [](M& m) { m.setRefraction(1.5f); },
        [](M& m) { m.setReflectionSharpness(0.5f); },
        [](M& m) { m.setGlowIntensity(0.5f); },
        [](M& m) { m.setUseTexture(true); },
        [](M& m) { m.setTextureIntensity(0.5f); },
        [](M& m) { m.setTextureName(QEL_wString(L"wood.png")); },
        [](M& m) { m.setTextureMode(M::TextureDecal); },
        [](M& m) { m.setUseBumpmap(true); },
        [](M& m) { m.setBumpmapName(QEL_wString(L"bump.png")); },
        [](M& m) { m.setBumpmapIntensity(0.5f); },
        [](M& m) { m.setBumpmapReflection(false); },
    };
    int i = 0;
    for (auto edit : edits) {
        M m;
        edit(m);
        EXPECT_NE(m, M()) << i;
        // visuallyEqual is as strict as operator== here: a changed name or texture file name is
        // enough to make it false.
        EXPECT_FALSE(m.visuallyEqual(M())) << i;
        // Copy construction and assignment are checked separately, as either could drop a field.
        M copy(m);
        EXPECT_EQ(copy, m) << i;
        M assigned;
        assigned = m;
        EXPECT_TRUE(assigned.visuallyEqual(m)) << i;
        ++i;
    }
}

TEST(BaseMaterialData, SettersRoughnessAndAllColours)
{
    QEL_BaseMaterialData m;
    // Stored by way of shininess: 1 - 0.25 = 0.75. Both numbers are exact in binary, so exact
    // comparison works.
    m.setRoughness(0.25f);
    EXPECT_EQ(m.getShininess(), 0.75f);
    EXPECT_EQ(m.getRoughness(), 0.25f);
    m.setTransparency(0.3f);
    EXPECT_TRUE(m.isTransparent());
    m.setReflection(0.0f);
    EXPECT_FALSE(m.isReflective());
    // The setter keeps NaN as given. isnan is needed because NaN is not equal to itself.
    m.setGlowIntensity(kNaN);
    EXPECT_TRUE(std::isnan(m.getGlowIntensity()));
    m.setGlowIntensity(0.5f);
    EXPECT_EQ(m.getGlowIntensity(), 0.5f);
    // Sets all four colours, unlike the colour constructor, which leaves specular and reflection
    // white.
    m.setAllColors(QEL_Color4f::orange);
    EXPECT_EQ(m.getDiffuseColor(), QEL_Color4f::orange);
    EXPECT_EQ(m.getSpecularColor(), QEL_Color4f::orange);
    EXPECT_EQ(m.getEmissionColor(), QEL_Color4f::orange);
    EXPECT_EQ(m.getReflectionColor(), QEL_Color4f::orange);
    m.setName(QEL_wString(L"brass"));
    EXPECT_EQ(m.getName(), QEL_wString(L"brass"));
}

} // namespace
