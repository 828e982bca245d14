#pragma once

#include "qel/foundation/File.h"

/// The process-wide trace file. The host names it once with DefineTraceFile; the first trace
/// operation then opens it (truncating it) and writes the line "TraceFile opened " with the
/// local time. While it cannot be opened, every trace operation tries again and writes nothing;
/// without a defined trace file every trace operation does nothing.
///
/// Nothing here locks: callers that trace from several threads serialise their calls.
class QEL_TraceFile {
public:
    /// Names the trace file without opening it. Ignored while a trace file is defined: close it
    /// first to change the name.
    static void DefineTraceFile(const QEL_String& name);
    /// Opens the defined trace file unless it is open, writing the opening line; false when none
    /// is defined or it cannot be opened.
    static bool OpenTraceFile();
    /// Closes the trace file and forgets its name; nothing when none is defined.
    static void CloseTraceFile();
    /// The trace file; null when none is defined.
    static QEL_File* getFile() { return m_traceFile; }

    /// The writers of QEL_File on the trace file (see above for when they write).
    ///@{
    static void write(const QEL_String& text, bool newLine);
    static void write(const char* text, bool newLine);
    static void write(const char* label, int value, bool newLine);
    static void write(const char* label, unsigned int value, bool newLine);
    static void write(const char* label, double value, bool newLine);
    static void writeNL(int count);
    static void writePtr(const char* label, const void* p, bool newLine);
    static void writeTime(double value, const QEL_String& text);
    ///@}
    /// The local date and time as "DD.MM.YYYY , HH:MM:SS".
    static void writeLocalTime(bool newLine);

protected:
    QEL_TraceFile() {}
    ~QEL_TraceFile() {}

private:
    static QEL_String localTimeText();

    static QEL_File* m_traceFile;
};
