/*
 * Writes through QEL_File and the static QEL_TraceFile interface, then reads the scratch file back
 * and compares its text. The File fixture derives the path from the running test's name and
 * removes that file before and after the test, so a test begins without one. TraceFile builds on
 * it and also closes the trace, since the trace is static state that would otherwise reach the
 * next test. Trace tests define the file, write, close and only then read the lines;
 * expectOpeningLine turns the time stamp at the head of a trace back into a time.
 */
#include "qel/qel.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <sys/stat.h>

namespace {

class File : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the test's own name goes in, not its suite, so a File test and a TraceFile test
        // must not share a name.
        path = scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A file left by an aborted run would upset the fileExists checks. If there is none,
        // remove reports an error that is ignored.
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

TEST_F(File, WritesLabelsAndValuesWithoutSeparators)
{
    {
        QEL_File file(QEL_String(path.c_str()), true);
        ASSERT_TRUE(file.isOpen());
        file.write("n = ", 3, true);
        file.write("u = ", 4000000000u, true);
        // Six significant digits turn 3.14159265 into 3.14159. No line end is asked for, so the y
        // label continues the same line.
        file.write("x = ", 3.14159265, false);
        file.write(" y = ", -0.5, true);
        file.write(QEL_String("text"), false);
        // A null label is left out but the value still comes: 7 lands directly behind "text".
        file.write(nullptr, 7, true);
        // The cast picks the const char* overload. Null text adds nothing, yet its line end is
        // written and gives the empty line expected below.
        file.write(static_cast<const char*>(nullptr), true);
        file.write("plain", true);
    }
    EXPECT_EQ(readText(path), "n = 3\nu = 4000000000\nx = 3.14159 y = -0.5\ntext7\n\nplain\n");
}

TEST_F(File, LineEndsComeOnlyFromPositiveCounts)
{
    QEL_File file(QEL_String(path.c_str()), true);
    file.write("a", false);
    file.writeNL(0);
    file.writeNL(-3);
    file.write("b", false);
    file.writeNL(2);
    file.write("c", false);
    file.close();
    EXPECT_EQ(readText(path), "ab\n\nc");
}

TEST_F(File, LineEndsFlush)
{
    QEL_File file(QEL_String(path.c_str()), true);
    file.write("first", true);
    // The file is still open here, so the text can be read only because the line end pushed it out
    // of the buffer.
    EXPECT_EQ(readText(path), "first\n");
}

TEST_F(File, WriteTimeSwitchesEveryLaterDoubleToEightDecimals)
{
    QEL_File file(QEL_String(path.c_str()), true);
    file.write("", 2.0, true);
    // The switch stays on the stream: 2.0 is written as 2 before this call and as 2.00000000 after
    // it, while the integer 3 is unaffected.
    file.writeTime(1.5, QEL_String(" s"));
    file.writeNL(1);
    file.write("", 2.0, true);
    file.write("", 3, true);
    file.close();
    EXPECT_EQ(readText(path), "2\n1.50000000 s\n2.00000000\n3\n");
}

TEST_F(File, PointersAreFixedWidthUpperCaseHex)
{
    const int target = 0;
    // The third address is never dereferenced; only its bits are printed. The null pointer shows
    // that zeros are padded to the full width.
    const void* pointers[] = {&target, nullptr, reinterpret_cast<const void*>(std::uintptr_t(0xABCDEF))};
    QEL_File file(QEL_String(path.c_str()), true);
    for (const void* p : pointers)
        file.writePtr("p = ", p, true);
    file.close();
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 3u);
    // Two hex digits per byte, so an 8-byte pointer needs 16 places after 0x.
    const std::string shape = "p = 0x" + std::string(2 * sizeof(void*), '%');
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(matchesShape(lines[i], shape)) << lines[i];
        // Offset 6 skips "p = 0x" and leaves just the digits to parse.
        EXPECT_EQ(std::strtoull(lines[i].c_str() + 6, nullptr, 16), reinterpret_cast<std::uintptr_t>(pointers[i]));
    }
}

