#pragma once

#include <cstddef>

#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry2d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/topology/FaceTrim.h"

class QEL_Face;
class QEL_MultiFace;
class QEL_FaceLoop_ptr;
class QEL_NurbsCurve2d_ptr;
class QEL_SurfaceCurve_ptr;

/// One boundary loop of a trimmed face: trims in the (u, v) domain of one surface, each ending
/// where the next starts, the last where the first starts. Outer loops (type 1) run
/// counter-clockwise, inner loops (type 2) clockwise; other types skip the rotation test.
///
/// State: -1 not evaluated, 0 valid, else the OR of
///   1  two consecutive trims hold different surface objects,
///   2  no trims,
///   4  a trim is not valid,
///   8  the trims cannot be chained in list order, even after reverting some,
///   16 the last trim's end does not meet the first trim's start,
///   32 two trims cross away from their shared junctions,
///   64 the sense of rotation does not fit the type.
/// Ends meet when their parameter differences are within the gap tolerance divided by the
/// smaller surface speed in that direction and the surface points lie within the gap tolerance.
/// The ordering test reverts trims until the chain connects, so a check may change the trims.
/// Loops are made by their owners (faces, face sets) only.
class QEL_FaceLoop : public QEL_Geometry2d {
    QEL_DECLARE_CLASS(QEL_FaceLoop, QEL_Geometry2d)
    friend class QEL_Face;
    friend class QEL_MultiFace;
    friend class QEL_SurfaceTopology;

    /// The kind of loop: the outer boundary (counter-clockwise) or a hole (clockwise).
    enum Type : int { OUTER = 1, INNER = 2 };

    /// Read by no operation of the loop; the owners' relative size of relevant parameter steps.
    static const double RELATIVE_UV_RELEVANCE;

    ~QEL_FaceLoop() override;

    bool isValid() const override { return m_state == 0; }
    QEL_Geometry_ptr clone() const override;
    /// The union of the trims' boxes, visited from the last; false at the first trim without one.
    /// True and an empty box without trims.
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    /// Transforms the trims from the last to the first, stopping at the first failure; then
    /// re-checks bit 4 (all succeeded and the loop was evaluated) or every bit.
    bool transform(QEL_Transformation2d const& trafo) override;

protected:
    /// Evaluates the masked bits; with a trim mask every trim visited is re-checked first.
    virtual void checkState(int mask, int trimMask);

public:
    /// The state: -1 not evaluated, 0 valid, else the OR of the bits above.
    virtual int getState() const { return m_state; }

protected:
    /// The repairs: moving trim ends so that consecutive trims meet (true when one moved),
    /// dropping trims shorter than the tolerance (a long enough run replaced by one straight
    /// trim; (size_t)-2 and nothing changed when a trim has no valid surface curve), and
    /// dropping spikes that run back along their neighbour. Both removals end with
    /// closeTrimGaps(0, recheck).
    ///@{
    virtual bool closeTrimGaps(double tolerance, bool recheck);
    virtual std::size_t removeTinyTrimCurves(double tolerance, bool recheck);
    virtual std::size_t removeShakyTrimCurves(double tolerance, bool recheck);
    ///@}

public:
    /// The type, whether it is OUTER, the gap tolerance and the number of trims.
    ///@{
    Type getType() const { return m_type; }
    bool isOuterLoop() const { return m_type == OUTER; }
    double getGapTolerance() const { return m_gapTolerance; }
    std::size_t getTrimCount() const { return m_trims.size(); }
    ///@}
    /// The loop's own trim; empty for an index beyond the trims.
    QEL_FaceTrim_ptr getFaceTrim(std::size_t index) const;

    /// False without trims or when not valid; else whether every trim answers true.
    ///@{
    bool isNurbsLike() const;
    bool isNurbsConvertible() const;
    ///@}
    /// The trims' curves joined in loop order and trim orientation: one NURBS curve, or (for
    /// kinds without an exact NURBS form) a composite curve. False, the output empty, for a loop
    /// that is not valid or has no trims, or when a trim's curve cannot be made or joined.
    ///@{
    bool createNurbsCurve(QEL_NurbsCurve2d_ptr& out) const;
    bool createCurve(QEL_Curve2d_ptr& out) const;
    ///@}
    /// The loop curve on the first trim's surface; empty for a loop without trims.
    QEL_SurfaceCurve_ptr getSurfaceCurve() const;
    /// Whether this outer loop runs along the four sides of its surface's domain; trims on no
    /// side are compared with the side the loop order gives them, within the tolerance.
    bool isTrivialOuterLoop(double tolerance) const;
    /// The four sides of the surface's domain, counter-clockwise from (umax, vmax), as straight
    /// curves over [0, 1]; the list is emptied first. False for a missing or invalid surface or
    /// domain.
    static bool getTrivialOuterLoopTrimCurves(QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr& curves);

    /// Reverses the trim order and reverts every trim; false without trims. No re-check.
    bool revert();
    /// Makes this trivial outer loop start at the side of the other's and take over its trim
    /// domains. After a rotation bits 8 to 64 are re-checked. False, nothing changed, when this loop
    /// is not trivial, the other is no outer loop of four trims or no trim pair lies on sides.
    bool synchronize(QEL_FaceLoop_ptr const& other);

protected:
    /// One trim per curve on the surface, in list order; then every bit is checked unless skipCheck
    /// (the state stays -1 then).
    QEL_FaceLoop(Type type, double gapTolerance, double outTolerance, QEL_Surface3d_ptr const& surface,
                 ListOfQEL_Curve2d_ptr const& curves, bool skipCheck);
    /// Copies clone the trims and take the state, type and gap tolerance.
    ///@{
    QEL_FaceLoop(QEL_FaceLoop const& other);
    QEL_FaceLoop& operator=(QEL_FaceLoop const& other);
    ///@}

    /// Appends one checked trim per curve, then re-checks every bit; nothing for no curves.
    void addTrimCurves(double outTolerance, QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& curves);
    /// Binds every trim to the surface; nothing is re-checked.
    void setSurface(QEL_Surface3d_ptr const& surface);

private:
    /// Whether the end of a meets the start of b within the gap tolerance.
    bool meet(QEL_FaceTrim const& a, QEL_FaceTrim const& b) const;
    /// Reverts trims until each meets the next in list order; false, the junction's orientations
    /// put back, where none does.
    bool orderTrims();
    /// False without trims or when not valid; else whether every trim passes the test.
    bool allTrims(bool (QEL_FaceTrim::*test)() const) const;
    /// The area the trims enclose, positive for a counter-clockwise loop.
    double signedArea() const;

    int m_state;
    Type m_type;
    double m_gapTolerance;
    ListOfQEL_FaceTrim_ptr m_trims;
};
QEL_DECLARE_SMART_POINTER(QEL_FaceLoop)
QEL_DECLARE_LIST(QEL_FaceLoop_ptr)
QEL_DECLARE_LIST(ListOfQEL_FaceLoop_ptr)
