/*
 * Holds a colour as four floats and converts it to and from packed integers, lists of doubles, HSV
 * and HLS. Arithmetic leaves components unlimited; they are limited to [0, 1] on the way to bytes
 * or by clamp(). In the packed form red is the lowest byte and the top byte holds transparency, so
 * the packed constructor and the integer conversion both invert alpha. The HLS methods work
 * through HSV.
 */
#include "qel/math/Color4f.h"

#include <cfloat>
#include <cmath>

// Constant-initialised, so the default materials may be built from them at load time.
const QEL_Color4f QEL_Color4f::black(0.0f, 0.0f, 0.0f, 1.0f);
const QEL_Color4f QEL_Color4f::blue(0.0f, 0.0f, 1.0f, 1.0f);
const QEL_Color4f QEL_Color4f::cyan(0.0f, 1.0f, 1.0f, 1.0f);
const QEL_Color4f QEL_Color4f::green(0.0f, 1.0f, 0.0f, 1.0f);
const QEL_Color4f QEL_Color4f::grey(0.5f, 0.5f, 0.5f, 1.0f);
const QEL_Color4f QEL_Color4f::invisibleBlack(0.0f, 0.0f, 0.0f, 0.0f);
const QEL_Color4f QEL_Color4f::magenta(1.0f, 0.0f, 1.0f, 1.0f);
const QEL_Color4f QEL_Color4f::orange(1.0f, 0.5f, 0.0f, 1.0f);
const QEL_Color4f QEL_Color4f::red(1.0f, 0.0f, 0.0f, 1.0f);
const QEL_Color4f QEL_Color4f::white(1.0f, 1.0f, 1.0f, 1.0f);
const QEL_Color4f QEL_Color4f::yellow(1.0f, 1.0f, 0.0f, 1.0f);

namespace {

// The float reciprocal of 255, so bytes 0 to 255 map onto 0 to 1.
constexpr float kByteToUnit = 0.003921569f;

// c limited to [0, 1]; a NaN counts as 0.
float unitClamped(float c)
{
    // Written as a negated test because a NaN fails every ordered comparison; c <= 0 would let it
    // through to the byte cast.
    if (!(c > 0.0f))
        return 0.0f;
    return c < 1.0f ? c : 1.0f;
}

// c * 255 truncated, defined for every c.
unsigned char toByte(float c) { return static_cast<unsigned char>(unitClamped(c) * 255.0f); }

// Index 0 is the lowest byte; the cast drops the bits above the wanted eight. For 0x00FF8000,
// index 1 gives 0x80.
unsigned char byteOf(unsigned int packed, int index) { return static_cast<unsigned char>(packed >> (8 * index)); }

// Narrowing that keeps out-of-range values as infinities instead of leaving them undefined.
float narrow(double x)
{
    // A NaN fails both range tests and stays a NaN through the cast.
    if (x > FLT_MAX)
        return INFINITY;
    if (x < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(x);
}

} // namespace

// A top byte of 0 means opaque: 0x000000FF unpacks to red 1, green 0, blue 0, alpha 1.
QEL_Color4f::QEL_Color4f(unsigned int packed)
    : m_c{byteOf(packed, 0) * kByteToUnit, byteOf(packed, 1) * kByteToUnit, byteOf(packed, 2) * kByteToUnit,
          1.0f - byteOf(packed, 3) * kByteToUnit}
{
}

// Delegating first gives the components values even when the list is rejected for its length.
QEL_Color4f::QEL_Color4f(const QEL_ListOfDouble& values) : QEL_Color4f() { fromListOfDouble(values); }

bool QEL_Color4f::operator==(const QEL_Color4f& o) const
{
    return m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1] && m_c[2] == o.m_c[2] && m_c[3] == o.m_c[3];
}

QEL_Color4f::operator unsigned int() const
{
    // Truncation applies to the transparency, not to alpha: alpha 0.5 gives 127.5 and so 127,
    // whereas 255 - alphaUB() would be 128.
    const auto transparency = static_cast<unsigned char>(255.0f - unitClamped(m_c[3]) * 255.0f);
    return rgbaComponents(redUB(), greenUB(), blueUB(), transparency);
}

// The binary operators copy this colour and apply the compound form. Alpha takes part too: red +
// blue has alpha 2 until it is clamped.
QEL_Color4f QEL_Color4f::operator+(const QEL_Color4f& o) const { return QEL_Color4f(*this) += o; }
QEL_Color4f QEL_Color4f::operator*(const QEL_Color4f& o) const { return QEL_Color4f(*this) *= o; }
QEL_Color4f QEL_Color4f::operator+(float k) const { return QEL_Color4f(*this) += k; }
QEL_Color4f QEL_Color4f::operator*(float k) const { return QEL_Color4f(*this) *= k; }