TEST_F(File, NothingIsWrittenUnlessOpen)
{
    QEL_File file(QEL_String(path.c_str()), false);
    EXPECT_FALSE(file.isOpen());
    file.close(); // never opened: nothing changes
    file.write("lost", true);
    file.writeNL(1);
    file.writePtr("p", &file, true);
    file.writeTime(1.0, QEL_String("s"));
    // The dropped writes must not even have created an empty file.
    EXPECT_FALSE(fileExists(path));

    file.open();
    ASSERT_TRUE(file.isOpen());
    file.write("kept", true);
    file.close();
    EXPECT_FALSE(file.isOpen());
    file.write("lost", true);
    EXPECT_EQ(readText(path), "kept\n");
}

TEST_F(File, OpeningTruncatesAnExistingFile)
{
    {
        std::ofstream old(path);
        old << "old contents\n";
    }
    QEL_File file(QEL_String(path.c_str()), true);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(readText(path), "");
    file.open(); // open already: nothing, and the text so far stays
    file.write("new", true);
    // Were this to reopen the file, it would truncate it and the text just written would be gone.
    file.open();
    EXPECT_EQ(readText(path), "new\n");
}

TEST_F(File, AFileThatCannotBeOpenedDropsEveryWrite)
{
    for (const char* name : {"/nonexistent-dir-qel/x.txt", ""}) {
        QEL_File file(QEL_String(name), true);
        EXPECT_FALSE(file.isOpen()) << name;
        EXPECT_TRUE(file.getStream().fail()) << name;
        file.write("lost", true);
    }
}

// The trace file is process-wide: every test defines its own and closes it again.
class TraceFile : public File {
protected:
    void TearDown() override
    {
        // Closing comes first so that the file is no longer open when the base fixture removes it.
        // It also covers a test that an ASSERT ended early, and it does nothing if no trace is
        // defined.
        QEL_TraceFile::CloseTraceFile();
        File::TearDown();
    }
};

// Checks the opening line and that its time lies between the two given instants.
void expectOpeningLine(const std::string& line, std::time_t before, std::time_t after)
{
    // A failed ASSERT returns from this helper only; the calling test goes on. It keeps std::stoi
    // away from text that holds no digits.
    ASSERT_TRUE(matchesShape(line, "TraceFile opened ##.##.#### , ##:##:##")) << line;
    // The columns are fixed: "TraceFile opened " takes 17 characters, so the day starts at 17, the
    // month at 20, the year at 23 and the hour at 30.
    const auto number = [&line](size_t at, size_t digits) { return std::stoi(line.substr(at, digits)); };
    std::tm parts{};
    parts.tm_mday = number(17, 2);
    // std::tm counts months from 0 and years from 1900, so month 03 becomes 2.
    parts.tm_mon = number(20, 2) - 1;
    parts.tm_year = number(23, 4) - 1900;
    parts.tm_hour = number(30, 2);
    parts.tm_min = number(33, 2);
    parts.tm_sec = number(36, 2);
    // With -1 mktime works out itself whether daylight saving applies; 0 could put the stamp an
    // hour off.
    parts.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&parts);
    EXPECT_GE(stamp, before - 1) << line;
    EXPECT_LE(stamp, after + 1) << line;
}

TEST_F(TraceFile, WritesNothingBeforeItIsDefined)
{
    EXPECT_EQ(QEL_TraceFile::getFile(), nullptr);
    EXPECT_FALSE(QEL_TraceFile::OpenTraceFile());
    QEL_TraceFile::write("lost", true);
    QEL_TraceFile::writeLocalTime(true);
    QEL_TraceFile::CloseTraceFile();
    EXPECT_EQ(QEL_TraceFile::getFile(), nullptr);
}

