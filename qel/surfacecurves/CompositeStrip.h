#pragma once

#include <cstddef>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/ListOfBool.h"
#include "qel/surfacecurves/Strip.h"

class QEL_CompositeStrip;

namespace qel_detail {

/// The chain of strips: the space chain's rules with strips as segments.
struct CompositeStripTraits : CompositeCurve3dTraits {
    using Interface = QEL_Strip;
    using Self = QEL_CompositeStrip;
    using CurvePtr = QEL_Strip_ptr;
    using CurveList = ListOfQEL_Strip_ptr;
    static constexpr bool LEADING_NURBS_FORM = true;
    /// The surface of a surface-curve strip.
    static QEL_Surface3d* sharedGeometry(QEL_Curve3d const& curve);
};

} // namespace qel_detail

extern template class qel_detail::CompositeCurveShell<qel_detail::CompositeStripTraits>;

/// A chain of strips that is one strip. The segments follow the chain rules of
/// CompositeCurveShell (shared, each on its piece of the domain); each also carries a flag, set
/// when its germ is oriented against the chain's (the first segment's), judged by the normals where
/// it was joined: the surface points of a flagged segment are turned to the chain's orientation.
/// The strip base follows the chain: depths never above a segment's, cross directions joined with
/// the segments and moved with every edit.
class QEL_CompositeStrip : public qel_detail::CompositeCurveShell<qel_detail::CompositeStripTraits> {
    QEL_DECLARE_CLASS(QEL_CompositeStrip, QEL_Strip)
    using Shell = qel_detail::CompositeCurveShell<qel_detail::CompositeStripTraits>;

    QEL_CompositeStrip();
    /// Every strip appended in order at the end with the gap, up to the first refusal.
    QEL_CompositeStrip(ListOfQEL_Strip_ptr const& strips, bool merge, double gap);
    /// The strip base copied from the strip; a chain shares its segments and flags, any other
    /// valid strip becomes the only segment. An empty or invalid strip leaves the chain empty.
    explicit QEL_CompositeStrip(QEL_Strip_ptr const& strip);
    /// Copies share the segments and take the flags and the strip base.
    ///@{
    QEL_CompositeStrip(const QEL_CompositeStrip& other) = default;
    QEL_CompositeStrip& operator=(const QEL_CompositeStrip& other) = default;
    ///@}
    /// Releases the segments.
    ~QEL_CompositeStrip() override;

    /// A maximum depth that is not negative and at least one segment (none missing); whether
    /// the segments meet is not tested.
    bool isValid() const override;
    /// [smaller end of the first segment, larger end of the last one]; unset when invalid.
    QEL_Interval getDomain() const override;
    /// The base part first, then the chain's; a refusal puts the base part back.
    ///@{
    bool transform(QEL_Transformation3d const& trafo) override;
    bool setDomain(QEL_Interval const& domain) override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;
    ///@}
    /// Also reverses the flags and negates them.
    bool revert() override;
    /// The end points of the domain only, with no junction test.
    bool isClosed(double tol) const override;
    /// The strip's own: the fit knot vector's, judged by the surface points.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// Not offered for a chain of strips: false.
    ///@{
    bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters) override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    ///@}
    /// The segments' own; a chain without cross derivatives of NURBS-like segments becomes one
    /// curve-set strip, and neighbouring strips of one joinable kind merge.
    bool removeArtificialDiscontinuities() override;
    /// The chain's seam shift, the cross directions rolled into the new domain; a refusal puts the
    /// strip base back.
    bool shiftSeam(double t, bool atKnot, double relativeTolerance, double tolerance) override;
    /// The only segment's own answer, for a longer chain the strip's; false when invalid.
    bool reduceSeamContinuity(int continuity) override;

    /// The owning segment's point; (0, 0, 0) without one.
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// The owning segment's evaluation; false without one.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateSegment(t, out, nDeriv, side);
    }
    /// The owning segment's, its two parameters exchanged for a flagged segment.
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side) const override;
    /// The owning segment's, reverted across for a flagged segment.
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                QEL_LimitSide side) const override;

    /// Joins a strip (every segment of a chain) at the end or, atStart, at the start: merged into
    /// the neighbour of one joinable kind when asked, otherwise where the base surface points
    /// meet within the tolerance. Sets the new segment's flag and lowers the depths (to 0 at a
    /// crease, where the germs turn about the curve). False for a missing or invalid strip, one the
    /// chain already holds, or ends that do not meet.
    bool append(QEL_Strip_ptr const& strip, bool merge, bool atStart, double gap) override;

    /// Whether segment index is oriented against the chain; false for an index out of range.
    bool getOrientationFlag(std::size_t index) const { return index < m_flags.size() && m_flags[index]; }
    /// Surface-curve and cylinder strips compute an orthogonal base when the chain also holds
    /// strips that cannot follow a surface direction.
    void unifyBaseOrientation();
    /// End runs of curve-set strips without cross derivatives become cylinder strips with the
    /// neighbouring strip's first cross derivative; whether anything was replaced.
    bool createCylinderStrips();

private:
    /// The segments and their flags, before an edit that may reorder, split or drop segments.
    struct Snapshot {
        /// The segment objects and their flags, in chain order.
        ///@{
        std::vector<void const*> segments;
        std::vector<bool> flags;
        ///@}
    };
    Snapshot snapshot() const;
    /// The flags of the segments now in the chain: each its own, a new piece its successor's.
    ///@{
    void followSegments(Snapshot const& before);
    void segmentMoved(QEL_Interval const& from, QEL_Interval const& to) override;
    ///@}
    /// The owning segment's strip surface point or (base) germ, turned by its flag.
    bool segmentPoint(double t, QEL_Surface3dPoint& point, std::size_t depth, QEL_LimitSide side, bool base) const;
    /// The edit of the base part, then the chain's; the base state is put back on a refusal and
    /// the flags follow the segments.
    template <class BaseEdit, class ChainEdit>
    bool baseThenChain(BaseEdit const& baseEdit, ChainEdit const& chainEdit);
    /// Merges copies of two neighbours of one joinable kind into the first; null when they do not merge.
    QEL_Strip_ptr mergedPair(QEL_Strip_ptr const& a, QEL_Strip_ptr const& b) const;
    /// Replaces the segments by one curve-set strip over their joined NURBS curves; false, the
    /// chain as it was, when they cannot be joined.
    bool joinIntoOneCurve();

    QEL_ListOfBool m_flags;
};
QEL_DECLARE_SMART_POINTER(QEL_CompositeStrip)
