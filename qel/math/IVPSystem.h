#pragma once

/// A system of n ordinary differential equations y' = F(t, y), derived by the caller and handed
/// to the initial-value solvers, which keep its address: it must outlive them.
class QEL_IVPSystem {
public:
    /// A system of dimension n (stored as given); copies and moves take it.
    ///@{
    explicit QEL_IVPSystem(int dimension) : m_dimension(dimension) {}
    QEL_IVPSystem(const QEL_IVPSystem&) = default;
    QEL_IVPSystem(QEL_IVPSystem&&) = default;
    QEL_IVPSystem& operator=(const QEL_IVPSystem&) = default;
    QEL_IVPSystem& operator=(QEL_IVPSystem&&) = default;
    ///@}

    /// The number n of equations.
    int getDimension() const { return m_dimension; }

    /// Writes the n values of F(t, y); false where F cannot be evaluated.
    virtual bool computeDerivative(double t, const double* y, double* derivative) const = 0;

protected:
    /// Not deleted through this class.
    ~QEL_IVPSystem() = default;

private:
    int m_dimension;
};
