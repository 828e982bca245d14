#pragma once

#include "qel/foundation/ListOfNumbers.h"

/// An RGBA colour of four floats, red, green, blue, alpha, each meant to lie in [0, 1] (only
/// clamp enforces it); alpha 1 is opaque.
///
/// The packed form holds, from the least significant byte: red, green, blue, and in the top
/// byte the transparency 255 * (1 - alpha). Conversions to bytes clamp the components to
/// [0, 1] first (a NaN counts as 0); the static component functions read the bytes as they
/// stand, so alphaComponent of a packed colour is its transparency.
class QEL_Color4f {
public:
    /// Opaque black, the four components as given, or the colour of a packed value (see above).
    ///@{
    constexpr QEL_Color4f() : m_c{0.0f, 0.0f, 0.0f, 1.0f} {}
    constexpr QEL_Color4f(float r, float g, float b, float a) : m_c{r, g, b, a} {}
    explicit QEL_Color4f(unsigned int packed);
    ///@}
    /// A list of other than 4 values gives opaque black.
    explicit QEL_Color4f(const QEL_ListOfDouble& values);

    /// Exact comparison of the four components.
    ///@{
    bool operator==(const QEL_Color4f& o) const;
    bool operator!=(const QEL_Color4f& o) const { return !(*this == o); }
    ///@}

    /// The packed form (see above).
    operator unsigned int() const;
    /// The four components, red first.
    operator const float*() const { return m_c; }

    /// Component-wise sum and product with a colour or a number, alpha included; nothing is clamped.
    ///@{
    QEL_Color4f operator+(const QEL_Color4f& o) const;
    QEL_Color4f operator*(const QEL_Color4f& o) const;
    QEL_Color4f operator+(float k) const;
    QEL_Color4f operator*(float k) const;
    QEL_Color4f& operator+=(const QEL_Color4f& o);
    QEL_Color4f& operator*=(const QEL_Color4f& o);
    QEL_Color4f& operator+=(float k);
    QEL_Color4f& operator*=(float k);
    ///@}

    /// The components as stored.
    ///@{
    float redFloat() const { return m_c[0]; }
    float greenFloat() const { return m_c[1]; }
    float blueFloat() const { return m_c[2]; }
    float alphaFloat() const { return m_c[3]; }
    ///@}

    /// Component clamped to [0, 1] (a NaN as 0), * 255, truncated; alpha is not inverted here.
    ///@{
    unsigned char redUB() const;
    unsigned char greenUB() const;
    unsigned char blueUB() const;
    unsigned char alphaUB() const;
    ///@}

    /// Byte 0, 1, 2, 3 of a packed value divided by 255.
    ///@{
    static float redComponent(unsigned int packed);
    static float greenComponent(unsigned int packed);
    static float blueComponent(unsigned int packed);
    static float alphaComponent(unsigned int packed);
    ///@}
    /// Byte 0, 1, 2 or 3 of a packed value; rgbaComponents packs four bytes in that order.
    ///@{
    static unsigned char redComponentUB(unsigned int packed);
    static unsigned char greenComponentUB(unsigned int packed);
    static unsigned char blueComponentUB(unsigned int packed);
    static unsigned char alphaComponentUB(unsigned int packed);
    static unsigned int rgbaComponents(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    ///@}

    /// The grey level 0.299 r + 0.587 g + 0.114 b, and clamp, which brings every component into [0, 1].
    ///@{
    float getGrayLevel() const;
    void clamp();
    ///@}
    /// this = (1 - t) * this + t * other, alpha included.
    void mixColor(const QEL_Color4f& other, float t);
    /// Every component c, alpha included, becomes (1 - k) + k * c.
    void setIntensity(float k);
    /// Every component c, alpha included, becomes y * (1 - k) + k * c with y the grey level.
    void setSaturation(float k);

    /// Hue in degrees (0 to 360).
    void getHSV(float& h, float& s, float& v) const;
    /// Hue in radians; alpha is kept.
    void setHSV(float h, float s, float v);
    /// Hue, lightness and saturation, by way of the HSV forms and with their hue units.
    ///@{
    void getHLS(float& h, float& l, float& s) const;
    void setHLS(float h, float l, float s);
    ///@}
    /// Converts HSV to HLS; the hue is passed through.
    static void convertHSV2HLS(float h, float s, float v, float& h2, float& l, float& s2);
    /// Black (lightness 0) gives saturation 0.
    static void convertHLS2HSV(float h, float l, float s, float& h2, float& s2, float& v);

    /// Only a list of exactly 4 values changes the colour.
    void fromListOfDouble(const QEL_ListOfDouble& values);
    /// The four components, red first, as a list of 4.
    void toListOfDouble(QEL_ListOfDouble& values) const;

    /// Named opaque colours (grey 0.5, orange (1, 0.5, 0)) and invisibleBlack, black with alpha 0.
    ///@{
    static const QEL_Color4f black;
    static const QEL_Color4f blue;
    static const QEL_Color4f cyan;
    static const QEL_Color4f green;
    static const QEL_Color4f grey;
    static const QEL_Color4f invisibleBlack;
    static const QEL_Color4f magenta;
    static const QEL_Color4f orange;
    static const QEL_Color4f red;
    static const QEL_Color4f white;
    static const QEL_Color4f yellow;
    ///@}

private:
    float m_c[4];
};
