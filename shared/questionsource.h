// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/// A window that can ask the question about one of its files: the question
/// dialog reads the file from it when the user answers.
class QuestionSource
{
public:
    virtual ~QuestionSource() = default;
    virtual QString questionFile() const = 0;
};
