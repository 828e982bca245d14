#pragma once

#include "qel/foundation/String.h"
#include "qel/math/Color4f.h"

/// A display material that the host attaches to geometry for rendering: a name, four colours,
/// reflection and transparency settings, texture and bump-map settings. The library computes
/// nothing with it. Setters assign only when the value differs from the stored one.
class QEL_BaseMaterialData {
public:
    /// How a texture combines with the colours.
    enum TextureMode : int { TextureReplace = 0, TextureModulate = 1, TextureDecal = 2, TextureBlend = 3 };

    /// Green diffuse and emission colours.
    QEL_BaseMaterialData();
    /// Diffuse and emission colours c, the rest as by default.
    explicit QEL_BaseMaterialData(const QEL_Color4f& c);
    /// Copies take every field.
    ///@{
    QEL_BaseMaterialData(const QEL_BaseMaterialData&) = default;
    QEL_BaseMaterialData& operator=(const QEL_BaseMaterialData&) = default;
    ///@}
    /// Destroys the material.
    virtual ~QEL_BaseMaterialData();

    /// Every field, the name included, with exact equality.
    ///@{
    bool operator==(const QEL_BaseMaterialData& o) const;
    bool operator!=(const QEL_BaseMaterialData& o) const { return !(*this == o); }
    ///@}
    /// The same test as operator==.
    bool visuallyEqual(const QEL_BaseMaterialData& o) const { return *this == o; }

    /// The stored fields. Defaults: empty name; specular and reflection colours white; transparency
    /// 0, reflection 0.1, shininess 1, refraction 1.1, reflection sharpness 1, glow 0; no texture,
    /// texture intensity 1, mode TextureModulate; no bump map, intensity 1, bump-map reflection on.
    ///@{
    const QEL_wString& getName() const { return m_name; }
    const QEL_Color4f& getDiffuseColor() const { return m_diffuse; }
    const QEL_Color4f& getSpecularColor() const { return m_specular; }
    const QEL_Color4f& getEmissionColor() const { return m_emission; }
    const QEL_Color4f& getReflectionColor() const { return m_reflectionColor; }
    float getTransparency() const { return m_transparency; }
    float getReflection() const { return m_reflection; }
    float getShininess() const { return m_shininess; }
    ///@}
    /// Not stored: 1 - shininess.
    float getRoughness() const { return 1.0f - m_shininess; }
    /// The stored fields, as above (their defaults at getName).
    ///@{
    float getRefraction() const { return m_refraction; }
    float getReflectionSharpness() const { return m_reflectionSharpness; }
    float getGlowIntensity() const { return m_glowIntensity; }
    bool getUseTexture() const { return m_useTexture; }
    float getTextureIntensity() const { return m_textureIntensity; }
    const QEL_wString& getTextureName() const { return m_textureName; }
    TextureMode getTextureMode() const { return m_textureMode; }
    bool getUseBumpmap() const { return m_useBumpmap; }
    const QEL_wString& getBumpmapName() const { return m_bumpmapName; }
    float getBumpmapIntensity() const { return m_bumpmapIntensity; }
    bool getBumpmapReflection() const { return m_bumpmapReflection; }
    ///@}

    /// Set the fields (see the getters for their defaults).
    ///@{
    void setName(const QEL_wString& v);
    void setDiffuseColor(const QEL_Color4f& v);
    void setSpecularColor(const QEL_Color4f& v);
    void setEmissionColor(const QEL_Color4f& v);
    void setReflectionColor(const QEL_Color4f& v);
    void setTransparency(float v);
    void setReflection(float v);
    void setShininess(float v);
    ///@}
    /// Stores shininess 1 - r.
    void setRoughness(float r);
    /// Set the fields (see the getters for their defaults).
    ///@{
    void setRefraction(float v);
    void setReflectionSharpness(float v);
    void setGlowIntensity(float v);
    void setUseTexture(bool v);
    void setTextureIntensity(float v);
    void setTextureName(const QEL_wString& v);
    void setTextureMode(TextureMode v);
    void setUseBumpmap(bool v);
    void setBumpmapName(const QEL_wString& v);
    void setBumpmapIntensity(float v);
    void setBumpmapReflection(bool v);
    ///@}
    /// The diffuse, specular, emission and reflection colours.
    void setAllColors(const QEL_Color4f& c);

    /// Whether the transparency or the reflection is above 0.
    ///@{
    bool isTransparent() const { return m_transparency > 0.0f; }
    bool isReflective() const { return m_reflection > 0.0f; }
    ///@}

    /// Materials of the named colour (diffuse and emission), the rest as by default.
    ///@{
    static const QEL_BaseMaterialData defaultBlack;
    static const QEL_BaseMaterialData defaultBlue;
    static const QEL_BaseMaterialData defaultGreen;
    static const QEL_BaseMaterialData defaultOrange;
    static const QEL_BaseMaterialData defaultRed;
    static const QEL_BaseMaterialData defaultWhite;
    static const QEL_BaseMaterialData defaultYellow;
    ///@}

private:
    QEL_wString m_name;
    QEL_Color4f m_diffuse;
    QEL_Color4f m_specular;
    QEL_Color4f m_emission;
    QEL_Color4f m_reflectionColor;
    float m_transparency = 0.0f;
    float m_reflection = 0.1f;
    float m_shininess = 1.0f;
    float m_refraction = 1.1f;
    float m_reflectionSharpness = 1.0f;
    float m_glowIntensity = 0.0f;
    bool m_useTexture = false;
    float m_textureIntensity = 1.0f;
    QEL_wString m_textureName;
    TextureMode m_textureMode = TextureModulate;
    bool m_useBumpmap = false;
    QEL_wString m_bumpmapName;
    float m_bumpmapIntensity = 1.0f;
    bool m_bumpmapReflection = true;
};
