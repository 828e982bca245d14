#pragma once

#include <cstddef>
#include <cstdint>

#include "qel/foundation/PointNets.h"
#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/math/3dPoint.h"
#include "qel/surfaces/TriangleSurface.h"

class QEL_BoundingBox3d;
class QEL_NurbsSurface3d_ptr;
class QEL_Transformation3d;

/// A polynomial or rational triangular Bezier patch of degree n: the triangular Bernstein-Bezier
/// form of (n + 1)(n + 2)/2 control points b_ijk, i + j + k = n, defined by the de Casteljau step
/// b'_ijk = u b_(i+1)jk + v b_i(j+1)k + w b_ij(k+1) at the barycentric point (u, v, w). Index i
/// belongs to the first corner (n, 0, 0), j to the second (0, n, 0), k to the third (0, 0, n).
///
/// The patch is a container with exact subdivision: split cuts it into three rectangular Bezier
/// patches, its way into the NURBS world.
///
/// Storage: one C-heap array of doubles; point (i, j, k) at ((i + j)(i + j + 1)/2 + j) * stride,
/// so grouped by s = i + j = 0..n and within a group ordered by j = 0..s. Stride 3 (x, y, z) or,
/// when rational, 4 in homogeneous form (x w, y w, z w, w). Sizes that do not fit a size_t are
/// refused: such a patch keeps its degree but holds no storage.
class QEL_TriangleBezierSurface : public QEL_TriangleSurface {
    QEL_DECLARE_CLASS(QEL_TriangleBezierSurface, QEL_TriangleSurface)

    /// The degree of a patch without degree; its control-point count wraps to 0.
    static constexpr size_t NO_DEGREE = SIZE_MAX - 1;

    /// Without degree and storage (not valid).
    QEL_TriangleBezierSurface();
    /// Storage for every control point: coordinates unset, weights 1.0. No storage for NO_DEGREE,
    /// for a count beyond a size_t or when the allocation fails.
    QEL_TriangleBezierSurface(size_t degree, bool rational);
    /// The flat triangle of degree 1: p1 becomes control point (0, 0, 1), p2 (1, 0, 0) and p3
    /// (0, 1, 0).
    QEL_TriangleBezierSurface(QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_3dPoint const& p3);
    /// A deep copy; when the storage cannot be had, the copy is the empty patch.
    QEL_TriangleBezierSurface(const QEL_TriangleBezierSurface& other);
    /// A deep copy; when the storage cannot be had, the patch stays as it was.
    QEL_TriangleBezierSurface& operator=(const QEL_TriangleBezierSurface& other);
    /// Frees the storage.
    ~QEL_TriangleBezierSurface() override;

    /// Geometry interface.
    /// A degree, and storage for all control points.
    bool isValid() const override;
    /// A deep copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The box of the Cartesian control points: it bounds the patch when all weights are
    /// positive. False, box untouched, when invalid; false at the first point of weight 0.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Points as points, homogeneous points by the full 4 x 4 matrix. False when invalid.
    bool transform(QEL_Transformation3d const& trafo) override;

    /// The degree (NO_DEGREE when none is set) and whether the patch is rational.
    ///@{
    size_t getDegree() const { return m_degree; }
    bool isRational() const { return m_rational; }
    ///@}
    /// (n + 1)(n + 2)/2; 0 for NO_DEGREE and for counts beyond a size_t.
    size_t getControlPointCount() const;

    /// Index triples need i, j, k <= n and i + j + k = n.
    /// False for a bad triple, without storage, or (rational) at a stored weight of exactly 0.
    bool getControlPoint(size_t i, size_t j, size_t k, QEL_3dPoint& p) const;
    /// A rational point keeps its weight.
    bool setControlPoint(size_t i, size_t j, size_t k, QEL_3dPoint const& p);
    /// 1.0 when non-rational or without storage; the unset value for a bad triple.
    double getControlWeight(size_t i, size_t j, size_t k) const;
    /// Keeps the Cartesian point. False unless w is finite and positive, the patch is rational
    /// with storage, the triple is good and the current weight is not 0.
    bool setControlWeight(size_t i, size_t j, size_t k, double w);

