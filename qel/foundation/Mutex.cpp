/*
 * Wraps a system mutex handle that copies share through the platform layer.
 */
#include "qel/foundation/Mutex.h"

#include "qel/foundation/detail/Platform.h"

QEL_Mutex::QEL_Mutex() : m_handle(qel_detail::createMutex()) {}

QEL_Mutex::QEL_Mutex(const QEL_Mutex& other) : m_handle(qel_detail::shareHandle(other.m_handle)) {}

QEL_Mutex& QEL_Mutex::operator=(const QEL_Mutex& other)
{
    // Shared before the own handle is closed: on self-assignment, closing first could destroy the
    // mutex about to be shared.
    void* shared = qel_detail::shareHandle(other.m_handle);
    qel_detail::closeHandle(m_handle);
    m_handle = shared;
    return *this;
}

QEL_Mutex::~QEL_Mutex()
{
    qel_detail::closeHandle(m_handle);
    m_handle = nullptr;
}

void QEL_Mutex::Wait() { qel_detail::waitForMutex(m_handle); }

void QEL_Mutex::Release() { qel_detail::releaseMutex(m_handle); }