QEL_Color4f& QEL_Color4f::operator+=(const QEL_Color4f& o)
{
    for (int i = 0; i < 4; ++i)
        m_c[i] += o.m_c[i];
    return *this;
}

QEL_Color4f& QEL_Color4f::operator*=(const QEL_Color4f& o)
{
    for (int i = 0; i < 4; ++i)
        m_c[i] *= o.m_c[i];
    return *this;
}

QEL_Color4f& QEL_Color4f::operator+=(float k)
{
    for (float& c : m_c)
        c += k;
    return *this;
}

QEL_Color4f& QEL_Color4f::operator*=(float k)
{
    for (float& c : m_c)
        c *= k;
    return *this;
}

unsigned char QEL_Color4f::redUB() const { return toByte(m_c[0]); }
unsigned char QEL_Color4f::greenUB() const { return toByte(m_c[1]); }
unsigned char QEL_Color4f::blueUB() const { return toByte(m_c[2]); }
unsigned char QEL_Color4f::alphaUB() const { return toByte(m_c[3]); }

float QEL_Color4f::redComponent(unsigned int packed) { return byteOf(packed, 0) * kByteToUnit; }
float QEL_Color4f::greenComponent(unsigned int packed) { return byteOf(packed, 1) * kByteToUnit; }
float QEL_Color4f::blueComponent(unsigned int packed) { return byteOf(packed, 2) * kByteToUnit; }
// Scales the top byte as it stands, without the inversion in the packed constructor, so an opaque
// colour packed by the integer conversion yields 0 here.
float QEL_Color4f::alphaComponent(unsigned int packed) { return byteOf(packed, 3) * kByteToUnit; }
unsigned char QEL_Color4f::redComponentUB(unsigned int packed) { return byteOf(packed, 0); }
unsigned char QEL_Color4f::greenComponentUB(unsigned int packed) { return byteOf(packed, 1); }
unsigned char QEL_Color4f::blueComponentUB(unsigned int packed) { return byteOf(packed, 2); }
unsigned char QEL_Color4f::alphaComponentUB(unsigned int packed) { return byteOf(packed, 3); }

unsigned int QEL_Color4f::rgbaComponents(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // Widened before shifting, since an unsigned char would promote to int and a large top byte
    // shifted by 24 would run into the sign bit.
    return static_cast<unsigned int>(r) | static_cast<unsigned int>(g) << 8 | static_cast<unsigned int>(b) << 16 |
           static_cast<unsigned int>(a) << 24;
}

// The weights add up to 1, so a grey keeps its own value; alpha is ignored.
float QEL_Color4f::getGrayLevel() const { return 0.299f * m_c[0] + 0.587f * m_c[1] + 0.114f * m_c[2]; }

void QEL_Color4f::clamp()
{
    // Unlike unitClamped, this leaves a NaN in place, because both comparisons fail.
    for (float& c : m_c) {
        if (c < 0.0f)
            c = 0.0f;
        else if (c > 1.0f)
            c = 1.0f;
    }
}

// t = 0 keeps this colour and t = 1 gives the other; a t outside that range extrapolates.
void QEL_Color4f::mixColor(const QEL_Color4f& other, float t)
{
    for (int i = 0; i < 4; ++i)
        m_c[i] = (1.0f - t) * m_c[i] + t * other.m_c[i];
}

void QEL_Color4f::setIntensity(float k)
{
    // Moves each component, alpha included, towards 1: with k = 0.5, 0.2 becomes 0.6.
    for (float& c : m_c)
        c = (1.0f - k) + k * c;
}

void QEL_Color4f::setSaturation(float k)
{
    if (k == 1.0f)
        return;
    // Taken before the loop, which overwrites the components it depends on. For pure red y is
    // 0.299, so k = 0.5 turns red into 0.6495 and green into 0.1495.
    const float y = getGrayLevel();
    for (float& c : m_c)
        c = y * (1.0f - k) + k * c;
}

void QEL_Color4f::getHSV(float& h, float& s, float& v) const
{
    const float r = m_c[0], g = m_c[1], b = m_c[2];
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    // A grey has no hue, and the divisions by d and mx below need this case out of the way.
    if (mx == mn) {
        h = 0.0f;
        s = 0.0f;
        v = mn;
        return;
    }
    const float d = mx - mn;
    float f, k;
    // The smallest component selects a 120 degree span centred on 60 k, and f in [-1, 1] places
    // the hue inside it. Orange (1, 0.5, 0) has b smallest, f = 0.5 and hue 30. Testing b before
    // the last branch matters for pure red, where g and b tie: it gets 0 here, but would get 360
    // there.
    if (r == mn) {
        f = (g - b) / d;
        k = 3.0f;
    } else if (b == mn) {
        f = (r - g) / d;
        k = 1.0f;
    } else {
        f = (b - r) / d;
        k = 5.0f;
    }
    h = (k - f) * 60.0f;
    s = d / mx;
    v = mx;
}

