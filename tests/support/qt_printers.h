#pragma once

// Read by every test source (support/CMakeLists.txt): a failed comparison of
// Qt texts prints the texts, not "2-byte object <53-00>"; lists of them
// (QStringList) print their elements with it.

#include <QString>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << ::testing::PrintToString(text.toStdString()); }
