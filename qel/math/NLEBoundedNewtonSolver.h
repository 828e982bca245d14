#pragma once

// Newton's method for one equation g(t) = 0 on an interval [lower, upper]: bounded (an iterate
// outside is clamped onto the nearer bound, and a second clamp in a row ends the search) or cyclic
// (the interval is one period and iterates are wrapped into it).

/// The equation, derived by the caller. Value and derivative at one iterate are asked with the same
/// evaluation id (the solver's step number), so an implementation may evaluate a point once and
/// serve both calls from a cache kept under that id.
class QEL_NLEBoundedDifferentiableEquation {
public:
    /// Returned by getValue or getDerivative where the equation cannot be evaluated (exact match).
    static constexpr double FAILURE_VALUE = 6.17160506171605e307;

    /// The bounds are kept as given: neither ordered nor validated.
    QEL_NLEBoundedDifferentiableEquation(double lower, double upper) : m_lower(lower), m_upper(upper) {}
    /// Copies take the bounds.
    QEL_NLEBoundedDifferentiableEquation(const QEL_NLEBoundedDifferentiableEquation& other) = default;

    /// The value and the derivative of the equation at t (evaluationId counts the evaluations of a
    /// solve); FAILURE_VALUE where they cannot be evaluated.
    ///@{
    virtual double getValue(double t, int evaluationId) const = 0;
    virtual double getDerivative(double t, int evaluationId) const = 0;
    ///@}

    /// The bounds as given.
    ///@{
    double getLowerBound() const { return m_lower; }
    double getUpperBound() const { return m_upper; }
    ///@}

protected:
    /// Not deleted through this class.
    ~QEL_NLEBoundedDifferentiableEquation() = default;
    /// Assignment takes the bounds.
    QEL_NLEBoundedDifferentiableEquation& operator=(const QEL_NLEBoundedDifferentiableEquation&) = default;

    /// The bounds as given.
    ///@{
    double m_lower;
    double m_upper;
    ///@}
};

/// Newton's method for one equation g(t) = 0 on the interval of the equation's bounds, bounded or
/// cyclic (see above).
class QEL_NLEBoundedNewtonSolver {
public:
    /// The equation is held by reference and must outlive the solver. Defaults: tolerance 1e-6,
    /// at most 10 steps, bounded mode.
    explicit QEL_NLEBoundedNewtonSolver(const QEL_NLEBoundedDifferentiableEquation& equation);

    /// The tolerance on |g|, default 1e-6.
    double getTolerance() const { return m_tolerance; }
    /// Zero or negative gives 1e-4; others are clamped into [1e-8, 0.1].
    void setTolerance(double tolerance);
    /// The largest number of steps, default 10.
    int getMaxIterations() const { return m_maxIterations; }
    /// Negative gives 0; capped at 10000.
    void setMaxIerations(int maxIterations);
    /// Cyclic mode (the interval is one period, iterates are wrapped into it) or bounded mode, the
    /// default.
    ///@{
    bool isCyclic() const { return m_cyclic; }
    void setCyclic(bool cyclic) { m_cyclic = cyclic; }
    ///@}

    /// Searches from start. On success parameter receives the root and true comes back. False when
    /// an evaluation failed or the derivative vanished (outputs untouched), or when the search ended
    /// without |g| below the tolerance (bounded: also after two clamps in a row), in which case
    /// parameter is set to the unset value. value, when given, receives the last function value.
    /// False for a null parameter.
    bool solve(double start, double* parameter, double* value) const;

private:
    bool solveBounded(double start, double* parameter, double* value) const;
    bool solveCyclic(double start, double* parameter, double* value) const;

    const QEL_NLEBoundedDifferentiableEquation& m_equation;
    double m_tolerance;
    int m_maxIterations;
    bool m_cyclic;
};