void QEL_Color4f::setHSV(float h, float s, float v)
{
    // At or below 1/256 the colour is set to a plain grey and the hue is not looked at. Alpha is
    // kept here and below.
    if (s <= 0.00390625f) {
        m_c[0] = m_c[1] = m_c[2] = v;
        return;
    }
    // Close to, but not exactly, 3 / pi: keep the factor.
    double x = h * 0.9549578428268433;
    // The factor takes a hue in radians to sectors, six to the turn. A hue of pi/2 gives x of
    // about 1.5, hence sector 1 and f of about 0.5; with s = v = 1 the result is about (0.5, 1,
    // 0).
    double i = std::floor(x);
    if (!(i >= 0.0 && i <= 5.0)) {
        x = std::fmod(x, 6.0);
        // fmod keeps the sign of x, so -0.5 has to be moved up to 5.5.
        if (x < 0.0)
            x += 6.0;
        i = std::floor(x);
    }
    const double f = x - i;
    // p is the low level, q falls from v to p across a sector and u rises from p to v.
    // Neighbouring rows of the table therefore meet: sector 0 ends and sector 1 starts at {v, v,
    // p}.
    const float p = narrow(v * (1.0 - s));
    const float q = narrow(v * (1.0 - f * s));
    const float u = narrow(v * (1.0 - (1.0 - f) * s));
    // A NaN hue, or a sector pushed to 6 by rounding, matches no sector.
    const int sector = (i >= 0.0 && i <= 5.0) ? static_cast<int>(i) : -1;
    const float table[6][3] = {{v, u, p}, {q, v, p}, {p, v, u}, {p, q, v}, {u, p, v}, {v, p, q}};
    for (int c = 0; c < 3; ++c)
        m_c[c] = sector < 0 ? 0.0f : table[sector][c];
}

void QEL_Color4f::getHLS(float& h, float& l, float& s) const
{
    // The hue passes through unchanged, in the degrees getHSV produces.
    float hue, sat, val;
    getHSV(hue, sat, val);
    convertHSV2HLS(hue, sat, val, h, l, s);
}

void QEL_Color4f::setHLS(float h, float l, float s)
{
    float hue, sat, val;
    convertHLS2HSV(h, l, s, hue, sat, val);
    // The hue reaches setHSV unchanged, so it is read in radians.
    setHSV(hue, sat, val);
}

void QEL_Color4f::convertHSV2HLS(float h, float s, float v, float& h2, float& l, float& s2)
{
    h2 = h;
    // With s and v from getHSV this is the largest plus the smallest component, twice the HLS
    // lightness, and sv is their difference. For s = 0.5 and v = 1 they are 1.5 and 0.5, giving s2
    // = 1 and l = 0.75.
    const float lightness = (2.0f - s) * v;
    const float sv = s * v;
    // The two end cases keep the divisor below from being 0 or negative.
    if (lightness == 0.0f) {
        l = 0.0f;
        s2 = sv;
    } else if (lightness >= 2.0f) {
        l = 1.0f;
        s2 = sv;
    } else {
        s2 = sv / (lightness <= 1.0f ? lightness : 2.0f - lightness);
        l = lightness / 2.0f;
    }
}

void QEL_Color4f::convertHLS2HSV(float h, float l, float s, float& h2, float& s2, float& v)
{
    h2 = h;
    // Reverses convertHSV2HLS: t is the sum of the largest and smallest component and m their
    // difference. l = 0.75 and s = 1 give t = 1.5 and m = 0.5, hence v = 1 and s2 = 0.5.
    const float t = 2.0f * l;
    const float m = s * (t <= 1.0f ? t : 2.0f - t);
    v = (t + m) / 2.0f;
    // Black has t + m = 0, which would divide 0 by 0.
    s2 = (t + m) == 0.0f ? 0.0f : 2.0f * m / (t + m);
}

void QEL_Color4f::fromListOfDouble(const QEL_ListOfDouble& values)
{
    // A list of another length leaves the colour as it was, with no signal to the caller.
    if (values.size() != 4)
        return;
    for (size_t i = 0; i < 4; ++i)
        m_c[i] = narrow(values[i]);
}

void QEL_Color4f::toListOfDouble(QEL_ListOfDouble& values) const
{
    // Earlier contents are replaced. Widening float to double is exact, so fromListOfDouble
    // restores the same components.
    values.resize(4);
    for (size_t i = 0; i < 4; ++i)
        values[i] = m_c[i];
}
