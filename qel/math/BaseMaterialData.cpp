/*
 * Holds the predefined materials and the non-inline members of a plain value type for display
 * settings. Construction sets the four colours here and leaves the other fields to the member
 * initialisers in the class. The single-field setters go through one compare-then-assign helper,
 * except roughness, which is converted to shininess. Values are stored without range checks, and
 * no setter touches a second field, apart from the one that sets all colours.
 */
#include "qel/math/BaseMaterialData.h"

// The colours are constant-initialised, so they are ready when these are built.
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultBlack(QEL_Color4f::black);
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultBlue(QEL_Color4f::blue);
// Equal to a default-constructed material, which also starts from green.
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultGreen(QEL_Color4f::green);
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultOrange(QEL_Color4f::orange);
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultRed(QEL_Color4f::red);
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultWhite(QEL_Color4f::white);
const QEL_BaseMaterialData QEL_BaseMaterialData::defaultYellow(QEL_Color4f::yellow);

namespace {

// A NaN differs from everything, itself included, so it is always stored.
template <class T>
void assignChanged(T& field, const T& value)
{
    // Equal values that differ in representation are not replaced: a stored 0.0f stays when -0.0f
    // is passed.
    if (field != value)
        field = value;
}

} // namespace

QEL_BaseMaterialData::QEL_BaseMaterialData() : QEL_BaseMaterialData(QEL_Color4f::green) {}

// Only c varies: specular and reflection colours start white whatever c is.
QEL_BaseMaterialData::QEL_BaseMaterialData(const QEL_Color4f& c)
    : m_diffuse(c), m_specular(QEL_Color4f::white), m_emission(c), m_reflectionColor(QEL_Color4f::white)
{
}

QEL_BaseMaterialData::~QEL_BaseMaterialData() = default;

// Lists the fields by hand, so a new member must be added here or differences in it go unseen. A
// NaN in a float field makes a material unequal even to itself.
bool QEL_BaseMaterialData::operator==(const QEL_BaseMaterialData& o) const
{
    return m_name == o.m_name && m_diffuse == o.m_diffuse && m_specular == o.m_specular &&
           m_emission == o.m_emission && m_reflectionColor == o.m_reflectionColor &&
           m_transparency == o.m_transparency && m_reflection == o.m_reflection && m_shininess == o.m_shininess &&
           m_refraction == o.m_refraction && m_reflectionSharpness == o.m_reflectionSharpness &&
           m_glowIntensity == o.m_glowIntensity && m_useTexture == o.m_useTexture &&
           m_textureIntensity == o.m_textureIntensity && m_textureName == o.m_textureName &&
           m_textureMode == o.m_textureMode && m_useBumpmap == o.m_useBumpmap && m_bumpmapName == o.m_bumpmapName &&
           m_bumpmapIntensity == o.m_bumpmapIntensity && m_bumpmapReflection == o.m_bumpmapReflection;
}

void QEL_BaseMaterialData::setName(const QEL_wString& v) { assignChanged(m_name, v); }
void QEL_BaseMaterialData::setDiffuseColor(const QEL_Color4f& v) { assignChanged(m_diffuse, v); }
void QEL_BaseMaterialData::setSpecularColor(const QEL_Color4f& v) { assignChanged(m_specular, v); }
void QEL_BaseMaterialData::setEmissionColor(const QEL_Color4f& v) { assignChanged(m_emission, v); }
void QEL_BaseMaterialData::setReflectionColor(const QEL_Color4f& v) { assignChanged(m_reflectionColor, v); }
// Not clamped: -0.5 is stored as it is, and isTransparent then gives false.
void QEL_BaseMaterialData::setTransparency(float v) { assignChanged(m_transparency, v); }
void QEL_BaseMaterialData::setReflection(float v) { assignChanged(m_reflection, v); }
void QEL_BaseMaterialData::setShininess(float v) { assignChanged(m_shininess, v); }
void QEL_BaseMaterialData::setRoughness(float r)
{
    // Compared as roughness, so passing back getRoughness() leaves shininess exactly as it was,
    // even where 1 - shininess was rounded. Otherwise r = 0.25 stores 0.75, and a NaN is stored as
    // NaN.
    if (r != 1.0f - m_shininess)
        m_shininess = 1.0f - r;
}
void QEL_BaseMaterialData::setRefraction(float v) { assignChanged(m_refraction, v); }
void QEL_BaseMaterialData::setReflectionSharpness(float v) { assignChanged(m_reflectionSharpness, v); }
void QEL_BaseMaterialData::setGlowIntensity(float v) { assignChanged(m_glowIntensity, v); }
// Independent of the texture name: setting a name does not switch the texture on, and switching it
// off keeps the name.
void QEL_BaseMaterialData::setUseTexture(bool v) { assignChanged(m_useTexture, v); }
void QEL_BaseMaterialData::setTextureIntensity(float v) { assignChanged(m_textureIntensity, v); }
void QEL_BaseMaterialData::setTextureName(const QEL_wString& v) { assignChanged(m_textureName, v); }
void QEL_BaseMaterialData::setTextureMode(TextureMode v) { assignChanged(m_textureMode, v); }
void QEL_BaseMaterialData::setUseBumpmap(bool v) { assignChanged(m_useBumpmap, v); }
void QEL_BaseMaterialData::setBumpmapName(const QEL_wString& v) { assignChanged(m_bumpmapName, v); }
void QEL_BaseMaterialData::setBumpmapIntensity(float v) { assignChanged(m_bumpmapIntensity, v); }
void QEL_BaseMaterialData::setBumpmapReflection(bool v) { assignChanged(m_bumpmapReflection, v); }

void QEL_BaseMaterialData::setAllColors(const QEL_Color4f& c)
{
    // c may refer to one of these four fields, as the getters return references; that field is
    // only assigned its own value, so the later assignments still read the intended colour.
    m_diffuse = c;
    m_specular = c;
    m_emission = c;
    m_reflectionColor = c;
}
