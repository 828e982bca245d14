#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"

/// A curve that carries a surface germ: along its curve, the position and the derivatives across
/// it of a surface that the strip stands for. The germ's first parameter runs across the strip,
/// its second along the curve, so Derivative(0, k) of a germ point are the curve's derivatives and
/// Derivative(i, k) with i >= 1 the cross derivatives, up to the cross-derivative depth.
///
/// Cross directions given at curve parameters bend the germ: the strip interpolates them into its
/// cross function (four piecewise-linear planar curves in the base germ's parameters, built on
/// first use) and re-parameterises the base germ through it (the strip surface point). A depth of
/// (size_t)-2 in the strip evaluators means the maximum cross-derivative depth.
///
/// Evaluating a strip may fill the cross function inside it, so one strip is used by one thread at
/// a time. Every evaluation reports whether it succeeded.
class QEL_Strip : public QEL_Curve3d {
    QEL_DECLARE_CLASS(QEL_Strip, QEL_Curve3d)

    ~QEL_Strip() override;

    bool isValid() const override;
    bool transform(QEL_Transformation3d const& trafo) override;
    int getSeamContinuity(double tol) const override;
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    double getPrevDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const override;
    double getNextDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const override;
    bool setDomain(QEL_Interval const& domain) override;
    bool revert() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;