TEST_F(TraceFile, OpensOnTheFirstWriteWithTheLocalTime)
{
    QEL_TraceFile::DefineTraceFile(QEL_String(path.c_str()));
    ASSERT_NE(QEL_TraceFile::getFile(), nullptr);
    // Defining the trace creates the object but no file; the first write opens it. The clock is
    // therefore read on both sides of that write.
    EXPECT_FALSE(QEL_TraceFile::getFile()->isOpen());
    EXPECT_FALSE(fileExists(path));

    const std::time_t before = std::time(nullptr);
    QEL_TraceFile::write("n = ", 3, true);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(QEL_TraceFile::getFile()->isOpen());
    QEL_TraceFile::write("u = ", 7u, false);
    QEL_TraceFile::write(" d = ", 0.25, true);
    QEL_TraceFile::write(QEL_String("text"), true);
    QEL_TraceFile::writePtr("p = ", nullptr, true);
    QEL_TraceFile::writeTime(1.5, QEL_String(" s"));
    QEL_TraceFile::writeNL(2);
    QEL_TraceFile::writeLocalTime(true);
    const std::time_t end = std::time(nullptr);
    EXPECT_TRUE(QEL_TraceFile::OpenTraceFile());
    QEL_TraceFile::CloseTraceFile();
    EXPECT_EQ(QEL_TraceFile::getFile(), nullptr);

    const auto lines = readLines(path);
    // The opening line, three lines of values and text, the pointer, the time, one empty line and
    // the local time. The first of the two line ends from writeNL finishes the time's line, the
    // second makes the empty one.
    ASSERT_EQ(lines.size(), 8u);
    expectOpeningLine(lines[0], before, after);
    EXPECT_EQ(lines[1], "n = 3");
    EXPECT_EQ(lines[2], "u = 7 d = 0.25");
    EXPECT_EQ(lines[3], "text");
    EXPECT_EQ(lines[4], "p = 0x" + std::string(2 * sizeof(void*), '0'));
    EXPECT_EQ(lines[5], "1.50000000 s");
    EXPECT_EQ(lines[6], "");
    // writeLocalTime gives the bare date and time, so the prefix is put back to make the helper's
    // columns fit.
    expectOpeningLine("TraceFile opened " + lines[7], before, end);
}

TEST_F(TraceFile, ASecondDefinitionIsIgnoredUntilClosed)
{
    const std::string other = path + "_other";
    QEL_TraceFile::DefineTraceFile(QEL_String(path.c_str()));
    QEL_File* first = QEL_TraceFile::getFile();
    QEL_TraceFile::DefineTraceFile(QEL_String(other.c_str()));
    EXPECT_EQ(QEL_TraceFile::getFile(), first);
    QEL_TraceFile::write("one", true);
    QEL_TraceFile::CloseTraceFile();

    QEL_TraceFile::DefineTraceFile(QEL_String(other.c_str()));
    QEL_TraceFile::write("two", true);
    QEL_TraceFile::CloseTraceFile();
    EXPECT_EQ(readLines(path).back(), "one");
    EXPECT_EQ(readLines(other).back(), "two");
    // Opening line plus "two": the earlier "one" went to the first file alone.
    EXPECT_EQ(readLines(other).size(), 2u);
    std::remove(other.c_str());
}

TEST_F(TraceFile, AMissingDirectoryDropsWritesUntilItExists)
{
    const std::string dir = path + "_dir";
    const std::string name = dir + "/trace.txt";
    QEL_TraceFile::DefineTraceFile(QEL_String(name.c_str()));
    EXPECT_FALSE(QEL_TraceFile::OpenTraceFile());
    // A write retries the opening. This one fails and its text is not kept for later, so the trace
    // holds two lines in the end.
    QEL_TraceFile::write("lost", true);
    EXPECT_FALSE(QEL_TraceFile::getFile()->isOpen());

    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    QEL_TraceFile::write("kept", true);
    QEL_TraceFile::CloseTraceFile();
    const auto lines = readLines(name);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("TraceFile opened ", 0), 0u);
    EXPECT_EQ(lines[1], "kept");
    // The file must go first, as rmdir removes only an empty directory. The fixture knows nothing
    // of either name.
    std::remove(name.c_str());
    rmdir(dir.c_str());
}

TEST_F(TraceFile, EachDefinitionStartsANewTrace)
{
    for (const char* text : {"first run", "second run"}) {
        QEL_TraceFile::DefineTraceFile(QEL_String(path.c_str()));
        QEL_TraceFile::write(text, true);
        QEL_TraceFile::CloseTraceFile();
    }
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "second run");
}

} // namespace