    /// Grids of edge size n + 1, filled for i = 0..n, j = 0..n - i.
    /// Stops at the first point that cannot be read; false and the grid untouched without storage.
    bool getControlPoints(TriangleGridOfQEL_3dPoint& grid) const;
    /// False unless the edge size is n + 1; stops at the first refusal.
    bool setControlPoints(TriangleGridOfQEL_3dPoint const& grid);
    /// Every node by getControlWeight; false and the grid untouched without storage.
    bool getControlWeights(QEL_TriangleGridOfDouble& grid) const;
    /// False unless the edge size is n + 1; stops at the first refusal, so a non-rational patch
    /// refuses at once.
    bool setControlWeights(QEL_TriangleGridOfDouble const& grid);

    /// Switches between the polynomial and the homogeneous form, keeping the Cartesian points
    /// (a point of weight 0 keeps its stored coordinates). Without storage only the flag
    /// changes. False, nothing changed, when the larger storage cannot be had.
    bool setRational(bool rational);
    /// Valid, rational, at least two points, and min / max of the weights below 0.999999.
    bool isTrueRational() const;
    /// Makes a rational patch with equal weights polynomial. False when invalid.
    bool removeArtificialWeights();

    /// Cuts the patch at the interior barycentric point (u, v, w) along the lines from it to the
    /// three sides' cevian feet Q12 = (u, v, 0)/(u + v), Q23 = (0, v, w)/(v + w) and
    /// Q13 = (u, 0, w)/(u + w) into three quadrilaterals, each holding one corner, and returns
    /// each exactly as a Bezier patch of degree (n, n) over [0, 1]^2, rational when this patch
    /// is. The surface corners (0, 0), (1, 0), (1, 1), (0, 1) lie at
    ///   s1: P, Q23, third corner, Q13;  s2: P, Q13, first corner, Q12;
    ///   s3: P, Q12, second corner, Q23
    /// and the surface is the patch at the bilinear image of its parameters. False, outputs
    /// untouched, unless u, v and w lie strictly between 0 and 1 and sum to 1 within
    /// 1.1920928955078125e-7, and the patch is valid of a degree that NURBS surfaces can have
    /// (1 to 32).
    bool split(double u, double v, double w, QEL_NurbsSurface3d_ptr& s1, QEL_NurbsSurface3d_ptr& s2,
               QEL_NurbsSurface3d_ptr& s3) const;

protected:
    /// The completion of triangle nets reads and writes the stored points.
    friend class QEL_ConstructionUtils;
    /// The stored doubles of point (i, j, k); null for a bad triple or without storage.
    ///@{
    double* getCP(size_t i, size_t j, size_t k);
    double const* getCP(size_t i, size_t j, size_t k) const;
    ///@}

private:
    struct SplitCache;

    /// At least size doubles; new slots are unset coordinates and weights 1.0. On failure the
    /// storage stays as it was and false comes back.
    bool allocateCPCapacity(size_t size);
    /// Frees the storage.
    void clear();
    /// Doubles needed for all points at the current degree and stride; false when that does not
    /// fit a size_t or the patch has no degree.
    bool getStorageSize(size_t& doubles) const;
    /// The blossom value kept in entry (a, b, c), slot (i, j, k) of the cache; see the source.
    double const* getSplitCP(SplitCache& cache, double u, double v, double w, size_t a, size_t b, size_t c,
                             size_t i, size_t j, size_t k) const;

    size_t m_degree;
    bool m_rational;
    size_t m_stride;
    size_t m_capacity;
    double* m_controlPoints;
};
QEL_DECLARE_SMART_POINTER(QEL_TriangleBezierSurface)
QEL_DECLARE_LIST(QEL_TriangleBezierSurface_ptr)