    /// Whether the seam continuity for 1.490116119385e-08 is at most max(c, 0); changes nothing.
    virtual bool reduceSeamContinuity(int continuity);
    /// Does nothing: a strip keeps its own kind.
    virtual void convertToNurbs();
    /// Strips take no limit weights: false.
    virtual bool setLimitWeights(double w0, double w1, double* ratio);
    /// The kind's own surface point at t with partials up to the depth.
    virtual bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                    QEL_LimitSide side) const = 0;
    /// The germ with its first parameter across the strip and its second along it, towards
    /// increasing t; reset and false when it cannot be evaluated.
    virtual bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                        QEL_LimitSide side) const = 0;
    /// Unit normals of the surface point and of the base surface point; unset below depth 1.
    ///@{
    virtual QEL_3dVector getNormalAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual QEL_3dVector getBaseNormalAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// evalSurfacePointAt and evalBaseSurfacePointAt returning the point; a reset point when the
    /// evaluation fails.
    ///@{
    virtual QEL_Surface3dPoint getSurfacePointAt(double t, std::size_t depth,
                                                 QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual QEL_Surface3dPoint getBaseSurfacePointAt(double t, std::size_t depth,
                                                     QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}

    /// Whether any cross direction is set.
    bool anyCrossDirection() const { return m_crossDirections.size() > 0; }
    /// Adds or replaces the cross direction at t (in the closed domain); a direction without a
    /// first derivative or within a tenth of its length of the tangent is ignored.
    void setCrossDirection(QEL_Curve3dPoint const& direction, double t);
    /// The same with the direction given in the parameter plane of the strip's surface point.
    void setCrossDirection(QEL_Curve2dPoint const& direction, double t);
    /// Removes the cross direction at t; false when no direction lies within the snap tolerance of t.
    bool removeCrossDirection(double t);
    /// Removes every cross direction.
    void resetCrossDirection();
    /// The cross directions and their parameters, in ascending parameter order.
    ///@{
    ListOfQEL_Curve3dPoint const& getCrossDirections() const { return m_crossDirections; }
    QEL_ListOfDouble const& getCrossDirectionParameters() const { return m_crossParameters; }
    ///@}

    /// The number of cross derivatives the strip offers (default 4, at most the maximum).
    int getCrossDerivativeDepth() const { return m_crossDepth; }
    /// Stores min(depth, maximum); a setting, not geometry.
    void setCrossDerivativeDepth(int depth) const;
    /// The most cross derivatives the strip's kind can offer (0 to 4).
    int getMaxCrossDerivativeDepth() const { return m_maxCrossDepth; }

    /// The cross-curve germ at t in space; reset and false when the base point fails.
    ///@{
    bool evalCrossCurvePointAt(double t, QEL_Curve3dPoint& point, std::size_t depth, QEL_LimitSide side) const;
    QEL_Curve3dPoint getCrossCurvePointAt(double t, std::size_t depth, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The base germ re-parameterised so that its cross derivatives follow the cross function;
    /// reset and false when the base point fails.
    ///@{
    bool evalStripSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth, QEL_LimitSide side) const;
    QEL_Surface3dPoint getStripSurfacePointAt(double t, std::size_t depth,
                                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}

    /// The cross function curve of order k (1 to 4); empty until built.
    QEL_NurbsCurve2d_ptr getCrossFunction(int k) const;

protected:
    /// The maximum is clamped to 0..4 (anything else, the default -1 too, gives 4); the depth
    /// (default 4) is min(maximum, depth).
    explicit QEL_Strip(int maxDepth = -1, int depth = 4);
    /// Copies take the depths and the cross directions and clone the cross function.
    ///@{
    QEL_Strip(const QEL_Strip& other);
    QEL_Strip& operator=(const QEL_Strip& other);
    ///@}

    /// setMaxCrossDerivativeDepth sets the maximum (clamped as in the constructor), lowering the
    /// depth to it; resetCrossFunction forgets the cross function, rebuilt when next needed.
    ///@{
    void setMaxCrossDerivativeDepth(int maxDepth);
    void resetCrossFunction() const;
    ///@}
    /// Join the cross directions of a strip joined at the end or the start of this one, whose
    /// parameters are already mapped; the caller resets the cross function.
    ///@{
    void appendCrossDirections(QEL_Strip const& other);
    void prependCrossDirections(QEL_Strip const& other);
    ///@}
    /// Map the cross-direction parameters; the caller resets the cross function.
    ///@{
    void changeCrossDirectionDomain(QEL_Interval const& from, QEL_Interval const& to);
    void changeCrossDirectionParameters(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters);
    ///@}
    /// After the kind's curve took a trim or an extension to the range: a curve that snapped an
    /// end onto a nearby knot instead gets the directions beyond that end onto it (the nearest
    /// one kept) and a rebuilt cross function.
    void followCurveDomain(QEL_Interval const& range);
    /// After the kind moved its curve's seam to t: rolls the cross directions into the new domain.
    bool shiftSeamPost(double t, bool noCheck, double tol);

    /// The strip's own state, so that a kind can undo the base part of an edit its curve refused.
    struct State {
        /// The cross directions and their parameters.
        ///@{
        ListOfQEL_Curve3dPoint directions;
        QEL_ListOfDouble parameters;
        ///@}
        /// The cross function curves, empty where not built.
        QEL_NurbsCurve2d_ptr crossFunction[4];
    };
    /// A copy of the strip's own state, and its restoration.
    ///@{
    State saveState() const;
    void restoreState(State const& state);
    ///@}

private:
    void addCrossDirection(QEL_Curve3dPoint const& direction, double t);
    /// Lifts a parameter that rounding put below its predecessor onto it.
    void keepCrossParametersAscending();
    /// Builds the four cross function curves from the cross directions.
    void initCrossFunction() const;
    /// Whether all four cross function curves are built.
    bool crossFunctionBuilt() const;
    /// The unit normal of the (base) surface point; unset below depth 1.
    QEL_3dVector normalOf(bool base, double t, QEL_LimitSide side) const;

    int m_maxCrossDepth = 4;
    ListOfQEL_Curve3dPoint m_crossDirections;
    QEL_ListOfDouble m_crossParameters;
    mutable int m_crossDepth = 4;
    mutable QEL_NurbsCurve2d_ptr m_crossFunction[4];
};
QEL_DECLARE_SMART_POINTER(QEL_Strip)
QEL_DECLARE_LIST(QEL_Strip_ptr)
