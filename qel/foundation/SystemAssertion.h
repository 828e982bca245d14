#pragma once

/// Holder of assertion hooks that do nothing; it is never instantiated.
class QEL_SystemAssertion {
public:
    /// Assignment does nothing.
    QEL_SystemAssertion& operator=(const QEL_SystemAssertion&) { return *this; }

    /// Hooks that do nothing, whatever they are passed.
    ///@{
    static void Assert(bool condition, const char* file, int line);
    static void AssertionFailed(const char* file, int line);
    ///@}

private:
    QEL_SystemAssertion() {}
    ~QEL_SystemAssertion() {}
};
