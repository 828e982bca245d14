#include "qel/foundation/Thread.h"

#include "qel/foundation/detail/Platform.h"

#include <algorithm>

std::atomic<int> QEL_Thread::m_NumCPUs{0};

QEL_Thread::QEL_Thread(Priority priority) : m_handle(nullptr), m_stopped(false), m_priority(priority) {}

QEL_Thread::QEL_Thread(const QEL_Thread& other)
    : m_handle(qel_detail::shareHandle(other.m_handle)), m_stopped(other.m_stopped.load()),
      m_priority(other.m_priority)
{
}

QEL_Thread& QEL_Thread::operator=(const QEL_Thread& other)
{
    void* shared = qel_detail::shareHandle(other.m_handle);
    qel_detail::closeHandle(m_handle);
    m_handle = shared;
    m_stopped = other.m_stopped.load();
    m_priority = other.m_priority;
    return *this;
}

QEL_Thread::~QEL_Thread() { qel_detail::closeHandle(m_handle); }

void QEL_Thread::stop(bool wait)
{
    m_stopped = true;
    if (m_handle && wait) {
        qel_detail::waitForThread(m_handle);
        qel_detail::closeHandle(m_handle);
        m_handle = nullptr;
    }
}

void* QEL_Thread::start()
{
    m_stopped = false;
    qel_detail::closeHandle(m_handle);
    m_handle = qel_detail::createThread(&QEL_Thread::thread_proc, this, m_priority);
    return m_handle;
}

void QEL_Thread::kill()
{
    if (!m_handle)
        return;
    m_stopped = true;
    qel_detail::closeHandle(m_handle);
    m_handle = nullptr;
}

bool QEL_Thread::isRunning() const
{
    unsigned int code = 0;
    return m_handle && qel_detail::getThreadExitCode(m_handle, code) && code == qel_detail::THREAD_STILL_ACTIVE;
}

int QEL_Thread::NumberOfCPUs()
{
    int count = m_NumCPUs.load();
    if (count != 0)
        return count;
    // Concurrent first calls compute the same value; storing it twice is harmless.
    count = std::min(32, qel_detail::systemProcessorCount());
    m_NumCPUs.store(count);
    return count;
}

void QEL_Thread::WaitForThreads(int count, void** handles) { qel_detail::waitForThreads(count, handles); }

unsigned int QEL_Thread::thread_proc(void* self)
{
    static_cast<QEL_Thread*>(self)->run();
    return 0;
}
