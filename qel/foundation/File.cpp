/*
 * Owns one output stream and funnels the writers through a common pattern: test writable(), send
 * the label or text by writeText, stream the value, finish with endLine. Failure is never reported
 * by a return value; it stays in the stream state, which the test reads before the next write.
 * Number formatting is also stream state, so a change made by one writer carries over to later
 * ones.
 */
#include "qel/foundation/File.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

QEL_File::QEL_File(const QEL_String& name, bool openNow) : m_name(name)
{
    if (openNow)
        open();
}

QEL_File::~QEL_File() { close(); }

void QEL_File::open()
{
    // Opening twice must not truncate what has already been written.
    if (isOpen())
        return;
    const char* path = m_name.Array();
    // An empty name never reaches the file system, but it still leaves the stream failed like any
    // other unsuccessful open.
    if (!path || !*path) {
        m_stream.setstate(std::ios::failbit);
        return;
    }
    // open() clears the state on success and sets failbit on failure.
    m_stream.open(path, std::ios::out | std::ios::trunc);
}

void QEL_File::close()
{
    // Closing a stream that has no open file would set failbit, hence the guard.
    if (isOpen())
        m_stream.close();
}

void QEL_File::writeText(const char* text)
{
    // Streaming a null character pointer is undefined, so null is filtered out here for all
    // writers.
    if (text)
        m_stream << text;
}

void QEL_File::endLine(bool newLine)
{
    if (newLine)
        m_stream << '\n' << std::flush;
}

void QEL_File::write(const QEL_String& text, bool newLine) { write(text.Array(), newLine); }

void QEL_File::write(const char* text, bool newLine)
{
    if (!writable())
        return;
    writeText(text);
    endLine(newLine);
}

void QEL_File::write(const char* label, int value, bool newLine)
{
    if (!writable())
        return;
    writeText(label);
    m_stream << value;
    endLine(newLine);
}

void QEL_File::write(const char* label, unsigned int value, bool newLine)
{
    if (!writable())
        return;
    writeText(label);
    m_stream << value;
    endLine(newLine);
}

void QEL_File::write(const char* label, double value, bool newLine)
{
    if (!writable())
        return;
    writeText(label);
    m_stream << value;
    endLine(newLine);
}

void QEL_File::writeNL(int count)
{
    if (!writable())
        return;
    for (int i = 0; i < count; ++i)
        endLine(true);
}

void QEL_File::writePtr(const char* label, const void* p, bool newLine)
{
    if (!writable())
        return;
    // Two hexadecimal digits per byte plus the terminating null: 17 characters for 8-byte
    // pointers.
    char digits[2 * sizeof(std::uintptr_t) + 1];
    // The star takes the width from the argument, so with 8-byte pointers 1A2B is padded to
    // 0000000000001A2B.
    std::snprintf(digits, sizeof(digits), "%0*" PRIXPTR, static_cast<int>(2 * sizeof(std::uintptr_t)),
                  reinterpret_cast<std::uintptr_t>(p));
    writeText(label);
    m_stream << "0x" << digits;
    endLine(newLine);
}

void QEL_File::writeTime(double value, const QEL_String& text)
{
    if (!writable())
        return;
    // Set only after the writable test, so a dropped call leaves the format alone. With these
    // settings 1.5 prints as 1.50000000.
    m_stream.setf(std::ios::fixed, std::ios::floatfield);
    m_stream.setf(std::ios::showpoint);
    m_stream.precision(8);
    m_stream << value;
    writeText(text.Array());
}
