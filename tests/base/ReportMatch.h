// Compares a script error report with the message it was raised with: the
// report is the message itself, or a framed report that carries the message
// after its headline on lines of its own.
#pragma once
#include <gtest/gtest.h>

#include <string>

inline ::testing::AssertionResult ReportIs(const std::string& report, const std::string& message) {
    if (report == message || report.find("\n\n\n" + message + "\n") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "report \"" << report << "\" does not carry \"" << message << "\"";
}
