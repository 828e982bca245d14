#include "qel/foundation/TraceFile.h"

#include "qel/foundation/detail/Platform.h"

QEL_File* QEL_TraceFile::m_traceFile = nullptr;

void QEL_TraceFile::DefineTraceFile(const QEL_String& name)
{
    if (!m_traceFile)
        m_traceFile = new QEL_File(name, false);
}

bool QEL_TraceFile::OpenTraceFile()
{
    if (!m_traceFile)
        return false;
    if (m_traceFile->isOpen())
        return true;
    m_traceFile->open();
    if (!m_traceFile->isOpen())
        return false;
    m_traceFile->write(QEL_String("TraceFile opened ") + localTimeText(), true);
    return true;
}

void QEL_TraceFile::CloseTraceFile()
{
    delete m_traceFile;
    m_traceFile = nullptr;
}

QEL_String QEL_TraceFile::localTimeText()
{
    const qel_detail::LocalTime now = qel_detail::localTime();
    QEL_String text(now.day, "%02d");
    text += ".";
    text += QEL_String(now.month, "%02d");
    text += ".";
    text += QEL_String(now.year, "%04d");
    text += " , ";
    text += QEL_String(now.hour, "%02d");
    text += ":";
    text += QEL_String(now.minute, "%02d");
    text += ":";
    text += QEL_String(now.second, "%02d");
    return text;
}

void QEL_TraceFile::write(const QEL_String& text, bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->write(text, newLine);
}

void QEL_TraceFile::write(const char* text, bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->write(text, newLine);
}

void QEL_TraceFile::write(const char* label, int value, bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->write(label, value, newLine);
}

void QEL_TraceFile::write(const char* label, unsigned int value, bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->write(label, value, newLine);
}

void QEL_TraceFile::write(const char* label, double value, bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->write(label, value, newLine);
}

void QEL_TraceFile::writeNL(int count)
{
    if (OpenTraceFile())
        m_traceFile->writeNL(count);
}

void QEL_TraceFile::writePtr(const char* label, const void* p, bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->writePtr(label, p, newLine);
}

void QEL_TraceFile::writeTime(double value, const QEL_String& text)
{
    if (OpenTraceFile())
        m_traceFile->writeTime(value, text);
}

void QEL_TraceFile::writeLocalTime(bool newLine)
{
    if (OpenTraceFile())
        m_traceFile->write(localTimeText(), newLine);
}
