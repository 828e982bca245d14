#pragma once

#include "qel/foundation/String.h"

#include <fstream>

/// A named text file for output with a few line-oriented writers.
///
/// Every writer first tests the stream and does nothing unless the file is open and the stream
/// is good, so writes to a file that is closed or failed are dropped. A line end is a newline
/// followed by a flush; writes without one are not flushed. Labels and texts are written as they
/// are, without separators: write("n = ", 3, true) gives the line "n = 3". A null label or text
/// writes nothing of itself.
class QEL_File {
public:
    /// A file of the name, opened at once when openNow (see open), else closed.
    QEL_File(const QEL_String& name, bool openNow);
    /// Closes the file.
    ~QEL_File();
    /// A file is not copied.
    ///@{
    QEL_File(const QEL_File&) = delete;
    QEL_File& operator=(const QEL_File&) = delete;
    ///@}

    /// Opens the named file for writing, truncating an existing file and creating a missing one.
    /// Nothing when it is open already; a failure leaves the stream failed.
    void open();
    /// Closes the file; nothing when it is closed.
    void close();
    /// Whether the file is open.
    bool isOpen() const { return m_stream.is_open(); }
    /// The output stream, for writes of the host's own.
    std::ofstream& getStream() { return m_stream; }
    /// The name the file was made with.
    const QEL_String& getName() const { return m_name; }

    /// The text, or the label and the value, with a line end when newLine.
    ///@{
    void write(const QEL_String& text, bool newLine);
    void write(const char* text, bool newLine);
    void write(const char* label, int value, bool newLine);
    void write(const char* label, unsigned int value, bool newLine);
    ///@}
    /// The value in the stream's current floating-point format: general with 6 digits at first,
    /// fixed with 8 decimals once writeTime has run.
    void write(const char* label, double value, bool newLine);
    /// count line ends; nothing for a count below 1.
    void writeNL(int count);
    /// The label, then "0x" and the address in fixed-width upper-case hexadecimal.
    void writePtr(const char* label, const void* p, bool newLine);
    /// Switches the stream for good to fixed notation with 8 decimals and the point always
    /// shown, then writes the value and the text right after it; no line end.
    void writeTime(double value, const QEL_String& text);

private:
    bool writable() const { return m_stream.is_open() && m_stream.good(); }
    void writeText(const char* text);
    void endLine(bool newLine);

    QEL_String m_name;
    std::ofstream m_stream;
};
