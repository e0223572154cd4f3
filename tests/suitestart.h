// SPDX-License-Identifier: MIT
#pragma once

/// How long every suite waits for a folder to answer its opening (see
/// suitestart.cpp): a suite that tries the program's own wait gives this
/// back when done.
constexpr int SuiteAnswerMilliseconds = 10 * 60 * 1000;
