#pragma once

/// A mutual-exclusion lock of the operating system, recursive for its owner: the owning thread
/// may Wait again without blocking and must then Release as often. A Release by a thread that
/// does not own the mutex is harmless and changes nothing.
///
/// Copies share one mutex; it is destroyed with the last copy.
class QEL_Mutex {
public:
    /// A new mutex of the system, owned by no thread.
    QEL_Mutex();
    /// Copies share the mutex.
    ///@{
    QEL_Mutex(const QEL_Mutex& other);
    QEL_Mutex& operator=(const QEL_Mutex& other);
    ///@}
    /// Gives back this copy's share; the mutex is destroyed with the last copy.
    ~QEL_Mutex();

    /// Blocks, without time limit, until the calling thread owns the mutex.
    void Wait();
    /// Gives up one level of ownership.
    void Release();

private:
    void* m_handle;
};
