/*
 * Keeps the crossings of a cutting curve sorted by parameter, together with a count per loop and a
 * total. Events name a loop by its original number, while callers of the removal methods pass a
 * counter position; positionOf translates from number to position. The methods that insert or
 * remove events adjust list, loop count and total together, and isBalanced relies on that
 * agreement.
 */
#include "qel/topology/detail/LoopIntersectionRecords.h"

#include <algorithm>
#include <cmath>

QEL_IMPLEMENT_CLASS(QEL_LoopIntersectionEvent)
QEL_IMPLEMENT_CLASS(QEL_LoopIntersectionRegistry)
QEL_IMPLEMENT_LIST(QEL_LoopIntersectionEvent_ptr)
QEL_IMPLEMENT_LIST(QEL_LoopIntersectionRegistry_ptr)

QEL_LoopIntersectionEvent::~QEL_LoopIntersectionEvent() = default;

// Numbers and positions start out equal, 0 to loopCount - 1, and drift apart once removeLoop drops
// a counter. A count of zero or less gives no counters, and addEvent then refuses every event.
QEL_LoopIntersectionRegistry::QEL_LoopIntersectionRegistry(int loopCount)
    : m_events(10), m_eventCount(0), m_loopEventCounts(10), m_loopNumbers(10)
{
    for (int k = 0; k < loopCount; ++k) {
        m_loopEventCounts.Append(0);
        m_loopNumbers.Append(static_cast<std::size_t>(k));
    }
}

// The event handles are copied, not the events, so reverse and setCutPosition on one registry also
// change the records the other one holds.
QEL_LoopIntersectionRegistry::QEL_LoopIntersectionRegistry(QEL_LoopIntersectionRegistry const& other)
    : QEL_BaseUnknown(), m_events(other.m_events), m_eventCount(other.m_eventCount),
      m_loopEventCounts(other.m_loopEventCounts), m_loopNumbers(other.m_loopNumbers)
{
}

QEL_LoopIntersectionRegistry& QEL_LoopIntersectionRegistry::operator=(QEL_LoopIntersectionRegistry const& other)
{
    if (this == &other)
        return *this;
    m_events = other.m_events;
    m_eventCount = other.m_eventCount;
    m_loopEventCounts = other.m_loopEventCounts;
    m_loopNumbers = other.m_loopNumbers;
    return *this;
}

QEL_LoopIntersectionRegistry::~QEL_LoopIntersectionRegistry() = default;

std::size_t QEL_LoopIntersectionRegistry::positionOf(std::size_t loopNumber) const
{
    for (std::size_t k = 0; k < m_loopNumbers.size(); ++k)
        if (m_loopNumbers[k] == loopNumber)
            return k;
    return NO_INDEX;
}

// Expects a valid position. The loop number is read before the event goes; if its counter is gone,
// positionOf gives NO_INDEX, the range test fails and only the total drops.
void QEL_LoopIntersectionRegistry::dropAt(std::size_t position)
{
    const std::size_t loop = positionOf(m_events[position]->m_loopIndex);
    if (loop < m_loopEventCounts.size() && m_loopEventCounts[loop] > 0)
        --m_loopEventCounts[loop];
    m_events.RemovePosition(position);
    --m_eventCount;
}

bool QEL_LoopIntersectionRegistry::addEvent(QEL_LoopIntersectionEvent_ptr const& event)
{
    if (event.IsNull() || !std::isfinite(event->m_parameter))
        return false;
    const std::size_t loop = positionOf(event->m_loopIndex);
    if (loop == NO_INDEX)
        return false;
    // Finds the first event not below the new parameter: with 1, 3, 5 recorded, 4 goes in at
    // position 2, and 3 is refused as a duplicate.
    std::size_t at = 0;
    while (at < m_events.size() && m_events[at]->m_parameter < event->m_parameter)
        ++at;
    if (at < m_events.size() && m_events[at]->m_parameter == event->m_parameter)
        return false;
    m_events.InsertAt(at, event);
    ++m_loopEventCounts[loop];
    ++m_eventCount;
    return true;
}

bool QEL_LoopIntersectionRegistry::isBalanced() const
{
    if (m_eventCount % 2 != 0)
        return false;
    long sum = 0;
    // An even total is not enough: counts of 1 and 3 add up to 4, yet neither loop is crossed an
    // even number of times.
    for (std::size_t k = 0; k < m_loopEventCounts.size(); ++k) {
        if (m_loopEventCounts[k] % 2 != 0)
            return false;
        sum += m_loopEventCounts[k];
    }
    return sum == m_eventCount;
}

std::size_t QEL_LoopIntersectionRegistry::keepRange(std::size_t first, std::size_t last)
{
    const std::size_t n = m_events.size();
    if (n == 0)
        return 0;
    if (first == NO_INDEX || first >= n)
        first = 0;
    if (last == NO_INDEX || last >= n)
        last = n - 1;
    if (last < first) {
        m_events.RemoveAll(true);
        m_eventCount = 0;
        m_loopEventCounts.SetAll(0);
        return n;
    }
    std::size_t removed = 0;
    // Runs backwards so that a removal does not shift positions still to be visited. With five
    // events, keeping 1 to 3 drops position 4, then 0, and returns 2.
    for (std::size_t i = n; i-- > 0;) {
        if (i < first || i > last) {
            dropAt(i);
            ++removed;
        }
    }
    return removed;
}

bool QEL_LoopIntersectionRegistry::removeEvent(std::size_t position)
{
    if (position >= m_events.size())
        return false;
    dropAt(position);
    return true;
}

std::size_t QEL_LoopIntersectionRegistry::removeLoopEvents(std::size_t loop)
{
    if (loop >= m_loopEventCounts.size())
        return 0;
    // Events are matched by number, not by position. After loop 1 of 0, 1, 2 is dropped, position
    // 1 stands for number 2.
    const std::size_t number = m_loopNumbers[loop];
    std::size_t removed = 0;
    for (std::size_t i = m_events.size(); i-- > 0;) {
        if (m_events[i]->m_loopIndex == number) {
            m_events.RemovePosition(i);
            ++removed;
        }
    }
    m_loopEventCounts[loop] = 0;
    m_eventCount -= static_cast<int>(removed);
    return removed;
}

// Without purge, a loop that still has events keeps its counter, and the result is true all the
// same. Counter and number are removed at the same position, since the two lists are read in
// parallel.
bool QEL_LoopIntersectionRegistry::removeLoop(std::size_t loop, bool purge)
{
    if (loop >= m_loopEventCounts.size())
        return false;
    if (purge && m_loopEventCounts[loop] != 0)
        removeLoopEvents(loop);
    if (m_loopEventCounts[loop] == 0) {
        m_loopEventCounts.RemovePosition(loop);
        m_loopNumbers.RemovePosition(loop);
    }
    return true;
}

// Negating the parameters and reversing the order belong together: 1, 3, 5 becomes -5, -3, -1,
// still ascending as addEvent needs it. Tangential events keep type 0.
void QEL_LoopIntersectionRegistry::reverse()
{
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        QEL_LoopIntersectionEvent& e = *m_events[i];
        if (e.m_type == 1)
            e.m_type = 2;
        else if (e.m_type == 2)
            e.m_type = 1;
        e.m_parameter = -e.m_parameter;
    }
    std::reverse(m_events.Vector().begin(), m_events.Vector().end());
}

void QEL_LoopIntersectionRegistry::setCutPosition(std::size_t loop, std::size_t trim)
{
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        m_events[i]->m_cutLoopIndex = loop;
        m_events[i]->m_cutTrimIndex = trim;
    }
}
