#pragma once

#include "qel/nurbs/NurbsCurve1d.h"

#include <cstddef>
#include <cstdint>

/// How the neighbours of a dragged control point follow it: the share (blend factor) of each
/// index falls from 1 at the moved index along a law f on [0, 1] towards the ends of an open
/// polygon, or towards the point opposite the moved one on a closed polygon. The law curves are
/// built on the first query that needs them and shared by copies, so one law (and its copies) is
/// queried by one thread at a time.
class QEL_CVBlendLaw {
public:
    /// 0: only the moved index moves; 1: f(t) = t; 2: f(t) = 1.8 t - 0.8 t^2 (falls late);
    /// 3: f(t) = 0.6 t + 0.4 t^2 (falls early). Any other value is stored and acts as 0.
    enum BlendLawType : std::int32_t { MovedOnly = 0, Linear = 1, QuadraticLate = 2, QuadraticEarly = 3 };

    /// A Linear law.
    QEL_CVBlendLaw();
    /// Copies take the type and share the built law curves.
    ///@{
    QEL_CVBlendLaw(QEL_CVBlendLaw const& other);
    QEL_CVBlendLaw& operator=(QEL_CVBlendLaw const& other);
    ///@}
    /// Releases the law curves.
    ~QEL_CVBlendLaw();

    /// The law type; Linear by default.
    ///@{
    BlendLawType getBlendLawType() const { return m_type; }
    void setBlendLawType(BlendLawType type) { m_type = type; }
    ///@}

    /// The share in [0, 1] of index of count points when moved is dragged; seam is the seam
    /// continuity plus one of a closed polygon (1 or less: its last point repeats the first).
    /// 0 for indices at or beyond the count; shares below 1e-5 are 0.
    double getBlendfactor(bool closed, std::size_t seam, std::size_t moved, std::size_t index,
                          std::size_t count) const;

private:
    /// The law curve of the current type, built on first use; empty for a type without one.
    QEL_NurbsCurve1d_ptr getBlendLawCurve() const;

    mutable QEL_NurbsCurve1d_ptr m_laws[3];
    BlendLawType m_type;
};
